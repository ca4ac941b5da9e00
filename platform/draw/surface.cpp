#include "platform/draw/surface.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/draw/pixel_bytes.hpp"
#include "platform/draw/word_fill.hpp"

namespace Platform {

namespace {

// One destination row from the source row through the column table, the
// pixels equal to the key left out when keyed.
template <typename Word>
void StretchRow(const uint8_t* srcRow, uint8_t* dstRow, const int* columns, int count, bool keyed, uint32_t key)
{
    for (int x = 0; x < count; ++x) {
        Word v;
        std::memcpy(&v, srcRow + size_t(columns[x]) * sizeof(Word), sizeof(Word));
        if (keyed && v == key)
            continue;
        std::memcpy(dstRow + size_t(x) * sizeof(Word), &v, sizeof(Word));
    }
}

// The part of destination rectangle d (in a picture of bpp bytes a pixel at
// dstBase, dstPitch) that source rectangle s stretches over, to the nearest
// source pixel: the source pixel whose span covers the start of the
// destination pixel (integer, truncating), for columns and rows alike.
// Equal sizes copy. Any part gives the pixels the whole stretch would give
// there.
void StretchPart(uint8_t* dstBase, size_t dstPitch, const SurfaceRect& d, const SurfaceRect& part,
                 const uint8_t* srcBase, size_t srcPitch, const SurfaceRect& s, int bpp, bool keyed, uint32_t key)
{
    const int dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
    const int count = part.Width();
    // Worked out once for all rows.
    thread_local std::vector<int> columns;
    columns.resize(size_t(count));
    for (int x = 0; x < count; ++x) {
        const int64_t dx = part.left - d.left + x;
        columns[size_t(x)] = (dw == sw) ? s.left + int(dx) : s.left + int(dx * sw / dw);
    }
    const uint8_t* lastSrcRow = nullptr;
    const uint8_t* lastDstRow = nullptr;
    for (int y = part.top; y < part.bottom; ++y) {
        const int sy = s.top + int(int64_t(y - d.top) * sh / dh);
        const uint8_t* srcRow = srcBase + size_t(sy) * srcPitch;
        uint8_t* dstRow = dstBase + size_t(y) * dstPitch + size_t(part.left) * bpp;
        if (!keyed && (dw == sw || srcRow == lastSrcRow)) {
            // A straight copy, or a stretched row repeated from the one above.
            std::memcpy(dstRow, dw == sw ? srcRow + size_t(columns[0]) * bpp : lastDstRow, size_t(count) * bpp);
            continue;
        }
        if (bpp == 4)
            StretchRow<uint32_t>(srcRow, dstRow, columns.data(), count, keyed, key);
        else
            StretchRow<uint16_t>(srcRow, dstRow, columns.data(), count, keyed, key);
        lastSrcRow = srcRow;
        lastDstRow = dstRow;
    }
}

// Every pixel of d, in a picture of bpp bytes a pixel at base with rows
// pitch bytes apart, set to `pixel`.
void FillPixels(uint8_t* base, size_t pitch, const SurfaceRect& d, int bpp, uint32_t pixel)
{
    for (int y = d.top; y < d.bottom; ++y) {
        uint8_t* row = base + size_t(y) * pitch;
        if (bpp == 4) {
            FillWords(reinterpret_cast<uint32_t*>(row) + d.left, size_t(d.Width()), pixel);
            continue;
        }
        for (int x = d.left; x < d.right; ++x)
            StorePixel(row + size_t(x) * bpp, bpp, pixel);
    }
}

// The rectangle of d showing part p of a w x h picture stretched over d.
// Destination columns x show picture column (x - d.left) * w / d.Width(),
// rounded down: picture columns [a, b) show in the columns from
// ceil(a * W / w) to ceil(b * W / w); rows alike.
SurfaceRect ShownPart(const SurfaceRect& d, const SurfaceRect& p, int w, int h)
{
    const auto shownFrom = [](int a, int size, int shown) { return int((int64_t(a) * shown + size - 1) / size); };
    const int W = d.Width(), H = d.Height();
    return {d.left + shownFrom(p.left, w, W), d.top + shownFrom(p.top, h, H), d.left + shownFrom(p.right, w, W),
            d.top + shownFrom(p.bottom, h, H)};
}

// Pixels wider than a channel mask can hold never match a key: compare only
// the bits the format uses.
uint32_t FormatBits(const PixelFormat& f)
{
    return f.bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
}

}  // namespace

SurfaceRect Intersect(const SurfaceRect& a, const SurfaceRect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const SurfaceRect& r) { return r.left >= r.right || r.top >= r.bottom; }

SurfaceRect Bounding(const SurfaceRect& a, const SurfaceRect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

int64_t AreaOf(const SurfaceRect& r) { return int64_t(r.Width()) * int64_t(r.Height()); }

std::array<SurfaceRect, 4> Around(const SurfaceRect& inner, int width, int height)
{
    return {{{0, 0, width, inner.top},
             {0, inner.bottom, width, height},
             {0, inner.top, inner.left, inner.bottom},
             {inner.right, inner.top, width, inner.bottom}}};
}

bool Contains(const SurfaceRect& outer, const SurfaceRect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

void CopyRect(uint8_t* dst, size_t dstPitch, const uint8_t* src, size_t srcPitch, const SurfaceRect& r, int bpp)
{
    for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(dst + size_t(y) * dstPitch + size_t(r.left) * bpp,
                    src + size_t(y) * srcPitch + size_t(r.left) * bpp, size_t(r.Width()) * bpp);
}

void TakePictureChanges(std::vector<uint8_t>& picture, const DeferredStretch& from, int bpp)
{
    const SurfaceRect whole{0, 0, from.width, from.height};
    const size_t pitch = size_t(from.width) * size_t(bpp);
    for (const SurfaceRect& changed : from.changed.Rects()) {
        const SurfaceRect r = Intersect(changed, whole);
        if (!IsEmpty(r))
            CopyRect(picture.data(), pitch, from.Bytes(), from.Pitch(bpp), r, bpp);
    }
}

void CopyPicture(std::vector<uint8_t>& picture, const DeferredStretch& from, int bpp)
{
    // The rows go straight into the memory the picture has (grown when
    // short), never zero-filled first: the copy writes every byte, and a
    // new picture's memory is touched once.
    const size_t rowBytes = size_t(from.width) * size_t(bpp);
    const size_t pitch = from.Pitch(bpp);
    const uint8_t* src = from.Bytes();
    if (pitch == rowBytes) {
        picture.assign(src, src + rowBytes * size_t(from.height));
        return;
    }
    picture.clear();
    picture.reserve(rowBytes * size_t(from.height));
    for (int y = 0; y < from.height; ++y, src += pitch)
        picture.insert(picture.end(), src, src + rowBytes);
}

void ChangedRegion::Add(const SurfaceRect& r)
{
    if (IsEmpty(r))
        return;
    SurfaceRect add = r;
    // Parts that touch the new one grow into it, and the grown part may
    // then reach others: repeat until it meets none.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < mRects.size(); ++i) {
            const SurfaceRect& o = mRects[i];
            if (Contains(o, add))
                return;
            if (!IsEmpty(Intersect(o, add))) {
                add = Bounding(o, add);
                mRects.erase(mRects.begin() + ptrdiff_t(i));
                merged = true;
                break;
            }
        }
    }
    if (mRects.size() < kMaxRects) {
        mRects.push_back(add);
        return;
    }
    // Full: merged with the part whose bounds grow least, which may then
    // meet others.
    size_t best = 0;
    int64_t bestGrowth = INT64_MAX;
    for (size_t i = 0; i < mRects.size(); ++i) {
        const int64_t growth = AreaOf(Bounding(mRects[i], add)) - AreaOf(mRects[i]);
        if (growth < bestGrowth) {
            bestGrowth = growth;
            best = i;
        }
    }
    const SurfaceRect grown = Bounding(mRects[best], add);
    mRects.erase(mRects.begin() + ptrdiff_t(best));
    Add(grown);
}

void ChangedRegion::Add(const ChangedRegion& other)
{
    for (const SurfaceRect& r : other.mRects)
        Add(r);
}

SurfaceRect ChangedRegion::Bounds() const
{
    if (mRects.empty())
        return {};
    SurfaceRect b = mRects[0];
    for (const SurfaceRect& r : mRects)
        b = Bounding(b, r);
    return b;
}

int64_t ChangedRegion::Area() const
{
    int64_t area = 0;
    for (const SurfaceRect& r : mRects)
        area += AreaOf(r);
    return area;
}

int PixelFormat::MaskShift(uint32_t mask)
{
    if (mask == 0)
        return 0;
    int s = 0;
    while (((mask >> s) & 1u) == 0)
        ++s;
    return s;
}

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

uint32_t PixelFormat::FromArgb(uint32_t argb) const
{
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return (((r >> (8 - RedBits())) << RedShift()) & redMask) |
           (((g >> (8 - GreenBits())) << GreenShift()) & greenMask) |
           (((b >> (8 - BlueBits())) << BlueShift()) & blueMask);
}

uint32_t PixelFormat::ToArgb(uint32_t pixel) const
{
    const uint32_t r = (((pixel & redMask) >> RedShift()) << (8 - RedBits())) & 0xFF;
    const uint32_t g = (((pixel & greenMask) >> GreenShift()) << (8 - GreenBits())) & 0xFF;
    const uint32_t b = (((pixel & blueMask) >> BlueShift()) << (8 - BlueBits())) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void ReadAsArgb(const uint8_t* pixels, size_t pitch, int width, int height, const PixelFormat& layout,
                std::vector<uint32_t>& argb)
{
    argb.resize(size_t(width) * size_t(height));
    const int bpp = layout.BytesPerPixel();
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + size_t(y) * pitch;
        for (int x = 0; x < width; ++x)
            argb[size_t(y) * size_t(width) + size_t(x)] = layout.ToArgb(LoadPixel(row + size_t(x) * size_t(bpp), bpp));
    }
}

Surface::Surface(int width, int height, const PixelFormat& format) : mFormat(format)
{
    if (width <= 0 || height <= 0 || !format.IsSupported())
        return;
    // Rows are kept 4-byte aligned, as display memory is.
    const int64_t pitch = (int64_t(width) * format.BytesPerPixel() + 3) & ~int64_t(3);
    if (pitch > std::numeric_limits<int32_t>::max() / 2 || int64_t(height) * pitch > (int64_t(1) << 31))
        return;
    mWidth = width;
    mHeight = height;
    mPitch = int32_t(pitch);
    mPixels.assign(size_t(pitch) * size_t(height), 0);
    Touched();
    // Nobody has shown a new surface yet.
    MarkChanged({0, 0, width, height});
}

Surface::~Surface() = default;

void Surface::Touched()
{
    static std::atomic<uint64_t> next{1};
    mVersion = next.fetch_add(1, std::memory_order_relaxed);
}

void Surface::MarkChanged(const SurfaceRect& r)
{
    const SurfaceRect part = Intersect(r, {0, 0, mWidth, mHeight});
    (mCollect ? *mCollect : mChanged).Add(part);
    if (mWatchFrom != 0)
        mWatched.Add(part);
}

void Surface::WatchWrites()
{
    mWatched.Clear();
    mWatchFrom = mVersion;
}

SurfaceResult Surface::Lock(SurfaceLock& out, const SurfaceRect* writes)
{
    if (!IsValid())
        return SurfaceCode::InvalidObject;
    Settle();
    Touched();  // the lock holder may write
    MarkChanged(writes ? *writes : SurfaceRect{0, 0, mWidth, mHeight});
    mLockWrites = true;
    return HandOutLock(out);
}

void Surface::WritesUnderLock(const SurfaceRect* writes)
{
    if (!IsValid() || mLockCount == 0)
        return;
    Touched();
    MarkChanged(writes ? *writes : SurfaceRect{0, 0, mWidth, mHeight});
    mLockWrites = true;
}

SurfaceResult Surface::LockToRead(SurfaceLock& out)
{
    if (!IsValid())
        return SurfaceCode::InvalidObject;
    Settle();
    return HandOutLock(out);
}

SurfaceResult Surface::HandOutLock(SurfaceLock& out)
{
    SettleFill();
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
    if (--mLockCount == 0 && std::exchange(mLockWrites, false))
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
    SettleFill();
    const int bpp = mFormat.BytesPerPixel();
    if (mDeferred) {
        const DeferredStretch& st = *mDeferred;
        const SurfaceRect pixel{x, y, x + 1, y + 1};
        const bool current = std::any_of(st.current.begin(), st.current.end(),
                                         [&](const SurfaceRect& c) { return Contains(c, pixel); });
        if (Contains(st.to, pixel) && !current) {
            const int sx = int(int64_t(x - st.to.left) * st.width / st.to.Width());
            const int sy = int(int64_t(y - st.to.top) * st.height / st.to.Height());
            return LoadPixel(st.Bytes() + size_t(sy) * st.Pitch(bpp) + size_t(sx) * bpp, bpp);
        }
    }
    return LoadPixel(Row(y) + size_t(x) * bpp, bpp);
}

void Surface::AllowDeferredStretch(bool allowed)
{
    SettleFill();
    mMayDefer = allowed;
    if (!allowed)
        Settle();
}

void Surface::Settle(const SurfaceRect* area)
{
    if (!mDeferred)
        return;
    DeferredStretch& st = *mDeferred;
    const SurfaceRect r = area ? Intersect(*area, st.to) : st.to;
    if (IsEmpty(r))
        return;
    for (const SurfaceRect& c : st.current) {
        if (Contains(c, r))
            return;
    }
    // The parts already current may have been drawn on since: they are
    // kept through the stretch.
    const int bpp = mFormat.BytesPerPixel();
    const size_t pitch = size_t(mPitch);
    std::vector<std::pair<SurfaceRect, std::vector<uint8_t>>> kept;
    for (const SurfaceRect& c : st.current) {
        const SurfaceRect part = Intersect(c, r);
        if (IsEmpty(part))
            continue;
        std::vector<uint8_t> bytes(size_t(part.Width()) * size_t(part.Height()) * bpp);
        for (int y = part.top; y < part.bottom; ++y)
            std::memcpy(bytes.data() + size_t(y - part.top) * size_t(part.Width()) * bpp,
                        Row(y) + size_t(part.left) * bpp, size_t(part.Width()) * bpp);
        kept.emplace_back(part, std::move(bytes));
    }
    Touched();
    if (mWatchFrom != 0)
        mWatched.Add(r);
    StretchPart(mPixels.data(), pitch, st.to, r, st.Bytes(), st.Pitch(bpp), SurfaceRect{0, 0, st.width, st.height},
                bpp, false, 0);
    for (const auto& [part, bytes] : kept) {
        for (int y = part.top; y < part.bottom; ++y)
            std::memcpy(Row(y) + size_t(part.left) * bpp,
                        bytes.data() + size_t(y - part.top) * size_t(part.Width()) * bpp, size_t(part.Width()) * bpp);
    }
    // A few small parts (a cursor's) stay listed; past that the whole
    // rectangle is made current and the stretch is done with.
    constexpr size_t kMaxCurrentParts = 16;
    if (Contains(r, st.to) || st.current.size() >= kMaxCurrentParts) {
        if (!Contains(r, st.to))
            Settle(&st.to);
        mDeferred.reset();
        return;
    }
    st.current.push_back(r);
}

bool Surface::DeferStretch(const SurfaceRect& d, const Surface& src, const SurfaceRect& s)
{
    if (src.mDeferred)
        return false;
    src.SettleFill();
    // A stretch that leaves part of the earlier one showing carries that
    // one out first.
    if (mDeferred && !Contains(d, mDeferred->to))
        Settle();
    if (!mDeferred)
        mDeferred = std::make_unique<DeferredStretch>();
    DeferredStretch& st = *mDeferred;
    const int bpp = mFormat.BytesPerPixel();
    st.width = s.Width();
    st.height = s.Height();
    st.to = d;
    st.current.clear();
    st.lent = nullptr;
    st.picture.resize(size_t(st.width) * size_t(st.height) * bpp);
    const size_t rowBytes = size_t(st.width) * bpp;
    for (int y = 0; y < st.height; ++y)
        std::memcpy(st.picture.data() + size_t(y) * rowBytes, src.Row(s.top + y) + size_t(s.left) * bpp, rowBytes);
    st.changed.Add(SurfaceRect{0, 0, st.width, st.height});
    st.serial = NewSerial();
    return true;
}

uint64_t Surface::NewSerial()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void Surface::ForgetChanged()
{
    mChanged.Clear();
    if (mDeferred)
        mDeferred->changed.Clear();
}

SurfaceResult Surface::StretchLent(const SurfaceRect& d, Surface& frame, const ChangedRegion& changed)
{
    if (!IsValid() || !frame.IsValid())
        return SurfaceCode::InvalidObject;
    const SurfaceRect s{0, 0, frame.mWidth, frame.mHeight};
    if (!mMayDefer || &frame == this || frame.mDeferred)
        return Blt(&d, &frame, &s, 0);
    if (!RectInside(d))
        return SurfaceCode::InvalidRect;
    if (!(frame.mFormat == mFormat))
        return SurfaceCode::Unsupported;
    if (mLockCount > 0 || frame.mLockCount > 0)
        return SurfaceCode::SurfaceBusy;
    // A stretch that leaves part of the earlier one showing carries that
    // one out first.
    if (mDeferred && !Contains(d, mDeferred->to))
        Settle();
    // The frame is read where it lies from here on.
    frame.SettleFill();
    const bool samePlace = mDeferred && mDeferred->SamePlace(s.Width(), s.Height(), d);
    if (!mDeferred)
        mDeferred = std::make_unique<DeferredStretch>();
    DeferredStretch& st = *mDeferred;
    // Parts drawn over the stretch (a cursor) show the picture again.
    for (const SurfaceRect& c : st.current)
        MarkChanged(c);
    st.current.clear();
    st.lent = frame.mPixels.data();
    st.lentPitch = size_t(frame.mPitch);
    st.width = s.Width();
    st.height = s.Height();
    st.to = d;
    st.serial = NewSerial();
    if (!samePlace) {
        st.changed.Add(s);
        MarkChanged(d);
        ContentChanged();
        return SurfaceCode::Ok;
    }
    for (const SurfaceRect& part : changed.Rects()) {
        const SurfaceRect p = Intersect(part, s);
        if (IsEmpty(p))
            continue;
        st.changed.Add(p);
        MarkChanged(ShownPart(d, p, st.width, st.height));
    }
    ContentChanged();
    return SurfaceCode::Ok;
}

void Surface::HoldPicture()
{
    if (!PictureLent())
        return;
    DeferredStretch& st = *mDeferred;
    CopyPicture(st.picture, st, mFormat.BytesPerPixel());
    st.lent = nullptr;
    st.lentPitch = 0;
}

bool Surface::RectInside(const SurfaceRect& r) const
{
    return r.left >= 0 && r.top >= 0 && r.right <= mWidth && r.bottom <= mHeight &&
           r.left < r.right && r.top < r.bottom;
}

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

