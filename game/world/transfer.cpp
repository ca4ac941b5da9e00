// Property transfer buffer, typed helpers and the property-block reader.
#include "game/world/transfer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

int32_t BufferReadLimit(const cTransferBuffer* buffer)
{
    return std::max(0, std::min(buffer->readEnd, buffer->capacity));
}

// ---- appends

// Makes room for n more bytes at the position. A growable buffer grows to
// (position + n) * 3 / 2 once position + n reaches its capacity, so one spare
// byte always follows the data (the terminating NUL of a text append).
static bool EnsureRoom(cTransferBuffer* buffer, int32_t n)
{
    const int64_t needed = int64_t(buffer->position) + n;
    if (buffer->growable && needed >= buffer->capacity) {
        const int64_t grown = needed * 3 / 2;
        if (grown > INT32_MAX)
            return false;
        if (grown > buffer->capacity) {
            auto* block = static_cast<uint8_t*>(std::malloc(size_t(grown)));
            if (block == nullptr)
                return false;
            if (buffer->data != nullptr && buffer->capacity > 0)
                std::memcpy(block, buffer->data, size_t(buffer->capacity));
            // The caller's block is only freed when the buffer owned it; the
            // new one always belongs to the buffer.
            if (buffer->owns)
                std::free(buffer->data);
            buffer->data = block;
            buffer->capacity = int32_t(grown);
            buffer->owns = 1;
        }
    }
    return needed <= buffer->capacity;
}

int32_t BufferAppend(cTransferBuffer* buffer, const void* bytes, int32_t n, bool terminate)
{
    if (n < 0 || !EnsureRoom(buffer, n)) {
        buffer->failed = 1;
        return buffer->position;
    }
    if (n > 0)
        std::memcpy(buffer->data + buffer->position, bytes, size_t(n));
    buffer->position += n;
    if (terminate && buffer->position < buffer->capacity)
        buffer->data[buffer->position] = 0;
    return buffer->position;
}

template <typename T>
static void AppendLittleEndian(cTransferBuffer* buffer, T value)
{
    uint8_t bytes[sizeof(T)];
    const auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = uint8_t(bits >> (8 * i));
    BufferAppend(buffer, bytes, int32_t(sizeof(T)), false);
}

void BufferAppendByte(cTransferBuffer* buffer, uint8_t value) { BufferAppend(buffer, &value, 1, false); }
void BufferAppendShort(cTransferBuffer* buffer, int16_t value) { AppendLittleEndian(buffer, value); }
void BufferAppendInt(cTransferBuffer* buffer, int32_t value) { AppendLittleEndian(buffer, value); }

static void AppendText(cTransferBuffer* buffer, const char* text)
{
    BufferAppend(buffer, text, int32_t(std::strlen(text)), true);
}

void BufferAppendFloatText(cTransferBuffer* buffer, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(value));
    AppendText(buffer, text);
}

// ---- reads

// Marks an overrun: the position goes to the read end and the block stops.
static void FailRead(cTransferBuffer* buffer)
{
    buffer->position = std::max(buffer->position, BufferReadLimit(buffer));
    buffer->failed = 1;
}

// The n bytes at the position, or null (and a failed read) when they reach
// beyond the read end.
static const uint8_t* TakeBytes(cTransferBuffer* buffer, int32_t n)
{
    if (buffer->data == nullptr || buffer->position < 0 || int64_t(buffer->position) + n > BufferReadLimit(buffer)) {
        FailRead(buffer);
        return nullptr;
    }
    const uint8_t* bytes = buffer->data + buffer->position;
    buffer->position += n;
    return bytes;
}

template <typename T>
static void ReadLittleEndian(cTransferBuffer* buffer, T& value)
{
    const uint8_t* bytes = TakeBytes(buffer, int32_t(sizeof(T)));
    if (bytes == nullptr)
        return;
    std::make_unsigned_t<T> bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits |= std::make_unsigned_t<T>(bytes[i]) << (8 * i);
    value = static_cast<T>(bits);
}

const char* BufferReadCString(cTransferBuffer* buffer)
{
    const int32_t limit = BufferReadLimit(buffer);
    if (buffer->data == nullptr || buffer->position < 0 || buffer->position >= limit) {
        FailRead(buffer);
        return "";
    }
    const char* start = reinterpret_cast<const char*>(buffer->data + buffer->position);
    const void* nul = std::memchr(start, 0, size_t(limit - buffer->position));
    if (nul == nullptr) {
        FailRead(buffer);
        return "";
    }
    buffer->position += int32_t(static_cast<const char*>(nul) - start) + 1;
    return start;
}

void BufferReadName(cTransferBuffer* buffer, char name[128])
{
    const char* text = BufferReadCString(buffer);
    const size_t length = std::min<size_t>(std::strlen(text), 127);
    std::memcpy(name, text, length);
    name[length] = 0;
}

void BufferRelease(cTransferBuffer* buffer)
{
    if (buffer->owns && buffer->data != nullptr)
        std::free(buffer->data);
    buffer->data = nullptr;
    buffer->owns = 0;
}

// ---- text values

// Parses a text value at the position with parse (a C conversion routine
// taking the text and an end pointer) and moves the position to the first
// character it did not take. The text is copied first, up to its NUL or the
// read end, so the conversion never runs past the buffer.
template <typename Parse>
static auto ParseText(cTransferBuffer* buffer, Parse parse)
{
    char text[64] = {};
    const int32_t limit = BufferReadLimit(buffer);
    int32_t available = buffer->data != nullptr && buffer->position >= 0 ? limit - buffer->position : 0;
    available = std::clamp(available, 0, int32_t(sizeof text) - 1);
    if (available > 0)
        std::memcpy(text, buffer->data + buffer->position, size_t(available));
    char* end = text;
    auto value = parse(text, &end);
    buffer->position += int32_t(end - text);
    return value;
}

