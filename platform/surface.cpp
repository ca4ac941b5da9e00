/*
 * Stores pixels in one block of 4-byte-aligned rows and copies, stretches, fills and converts them
 * to 32-bit ARGB. Callers reach the memory through a counted Lock and Unlock; while the count is
 * above zero, blits, fills and flips that involve the surface return SurfaceBusy. The last Unlock,
 * a blit, a fill and a flip end in ContentChanged, which the primary surface uses to hand itself
 * to its presenter. A primary surface can own a back buffer, and Flip trades the two pixel blocks
 * instead of copying.
 */
#include "platform/surface.hpp"

#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Platform {

namespace {

uint32_t LoadPixel(const uint8_t* p, int bytes)
{
    if (bytes == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void StorePixel(uint8_t* p, int bytes, uint32_t v)
{
    if (bytes == 2) {
        const uint16_t s = uint16_t(v);
        std::memcpy(p, &s, 2);
    } else {
        std::memcpy(p, &v, 4);
    }
}

// One destination row from the source row through the column table, the
// pixels equal to the key left out when keyed.
template <typename Word>
void StretchRow(const uint8_t* srcRow, uint8_t* dstRow, const std::vector<int>& columns, bool keyed, uint32_t key)
{
    const size_t count = columns.size();
    for (size_t x = 0; x < count; ++x) {
        Word v;
        std::memcpy(&v, srcRow + size_t(columns[x]) * sizeof(Word), sizeof(Word));
        // The word is widened to 32 bits for the comparison, so a 16-bit key must already have its
        // upper half cleared, which SetColorKey does. Skipping the write leaves the old
        // destination pixel showing.
        if (keyed && v == key)
            continue;
        std::memcpy(dstRow + x * sizeof(Word), &v, sizeof(Word));
    }
}

// Pixels wider than a channel mask can hold never match a key: compare only
// the bits the format uses.
uint32_t FormatBits(const PixelFormat& f)
{
    return f.bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
}

}  // namespace

int PixelFormat::MaskShift(uint32_t mask)
{
    if (mask == 0)
        return 0;
    int s = 0;
    while (((mask >> s) & 1u) == 0)
        ++s;
    return s;
}

// Counts from the highest set bit down to the lowest, so it takes the mask as one unbroken run.
// For 0x07E0 high is 10 and the shift is 5, and 10 - 5 + 1 gives 6 bits. The zero test is needed
// because the search loop has no other end.
int PixelFormat::MaskBits(uint32_t mask)
{
    if (mask == 0)
        return 0;
    int high = 31;
    while (((mask >> high) & 1u) == 0)
        --high;
    return high - MaskShift(mask) + 1;
}

bool PixelFormat::IsSupported() const
{
    return *this == Rgb565() || *this == Rgb555() || *this == Xrgb8888();
}

// Keeps the top bits of each 8-bit channel and drops alpha. In 565, 0xFFFF8040 gives red 31, green
// 32 and blue 8, packed as 0xFC08.
uint32_t PixelFormat::FromArgb(uint32_t argb) const
{
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return (((r >> (8 - RedBits())) << RedShift()) & redMask) |
           (((g >> (8 - GreenBits())) << GreenShift()) & greenMask) |
           (((b >> (8 - BlueBits())) << BlueShift()) & blueMask);
}

// Shifts each channel back up with zeros in the low bits, so a round trip loses detail: 0xFC08 in
// 565 becomes 0xFFF88040, with full red at 0xF8. Alpha is set to opaque.
uint32_t PixelFormat::ToArgb(uint32_t pixel) const
{
    const uint32_t r = (((pixel & redMask) >> RedShift()) << (8 - RedBits())) & 0xFF;
    const uint32_t g = (((pixel & greenMask) >> GreenShift()) << (8 - GreenBits())) & 0xFF;
    const uint32_t b = (((pixel & blueMask) >> BlueShift()) << (8 - BlueBits())) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

Surface::Surface(int width, int height, const PixelFormat& format) : mFormat(format)
{
    if (width <= 0 || height <= 0 || !format.IsSupported())
        return;
    // Rows are kept 4-byte aligned, as display memory is.
    const int64_t pitch = (int64_t(width) * format.BytesPerPixel() + 3) & ~int64_t(3);
    // The pitch is tested first, so the 64-bit product cannot overflow. Three 16-bit pixels take 6
    // bytes and get a pitch of 8. A refused size returns before pixel memory is allocated.
    if (pitch > std::numeric_limits<int32_t>::max() / 2 || int64_t(height) * pitch > (int64_t(1) << 31))
        return;
    mWidth = width;
    mHeight = height;
    mPitch = int32_t(pitch);
    mPixels.assign(size_t(pitch) * size_t(height), 0);
}

Surface::~Surface() = default;

SurfaceResult Surface::Lock(SurfaceLock& out)
{
    if (!IsValid())
        return SurfaceCode::InvalidObject;
    // Locks nest and are counted, not refused. The pointer handed out is the live pixel memory,
    // which is why operations that write or swap it check the count.
    ++mLockCount;
    out.pixels = mPixels.data();
    out.pitch = mPitch;
    out.width = mWidth;
    out.height = mHeight;
    out.format = mFormat;
    return SurfaceCode::Ok;
}

SurfaceResult Surface::Unlock()
{
    if (!IsValid())
        return SurfaceCode::InvalidObject;
    if (mLockCount == 0)
        return SurfaceCode::NotLocked;
    // With two locks held, the first Unlock only lowers the count; the second reports the change
    // once, after the writing is over.
    if (--mLockCount == 0)
        ContentChanged();
    return SurfaceCode::Ok;
}

void Surface::SetColorKey(uint32_t key)
{
    mHasKey = true;
    mKey = key & FormatBits(mFormat);
}

void Surface::ClearColorKey() { mHasKey = false; }

bool Surface::GetColorKey(uint32_t& key) const
{
    if (mHasKey)
        key = mKey;
    return mHasKey;
}

uint32_t Surface::PixelAt(int x, int y) const
{
    if (!IsValid() || x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return 0;
    return LoadPixel(Row(y) + size_t(x) * mFormat.BytesPerPixel(), mFormat.BytesPerPixel());
}

// Right and bottom are exclusive. An empty or reversed rectangle fails, which keeps the divisors
// in Blt above zero.
bool Surface::RectInside(const SurfaceRect& r) const
{
    return r.left >= 0 && r.top >= 0 && r.right <= mWidth && r.bottom <= mHeight &&
           r.left < r.right && r.top < r.bottom;
}

// Nothing is clipped or converted: both rectangles must lie fully inside and the formats must
// match. The checks come before the first write, so a failure leaves the destination as it was,
// and their order decides which code is returned when several apply.
SurfaceResult Surface::Blt(const SurfaceRect* dstRect, Surface* src, const SurfaceRect* srcRect, uint32_t flags)
{
    if (!IsValid() || src == nullptr || !src->IsValid())
        return SurfaceCode::InvalidObject;
    const SurfaceRect d = dstRect ? *dstRect : SurfaceRect{0, 0, mWidth, mHeight};
    const SurfaceRect s = srcRect ? *srcRect : SurfaceRect{0, 0, src->mWidth, src->mHeight};
    if (!RectInside(d) || !src->RectInside(s))
        return SurfaceCode::InvalidRect;
    if (!(src->mFormat == mFormat))
        return SurfaceCode::Unsupported;
    if (mLockCount > 0 || src->mLockCount > 0)
        return SurfaceCode::SurfaceBusy;
    const bool keyed = (flags & BltKeySrc) != 0;
    if (keyed && !src->mHasKey)
        return SurfaceCode::NoColorKey;

    const int bpp = mFormat.BytesPerPixel();
    const int dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();

    // A copy within one surface reads from a snapshot of the source rows so
    // that overlapping areas come out as if copied through a temporary.
    std::vector<uint8_t> snapshot;
    const uint8_t* srcBase = src->mPixels.data();
    if (src == this) {
        snapshot = mPixels;
        srcBase = snapshot.data();
    }
    const size_t srcPitch = size_t(src->mPitch);

    // Nearest source column of each destination column: the source pixel
    // whose span covers the start of the destination pixel (integer,
    // truncating), worked out once for all rows.
    std::vector<int> columns(static_cast<size_t>(dw));
    // Stretching 3 columns to 5 gives offsets 0, 0, 1, 1, 2. The last offset, (dw - 1) * sw / dw,
    // stays below sw, so reads stay inside the source rectangle; the 64-bit product keeps large
    // sizes from overflowing.
    for (int x = 0; x < dw; ++x)
        columns[size_t(x)] = (dw == sw) ? s.left + x : s.left + int(int64_t(x) * sw / dw);

    const uint8_t* lastSrcRow = nullptr;
    const uint8_t* lastDstRow = nullptr;
    for (int y = 0; y < dh; ++y) {
        // Nearest source row, the same way.
        const int sy = s.top + int(int64_t(y) * sh / dh);
        const uint8_t* srcRow = srcBase + size_t(sy) * srcPitch;
        uint8_t* dstRow = Row(d.top + y) + size_t(d.left) * bpp;
        // Keyed rows are never repeated: the row above also holds background showing through its
        // gaps, and copying it would overwrite this row's own background.
        if (!keyed && (dw == sw || srcRow == lastSrcRow)) {
            // A straight copy, or a stretched row repeated from the one above.
            std::memcpy(dstRow, dw == sw ? srcRow + size_t(s.left) * bpp : lastDstRow, size_t(dw) * bpp);
            continue;
        }
        if (bpp == 4)
            StretchRow<uint32_t>(srcRow, dstRow, columns, keyed, src->mKey);
        else
            StretchRow<uint16_t>(srcRow, dstRow, columns, keyed, src->mKey);
        lastSrcRow = srcRow;
        lastDstRow = dstRow;
    }
    ContentChanged();
    return SurfaceCode::Ok;
}

// The value is a raw pixel in this surface's format, not ARGB; on a 16-bit surface its upper half
// is dropped.
SurfaceResult Surface::ColorFill(const SurfaceRect* dstRect, uint32_t pixel)
{
    if (!IsValid())
        return SurfaceCode::InvalidObject;
    const SurfaceRect d = dstRect ? *dstRect : SurfaceRect{0, 0, mWidth, mHeight};
    if (!RectInside(d))
        return SurfaceCode::InvalidRect;
    if (mLockCount > 0)
        return SurfaceCode::SurfaceBusy;
    const int bpp = mFormat.BytesPerPixel();
    for (int y = d.top; y < d.bottom; ++y) {
        uint8_t* row = Row(y);
        for (int x = d.left; x < d.right; ++x)
            StorePixel(row + size_t(x) * bpp, bpp, pixel);
    }
    ContentChanged();
    return SurfaceCode::Ok;
}

SurfaceResult Surface::Flip() { return IsValid() ? SurfaceCode::NotFlippable : SurfaceCode::InvalidObject; }

// Exchanges only the pixel blocks, so both surfaces must share size, pitch and format. Flip meets
// this because the constructor builds the back buffer from the same arguments.
void Surface::SwapPixels(Surface& other) { mPixels.swap(other.mPixels); }

PrimarySurface::PrimarySurface(int width, int height, const PixelFormat& format, bool withBackBuffer,
                               std::weak_ptr<Presenter> presenter)
    : Surface(width, height, format), mPresenter(std::move(presenter))
{
    // The back buffer is a plain Surface, so drawing into it does not reach the presenter; its
    // content is presented after a Flip.
    if (withBackBuffer && IsValid())
        mBackBuffer = std::make_unique<Surface>(width, height, format);
}

PrimarySurface::~PrimarySurface() = default;

SurfaceResult PrimarySurface::Flip()
{
    if (!IsValid())
        return SurfaceCode::InvalidObject;
    if (!mBackBuffer)
        return SurfaceCode::NotFlippable;
    // A pointer from an earlier Lock would follow its block to the other surface after the swap,
    // so both must be unlocked.
    if (LockCount() > 0 || mBackBuffer->LockCount() > 0)
        return SurfaceCode::SurfaceBusy;
    SwapPixels(*mBackBuffer);
    ContentChanged();
    return SurfaceCode::Ok;
}

void PrimarySurface::ContentChanged()
{
    // Taking a shared pointer keeps the presenter alive during the call; once it has been
    // destroyed, changes are simply not presented.
    if (auto presenter = mPresenter.lock())
        presenter->Present(*this);
}

namespace {

// (p & Mask) >> its shift << up, as PixelFormat::ToArgb takes a channel
// whose top bit lands on bit Top.
template <uint32_t Mask, int Top>
constexpr uint32_t ChannelOut(uint32_t p)
{
    // For green in 565, shift is 5 and up is 15 + 1 - 6 = 10, so a channel value of 32 lands at
    // 0x8000, green 0x80.
    constexpr int shift = std::countr_zero(Mask), up = Top + 1 - std::popcount(Mask);
    return ((p & Mask) >> shift) << up;
}

// A row of one of the supported layouts to 0xFFRRGGBB. The layout is fixed
// at compile time, so the shifts are constants and the loop vectorises.
template <typename Word, uint32_t R, uint32_t G, uint32_t B>
void RowToArgb(const uint8_t* row, int width, uint32_t* out)
{
    int x = 0;
#if defined(__SSE2__)
    // Eight pixels a step, in 32-bit lanes with the same shifts.
    const auto channels = [](__m128i p) {
        const auto channel = [&](uint32_t mask, int shift, int up) {
            return _mm_slli_epi32(_mm_srli_epi32(_mm_and_si128(p, _mm_set1_epi32(int(mask))), shift), up);
        };
        constexpr int rs = std::countr_zero(R), gs = std::countr_zero(G), bs = std::countr_zero(B);
        const __m128i rgb = _mm_or_si128(_mm_or_si128(channel(R, rs, 24 - std::popcount(R)),
                                                      channel(G, gs, 16 - std::popcount(G))),
                                         channel(B, bs, 8 - std::popcount(B)));
        return _mm_or_si128(rgb, _mm_set1_epi32(int(0xFF000000u)));
    };
    if constexpr (sizeof(Word) == 2) {
        // In 16-bit lanes: each channel as a byte, then blue with green and
        // red with alpha interleaved into the 32-bit pixels.
        const auto byte16 = [](__m128i p, uint32_t mask) {
            const int shift = std::countr_zero(mask), up = 8 - std::popcount(mask);
            return _mm_slli_epi16(_mm_srli_epi16(_mm_and_si128(p, _mm_set1_epi16(short(mask))), shift), up);
        };
        for (; x + 8 <= width; x += 8) {
            const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + size_t(x) * 2));
            const __m128i bg = _mm_or_si128(byte16(words, B), _mm_slli_epi16(byte16(words, G), 8));
            const __m128i ra = _mm_or_si128(byte16(words, R), _mm_set1_epi16(short(0xFF00)));
            // Each 32-bit pixel takes bg as its low half and ra as its high half, giving
            // 0xFFRRGGBB. The low unpack yields pixels 0 to 3, the high one 4 to 7.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(bg, ra));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(bg, ra));
        }
    } else {
        for (; x + 4 <= width; x += 4) {
            const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + size_t(x) * 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), channels(words));
        }
    }
#endif
    // Finishes the pixels left over from the vector steps, or does the whole row where SSE2 is not
    // available.
    for (; x < width; ++x) {
        Word p;
        std::memcpy(&p, row + size_t(x) * sizeof p, sizeof p);
        out[x] = 0xFF000000u | ChannelOut<R, 23>(p) | ChannelOut<G, 15>(p) | ChannelOut<B, 7>(p);
    }
}

}  // namespace