    const bool stretched = d.Width() != s.Width() || d.Height() != s.Height();
    if (mMayDefer && stretched && !keyed && src != this && DeferStretch(d, *src, s)) {
        MarkChanged(d);
        ContentChanged();
        return SurfaceCode::Ok;
    }
    Settle(&d);
    src->Settle(&s);
    SettleFill();
    src->SettleFill();

    // A copy within one surface reads from a snapshot of the source rows so
    // that overlapping areas come out as if copied through a temporary.
    std::vector<uint8_t> snapshot;
    const uint8_t* srcBase = src->mPixels.data();
    if (src == this) {
        snapshot = mPixels;
        srcBase = snapshot.data();
    }
    Touched();
    StretchPart(mPixels.data(), size_t(mPitch), d, d, srcBase, size_t(src->mPitch), s, mFormat.BytesPerPixel(),
                keyed, src->mKey);
    MarkChanged(d);
    ContentChanged();
    return SurfaceCode::Ok;
}

SurfaceResult Surface::ColorFill(const SurfaceRect* dstRect, uint32_t pixel)
{
    if (!IsValid())
        return SurfaceCode::InvalidObject;
    const SurfaceRect d = dstRect ? *dstRect : SurfaceRect{0, 0, mWidth, mHeight};
    if (!RectInside(d))
        return SurfaceCode::InvalidRect;
    if (mLockCount > 0)
        return SurfaceCode::SurfaceBusy;
    Settle(&d);
    SettleFill();
    Touched();
    FillPixels(mPixels.data(), size_t(mPitch), d, mFormat.BytesPerPixel(), pixel);
    MarkChanged(d);
    ContentChanged();
    return SurfaceCode::Ok;
}

