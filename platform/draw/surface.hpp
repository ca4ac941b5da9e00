// Display surfaces of the platform layer: rectangles of pixels in CPU memory
// in one of the display formats (16-bit 5-6-5 or 5-5-5, 32-bit x8r8g8b8),
// with nested locking, a source colour key, same-size and stretched blits,
// and, for the primary surface, a back buffer and flipping. Results are the
// numeric codes the display code was written against (0 is success), so its
// error texts keep their meaning.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Platform {

using SurfaceResult = int32_t;

// Result codes (the public DirectDraw numbers).
namespace SurfaceCode {
constexpr SurfaceResult Ok = 0;
constexpr SurfaceResult Generic = int32_t(0x80004005u);
constexpr SurfaceResult Unsupported = int32_t(0x80004001u);
constexpr SurfaceResult OutOfMemory = int32_t(0x8007000Eu);
constexpr SurfaceResult InvalidParams = int32_t(0x80070057u);
constexpr SurfaceResult InvalidObject = int32_t(0x88760082u);
constexpr SurfaceResult InvalidPixelFormat = int32_t(0x88760091u);
constexpr SurfaceResult InvalidRect = int32_t(0x88760096u);
constexpr SurfaceResult NoColorKey = int32_t(0x887600D7u);
constexpr SurfaceResult SurfaceBusy = int32_t(0x887601AEu);
constexpr SurfaceResult SurfaceLost = int32_t(0x887601C2u);
constexpr SurfaceResult UnsupportedMode = int32_t(0x8876024Eu);
constexpr SurfaceResult VerticalBlankInProgress = int32_t(0x88760219u);
constexpr SurfaceResult WasStillDrawing = int32_t(0x8876021Cu);
constexpr SurfaceResult NotFlippable = int32_t(0x88760246u);
constexpr SurfaceResult NotLocked = int32_t(0x88760248u);
}  // namespace SurfaceCode

// Blit flags (the public numbers; anything else is ignored).
enum BltFlags : uint32_t {
    BltKeySrc = 0x00008000,   // skip source pixels equal to the source's colour key
    BltWait = 0x01000000,     // accepted; blits here never have to wait
};

// A pixel layout: bits per pixel and the three channel masks, with the
// derived channel positions and widths that the drawing code reads.
struct PixelFormat {
    uint32_t bitCount = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;

    static PixelFormat Rgb565() { return {16, 0xF800, 0x07E0, 0x001F}; }
    static PixelFormat Rgb555() { return {16, 0x7C00, 0x03E0, 0x001F}; }
    static PixelFormat Xrgb8888() { return {32, 0x00FF0000, 0x0000FF00, 0x000000FF}; }

    int BytesPerPixel() const { return int(bitCount / 8); }
    // Lowest set bit of the mask (0 for an empty mask).
    static int MaskShift(uint32_t mask);
    // Highest set bit minus lowest set bit plus one (0 for an empty mask).
    static int MaskBits(uint32_t mask);
    int RedShift() const { return MaskShift(redMask); }
    int GreenShift() const { return MaskShift(greenMask); }
    int BlueShift() const { return MaskShift(blueMask); }
    int RedBits() const { return MaskBits(redMask); }
    int GreenBits() const { return MaskBits(greenMask); }
    int BlueBits() const { return MaskBits(blueMask); }
    // One of the three supported layouts.
    bool IsSupported() const;

    // 0xAARRGGBB to this format (channels cut to their widths) and back
    // (low bits of each channel zero, alpha 255).
    uint32_t FromArgb(uint32_t argb) const;
    uint32_t ToArgb(uint32_t pixel) const;

    bool operator==(const PixelFormat&) const = default;
};

// `height` rows of `width` pixels in `layout`, `pitch` bytes apart from
// `pixels`, as 0xAARRGGBB (what a window read back shows).
void ReadAsArgb(const uint8_t* pixels, size_t pitch, int width, int height, const PixelFormat& layout,
                std::vector<uint32_t>& argb);

// left/top inclusive, right/bottom exclusive.
struct SurfaceRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// The part two rectangles share (empty, maybe turned inside out, when none).
SurfaceRect Intersect(const SurfaceRect& a, const SurfaceRect& b);
bool IsEmpty(const SurfaceRect& r);
// The smallest rectangle holding both, and a rectangle's pixel count.
SurfaceRect Bounding(const SurfaceRect& a, const SurfaceRect& b);
int64_t AreaOf(const SurfaceRect& r);
bool Contains(const SurfaceRect& outer, const SurfaceRect& inner);
// The parts of a width x height area outside `inner` (which lies in it):
// above, below, left and right of it, each empty where inner meets that
// edge.
std::array<SurfaceRect, 4> Around(const SurfaceRect& inner, int width, int height);

