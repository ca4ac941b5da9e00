/*
 * Builds a PNG in memory: the signature, then the IHDR, IDAT and IEND chunks. EncodePng turns the
 * pixels into filtered rows, StoreZlib wraps them without compression, and PutChunk frames each
 * part with its length and checksum.
 */
#include "tools/datagen/formats/png_writer.hpp"

#include <algorithm>

namespace DataGen {

// Inverting on entry and exit lets calls be chained: passing one result as crc continues the
// checksum over the next bytes.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc)
{
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

uint32_t Adler32(const uint8_t* data, size_t size)
{
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

namespace {

// One chunk: length, type, data, CRC over type and data.
void PutChunk(Bytes& out, const char* type, const Bytes& data)
{
    PutU32BE(out, uint32_t(data.size()));
    // Taken after the length field, which the CRC must not cover.
    size_t start = out.size();
    PutText(out, type);
    out.insert(out.end(), data.begin(), data.end());
    PutU32BE(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored deflate blocks (at most 65535 bytes each).
Bytes StoreZlib(const Bytes& raw)
{
    Bytes out = {0x78, 0x01};
    size_t pos = 0;
    // Runs at least once, so empty input still gets its final block. 70000 bytes make blocks of
    // 65535 and 4465, with only the second marked final.
    do {
        size_t length = std::min<size_t>(raw.size() - pos, 65535);
        bool final = pos + length == raw.size();
        PutU8(out, final ? 1 : 0);
        PutU16LE(out, uint32_t(length));
        // Deflate requires the length again as its ones' complement: 5 is followed by 0xFFFA.
        PutU16LE(out, uint32_t(~length & 0xFFFF));
        out.insert(out.end(), raw.begin() + long(pos), raw.begin() + long(pos + length));
        pos += length;
    } while (pos < raw.size());
    PutU32BE(out, Adler32(raw.data(), raw.size()));
    return out;
}

}  // namespace

Bytes EncodePng(int width, int height, const std::vector<uint32_t>& pixels)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutU32BE(header, uint32_t(width));
    PutU32BE(header, uint32_t(height));
    for (uint32_t v : {8, 6, 0, 0, 0})  // depth 8, RGBA, deflate, no filter, no interlace
        PutU8(header, v);
    PutChunk(out, "IHDR", header);

    Bytes raw;
    raw.reserve(size_t(height) * (size_t(width) * 4 + 1));
    for (int y = 0; y < height; ++y) {
        PutU8(raw, 0);  // filter type None
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            // PNG wants red, green, blue, alpha: 0x80FF4020 is stored as FF 40 20 80.
            PutU8(raw, p >> 16);
            PutU8(raw, p >> 8);
            PutU8(raw, p);
            PutU8(raw, p >> 24);
        }
    }
    PutChunk(out, "IDAT", StoreZlib(raw));
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace DataGen