bool Surface::DeferFill(const PendingFill& fill)
{
    PendingFill copy = fill;
    return DeferFill(std::move(copy));
}

bool Surface::MayKeepFill(const PendingFill& fill) const
{
    return IsValid() && !mMayDefer && !mDeferred && RectInside(fill.rect) &&
           (fill.rows.empty() || fill.rows.size() == size_t(fill.rect.Height()));
}

bool Surface::DeferFill(PendingFill&& fill)
{
    if (!MayKeepFill(fill))
        return false;
    SettleFill();
    Touched();
    MarkChanged(fill.rect);
    mFill = std::move(fill);
    return true;
}

bool Surface::DeferFillBeside(PendingFill&& fill)
{
    if (!MayKeepFill(fill))
        return false;
    CarryOut(mBeside);
    Touched();
    MarkChanged(fill.rect);
    mBeside = std::move(fill);
    return true;
}

namespace {

// Hands a kept fill over, no longer kept.
bool TakeKept(std::optional<PendingFill>& kept, PendingFill& out)
{
    if (!kept)
        return false;
    out = std::move(*kept);
    kept.reset();
    return true;
}

}  // namespace

bool Surface::TakeFill(PendingFill& out) { return TakeKept(mFill, out); }

bool Surface::TakeFillBeside(PendingFill& out) { return TakeKept(mBeside, out); }

