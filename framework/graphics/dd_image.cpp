/*
 * Keeps an image's pixels in a display surface, in 32-bit memory or in both, and sends each draw
 * to the code that can write the form in use. A draw first asks Check3D: the 3D frame goes to the
 * renderer. Otherwise an image that qualifies as a surface image is drawn in the surface's own
 * pixel layout, and the rest falls to MemoryImage. Drawing on the surface makes the memory forms
 * stale, so they are dropped and GetBits later reads the surface back; changing the memory pixels
 * drops or rewrites the surface in turn. Surface access is counted, so each successful LockSurface
 * or HoldSurface needs one UnlockSurface.
 */
#include "framework/graphics/dd_image.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/base/point.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_surface_pixels.hpp"
#include "framework/graphics/image_registry.hpp"
#include "platform/system/debug_output.hpp"

namespace Orvo {

namespace {

using Platform::SurfaceResult;
namespace Code = Platform::SurfaceCode;

// A draw's source (or second image) as a memory image; null for none.
MemoryImage* AsMemory(Image* image) { return image != nullptr ? image->AsMemoryImage() : nullptr; }

// 0xAARRGGBB to the display's pixel layout: each channel's top bits at the
// channel's position.
struct PixelConverter {
    // Bit counts and shifts come from the display, masks from the surface's format, so the two
    // have to describe the same layout.
    explicit PixelConverter(const NativeDisplay& d, const Platform::PixelFormat& f)
        : rBits(d.redBits), gBits(d.greenBits), bBits(d.blueBits), rShift(d.redShift), gShift(d.greenShift),
          bShift(d.blueShift), rMask(f.redMask), gMask(f.greenMask), bMask(f.blueMask) {}
    uint32_t operator()(uint32_t p) const {
        // Each shift leaves the channel's top bits lowest, with higher channels still above them;
        // the mask removes those. In a 5-6-5 layout 0xFF804020 gives red 16 << 11, green 16 << 5
        // and blue 4, together 0x8204.
        return (((p >> (24 - rBits)) << rShift) & rMask) | (((p >> (16 - gBits)) << gShift) & gMask) |
               (((p >> (8 - bBits)) << bShift) & bMask);
    }
    int rBits, gBits, bBits, rShift, gShift, bShift;
    uint32_t rMask, gMask, bMask;
};

// Direct3D vertex lists drawn as triangles by the software rasteriser:
// every vertex kind leads with x, y, u, v and the colour; a colour of 0
// stands for the draw's colour. The specular add and a second texture have
// no software form and are left out.
template <typename Vertex>
void BltSoftwareTriangles(DDImage& dest, Image* source, const void* vertexData, int count, const Rect& clip,
                          const Color& color, int drawMode, float tx, float ty, bool bilinear) {
    if (vertexData == nullptr || count <= 0)
        return;
    const Vertex* vertices = static_cast<const Vertex*>(vertexData);
    std::unique_ptr<TexturedVertex[][3]> triangles(new TexturedVertex[count][3]);
    // When no vertex has a colour the zeros are passed on as they are, and the draw's colour
    // travels only as the argument of BltTrianglesTex. Once a single vertex has one, the zeros
    // among the others are replaced by the draw's colour.
    bool coloured = false;
    for (int i = 0; i < count * 3; ++i)
        coloured = coloured || vertices[i].color != 0;
    for (int i = 0; i < count * 3; ++i) {
        const Vertex& v = vertices[i];
        const uint32_t c = v.color != 0 || !coloured ? v.color : uint32_t(color.ToInt());
        // The flat list holds three vertices per triangle: vertex 7 becomes corner 1 of triangle
        // 2.
        triangles[i / 3][i % 3] = TexturedVertex{v.x, v.y, v.u, v.v, c};
    }
    dest.BltTrianglesTex(source, triangles.get(), count, clip, color, drawMode, tx, ty, bilinear);
}

uint8_t* RowOf(const Platform::SurfaceLock& lock, int y) {
    // The pitch is in bytes, so the row is found on a byte pointer and only then read as 16- or
    // 32-bit pixels. The product is widened first so that it is not computed in int.
    return lock.pixels + ptrdiff_t(y) * lock.pitch;
}

// Needs a held lock and a position inside the surface, as nothing is checked here. Any bit count
// other than 16 is written as 32 bits.
void WritePixel(const Platform::SurfaceLock& lock, int x, int y, uint32_t v) {
    uint8_t* row = RowOf(lock, y);
    if (lock.format.bitCount == 16)
        reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
    else
        reinterpret_cast<uint32_t*>(row)[x] = v;
}

uint32_t ReadPixel(const Platform::SurfaceLock& lock, int x, int y) {
    const uint8_t* row = RowOf(lock, y);
    if (lock.format.bitCount == 16)
        return reinterpret_cast<const uint16_t*>(row)[x];
    return reinterpret_cast<const uint32_t*>(row)[x];
}

// A colour value of the layout that no pixel in used takes; used holds one
// bit per value (2^16 values for 16 bits, 2^24 RGB values for 32 bits).
uint32_t FindFreeValue(const std::vector<uint64_t>& used) {
    // Full words are skipped whole, then the lowest clear bit is taken: with word 0 full and only
    // bit 0 set in word 1, the result is 1 * 64 + 1 = 65. If every value is taken the result is 0.
    for (size_t w = 0; w < used.size(); ++w) {
        if (used[w] != ~uint64_t(0)) {
            for (int b = 0; b < 64; ++b) {
                if (!(used[w] & (uint64_t(1) << b)))
                    return uint32_t(w * 64 + size_t(b));
            }
        }
    }
    return 0;
}

// Whether every vertex of a draw lies more than a pixel beyond one edge of
// a width x height frame once moved by (tx, ty): no pixel centre of the
// frame is inside any of its triangles, so the device would clip the whole
// draw away. Scenes move many objects just out of view (the level's
// running objects, their glows) that need not be sent at all. A coordinate
// that is not a number never counts as beyond: such a draw goes to the
// device as before.
template <typename Vertex>
bool BeyondFrame(const Vertex* vertices, int vertexCount, float tx, float ty, int width, int height) {
    if (vertices == nullptr || vertexCount <= 0)
        return false;
    const float right = float(width) + 1.0f, bottom = float(height) + 1.0f;
    // Each flag survives only if all vertices are beyond that same edge. At width 800 the limit is
    // 801, so x values of 802, 805 and 900 skip the draw, while -5, 900 and 900 do not, as such a
    // triangle can span the frame.
    bool left = true, past = true, above = true, below = true;
    for (int i = 0; i < vertexCount; ++i) {
        const float x = vertices[i].x + tx, y = vertices[i].y + ty;
        left = left && x < -1.0f;
        past = past && x > right;
        above = above && y < -1.0f;
        below = below && y > bottom;
    }
    return left || past || above || below;
}

}  // namespace

// The registry is read from d for the base class, so d must not be null here, although later
// methods test display. The registration made here is undone in the destructor.
DDImage::DDImage(DDInterface* d) : MemoryImage(d->GetRegistry()), display(d) {
    display->AddDDImage(this);
}

DDImage::~DDImage() {
    // A surface shared with the display must not stay locked by an image
    // that is gone.
    if (surface && lockCount > 0)
        surface->Unlock();
    surface.reset();
    if (display)
        display->RemoveDDImage(this);
}

bool DDImage::DisplayIn3D() const { return display && display->is3D; }

// True only for the image whose surface is the display's current draw surface while the display is
// in 3D. Such an image is drawn through the renderer, and the lock methods refuse it.
bool DDImage::Check3D() const {
    return DisplayIn3D() && surface && surface.get() == display->GetDrawSurface();
}

// The cast gives null for a null image as well as for one of another class, so both answer false.
bool DDImage::Check3D(Image* image) {
    DDImage* dd = dynamic_cast<DDImage*>(image);
    return dd && dd->Check3D();
}

// Colour-keyed transparency is accepted here, as the surface can express it through its key.
// IsPlainSurfaceImage is the stricter test, used for lines, and takes no transparency at all. Both
// are false while the display is in 3D.
bool DDImage::IsOpaqueSurfaceImage() const {
    return display && !keepBits && !hasAlpha && (!hasTrans || colorKeyed) && !DisplayIn3D();
}

bool DDImage::IsPlainSurfaceImage() const {
    return display && !keepBits && !hasAlpha && !hasTrans && !DisplayIn3D();
}

// Can return null: an image with alpha, one without a display, or a failed creation has no
// surface. Callers must test the result.
Platform::Surface* DDImage::GetSurface() {
    if (!surface)
        GenerateDDSurface();
    return surface.get();
}

// Only the outermost lock fills lockDesc; nested ones share it and raise the count. A failed first
// lock leaves the count at 0, so it must not be matched by an unlock.
bool DDImage::LockSurface() {
    if (Check3D())
        return false;
    if (lockCount == 0) {
        lockDesc = Platform::SurfaceLock{};
        Platform::Surface* s = GetSurface();
        if (!s || s->Lock(lockDesc) != Code::Ok)
            return false;
    } else {
        // The lock already held may be one that HoldSurface took for reading, so a nested writer
        // has to announce its writes to the surface.
        surface->WritesUnderLock();
    }
    ++lockCount;
    return true;
}

// The reading counterpart of LockSurface. It shares lockCount and lockDesc, and is released by the
// same UnlockSurface, but reports no writes when nested.
bool DDImage::HoldSurface() {
    if (Check3D())
        return false;
    if (lockCount == 0) {
        lockDesc = Platform::SurfaceLock{};
        Platform::Surface* s = GetSurface();
        if (!s || s->LockToRead(lockDesc) != Code::Ok)
            return false;
    }
    ++lockCount;
    return true;
}

bool DDImage::UnlockSurface() {
    if (Check3D() || lockCount <= 0)
        return false;
    // Only the last holder releases the surface; until then lockDesc stays valid for the outer
    // ones.
    if (--lockCount == 0 && surface)
        surface->Unlock();
    return true;
}

// Takes ownership of a surface made elsewhere and marks it adopted, which keeps PurgeBits,
// DeleteNativeData and DeleteExtraBuffers from letting it go. Locks on the former surface end
// here, whoever held them, and the image takes the new surface's size.
void DDImage::SetSurface(SurfacePtr s) {
    if (surface && lockCount > 0)
        surface->Unlock();
    lockCount = 0;
    adopted = true;
    surface = std::move(s);
    if (surface) {
        width = surface->Width();
        height = surface->Height();
    }
    noLock = false;
}

// The caller must hold the surface lock, as lockDesc supplies both the layout and the memory. The
// pixels are written in one of three ways: no transparency, first pixel as the colour key, or a
// key chosen to stand for every pixel that is not fully opaque.
bool DDImage::ConvertBitsIntoLockedSurface() {
    const PixelConverter convert(*display, lockDesc.format);
    const uint32_t* p = bits.get();
    if (!p)
        return false;
    const bool sixteen = lockDesc.format.bitCount == 16;
    if (!hasTrans) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                WritePixel(lockDesc, x, y, convert(p[size_t(y) * size_t(width) + size_t(x)]));
        return true;
    }