// The parts of a surface written since they were last taken: a few
// rectangles, those that overlap merged; past that number, each new one is
// merged with the one it grows least. Empty rectangles are left out.
class ChangedRegion {
public:
    static constexpr size_t kMaxRects = 8;

    void Add(const SurfaceRect& r);
    void Add(const ChangedRegion& other);
    void Clear() { mRects.clear(); }
    bool Empty() const { return mRects.empty(); }
    const std::vector<SurfaceRect>& Rects() const { return mRects; }
    // The smallest rectangle holding every part (empty when none).
    SurfaceRect Bounds() const;
    // The number of pixels of the parts (they never overlap).
    int64_t Area() const;

private:
    std::vector<SurfaceRect> mRects;
};

// What a lock hands out: the first pixel, bytes per row and the layout.
struct SurfaceLock {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int width = 0, height = 0;
    PixelFormat format;
};

// A stretch that a surface recorded instead of doing it: the source
// rectangle's pixels (rows of width pixels, tightly packed) and the
// rectangle of the surface they cover, to the nearest source pixel as Blt
// stretches. Inside that rectangle the surface's own pixels are current
// only in the listed parts (made current because something read or drew
// there); elsewhere they are.
// `changed` holds the parts of the picture (in its own coordinates) written
// since the surface last forgot its changes, so that whoever keeps the
// picture shown before takes only those; `serial` is a number never used
// before, given each time a stretch writes the picture.
// The picture may be lent instead of held: `lent` then points at another
// surface's pixels (rows `lentPitch` bytes apart), read where they lie, and
// `picture` is unused. Read it through Bytes() and Pitch().
struct DeferredStretch {
    std::vector<uint8_t> picture;
    const uint8_t* lent = nullptr;
    size_t lentPitch = 0;
    int width = 0, height = 0;
    SurfaceRect to;
    std::vector<SurfaceRect> current;
    ChangedRegion changed;
    uint64_t serial = 0;

    const uint8_t* Bytes() const { return lent ? lent : picture.data(); }
    // A picture of w x h pixels stretched over `d`, as this one is.
    bool SamePlace(int w, int h, const SurfaceRect& d) const
    {
        return width == w && height == h && to.left == d.left && to.top == d.top && to.right == d.right &&
               to.bottom == d.bottom;
    }
    size_t Pitch(int bpp) const { return lent ? lentPitch : size_t(width) * size_t(bpp); }
};

// A fill recorded instead of done: every pixel of `rect` set to `pixel`, a
// value of the surface's layout; or, where `rows` is not empty, every pixel
// of row y of `rect` set to rows[y - rect.top] (one value a row, as a
// gradient of one colour a row drawn over an opaque fill comes to).
struct PendingFill {
    PendingFill() = default;
    PendingFill(const SurfaceRect& r, uint32_t value, std::vector<uint32_t> rowValues = {})
        : rect(r), pixel(value), rows(std::move(rowValues)) {}

    SurfaceRect rect;
    uint32_t pixel = 0;
    std::vector<uint32_t> rows;

    uint32_t PixelOfRow(int y) const { return rows.empty() ? pixel : rows[size_t(y - rect.top)]; }
};

// Copies rectangle r between two pictures of one layout (pitches in bytes).
void CopyRect(uint8_t* dst, size_t dstPitch, const uint8_t* src, size_t srcPitch, const SurfaceRect& r, int bpp);
// Takes into `picture`, a copy of `from`'s picture kept by whoever showed
// it, the parts written since (`from.changed`).
void TakePictureChanges(std::vector<uint8_t>& picture, const DeferredStretch& from, int bpp);
// Copies all of `from`'s picture (held or lent) into `picture`, rows packed.
void CopyPicture(std::vector<uint8_t>& picture, const DeferredStretch& from, int bpp);

class Surface {
public:
    // A surface of the given size and layout, all pixels zero. Check
    // IsValid: a size of 0, a negative size or an unsupported layout give an
    // invalid surface on which every operation returns InvalidObject.
    Surface(int width, int height, const PixelFormat& format);
    virtual ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    bool IsValid() const { return !mPixels.empty(); }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    const PixelFormat& Format() const { return mFormat; }
    int32_t Pitch() const { return mPitch; }