void Surface::CarryOut(std::optional<PendingFill>& kept) const
{
    if (!kept)
        return;
    const PendingFill fill = std::move(*kept);
    kept.reset();
    // The kept fill already counts as written: carrying it out changes
    // nothing anyone can see.
    uint8_t* pixels = const_cast<uint8_t*>(mPixels.data());
    if (fill.rows.empty()) {
        FillPixels(pixels, size_t(mPitch), fill.rect, mFormat.BytesPerPixel(), fill.pixel);
        return;
    }
    for (int y = fill.rect.top; y < fill.rect.bottom; ++y)
        FillPixels(pixels, size_t(mPitch), {fill.rect.left, y, fill.rect.right, y + 1}, mFormat.BytesPerPixel(),
                   fill.PixelOfRow(y));
}

void Surface::SettleFill() const
{
    // The two lie apart: the order does not count.
    CarryOut(mFill);
    CarryOut(mBeside);
}

SurfaceResult Surface::Flip() { return IsValid() ? SurfaceCode::NotFlippable : SurfaceCode::InvalidObject; }

void Surface::SwapPixels(Surface& other)
{
    SettleFill();
    other.SettleFill();
    mPixels.swap(other.mPixels);
    mDeferred.swap(other.mDeferred);
    std::swap(mVersion, other.mVersion);
    std::swap(mChanged, other.mChanged);
    // The pixels each holds now were written where neither watched.
    mWatchFrom = 0;
    other.mWatchFrom = 0;
}