    const size_t count = PixelCount();
    uint32_t key = 0;
    if (colorKeyed) {
        // The first pixel is the transparent colour by convention, so no search is needed: all
        // pixels are converted alike, and those equal to the first one match the key.
        key = count ? convert(p[0]) : 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                WritePixel(lockDesc, x, y, convert(p[size_t(y) * size_t(width) + size_t(x)]));
    } else {
        // The first pixel that is not fully opaque proposes the key, so its own colour is used
        // where possible. With none, the proposal stays 0.
        size_t first = 0;
        while (first < count && (p[first] >> 24) == 255)
            ++first;
        if (first < count)
            key = convert(p[first]);
        bool collides = false;
        // An opaque pixel that converts to the key would vanish when drawn. This can happen even
        // for differing 32-bit colours, because 16-bit layouts drop their low bits.
        for (size_t i = 0; i < count && !collides; ++i)
            collides = (p[i] >> 24) == 255 && convert(p[i]) == key;
        if (collides) {
            // Another key: a value no visible pixel converts to.
            std::vector<uint64_t> used((sixteen ? (size_t(1) << 16) : (size_t(1) << 24)) / 64, 0);
            // 32-bit values are tracked by their low 24 bits alone, which bounds the table at 2^24
            // / 64 = 262144 words; 16-bit layouts need 1024.
            const uint32_t valueMask = sixteen ? 0xFFFFu : 0xFFFFFFu;
            for (size_t i = 0; i < count; ++i) {
                if ((p[i] >> 24) != 0) {
                    const uint32_t v = convert(p[i]) & valueMask;
                    // One bit per value: 0x8204 is 33284, so it sets bit 4 of word 520.
                    used[v / 64] |= uint64_t(1) << (v % 64);
                }
            }
            key = FindFreeValue(used);
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t s = p[size_t(y) * size_t(width) + size_t(x)];
                // The surface knows only shown or not shown, so a half-transparent pixel, say
                // alpha 128, becomes the key just like one of alpha 0.
                WritePixel(lockDesc, x, y, (s >> 24) < 255 ? key : convert(s));
            }
        }
    }
    surface->SetColorKey(key);
    return true;
}