    // Nested locking: every Lock gives the same pointer and pitch; the
    // surface stays locked until as many Unlock calls. Unlock without a
    // lock returns NotLocked. The holder may write into `writes` (all of
    // the surface when null), which counts as changed; LockToRead promises
    // to write nothing.
    SurfaceResult Lock(SurfaceLock& out, const SurfaceRect* writes = nullptr);
    SurfaceResult LockToRead(SurfaceLock& out);
    // A holder of the open lock writes into `writes` (all of the surface
    // when null) after all: counted as changed as a Lock would.
    void WritesUnderLock(const SurfaceRect* writes = nullptr);
    SurfaceResult Unlock();
    int LockCount() const { return mLockCount; }

    // The source colour key, compared against pixels in this format.
    void SetColorKey(uint32_t key);
    void ClearColorKey();
    bool GetColorKey(uint32_t& key) const;

    // Copies srcRect of src (whole source when null) to dstRect of this
    // surface (whole surface when null). Equal sizes copy; different sizes
    // stretch to the nearest source pixel. With BltKeySrc, pixels equal to
    // the source's key are skipped (NoColorKey when it has none). Rects must
    // lie inside their surfaces and be non-empty (InvalidRect); both
    // surfaces must share a layout (Unsupported) and neither may be locked
    // (SurfaceBusy). src may be this surface; overlapping same-size copies
    // are handled as if through a temporary copy.
    SurfaceResult Blt(const SurfaceRect* dstRect, Surface* src, const SurfaceRect* srcRect, uint32_t flags);
    // A stretch of all of `frame` to d as Blt does it (a copy at equal
    // sizes), kept as a deferred stretch whose picture is lent: the frame's
    // own pixels, read where they lie, nothing copied. `changed` (frame coordinates) holds where
    // the frame differs from the picture whoever shows this surface saw
    // last: only those parts count as changed (all of it when the stretch
    // lands elsewhere than the last one). Parts drawn over the last stretch
    // show the picture again. The lender keeps the frame alive until
    // HoldPicture or another stretch; until then reads and draws here see
    // the frame as it is at that moment. A stretch that cannot be kept (a
    // surface that may not defer, a frame with a deferred stretch of its
    // own) is done at once, as Blt does it.
    SurfaceResult StretchLent(const SurfaceRect& d, Surface& frame, const ChangedRegion& changed);
    // A lent picture is copied in and held from here on (what the surface
    // shows stays the same).
    void HoldPicture();
    bool PictureLent() const { return mDeferred && mDeferred->lent; }

    // Fills dstRect (whole surface when null) with a pixel value of this
    // format; same rules as Blt.
    SurfaceResult ColorFill(const SurfaceRect* dstRect, uint32_t pixel);

    // A fill of fill.rect (inside the surface) kept instead of done, so
    // that a drawer covering it can write what drawing over it comes to
    // in one pass. It counts as written at once (a new version, a changed
    // part) and is carried out before anything else reads or writes the
    // pixels: a lock, a blit or fill, Pixels(), PixelAt, a flip, a lent
    // stretch. A fill already kept is carried out first. Surfaces that are
    // shown (those that may defer a stretch) keep none: false, nothing kept.
    bool DeferFill(const PendingFill& fill);
    // The same, taking fill's row values over where it is kept (on false,
    // fill is left as it was).
    bool DeferFill(PendingFill&& fill);
    // Hands the kept fill over (false: there is none) to a drawer about to
    // lock the surface, which then writes it, or what drawing over it comes
    // to, under that lock, or gives what is left back with DeferFill.
    bool TakeFill(PendingFill& out);
    // A second fill kept beside the first, lying apart from it (a drawer
    // that covered half of a kept fill with rows of one value each keeps
    // those rows owed too, so that the next draw, covering the other half
    // with the same rows, leaves one fill of them across both). It counts
    // as written at once, is carried out with the first, and only a second
    // fill already kept is carried out before it is kept. False, nothing
    // kept, where DeferFill would be.
    bool DeferFillBeside(PendingFill&& fill);
    bool TakeFillBeside(PendingFill& out);
    // Carries out the kept fills now.
    void SettleFill() const;