namespace {

// Adds the parts of r outside hole (up to four rectangles) to out.
void AddOutside(ChangedRegion& out, const SurfaceRect& r, const SurfaceRect& hole)
{
    const SurfaceRect cut = Intersect(r, hole);
    if (IsEmpty(cut)) {
        out.Add(r);
        return;
    }
    out.Add({r.left, r.top, r.right, cut.top});
    out.Add({r.left, cut.bottom, r.right, r.bottom});
    out.Add({r.left, cut.top, cut.left, cut.bottom});
    out.Add({cut.right, cut.top, r.right, cut.bottom});
}

}  // namespace

PrimarySurface::PrimarySurface(int width, int height, const PixelFormat& format, bool withBackBuffer,
                               std::weak_ptr<Presenter> presenter)
    : Surface(width, height, format), mPresenter(std::move(presenter))
{
    if (withBackBuffer && IsValid())
        mBackBuffer = std::make_unique<Surface>(width, height, format);
    // The screen's content is shown, not read back: a stretch of the frame
    // into it is left to the window system.
    AllowDeferredStretch(true);
    if (mBackBuffer)
        mBackBuffer->AllowDeferredStretch(true);
    // Until they are said to be alike, the buffers may differ anywhere.
    if (IsValid())
        mBuffersDiffer.Add(SurfaceRect{0, 0, width, height});
}