// Makes the surface from the memory pixels, and does nothing if there is one already. The pixels
// are committed before hasAlpha is tested, and an image with alpha is refused because it stays in
// memory.
bool DDImage::GenerateDDSurface() {
    if (surface)
        return true;
    CommitBits();
    if (hasAlpha || !display)
        return false;
    // Set before the creation is tried, so that ReInit and PurgeBits ask for a surface again even
    // if this attempt fails.
    surfaceWanted = true;
    // The conversion reads the 32-bit pixels.
    if (!bits)
        MemoryImage::GetBits();

    std::lock_guard<Platform::RecursiveLock> guard(display->GetDisplayLock());
    SurfacePtr made;
    if (display->CreateSurface(width, height, videoMemory, made) != Code::Ok)
        return false;
    // The surface has to be in place before the lock: LockSurface goes through GetSurface, which
    // would otherwise call back into this method.
    surface = std::move(made);
    lockCount = 0;
    if (!LockSurface())
        return false;
    ConvertBitsIntoLockedSurface();
    UnlockSurface();
    return true;
}

bool DDImage::GenerateDDSurfaceKeyed() {
    const bool made = GenerateDDSurface();
    // Only a colour-keyed image needs the extra step. The result still tells whether there is a
    // surface, not whether a key was set.
    if (!made || noLock || !hasTrans || !colorKeyed)
        return made;
    if (LockSurface()) {
        // The first pixel, as the surface holds it, is the transparent colour.
        surface->SetColorKey(ReadPixel(lockDesc, 0, 0));
        UnlockSurface();
    }
    return made;
}