void SurfaceToArgb(const Surface& surface, std::vector<uint32_t>& out)
{
    const PixelFormat& f = surface.Format();
    if (!surface.IsValid() || !f.IsSupported()) {
        out.clear();
        return;
    }
    const int w = surface.Width(), h = surface.Height();
    // A vector reused between calls keeps its storage when the size fits. The result has no row
    // padding, unlike the surface.
    out.resize(size_t(w) * size_t(h));  // every word is written below
    // The last choice can only be Rgb555, as IsSupported has ruled out other formats.
    const auto convert = f == PixelFormat::Xrgb8888() ? RowToArgb<uint32_t, 0xFF0000, 0xFF00, 0xFF>
                         : f == PixelFormat::Rgb565() ? RowToArgb<uint16_t, 0xF800, 0x07E0, 0x001F>
                                                      : RowToArgb<uint16_t, 0x7C00, 0x03E0, 0x001F>;
    for (int y = 0; y < h; ++y)
        convert(surface.Pixels() + size_t(y) * size_t(surface.Pitch()), w, out.data() + size_t(y) * size_t(w));
}

std::vector<uint32_t> SurfaceToArgb(const Surface& surface)
{
    std::vector<uint32_t> out;
    SurfaceToArgb(surface, out);
    return out;
}

}  // namespace Platform