PrimarySurface::~PrimarySurface() = default;

SurfaceResult PrimarySurface::Flip()
{
    if (!IsValid())
        return SurfaceCode::InvalidObject;
    if (!mBackBuffer)
        return SurfaceCode::NotFlippable;
    if (LockCount() > 0 || mBackBuffer->LockCount() > 0)
        return SurfaceCode::SurfaceBusy;
    // A frame lent to the back buffer since the screen's own was (at the
    // same place) marked where it differs from the frame the screen shows:
    // inside the stretch the buffers then differ only there, where either
    // buffer was drawn over its stretch (a cursor), and nowhere else.
    const DeferredStretch* shown = Deferred();
    const DeferredStretch* next = mBackBuffer->Deferred();
    const bool relent = shown != nullptr && next != nullptr && next->lent && next->serial > shown->serial &&
                        shown->SamePlace(next->width, next->height, next->to);
    if (relent) {
        ChangedRegion& outside = mOutside;
        outside.Clear();
        for (const SurfaceRect& r : mBuffersDiffer.Rects())
            AddOutside(outside, r, next->to);
        for (const SurfaceRect& c : shown->current)
            outside.Add(c);
        std::swap(mBuffersDiffer, outside);
    }
    SwapPixels(*mBackBuffer);
    // The picture shown now differs from the last one only where the two
    // buffers differed, or where the new one was drawn since it was last
    // shown; from now on the buffers may differ there too.
    mBuffersDiffer.Add(Changed());
    for (const SurfaceRect& r : mBuffersDiffer.Rects())
        MarkChanged(r);
    Show();
    return SurfaceCode::Ok;
}

void PrimarySurface::BuffersAlike()
{
    ForgetChanged();
    if (mBackBuffer)
        mBackBuffer->ForgetChanged();
    mBuffersDiffer.Clear();
}

SurfaceResult PrimarySurface::ShowFrame(Surface& frame)
{
    if (!IsValid() || !frame.IsValid())
        return SurfaceCode::InvalidObject;
    if (frame.Width() != Width() || frame.Height() != Height() || !(frame.Format() == Format()))
        return SurfaceCode::InvalidParams;
    // Whoever shows the screen has seen nothing of it before the first;
    // later, a frame that marked nothing sends nothing.
    if (!std::exchange(mPresented, true))
        frame.MarkChanged({0, 0, Width(), Height()});
    else if (frame.Changed().Empty())
        return SurfaceCode::Ok;
    if (auto presenter = mPresenter.lock())
        presenter->Present(frame);
    return SurfaceCode::Ok;
}