    // Primary surfaces with a back buffer swap the two and show the result;
    // other surfaces return NotFlippable.
    virtual SurfaceResult Flip();
    virtual Surface* BackBuffer() { return nullptr; }

    // Pixel access for presenting (no lock involved). With a deferred
    // stretch (below), the pixels inside its rectangle are current only in
    // its listed parts: presenters read both.
    const uint8_t* Pixels() const
    {
        SettleFill();
        return mPixels.data();
    }
    uint32_t PixelAt(int x, int y) const;

    // A surface whose content is shown rather than read (the screen and its
    // back buffer) may keep a stretched blit into it as the source picture
    // and its place: the stretch is then left to whoever shows it (a window
    // system scales a texture), and done here only for the parts that are
    // read or drawn on, exactly as Blt would have done it.
    void AllowDeferredStretch(bool allowed);
    const DeferredStretch* Deferred() const { return mDeferred.get(); }
    // Changes (to a number never used before) whenever the surface's own
    // pixels may have changed; it moves with the pixels when a flip swaps
    // them, so a presenter can tell pixels it already holds.
    uint64_t PixelsVersion() const { return mVersion; }

    // What was written since the last ForgetChanged (all of a new surface):
    // every blit and fill marks its destination, every lock the area its
    // holder may write. The region moves with the pixels when a flip swaps
    // them. Whoever shows the surface sends only these parts and then
    // forgets them; nobody compares pixels to find out what changed.
    const ChangedRegion& Changed() const { return mChanged; }
    void MarkChanged(const SurfaceRect& r);
    // While a region is given (null ends it), whatever marks the surface
    // changed marks that region instead: a drawer that knows where its
    // writes left the pixels as they were (a picture drawn again over
    // itself) reports the parts that changed itself, once it ends.
    void CollectMarks(ChangedRegion* into) { mCollect = into; }
    // Starts (afresh) keeping where the surface is written from now on:
    // every part marked changed, collected or not, and a deferred stretch
    // carried out. A drawer that left a picture in the surface learns where
    // others wrote over it since. WatchedFrom is the pixels version the
    // watch started at (0: no watch); a flip, which changes the pixels
    // without marks, ends it.
    void WatchWrites();
    const ChangedRegion& Watched() const { return mWatched; }
    uint64_t WatchedFrom() const { return mWatchFrom; }
    // Forgets the changed parts, and those of a deferred stretch's picture.
    void ForgetChanged();

protected:
    // Called after a blit, fill or the final unlock changed the pixels.
    virtual void ContentChanged() {}
    void SwapPixels(Surface& other);

private:
    bool RectInside(const SurfaceRect& r) const;
    // Whether DeferFill may keep the fill; writes a kept one (then none).
    bool MayKeepFill(const PendingFill& fill) const;
    void CarryOut(std::optional<PendingFill>& kept) const;
    // Makes the pixels of the area current (all of them when null),
    // carrying out the deferred stretch there.
    void Settle(const SurfaceRect* area = nullptr);
    bool DeferStretch(const SurfaceRect& d, const Surface& src, const SurfaceRect& s);
    static uint64_t NewSerial();
    // Opens one more lock of the nest and tells its holder the pixels.
    SurfaceResult HandOutLock(SurfaceLock& out);
    uint8_t* Row(int y) { return mPixels.data() + size_t(y) * size_t(mPitch); }
    const uint8_t* Row(int y) const { return mPixels.data() + size_t(y) * size_t(mPitch); }

    int mWidth = 0, mHeight = 0;
    PixelFormat mFormat;
    int32_t mPitch = 0;
    std::vector<uint8_t> mPixels;
    int mLockCount = 0;
    bool mHasKey = false;
    uint32_t mKey = 0;
    bool mMayDefer = false;
    std::unique_ptr<DeferredStretch> mDeferred;
    // A fill kept by DeferFill; carrying it out leaves what the surface
    // holds as it was, so reads that only look may do it.
    mutable std::optional<PendingFill> mFill;
    mutable std::optional<PendingFill> mBeside;
    uint64_t mVersion = 0;
    ChangedRegion mChanged;
    ChangedRegion* mCollect = nullptr;
    ChangedRegion mWatched;
    uint64_t mWatchFrom = 0;
    // Some lock of the open nest may write.
    bool mLockWrites = false;
    void Touched();
};

