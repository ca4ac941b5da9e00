// The texture copy of an image: its pixels cut into pieces whose sides are
// powers of two within the device's limits, in one texture format, with the
// lookup from a source point to the piece that holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/draw/device3d.hpp"

namespace Orvo {

class D3DInterface;
class MemoryImage;

// Texture format codes (also bits of gTextureFormats).
constexpr int kTextureFormatA8R8G8B8 = 1;
constexpr int kTextureFormatA4R4G4B4 = 2;
constexpr int kTextureFormatR5G6B5 = 4;
constexpr int kTextureFormatPalette8 = 8;

// Texture flag 2 of an image: every piece 64 x 64.
constexpr uint32_t kTextureSmallPieces = 2;

struct TextureDataPiece {
    std::shared_ptr<Platform::Texture3D> texture;
    int width = 64;   // the texture's own size
    int height = 64;
};

struct TextureData {
    TextureData() = default;
    ~TextureData() { ReleaseTextures(); }
    TextureData(const TextureData&) = delete;
    TextureData& operator=(const TextureData&) = delete;

    void ReleaseTextures();
    // The layout of the pieces for the image's size and texture flags.
    void CreateTextureDimensions(MemoryImage* image);
    // Chooses the format and uploads (creating the pieces when the size,
    // format or flags changed).
    void CreateTextures(MemoryImage* image, D3DInterface& renderer);
    // CreateTextures unless the record is current.
    void CheckCreateTextures(MemoryImage* image, D3DInterface& renderer);
    bool IsCurrent(const MemoryImage* image) const;
    // The piece holding source point (x, y); width and height shrink to what
    // that piece holds; u1, v1 - u2, v2 its texture coordinates.
    Platform::Texture3D* GetTextureAndRegion(int x, int y, int& width, int& height, float& u1, float& v1, float& u2,
                                             float& v2) const;

    std::vector<TextureDataPiece> pieces;  // columns x rows, row-major
    std::shared_ptr<Platform::TexturePalette> palette;
    int width = 0, height = 0;
    int columns = 0, rows = 0;
    int pieceWidth = 64, pieceHeight = 64;
    int changeCount = 0;
    int videoMemory = 0;
    float maxU = 0, maxV = 0;
    int format = 0;
    uint32_t textureFlags = 0;
    // The renderer whose textured-image set holds the image.
    D3DInterface* renderer = nullptr;
};

// The ordinary piece size of an image side (0-1023).
int TexturePieceSize(int size);

// One ARGB pixel to a 16-bit texel and back (read-back: low bits zero).
uint16_t ArgbToA4R4G4B4(uint32_t c);
uint16_t ArgbToR5G6B5(uint32_t c);
uint32_t A4R4G4B4ToArgb(uint16_t t);
uint32_t R5G6B5ToArgb(uint16_t t);

}  // namespace Orvo
