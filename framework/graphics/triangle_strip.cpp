#include "framework/graphics/triangle_strip.hpp"


#include "framework/graphics/memory_image.hpp"
#include "framework/rasterizer/rasterizer.hpp"

namespace Orvo {

namespace {

// A software image seen as the rasteriser's texture. CommitBits and GetBits
// go through the image's virtual operations, so a display-surface image
// runs its own.
class ImageTexture final : public RasterTexture {
public:
    explicit ImageTexture(MemoryImage* image) : mImage(image) {}
    void CommitBits() override { mImage->CommitBits(); }
    const uint32_t* GetBits() override { return mImage->GetBits(); }
    int GetWidth() const override { return mImage->width; }
    int GetHeight() const override { return mImage->height; }
    bool HasAlpha() const override { return mImage->hasAlpha; }
    bool HasTransparency() const override { return mImage->hasTrans; }

private:
    MemoryImage* mImage;
};

}  // namespace

void DrawTriangleStrip(const Rect& clip, const Color& color, const TexturedVertex* vertices, int count,
                       MemoryImage* texture, void* destBits, int pitch, int formatCode, bool bilinear,
                       bool vertexColors) {
    if (!vertices)
        return;
    ImageTexture adaptor(texture);
    RasterizeTriangleStrip(clip, color, vertices, count, texture ? &adaptor : nullptr, destBits, pitch, formatCode,
                           bilinear, vertexColors);
}

}  // namespace Orvo