// Shows a primary surface's pixels; implemented by each window backend.
// Present may be called from any thread. The frame's Changed() region holds
// every part that differs from the frame presented before (all of it for
// the first); the surface forgets it once Present returns.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual void Present(const Surface& frame) = 0;
};

// The link a primary surface holds to its presenter. The window system owns
// the link and drops it when the window or the display goes away, so a
// primary that outlives them simply stops presenting.
class PresenterLink : public Presenter {
public:
    explicit PresenterLink(Presenter* target) : mTarget(target) {}
    void Present(const Surface& frame) override { mTarget->Present(frame); }

private:
    Presenter* mTarget;
};

// The surface that stands for the screen: every blit, fill or final unlock
// into it is shown at once through the presenter; with a back buffer, Flip
// swaps the back buffer in and shows it.
class PrimarySurface : public Surface {
public:
    PrimarySurface(int width, int height, const PixelFormat& format, bool withBackBuffer,
                   std::weak_ptr<Presenter> presenter);
    ~PrimarySurface() override;

    SurfaceResult Flip() override;
    Surface* BackBuffer() override { return mBackBuffer.get(); }

    // While held (holds nest), writes into the surface are gathered and
    // shown by one present when the last hold ends, if anything changed:
    // the parts of a frame copied in one by one.
    void HoldPresents();
    void ReleasePresents();
    // Shows `frame`, a surface of the screen's size and layout, as the
    // screen's picture: its changed parts go to the presenter (all of it the
    // first time; nothing when it marked nothing), which keeps the rest from
    // earlier presents, so a frame drawn elsewhere reaches the window in one
    // copy. The screen's own pixels stay as they were (they lag behind what
    // is shown) until CatchUp; the frame's changed region is left to its
    // owner.
    SurfaceResult ShowFrame(Surface& frame);
    // Takes the pixels of `frame` (of the screen's size and layout, what
    // ShowFrame showed last) as the screen's own, without showing them;
    // the screen's changed region starts empty from there.
    SurfaceResult CatchUp(const Surface& frame);

    // The caller made the screen and its back buffer hold the same picture
    // (both new, or both cleared alike): where they differ is counted
    // afresh from here. Without it, a flip chain sends all of every flip.
    void BuffersAlike();

protected:
    void ContentChanged() override;

private:
    // Presents the changed parts (all of them the first time) and forgets them.
    void Show();

    std::unique_ptr<Surface> mBackBuffer;
    std::weak_ptr<Presenter> mPresenter;
    int mHolds = 0;
    bool mPresentHeld = false;
    bool mPresented = false;
    // Where the screen and the back buffer may hold different pixels.
    ChangedRegion mBuffersDiffer;
    // Flip's working region, kept so that a flip allocates nothing.
    ChangedRegion mOutside;
};

// What a presenter keeps of a presented surface: its pixels and, when its
// content holds a deferred stretch, that stretch (the pixels inside its
// rectangle are then kept only in its current parts; the kept stretch's
// `changed` holds the picture parts taken by the last update, all of it
// after a whole copy). Memory is kept from frame to frame.
struct PresentedFrame {
    int width = 0, height = 0;
    int32_t pitch = 0;
    PixelFormat format;
    std::vector<uint8_t> pixels;
    bool stretched = false;
    DeferredStretch stretch;

    // Takes the whole surface.
    void CopyFrom(const Surface& surface);
    // Takes only the surface's changed parts (and its stretched picture's)
    // when it has the shape of the frame kept; else all of it. Kept up to
    // date this way at each present, the copy equals the surface.
    void UpdateFrom(const Surface& surface);
    // The surface's size, layout and stretch placement are the kept ones.
    bool SameShape(const Surface& surface) const;
    // The whole picture as 0xAARRGGBB, row by row, the stretch carried out.
    void ToArgb(std::vector<uint32_t>& out) const;
};

// The parts of r where a surface's own pixels show: all of r without a
// deferred stretch; with one, the parts of r outside its rectangle and
// inside its current parts (added to out).
void OwnPixelParts(const SurfaceRect& r, const DeferredStretch* stretch, std::vector<SurfaceRect>& out);

// The pixels of a surface as 0xAARRGGBB, row by row (for screenshots), as
// a new vector or into out, which keeps its memory from frame to frame. A
// deferred stretch is carried out in the copy.
std::vector<uint32_t> SurfaceToArgb(const Surface& surface);
void SurfaceToArgb(const Surface& surface, std::vector<uint32_t>& out);

}  // namespace Platform
