// Property transfer: the byte buffer every world object exchanges its
// settings with, the typed helpers that move one value in binary or text
// form, the property-block reader and the abstract root cTransfer.
#pragma once

#include <cstdint>

// A cursor over bytes. Reads never pass min(readEnd, capacity): a read that
// would is refused, leaves its field unchanged, moves the position to that
// end and sets failed, which stops the block being read.
struct cTransferBuffer {
    uint8_t* data = nullptr;
    int32_t position = 0;
    int32_t capacity = 0;
    uint8_t owns = 0;      // BufferRelease frees the data
    uint8_t growable = 0;  // an append may reallocate the data
    int32_t readEnd = INT32_MAX;  // the end of the block being read
    uint8_t failed = 0;    // a read ran past the end, or a value could not be skipped
};

// The root of everything that exchanges properties.
class cTransfer {
public:
    virtual ~cTransfer() = default;
    // Moves property id between the object and the buffer at its position;
    // true when the class (or a base) owns the id. typeCode is the record's,
    // used only to skip a value nobody owns.
    virtual bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) = 0;
};

// ---- buffer operations (binary values little-endian)

// Appends n bytes, and with terminate a NUL after them that is not counted.
// Returns the new position. Without growable an append that does not fit is
// refused (nothing written, failed set).
int32_t BufferAppend(cTransferBuffer* buffer, const void* bytes, int32_t n, bool terminate);
void BufferAppendByte(cTransferBuffer* buffer, uint8_t value);
void BufferAppendShort(cTransferBuffer* buffer, int16_t value);
void BufferAppendInt(cTransferBuffer* buffer, int32_t value);
// The value printed with "%f", terminated.
void BufferAppendFloatText(cTransferBuffer* buffer, float value);
// The NUL-terminated string at the position; the position moves past its
// NUL. A string without NUL before the read end gives "" and fails.
const char* BufferReadCString(cTransferBuffer* buffer);
// The string at the position into a 128-character field (at most 127 kept,
// always terminated); the position moves past the whole string and its NUL.
void BufferReadName(cTransferBuffer* buffer, char name[128]);
// Frees owned data; data null, owns 0.
void BufferRelease(cTransferBuffer* buffer);
// The end that reads stop at.
int32_t BufferReadLimit(const cTransferBuffer* buffer);

// ---- typed transfers: read moves the position past the value, write appends

void TransferByte(bool read, bool text, cTransferBuffer* buffer, uint8_t& value);
void TransferFlag(uint16_t bit, bool read, bool text, cTransferBuffer* buffer, uint16_t& flags);
void TransferU16(bool read, bool text, cTransferBuffer* buffer, uint16_t& value);
void TransferI16(bool read, bool text, cTransferBuffer* buffer, int16_t& value);
void TransferU32(bool read, bool text, cTransferBuffer* buffer, uint32_t& value);
void TransferI32(bool read, bool text, cTransferBuffer* buffer, int32_t& value);
// Text form: the value rounded to an integer; read back as an integer.
void TransferFloat(bool read, bool text, cTransferBuffer* buffer, float& value);
// Text form "%f", read with strtod.
void TransferReal(bool read, bool text, cTransferBuffer* buffer, float& value);
void TransferString(bool read, cTransferBuffer* buffer, char name[128]);

// ---- property blocks

// Reads records (u16 id, byte type code, value) until the position reaches
// end, handing each to object->Transfer. Reads are bounded by end and the
// buffer's capacity; an overrun stops the block. False when it stopped
// early. The caller sets the position to end afterwards.
// Where a block stopped early: the record that stopped it.
struct PropertyBlockStop {
    int32_t position = 0;  // of the record's id
    uint16_t id = 0;
    uint8_t typeCode = 0;
};
bool ReadPropertyBlock(int32_t end, cTransferBuffer* buffer, cTransfer* object, PropertyBlockStop* stop = nullptr);
// Steps over one value by the width of its type code; an unknown code
// cannot be skipped: the block is stopped (position at the read end, failed
// set) and false returned.
bool SkipProperty(uint8_t typeCode, cTransferBuffer* buffer);