// Returns the 32-bit pixels, reading them back from the surface when memory has none. The result
// is null when the surface may not or cannot be locked, which includes the 3D frame, so callers
// must test it.
uint32_t* DDImage::GetBits() {
    if (bits)
        return bits.get();
    if (!surface)
        return MemoryImage::GetBits();
    if (noLock || !LockSurface())
        return nullptr;

    // Allocated only once the lock is held: a failed lock must leave bits empty, or the next call
    // would return unfilled memory as the picture.
    AllocateBits();
    const int rBits = display ? display->redBits : lockDesc.format.RedBits();
    const int gBits = display ? display->greenBits : lockDesc.format.GreenBits();
    const int bBits = display ? display->blueBits : lockDesc.format.BlueBits();
    const int rShift = lockDesc.format.RedShift();
    const int gShift = lockDesc.format.GreenShift();
    const int bShift = lockDesc.format.BlueShift();
    uint32_t* out = bits.get();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t s = ReadPixel(lockDesc, x, y);
            // Undoes the conversion up to the lost low bits, which come back as zeros. In 5-6-5,
            // 0x8204 gives red (0x8204 >> 11) << 3 = 0x80, while a full red of 31 gives 248 and
            // not 255. The 0xFF mask removes the neighbouring channels.
            const uint32_t r = ((s >> rShift) << (8 - rBits)) & 0xFF;
            const uint32_t g = ((s >> gShift) << (8 - gBits)) & 0xFF;
            const uint32_t b = ((s >> bShift) << (8 - bBits)) & 0xFF;
            // The surface holds no alpha, so each pixel is given 255.
            out[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    UnlockSurface();
    return out;
}

void DDImage::DeleteDDSurface() {
    if (!surface)
        return;
    // The surface may be the only copy of the pixels.
    if (!palette && !bits && !textureData)
        GetBits();
    // GetBits above has already given back its own lock, so a count still above 0 belongs to outer
    // holders. Their lock ends here, and lockDesc must not be used afterwards.
    if (lockCount > 0)
        surface->Unlock();
    lockCount = 0;
    surface.reset();
    adopted = false;
}

// Called after drawing on the surface, when the memory forms no longer match it. The surface must
// hold the whole picture at this point, since nothing is read back first. With bits gone, the next
// GetBits reads the surface.
void DDImage::DeleteAllNonSurfaceData() {
    bits.reset();
    nativeAlphaData.reset();
    rlAdditiveData.reset();
    rlAlphaData.reset();
    palette.reset();
    colorIndices.reset();
}

void DDImage::WriteBitsToAdoptedSurface() {
    if (!bits || noLock || !display || !LockSurface())
        return;
    const PixelConverter convert(*display, lockDesc.format);
    // Create can resize the image while the adopted surface keeps its size, so only the common
    // part is written. Rows of bits are still stepped by the image's width, not the clipped one.
    const int w = std::min(width, lockDesc.width);
    const int h = std::min(height, lockDesc.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            WritePixel(lockDesc, x, y, convert(bits[size_t(y) * size_t(width) + size_t(x)]));
    UnlockSurface();
}

void DDImage::SetVideoMemory(bool on) {
    if (videoMemory == on)
        return;
    videoMemory = on;
    // The pixels are fetched while the old surface still exists. The next GetSurface then builds
    // one from them in the newly chosen kind of memory.
    GetBits();
    DeleteDDSurface();
}

// Leaves the image with as few copies of its pixels as its use allows. An adopted surface is left
// untouched.
void DDImage::PurgeBits() {
    if (adopted)
        return;
    purgeRequested = true;
    CommitBits();
    // With 3D acceleration the picture is moved out of the surface into memory first, and the base
    // class then decides what to keep.
    if (registry->Is3DAccelerated()) {
        if (surface) {
            GetBits();
            DeleteDDSurface();
        }
        MemoryImage::PurgeBits();
        return;
    }
    // Without acceleration the surface becomes the only copy, but just for images that asked for
    // one before. If it cannot be made, the base class purges the memory forms instead.
    if (surfaceWanted && GenerateDDSurface()) {
        // The surface keeps the pixels. The forms read through the palette
        // go with it.
        bits.reset();
        colorIndices.reset();
        palette.reset();
        nativeAlphaData.reset();
        rlAdditiveData.reset();
        rlAlphaData.reset();
        return;
    }
    MemoryImage::PurgeBits();
}

void DDImage::ReInit() {
    MemoryImage::ReInit();
    // surfaceWanted is set by an earlier GenerateDDSurface, so images never used as a surface do
    // not get one here.
    if (surfaceWanted)
        GenerateDDSurface();
}

void DDImage::BitsChanged() {
    MemoryImage::BitsChanged();
    if (!surface)
        return;
    if (adopted) {
        // An adopted surface is the display's own picture: it takes the new
        // pixels instead of being let go.
        WriteBitsToAdoptedSurface();
        return;
    }
    // The old surface is dropped without reading it back, unlike in DeleteDDSurface: the memory
    // pixels are the newer ones. The next GetSurface converts them afresh.
    if (lockCount > 0)
        surface->Unlock();
    lockCount = 0;
    surface.reset();
}

void DDImage::CommitBits() {
    // With a surface present there is nothing to commit: GenerateDDSurface did it before making
    // the surface, and an adopted one came from outside.
    if (!surface)
        MemoryImage::CommitBits();
}

void DDImage::DeleteNativeData() {
    if (adopted)
        return;
    MemoryImage::DeleteNativeData();
    DeleteDDSurface();
}

void DDImage::DeleteExtraBuffers() {
    if (adopted)
        return;
    MemoryImage::DeleteExtraBuffers();
    DeleteDDSurface();
}

// Sets a new size without allocating pixels; negative sizes become 0. Since bits is already empty
// when BitsChanged runs, an ordinary surface is dropped, while an adopted one stays and has
// nothing written to it.
void DDImage::Create(int w, int h) {
    bits.reset();
    FreePaletteForm();
    width = std::max(w, 0);
    height = std::max(h, 0);
    BitsChanged();
}

bool DDImage::Palettize() {
    const bool hadPalette = palette != nullptr;
    const bool result = MemoryImage::Palettize();
    // Only a palette made by this call outdates the surface. DeleteDDSurface then skips its
    // read-back, because the palette form holds the picture.
    if (result && !hadPalette)
        DeleteDDSurface();
    return result;
}

// Names the layout for the software rasterisers. 0 means a layout they have no code for, and the
// callers then draw nothing. Every 32-bit format counts as 888, without a look at its masks.
int DDImage::SurfaceFormatCode() const {
    const Platform::PixelFormat& f = surface ? surface->Format() : lockDesc.format;
    if (f.bitCount == 32)
        return kPixelFormat888;
    if (f == Platform::PixelFormat::Rgb565())
        return kPixelFormat565;
    if (f == Platform::PixelFormat::Rgb555())
        return kPixelFormat555;
    return 0;
}

// ---- drawing dispatch

bool DDImage::PolyFill(const Point* points, int count, const Rect* clip, const Color& color, int drawMode, int tx,
                       int ty, bool) {
    // Polygons are filled by the caller unless the 3D renderer takes them.
    if (!Check3D())
        return false;
    // Even with no points the answer is true, because it tells the caller that the 3D renderer is
    // responsible and that it must not fill the polygon itself.
    if (points && count > 0) {
        // The renderer takes coordinates in pairs: points (3, 4) and (5, 6) become 3, 4, 5, 6.
        std::vector<int32_t> xy(size_t(count) * 2);
        for (int i = 0; i < count; ++i) {
            xy[size_t(2 * i)] = points[i].mX;
            xy[size_t(2 * i + 1)] = points[i].mY;
        }
        Renderer()->FillPoly(xy.data(), count, clip, color, drawMode, tx, ty);
    }
    return true;
}

void DDImage::FillRect(const Rect& rect, const Color& color, int drawMode) {
    if (Check3D()) {
        Renderer()->FillRect(rect, color, drawMode);
        return;
    }
    CommitBits();
    // Only the normal and additive modes exist for surfaces; another mode draws nothing and keeps
    // the memory forms. They are dropped only after a fill that reports having drawn.
    if (IsOpaqueSurfaceImage()) {
        bool drew = false;
        if (drawMode == DRAWMODE_NORMAL)
            drew = NormalFillRect(rect, color);
        else if (drawMode == DRAWMODE_ADDITIVE)
            drew = AdditiveFillRect(rect, color);
        if (drew)
            DeleteAllNonSurfaceData();
        return;
    }
    if (HaveBits())
        MemoryImage::FillRect(rect, color, drawMode);
}

// Draws horizontal and vertical lines as rectangles one pixel thick, with both ends included: x
// from 10.7 to 4.2 gives a = 4, b = 10 and a width of 7. A single point becomes a 1 x 1 rectangle.
// False means the line is slanted and still has to be drawn.
bool DDImage::FillStraightLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    if (y1 == y2) {
        const int a = int(std::min(x1, x2)), b = int(std::max(x1, x2));
        FillRect(Rect(a, int(y1), b - a + 1, 1), color, drawMode);
        return true;
    }
    if (x1 == x2) {
        const int a = int(std::min(y1, y2)), b = int(std::max(y1, y2));
        FillRect(Rect(int(x1), a, 1, b - a + 1), color, drawMode);
        return true;
    }
    return false;
}

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    DrawLineRouted(x1, y1, x2, y2, color, drawMode, false);
}

void DDImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    DrawLineRouted(x1, y1, x2, y2, color, drawMode, true);
}

// Shared by both line methods, which differ only in antiAliased. An image with any transparency,
// colour-keyed included, is drawn in memory, as the surface path takes plain images alone.
void DDImage::DrawLineRouted(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                             bool antiAliased) {
    if (Check3D()) {
        // The device draws its own lines; there is no smoothed form.
        Renderer()->DrawLine(color, drawMode, x1, y1, x2, y2);
        return;
    }
    CommitBits();
    if (IsPlainSurfaceImage()) {
        if (!UsableLine(x1, y1, x2, y2))
            return;
        // FillRect takes the surface path as well, since every plain image is also an opaque one,
        // and it drops the stale memory forms itself.
        if (FillStraightLine(x1, y1, x2, y2, color, drawMode))
            return;
        bool drew = false;
        if (drawMode == DRAWMODE_NORMAL)
            drew = antiAliased ? NormalDrawLineAA(x1, y1, x2, y2, color) : NormalDrawLine(x1, y1, x2, y2, color);
        else if (drawMode == DRAWMODE_ADDITIVE)
            drew = antiAliased ? AdditiveDrawLineAA(x1, y1, x2, y2, color)
                               : AdditiveDrawLine(x1, y1, x2, y2, color);
        if (drew)
            DeleteAllNonSurfaceData();
        return;
    }
    if (!HaveBits())
        return;
    if (antiAliased)
        MemoryImage::DrawLineAA(x1, y1, x2, y2, color, drawMode);
    else
        MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
}