SurfaceResult PrimarySurface::CatchUp(const Surface& frame)
{
    if (!IsValid() || !frame.IsValid())
        return SurfaceCode::InvalidObject;
    if (frame.Width() != Width() || frame.Height() != Height() || !(frame.Format() == Format()) ||
        frame.Pitch() != Pitch())
        return SurfaceCode::InvalidParams;
    if (LockCount() > 0)
        return SurfaceCode::SurfaceBusy;
    // Taken as shown: nothing goes to the presenter, and the screen's own
    // changes count from here (parts of the frame not sent yet are sent
    // when the frame is shown or when they are drawn on the screen).
    SurfaceLock lock;
    if (Lock(lock) != SurfaceCode::Ok)
        return SurfaceCode::Generic;
    std::memcpy(lock.pixels, frame.Pixels(), size_t(Pitch()) * size_t(Height()));
    ++mHolds;
    Unlock();
    --mHolds;
    mPresentHeld = false;
    ForgetChanged();
    return SurfaceCode::Ok;
}

void PrimarySurface::HoldPresents() { ++mHolds; }

void PrimarySurface::ReleasePresents()
{
    if (mHolds > 0 && --mHolds == 0 && std::exchange(mPresentHeld, false))
        ContentChanged();
}

void PrimarySurface::ContentChanged()
{
    if (mHolds > 0) {
        mPresentHeld = true;
        return;
    }
    // Drawn on the front only: the back buffer does not hold it.
    mBuffersDiffer.Add(Changed());
    Show();
}

void PrimarySurface::Show()
{
    // Whoever shows the surface has seen nothing of it before the first.
    if (!std::exchange(mPresented, true))
        MarkChanged({0, 0, Width(), Height()});
    if (auto presenter = mPresenter.lock())
        presenter->Present(*this);
    ForgetChanged();
}

namespace {

// (p & Mask) >> its shift << up, as PixelFormat::ToArgb takes a channel
// whose top bit lands on bit Top.
template <uint32_t Mask, int Top>
constexpr uint32_t ChannelOut(uint32_t p)
{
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
    for (; x < width; ++x) {
        Word p;
        std::memcpy(&p, row + size_t(x) * sizeof p, sizeof p);
        out[x] = 0xFF000000u | ChannelOut<R, 23>(p) | ChannelOut<G, 15>(p) | ChannelOut<B, 7>(p);
    }
}

using RowConverter = void (*)(const uint8_t*, int, uint32_t*);

RowConverter ConverterFor(const PixelFormat& f)
{
    return f == PixelFormat::Xrgb8888() ? RowToArgb<uint32_t, 0xFF0000, 0xFF00, 0xFF>
           : f == PixelFormat::Rgb565() ? RowToArgb<uint16_t, 0xF800, 0x07E0, 0x001F>
                                        : RowToArgb<uint16_t, 0x7C00, 0x03E0, 0x001F>;
}

}  // namespace