static unsigned long ReadTextUnsigned(cTransferBuffer* buffer)
{
    return ParseText(buffer, [](const char* t, char** e) { return std::strtoul(t, e, 0); });
}

static long ReadTextSigned(cTransferBuffer* buffer)
{
    return ParseText(buffer, [](const char* t, char** e) { return std::strtol(t, e, 0); });
}

static void WriteTextUnsigned(cTransferBuffer* buffer, unsigned long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lu", value);
    AppendText(buffer, text);
}

static void WriteTextSigned(cTransferBuffer* buffer, long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    AppendText(buffer, text);
}

// ---- typed transfers

// One integer field: binary little-endian at its own width, text in decimal
// (read in any C base).
template <typename T>
static void TransferInteger(bool read, bool text, cTransferBuffer* buffer, T& value)
{
    if (read) {
        if (!text)
            ReadLittleEndian(buffer, value);
        else if constexpr (std::is_signed_v<T>)
            value = T(ReadTextSigned(buffer));
        else
            value = T(ReadTextUnsigned(buffer));
    } else {
        if (!text)
            AppendLittleEndian(buffer, value);
        else if constexpr (std::is_signed_v<T>)
            WriteTextSigned(buffer, long(value));
        else
            WriteTextUnsigned(buffer, (unsigned long)value);
    }
}

void TransferByte(bool read, bool text, cTransferBuffer* buffer, uint8_t& value)
{
    TransferInteger(read, text, buffer, value);
}

void TransferFlag(uint16_t bit, bool read, bool text, cTransferBuffer* buffer, uint16_t& flags)
{
    // A refused read leaves value as the current bit: the flags keep it.
    uint8_t value = (flags & bit) != 0 ? 1 : 0;
    TransferByte(read, text, buffer, value);
    if (!read)
        return;
    if (value != 0)
        flags |= bit;
    else
        flags &= uint16_t(~bit);
}

void TransferU16(bool read, bool text, cTransferBuffer* buffer, uint16_t& value)
{
    TransferInteger(read, text, buffer, value);
}

void TransferI16(bool read, bool text, cTransferBuffer* buffer, int16_t& value)
{
    TransferInteger(read, text, buffer, value);
}

void TransferU32(bool read, bool text, cTransferBuffer* buffer, uint32_t& value)
{
    TransferInteger(read, text, buffer, value);
}

void TransferI32(bool read, bool text, cTransferBuffer* buffer, int32_t& value)
{
    TransferInteger(read, text, buffer, value);
}

static void TransferFloatBits(bool read, cTransferBuffer* buffer, float& value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    TransferInteger(read, false, buffer, bits);
    std::memcpy(&value, &bits, sizeof bits);
}

void TransferFloat(bool read, bool text, cTransferBuffer* buffer, float& value)
{
    if (!text)
        TransferFloatBits(read, buffer, value);
    else if (read)
        value = float(ReadTextSigned(buffer));  // the fraction is not read
    else
        WriteTextSigned(buffer, std::lrint(value));
}

void TransferReal(bool read, bool text, cTransferBuffer* buffer, float& value)
{
    if (!text)
        TransferFloatBits(read, buffer, value);
    else if (read)
        value = float(ParseText(buffer, [](const char* t, char** e) { return std::strtod(t, e); }));
    else
        BufferAppendFloatText(buffer, value);
}

void TransferString(bool read, cTransferBuffer* buffer, char name[128])
{
    if (read)
        BufferReadName(buffer, name);
    else
        BufferAppend(buffer, name, int32_t(strnlen(name, 127)) + 1, false);
}

// ---- property blocks

bool SkipProperty(uint8_t typeCode, cTransferBuffer* buffer)
{
    switch (typeCode) {
    case 1: case 4: case 7: case 8:
        return TakeBytes(buffer, 4) != nullptr;
    case 2: case 5:
        return TakeBytes(buffer, 2) != nullptr;
    case 3: case 6:
        return TakeBytes(buffer, 1) != nullptr;
    case 9:
        BufferReadCString(buffer);
        return !buffer->failed;
    default:
        // Without a width the value cannot be stepped over: stop the block.
        FailRead(buffer);
        return false;
    }
}

bool ReadPropertyBlock(int32_t end, cTransferBuffer* buffer, cTransfer* object, PropertyBlockStop* stop)
{
    const int32_t outerEnd = buffer->readEnd;
    buffer->readEnd = std::min(end, outerEnd);
    buffer->failed = 0;
    PropertyBlockStop at;
    while (!buffer->failed && buffer->position < buffer->readEnd) {
        at = PropertyBlockStop{buffer->position, 0, 0};
        ReadLittleEndian(buffer, at.id);
        ReadLittleEndian(buffer, at.typeCode);
        if (buffer->failed)
            break;
        object->Transfer(at.id, true, false, buffer, at.typeCode);
    }
    if (stop != nullptr)
        *stop = at;
    // A record that claims more than its block (or the file) holds also
    // counts as read short.
    if (buffer->position > BufferReadLimit(buffer) || end > buffer->capacity)
        buffer->failed = 1;
    buffer->readEnd = outerEnd;
    return !buffer->failed;
}