void DDImage::FillScanLinesWithCoverage(const ScanSpan* spans, int count, const Color& color, int drawMode,
                                        const uint8_t* coverage, int coverageX, int coverageY, int coveragePitch,
                                        int coverageRows) {
    if (count <= 0 || !spans || !coverage || coveragePitch <= 0 || coverageRows <= 0)
        return;
    if (Check3D()) {
        FillScanLinesThrough3D(spans, count, color, drawMode, coverage, coverageX, coverageY, coveragePitch,
                               coverageRows);
        return;
    }
    CommitBits();
    if (!IsOpaqueSurfaceImage()) {
        // A transparent image keeps its transparency in its 32-bit pixels.
        if (HaveBits())
            MemoryImage::FillScanLinesWithCoverage(spans, count, color, drawMode, coverage, coverageX, coverageY,
                                                   coveragePitch, coverageRows);
        return;
    }
    if (!LockSurface())
        return;
    const Platform::PixelFormat& f = lockDesc.format;
    // Scales each channel inside its mask, so no shifts are needed. With a green mask of 0x7E0,
    // green 128 gives 2016 * 128 / 256 = 1008, masked to 992, which is step 31 of 63.
    const uint32_t c = (((f.blueMask * uint32_t(color.GetBlue())) >> 8) & f.blueMask) |
                       (((f.greenMask * uint32_t(color.GetGreen())) >> 8) & f.greenMask) |
                       (((f.redMask * uint32_t(color.GetRed())) >> 8) & f.redMask);
    const uint32_t masks[3] = {f.redMask, f.greenMask, f.blueMask};
    for (int i = 0; i < count; ++i) {
        const ScanSpan& span = spans[i];
        // Coverage rows count from coverageY, surface rows from 0, so a span must pass both
        // ranges. 64-bit arithmetic keeps extreme coordinates from overflowing.
        const int64_t row = int64_t(span.y) - coverageY;
        if (span.y < 0 || span.y >= lockDesc.height || row < 0 || row >= coverageRows)
            continue;
        // Only pixels inside the surface whose coverage byte lies inside
        // the coverage row are drawn, as on the software path.
        const int64_t from = std::max({int64_t(span.x), int64_t(coverageX), int64_t(0)});
        const int64_t to = std::min({int64_t(span.x) + span.width, int64_t(coverageX) + coveragePitch,
                                     int64_t(lockDesc.width)});
        for (int x = int(from); x < to; ++x) {
            const int k = coverage[ptrdiff_t(row) * coveragePitch + (x - coverageX)];
            // The + 1 lets full coverage keep the colour's whole alpha: 256 * 255 >> 8 = 255.
            // Coverage 127 gives 127, and coverage 0 gives 0, which leaves the pixel unchanged.
            const uint32_t w = uint32_t(((k + 1) * color.GetAlpha()) >> 8);
            const uint32_t d = ReadPixel(lockDesc, x, span.y);
            uint32_t out = 0;
            // The channels are blended one by one so that none carries into its neighbour. The
            // weights add up to 256, so even the 0xFF0000 mask peaks at 0xFF000000, which still
            // fits 32 bits.
            for (uint32_t m : masks)
                out |= (((c & m) * w + (d & m) * (256 - w)) >> 8) & m;
            WritePixel(lockDesc, x, span.y, out);
        }
    }
    UnlockSurface();
    DeleteAllNonSurfaceData();
}

// The source is dereferenced at once and must not be null. Three routes follow: the renderer for
// the 3D frame, the surface in its own layout, or the 32-bit pixels.
void DDImage::Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
    source->drawn = true;
    CommitBits();
    if (Check3D()) {
        // Every source goes through the renderer, surface images too: a
        // device that renders elsewhere hands its picture back at the end of
        // the scene, over anything copied into the surface meanwhile.
        if (MemoryImage* src = AsMemory(source))
            Renderer()->Blt(src, float(x), float(y), srcRect, color, drawMode);
        return;
    }
    // The cursor images are composed in software even while the display is in 3D.
    // IsOpaqueSurfaceImage refuses everything in 3D, so its other conditions are repeated here for
    // them.
    const bool cursorIn3D = DisplayIn3D() && display->IsCursorImage(this) && !keepBits && !hasAlpha &&
                            !(hasTrans && !colorKeyed);
    if (IsOpaqueSurfaceImage() || cursorIn3D) {
        bool drew = false;
        if (drawMode == DRAWMODE_NORMAL)
            drew = NormalBlt(source, x, y, srcRect, color);
        else if (drawMode == DRAWMODE_ADDITIVE)
            drew = AdditiveBlt(source, x, y, srcRect, color);
        if (drew)
            DeleteAllNonSurfaceData();
        return;
    }
    if (HaveBits())
        MemoryImage::Blt(source, x, y, srcRect, color, drawMode);
}

void DDImage::BltParts(Image* source, const ImagePart* parts, int count, const Color& color, int drawMode) {
    // Without the renderer, or with an empty list, the base Image handles the parts.
    if (count <= 0 || !Check3D()) {
        Image::BltParts(source, parts, count, color, drawMode);
        return;
    }
    source->drawn = true;
    CommitBits();
    if (MemoryImage* src = AsMemory(source))
        Renderer()->BltParts(src, parts, count, color, drawMode);
}