bool PresentedFrame::SameShape(const Surface& surface) const
{
    const DeferredStretch* deferred = surface.Deferred();
    const auto same = [](const SurfaceRect& a, const SurfaceRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    if (width != surface.Width() || height != surface.Height() || pitch != surface.Pitch() ||
        !(format == surface.Format()) || stretched != (deferred != nullptr))
        return false;
    return !deferred ||
           (stretch.width == deferred->width && stretch.height == deferred->height && same(stretch.to, deferred->to) &&
            stretch.current.size() == deferred->current.size() &&
            std::equal(stretch.current.begin(), stretch.current.end(), deferred->current.begin(), same));
}

void PresentedFrame::CopyFrom(const Surface& surface)
{
    const DeferredStretch* deferred = surface.Deferred();
    width = surface.Width();
    height = surface.Height();
    pitch = surface.Pitch();
    format = surface.Format();
    pixels.resize(size_t(pitch) * size_t(height));
    stretched = deferred != nullptr;
    if (!deferred) {
        stretch = DeferredStretch{};
        std::memcpy(pixels.data(), surface.Pixels(), pixels.size());
        return;
    }
    stretch.width = deferred->width;
    stretch.height = deferred->height;
    CopyPicture(stretch.picture, *deferred, format.BytesPerPixel());
    stretch.to = deferred->to;
    stretch.current = deferred->current;
    stretch.changed.Clear();
    stretch.changed.Add(SurfaceRect{0, 0, stretch.width, stretch.height});
    stretch.serial = deferred->serial;
    // Only what shows of the surface's own pixels: around the stretch and
    // its current parts.
    const int bpp = format.BytesPerPixel();
    for (const SurfaceRect& r : Around(stretch.to, width, height)) {
        if (!IsEmpty(r))
            CopyRect(pixels.data(), size_t(pitch), surface.Pixels(), size_t(pitch), r, bpp);
    }
    for (const SurfaceRect& r : stretch.current)
        CopyRect(pixels.data(), size_t(pitch), surface.Pixels(), size_t(pitch), r, bpp);
}

void OwnPixelParts(const SurfaceRect& r, const DeferredStretch* stretch, std::vector<SurfaceRect>& out)
{
    if (IsEmpty(r))
        return;
    if (!stretch) {
        out.push_back(r);
        return;
    }
    const SurfaceRect& to = stretch->to;
    const SurfaceRect around[] = {{r.left, r.top, r.right, std::min(r.bottom, to.top)},
                                  {r.left, std::max(r.top, to.bottom), r.right, r.bottom},
                                  {r.left, std::max(r.top, to.top), std::min(r.right, to.left), std::min(r.bottom, to.bottom)},
                                  {std::max(r.left, to.right), std::max(r.top, to.top), r.right, std::min(r.bottom, to.bottom)}};
    for (const SurfaceRect& a : around) {
        if (!IsEmpty(a))
            out.push_back(a);
    }
    for (const SurfaceRect& c : stretch->current) {
        const SurfaceRect part = Intersect(Intersect(c, to), r);
        if (!IsEmpty(part))
            out.push_back(part);
    }
}

void PresentedFrame::UpdateFrom(const Surface& surface)
{
    if (!SameShape(surface)) {
        CopyFrom(surface);
        return;
    }
    const DeferredStretch* deferred = surface.Deferred();
    const int bpp = format.BytesPerPixel();
    const SurfaceRect whole{0, 0, width, height};
    thread_local std::vector<SurfaceRect> own;
    for (const SurfaceRect& changed : surface.Changed().Rects()) {
        const SurfaceRect r = Intersect(changed, whole);
        if (IsEmpty(r))
            continue;
        own.clear();
        OwnPixelParts(r, deferred, own);
        for (const SurfaceRect& part : own)
            CopyRect(pixels.data(), size_t(pitch), surface.Pixels(), size_t(pitch), part, bpp);
    }
    if (!deferred)
        return;
    // Only the picture's parts written since it was last shown.
    stretch.changed = deferred->changed;
    stretch.serial = deferred->serial;
    TakePictureChanges(stretch.picture, *deferred, bpp);
}

void PresentedFrame::ToArgb(std::vector<uint32_t>& out) const
{
    if (width <= 0 || height <= 0 || !format.IsSupported()) {
        out.clear();
        return;
    }
    out.resize(size_t(width) * size_t(height));  // every word is written below
    const RowConverter convert = ConverterFor(format);
    for (int y = 0; y < height; ++y)
        convert(pixels.data() + size_t(y) * size_t(pitch), width, out.data() + size_t(y) * size_t(width));
    if (!stretched)
        return;
    const int bpp = format.BytesPerPixel();
    std::vector<uint32_t> picture(size_t(stretch.width) * size_t(stretch.height));
    for (int y = 0; y < stretch.height; ++y)
        convert(stretch.picture.data() + size_t(y) * size_t(stretch.width) * bpp, stretch.width,
                picture.data() + size_t(y) * size_t(stretch.width));
    uint8_t* outBytes = reinterpret_cast<uint8_t*>(out.data());
    const size_t outPitch = size_t(width) * 4;
    StretchPart(outBytes, outPitch, stretch.to, stretch.to, reinterpret_cast<const uint8_t*>(picture.data()),
                size_t(stretch.width) * 4, SurfaceRect{0, 0, stretch.width, stretch.height}, 4, false, 0);
    for (const SurfaceRect& r : stretch.current) {
        for (int y = r.top; y < r.bottom; ++y)
            convert(pixels.data() + size_t(y) * size_t(pitch) + size_t(r.left) * bpp, r.Width(),
                    out.data() + size_t(y) * size_t(width) + size_t(r.left));
    }
}

void SurfaceToArgb(const Surface& surface, std::vector<uint32_t>& out)
{
    const PixelFormat& f = surface.Format();
    if (!surface.IsValid() || !f.IsSupported()) {
        out.clear();
        return;
    }
    if (surface.Deferred()) {
        PresentedFrame frame;
        frame.CopyFrom(surface);
        frame.ToArgb(out);
        return;
    }
    const int w = surface.Width(), h = surface.Height();
    out.resize(size_t(w) * size_t(h));  // every word is written below
    const RowConverter convert = ConverterFor(f);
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