void DDImage::BltF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                   int drawMode) {
    source->drawn = true;
    if (Check3D()) {
        MemoryImage* src = AsMemory(source);
        if (!src)
            return;
        const DoubleRect whole(x, y, srcRect.mWidth, srcRect.mHeight);
        const DoubleRect cut = whole.Intersection(DoubleRect(clip.mX, clip.mY, clip.mWidth, clip.mHeight));
        // An untouched rectangle takes the simpler unclipped draw, a partly covered one passes the
        // clip on, and one fully outside draws nothing. A 64 x 64 source at (10, 10) under a 50 x
        // 50 clip at the origin is cut to 40 x 40 and so needs BltF.
        if (cut.mWidth == whole.mWidth && cut.mHeight == whole.mHeight)
            Renderer()->Blt(src, x, y, srcRect, color, drawMode);
        else if (cut.mWidth > 0 && cut.mHeight > 0)
            Renderer()->BltF(src, x, y, srcRect, &clip, color, drawMode);
        return;
    }
    BltRotated(source, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

void DDImage::BltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
    CommitBits();
    if (Check3D()) {
        if (MemoryImage* src = AsMemory(source))
            Renderer()->BltMirror(src, float(x), float(y), srcRect, color, drawMode);
        return;
    }
    if (!IsOpaqueSurfaceImage())
        return;  // mirrored drawing exists only for surfaces
    // As in Blt, modes other than normal and additive draw nothing, and the memory forms are
    // dropped only if something was drawn.
    bool drew = false;
    if (drawMode == DRAWMODE_NORMAL)
        drew = NormalBltMirror(source, x, y, srcRect, color);
    else if (drawMode == DRAWMODE_ADDITIVE)
        drew = AdditiveBltMirror(source, x, y, srcRect, color);
    if (drew)
        DeleteAllNonSurfaceData();
}

void DDImage::BltMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                        const Color& color, int drawMode, const Rect& srcRect, bool bilinear) {
    source->drawn = true;
    if (Check3D()) {
        // Centred on the source rectangle's middle, as the drawing context
        // builds its matrices.
        if (MemoryImage* src = AsMemory(source))
            Renderer()->BltTransformed(src, &clip, color, drawMode, srcRect, matrix, x, y, true);
        return;
    }
    CommitBits();
    if (!IsOpaqueSurfaceImage()) {
        if (HaveBits())
            MemoryImage::BltMatrix(source, x, y, matrix, clip, color, drawMode, srcRect, bilinear);
        return;
    }
    if (!LockSurface())
        return;
    // For a layout the rasteriser cannot write, code is 0: the lock is still given back, nothing
    // is drawn, and the memory forms stay valid and are kept.
    const int code = SurfaceFormatCode();
    if (code != 0)
        RasterizeMatrixBlt(source, x, y, matrix, clip, color, srcRect, lockDesc.pixels, lockDesc.pitch, code,
                           bilinear);
    UnlockSurface();
    if (code != 0)
        DeleteAllNonSurfaceData();
}

void DDImage::BltTrianglesTex(Image* source, const TexturedVertex (*triangles)[3], int count, const Rect& clip,
                              const Color& color, int drawMode, float tx, float ty, bool bilinear) {
    source->drawn = true;
    if (Check3D()) {
        // The device clips to the frame; triangles are not cut to the clip
        // rectangle in 3D.
        if (triangles != nullptr && BeyondFrame(&triangles[0][0], count * 3, tx, ty, width, height))
            return;
        if (MemoryImage* src = AsMemory(source); src && triangles)
            Renderer()->BltTrianglesTex(src, &triangles[0][0], count, color, drawMode, tx, ty);
        return;
    }
    CommitBits();
    if (!IsOpaqueSurfaceImage()) {
        if (HaveBits())
            MemoryImage::BltTrianglesTex(source, triangles, count, clip, color, drawMode, tx, ty, bilinear);
        return;
    }
    // From here as in BltMatrix: rasterise under the lock, unlock, then drop the memory forms that
    // no longer match the surface.
    if (!LockSurface())
        return;
    const int code = SurfaceFormatCode();
    if (code != 0)
        RasterizeTriangles(source, triangles, count, clip, color, tx, ty, lockDesc.pixels, lockDesc.pitch, code,
                           bilinear);
    UnlockSurface();
    if (code != 0)
        DeleteAllNonSurfaceData();
}

// ---- drawing only the 3D frame knows

void DDImage::FillScanLinesThrough3D(const ScanSpan* spans, int count, const Color& color, int drawMode,
                                     const uint8_t* coverage, int coverageX, int coverageY, int coveragePitch,
                                     int coverageRows) {
    // The spans' bounding box.
    int minX = spans[0].x, minY = spans[0].y, maxX = spans[0].x + spans[0].width - 1, maxY = spans[0].y;
    // Starts from span 0, so count must be at least 1; FillScanLinesWithCoverage has checked that.
    // The maximum is the last pixel included, so a span of width 0 at x contributes x - 1.
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, spans[i].x);
        minY = std::min(minY, spans[i].y);
        maxX = std::max(maxX, spans[i].x + spans[i].width - 1);
        maxY = std::max(maxY, spans[i].y);
    }
    if (maxX < minX)
        return;  // only empty spans
    // Filled into a temporary image at the box's corner, then blitted; the
    // caller's spans stay as they were.
    std::vector<ScanSpan> moved(spans, spans + count);
    for (ScanSpan& span : moved) {
        span.x -= minX;
        span.y -= minY;
    }
    MemoryImage temp(GetRegistry());
    temp.Create(maxX - minX + 1, maxY - minY + 1);
    // The coverage origin moves with the spans, so each pixel keeps its coverage byte: with minX
    // 100 and coverageX 98, a pixel at 105 had offset 7, and now 5 - (-2) is 7 again.
    temp.MemoryImage::FillScanLinesWithCoverage(moved.data(), count, color, drawMode, coverage, coverageX - minX,
                                                coverageY - minY, coveragePitch, coverageRows);
    // temp already holds the requested colour, so it is drawn with white; passing color again
    // would apply it twice.
    Blt(&temp, minX, minY, Rect(0, 0, temp.width, temp.height), Color::White, drawMode);
}

void DDImage::BltDualTexture(Image* source, float x, float y, float, float, const Rect& srcRect,
                             const Color& color, int drawMode, Image* second, float u0, float v0, float u1, float v1,
                             int secondMode) {
    CommitBits();
    if (!Check3D()) {
        // In 2D the first texture alone.
        Blt(source, int(x), int(y), srcRect, color, drawMode);
        return;
    }
    MemoryImage* src = AsMemory(source);
    MemoryImage* secondImage = AsMemory(second);
    // Both images are needed in 3D. If either is missing or has no memory form, nothing is drawn,
    // with no fallback to the first texture.
    if (src && secondImage)
        Renderer()->BltDualTexture(src, secondImage, x, y, srcRect, color, drawMode, u0, v0, u1, v1, secondMode);
}

void DDImage::StretchBltUV(Image* source, float x, float y, float w, float h, const Color& color, int drawMode,
                           bool bilinear, float u0, float v0, float u1, float v1) {
    CommitBits();
    if (!Check3D()) {
        // In 2D two triangles through the software rasteriser.
        const TexturedVertex triangles[2][3] = {
            {{x, y, u0, v0, 0}, {x + w, y, u1, v0, 0}, {x + w, y + h, u1, v1, 0}},
            {{x + w, y + h, u1, v1, 0}, {x, y + h, u0, v1, 0}, {x, y, u0, v0, 0}}};
        // The two triangles share the diagonal from top left to bottom right: a 30 x 40 area at
        // (10, 20) uses (10, 20), (40, 20), (40, 60) and then (40, 60), (10, 60), (10, 20). Their
        // zero colours leave the tint to color, and the clip is the whole image.
        BltTrianglesTex(source, triangles, 2, Rect(0, 0, width, height), color, drawMode, 0.0f, 0.0f, bilinear);
        return;
    }
    if (MemoryImage* src = AsMemory(source))
        Renderer()->StretchBltUV(src, x, y, w, h, color, drawMode, u0, v0, u1, v1);
}

// vertices must point to three TexturedColorVertex per triangle, as the untyped pointer is cast
// without a check. Outside 3D they are copied into plain textured vertices and come back through
// BltTrianglesTex.
void DDImage::BltTrianglesTexColor(Image* source, const void* vertices, int triangleCount, const Rect& clip,
                                   const Color& color, int drawMode, float tx, float ty, bool bilinear) {
    source->drawn = true;
    if (!Check3D()) {
        BltSoftwareTriangles<TexturedColorVertex>(*this, source, vertices, triangleCount, clip, color, drawMode, tx,
                                                  ty, bilinear);
        return;
    }
    // A null list is not counted as beyond the frame, so it passes this test and is stopped by the
    // pointer check below.
    if (BeyondFrame(static_cast<const TexturedColorVertex*>(vertices), triangleCount * 3, tx, ty, width, height))
        return;
    if (MemoryImage* src = AsMemory(source); src && vertices)
        Renderer()->BltTrianglesTexColor(src, static_cast<const TexturedColorVertex*>(vertices), triangleCount,
                                         color, drawMode, tx, ty);
}

// Like BltTrianglesTexColor, but for TexturedDualVertex. The clip rectangle and the bilinear flag
// matter only on the software route, the second image and its mode only in 3D.
void DDImage::BltTrianglesTexColorDual(Image* source, const void* vertices, int triangleCount, const Rect& clip,
                                       const Color& color, int drawMode, float tx, float ty, bool bilinear,
                                       Image* second, int secondMode) {
    source->drawn = true;
    if (!Check3D()) {
        BltSoftwareTriangles<TexturedDualVertex>(*this, source, vertices, triangleCount, clip, color, drawMode, tx,
                                                 ty, bilinear);
        return;
    }
    if (BeyondFrame(static_cast<const TexturedDualVertex*>(vertices), triangleCount * 3, tx, ty, width, height))
        return;
    MemoryImage* src = AsMemory(source);
    MemoryImage* secondImage = AsMemory(second);
    if (src && secondImage && vertices)
        Renderer()->BltTrianglesTexColorDual(src, static_cast<const TexturedDualVertex*>(vertices), triangleCount,
                                             color, drawMode, tx, ty, secondImage, secondMode);
}

}  // namespace Orvo
