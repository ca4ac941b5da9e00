#include "platform/draw/frame_output.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/draw/pixel_bytes.hpp"

namespace Platform {

namespace {

bool SameRect(const SurfaceRect& a, const SurfaceRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether c is one of the parts.
bool Among(const std::vector<SurfaceRect>& parts, const SurfaceRect& c)
{
    return std::any_of(parts.begin(), parts.end(), [&](const SurfaceRect& k) { return SameRect(k, c); });
}

// ceil(a / b) for a >= 0, b > 0.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// The part [from, to) of a span of `length` pixels showing source pixels
// [first, last) of a source of `sourceLength` pixels, each pixel at k taking
// source pixel k * sourceLength / length.
std::pair<int, int> ScaledSpan(int first, int last, int sourceLength, int length)
{
    return {int(CeilDiv(int64_t(first) * length, sourceLength)), int(CeilDiv(int64_t(last) * length, sourceLength))};
}

bool HasAvx2()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
#else
    return false;
#endif
}

// The first and one past the last byte at which the n bytes of a and b
// differ; first >= last where they are all equal. Eight bytes are compared
// at a time from either end, so a row that differs near both ends costs
// little.
std::pair<size_t, size_t> DifferingBytes(const uint8_t* a, const uint8_t* b, size_t n)
{
    const auto word = [](const uint8_t* p) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    size_t first = 0;
    while (first + 8 <= n && word(a + first) == word(b + first))
        first += 8;
    while (first < n && a[first] == b[first])
        ++first;
    if (first == n)
        return {n, 0};
    size_t last = n;
    while (last >= first + 8 && word(a + last - 8) == word(b + last - 8))
        last -= 8;
    while (last > first && a[last - 1] == b[last - 1])
        --last;
    return {first, last};
}

#if defined(__x86_64__) && defined(__GNUC__)
// Bit i set where byte i of the 32 at p and q agrees.
__attribute__((target("avx2"))) inline uint32_t Agree32(const uint8_t* p, const uint8_t* q)
{
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, y)));
}

// DifferingBytes 32 bytes a step: a row that agrees over a long stretch (a
// still sky in a moving frame) is passed over four times as fast.
__attribute__((target("avx2"))) std::pair<size_t, size_t> DifferingBytesAvx2(const uint8_t* a, const uint8_t* b,
                                                                              size_t n)
{
    size_t first = 0;
    for (; first + 32 <= n; first += 32) {
        const uint32_t same = Agree32(a + first, b + first);
        if (same != 0xFFFFFFFFu) {
            first += size_t(__builtin_ctz(~same));
            break;
        }
    }
    while (first < n && a[first] == b[first])
        ++first;
    if (first == n)
        return {n, 0};
    size_t last = n;
    while (last >= first + 32) {
        const uint32_t same = Agree32(a + last - 32, b + last - 32);
        if (same != 0xFFFFFFFFu)
            return {first, last - size_t(__builtin_clz(~same))};
        last -= 32;
    }
    while (last > first && a[last - 1] == b[last - 1])
        --last;
    return {first, last};
}
#endif

// Each rectangle sent to the display is a request of its own, so rows are
// joined into one rectangle while it holds at most a thirty-second more
// pixels than the differing spans in it, plus this many. (An eighth sent
// 3-5% more pixels in a played level in half as many rectangles, for the
// same time of the game and the X server.)
constexpr int64_t kMergeShare = 32;
constexpr int64_t kMergeSlack = 64;
// And no more than this many rectangles come from one changed part, nor
// this many again are sent a present.
constexpr size_t kMostParts = 32;
constexpr size_t kMostSent = 64;

// Merges each of parts[from..] into the one before it where the rectangle
// holding both has at most `slack` pixels more than the two.
void MergeNeighbours(std::vector<SurfaceRect>& parts, size_t from, int64_t slack)
{
    size_t n = from;
    for (size_t i = from; i < parts.size(); ++i) {
        if (n > from) {
            SurfaceRect& last = parts[n - 1];
            const SurfaceRect both = Bounding(last, parts[i]);
            if (AreaOf(both) - AreaOf(last) - AreaOf(parts[i]) <= slack) {
                last = both;
                continue;
            }
        }
        parts[n++] = parts[i];
    }
    parts.resize(n);
}

// Leaves at most `most` of parts[from..] (in order from the top down),
// merging first the neighbours whose merging adds the fewest pixels.
void MergeToAtMost(std::vector<SurfaceRect>& parts, size_t from, size_t most)
{
    for (int64_t slack = kMergeSlack; parts.size() - from > most; slack *= 4)
        MergeNeighbours(parts, from, slack);
}

// Appends to `out` rectangles inside r that hold every differing pixel,
// one below the other; none where nothing differs there. differingSpan(y)
// gives the first and one past the last differing pixel column of row y
// inside r (first >= last when the row agrees). A part marked as changed
// may have been drawn again with the pixels it had (a scene put back from
// its kept beginning, a sprite drawn where it stood): only what differs
// needs to reach the display. Each differing row gives the span from its
// first to its last differing pixel; rows are joined into one rectangle
// while that adds few pixels, so that a shape that is not a rectangle (a
// wave's crest, two sprites far apart) is sent as a few rectangles close
// around it rather than as one around all of it.
template <class DifferingSpan>
void DifferingRows(const SurfaceRect& r, DifferingSpan differingSpan, std::vector<SurfaceRect>& out)
{
    const size_t from = out.size();
    int64_t needed = 0;  // the differing spans' pixels in the last rectangle
    for (int y = r.top; y < r.bottom; ++y) {
        const auto [first, last] = differingSpan(y);
        if (first >= last)
            continue;
        const SurfaceRect row{first, y, last, y + 1};
        if (out.size() > from) {
            SurfaceRect& above = out.back();
            const SurfaceRect both = Bounding(above, row);
            const int64_t bothNeeded = needed + row.Width();
            if (AreaOf(both) <= bothNeeded + bothNeeded / kMergeShare + kMergeSlack) {
                above = both;
                needed = bothNeeded;
                continue;
            }
        }
        out.push_back(row);
        needed = row.Width();
    }
    MergeToAtMost(out, from, kMostParts);
}

// DifferingRows of `frame` against `shown`, pictures of one pixel size,
// rows the pitches apart, each row's differing span copied from `frame`
// into `shown` as it is found (while the row is still at hand): what
// differs is then all that was copied.
void CopyDifferingParts(uint8_t* shown, size_t shownPitch, const uint8_t* frame, size_t framePitch,
                        const SurfaceRect& r, int bpp, std::vector<SurfaceRect>& out)
{
    const size_t bytes = size_t(r.Width()) * size_t(bpp);
    const size_t x = size_t(r.left) * size_t(bpp);
    [[maybe_unused]] const bool avx2 = HasAvx2();
    DifferingRows(
        r,
        [&](int y) {
            uint8_t* a = shown + size_t(y) * shownPitch + x;
            const uint8_t* b = frame + size_t(y) * framePitch + x;
#if defined(__x86_64__) && defined(__GNUC__)
            const auto [first, last] = avx2 ? DifferingBytesAvx2(a, b, bytes) : DifferingBytes(a, b, bytes);
#else
            const auto [first, last] = DifferingBytes(a, b, bytes);
#endif
            if (first >= last)
                return std::pair<int, int>{0, 0};
            const int left = int(first / size_t(bpp)), right = int((last + size_t(bpp) - 1) / size_t(bpp));
            std::memcpy(a + size_t(left) * size_t(bpp), b + size_t(left) * size_t(bpp),
                        size_t(right - left) * size_t(bpp));
            return std::pair<int, int>{r.left + left, r.left + right};
        },
        out);
}

// The first and one past the last pixel of [from, to) at which frame row
// `frame` differs from the output pixels showing it: pixel x against
// output pixel columns[x] of row `output` (Pixel: the pixel's integer).
template <class Pixel>
std::pair<int, int> DifferingFromOutput(const uint8_t* frame, const uint8_t* output, const int* columns, int from,
                                        int to)
{
    const auto differs = [&](int x) {
        Pixel a, b;
        std::memcpy(&a, frame + size_t(x) * sizeof(Pixel), sizeof(Pixel));
        std::memcpy(&b, output + size_t(columns[x]) * sizeof(Pixel), sizeof(Pixel));
        return a != b;
    };
    int first = from;
    while (first < to && !differs(first))
        ++first;
    if (first == to)
        return {0, 0};
    int last = to;
    while (last > first + 1 && !differs(last - 1))
        --last;
    return {first, last};
}

// Output pixel i of dst takes pixel columns[i] of the source row src (4-byte
// pixels of one layout).
void GatherPixels(uint8_t* dst, const uint8_t* src, const int* columns, int from, int count)
{
    for (int i = from; i < count; ++i)
        std::memcpy(dst + size_t(i) * 4, src + size_t(columns[i]) * 4, 4);
}

#if defined(__x86_64__) && defined(__GNUC__)
// GatherPixels 8 output pixels a step. Where the 8 take pixels from within 8
// neighbours (any enlargement: the columns rise by at most one a pixel),
// the 8 neighbours are loaded at once and put in place by one permutation;
// other steps take their pixels one by one. sourceCount is the length of
// the source row, which no load passes.
__attribute__((target("avx2"))) void GatherPixelsAvx2(uint8_t* dst, const uint8_t* src, const int* columns,
                                                      int count, int sourceCount)
{
    int i = 0;
    const __m256i seven = _mm256_set1_epi32(7);
    for (; i + 8 <= count; i += 8) {
        const int base = columns[i];
        const __m256i index = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i)),
                                               _mm256_set1_epi32(base));
        // Every index within 0..7 (an unsigned compare: min(index, 7) == index).
        const bool near = _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_min_epu32(index, seven), index)) == -1;
        if (near && base + 8 <= sourceCount) {
            const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + size_t(base) * 4));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + size_t(i) * 4),
                                _mm256_permutevar8x32_epi32(pixels, index));
        } else {
            GatherPixels(dst, src, columns, i, i + 8);
        }
    }
    GatherPixels(dst, src, columns, i, count);
}

#endif

// Puts count source pixels (source column columns[i] of row src, or
// first + i when columns is null) into the output row; the source row holds
// sourceCount pixels.
void PutPixels(uint8_t* dst, const PixelFormat& dstFormat, const uint8_t* src, const PixelFormat& srcFormat,
               const int* columns, int first, int count, [[maybe_unused]] int sourceCount)
{
    const int sb = srcFormat.BytesPerPixel(), db = dstFormat.BytesPerPixel();
    if (srcFormat == dstFormat) {
        if (!columns) {
            std::memcpy(dst, src + size_t(first) * sb, size_t(count) * sb);
        } else if (sb == 4) {
#if defined(__x86_64__) && defined(__GNUC__)
            if (HasAvx2()) {
                GatherPixelsAvx2(dst, src, columns, count, sourceCount);
                return;
            }
#endif
            GatherPixels(dst, src, columns, 0, count);
        } else {
            for (int i = 0; i < count; ++i)
                std::memcpy(dst + size_t(i) * 2, src + size_t(columns[i]) * 2, 2);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const int x = columns ? columns[i] : first + i;
        StorePixel(dst + size_t(i) * db, db, dstFormat.FromArgb(srcFormat.ToArgb(LoadPixel(src + size_t(x) * sb, sb))));
    }
}

// Brings `kept` up to `from` inside r where the two differ, and appends
// the parts copied, as `toOutput` maps them (those left empty dropped), to
// out.
template <class ToOutput>
void KeepDiffering(uint8_t* kept, size_t keptPitch, const uint8_t* from, size_t fromPitch, const SurfaceRect& r,
                   int bpp, ToOutput toOutput, std::vector<SurfaceRect>& out)
{
    thread_local std::vector<SurfaceRect> parts;
    parts.clear();
    CopyDifferingParts(kept, keptPitch, from, fromPitch, r, bpp, parts);
    for (const SurfaceRect& d : parts) {
        const SurfaceRect o = toOutput(d);
        if (!IsEmpty(o))
            out.push_back(o);
    }
}

// Many changed parts each sent as a few rectangles: the rectangles of a
// present, in order from the top down, merged into a few.
void LimitSent(std::vector<SurfaceRect>& sent)
{
    if (sent.size() <= kMostSent)
        return;
    std::sort(sent.begin(), sent.end(),
              [](const SurfaceRect& a, const SurfaceRect& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
    MergeToAtMost(sent, 0, kMostSent);
}

}  // namespace

FrameView FrameView::Of(const Surface& surface)
{
    return {surface.Width(),  surface.Height(),   surface.Pitch(),    surface.Format(),
            surface.Pixels(), surface.Deferred(), &surface.Changed()};
}

FrameView FrameView::Of(const PresentedFrame& frame)
{
    return {frame.width,         frame.height, frame.pitch, frame.format, frame.pixels.data(),
            frame.stretched ? &frame.stretch : nullptr, nullptr};
}

SurfaceRect FrameOutput::Placement(int frameWidth, int frameHeight, int outputWidth, int outputHeight)
{
    if (frameWidth <= 0 || frameHeight <= 0 || (frameWidth == outputWidth && frameHeight == outputHeight))
        return {0, 0, outputWidth, outputHeight};
    int w = outputWidth, h = outputHeight;
    if (int64_t(outputWidth) * frameHeight > int64_t(outputHeight) * frameWidth)
        w = int(int64_t(outputHeight) * frameWidth / frameHeight);
    else
        h = int(int64_t(outputWidth) * frameHeight / frameWidth);
    const int x = (outputWidth - w) / 2, y = (outputHeight - h) / 2;
    return {x, y, x + w, y + h};
}

bool FrameOutput::SameShape(const FrameView& frame, const OutputPicture& output) const
{
    const PresentedFrame& k = mShown;
    if (!mValid || output.pixels != mOutput.pixels || output.pitch != mOutput.pitch ||
        output.width != mOutput.width || output.height != mOutput.height || !(output.format == mOutput.format) ||
        frame.width != k.width || frame.height != k.height || frame.pitch != k.pitch || !(frame.format == k.format) ||
        (frame.stretch != nullptr) != k.stretched)
        return false;
    if (!frame.stretch)
        return true;
    const DeferredStretch& st = *frame.stretch;
    // Parts made current inside the stretch (a cursor drawn there) may
    // come and go: TakeChanges follows them.
    return st.width == k.stretch.width && st.height == k.stretch.height && SameRect(st.to, k.stretch.to);
}

bool FrameOutput::Draws(const FrameView& frame, const OutputPicture& output) const
{
    if (frame.changed == nullptr || !frame.changed->Empty() || !SameShape(frame, output))
        return true;
    if (!frame.stretch)
        return false;
    // TakeChanges draws a part made current or no longer current.
    const std::vector<SurfaceRect>& now = frame.stretch->current;
    const std::vector<SurfaceRect>& before = mShown.stretch.current;
    const auto allAmong = [](const std::vector<SurfaceRect>& a, const std::vector<SurfaceRect>& b) {
        return std::all_of(a.begin(), a.end(), [&](const SurfaceRect& c) { return Among(b, c); });
    };
    return !frame.stretch->changed.Empty() || !allAmong(now, before) || !allAmong(before, now);
}

void FrameOutput::Reshape(const FrameView& frame, const OutputPicture& output)
{
    mOutput = output;
    PresentedFrame& k = mShown;
    k.width = frame.width;
    k.height = frame.height;
    k.pitch = frame.pitch;
    k.format = frame.format;
    // New memory costs a fault on every page: the frame's buffer, when it
    // is outgrown (a switch to a larger full-screen frame), is kept for a
    // picture to come (the frame of the same size stretched into it) rather
    // than freed.
    const size_t bytes = size_t(frame.pitch) * size_t(frame.height);
    if (bytes > k.pixels.capacity() && k.pixels.capacity() > k.stretch.picture.capacity())
        std::swap(k.pixels, k.stretch.picture);
    k.pixels.assign(frame.pixels, frame.pixels + bytes);
    k.stretched = frame.stretch != nullptr;
    if (frame.stretch) {
        k.stretch.width = frame.stretch->width;
        k.stretch.height = frame.stretch->height;
        CopyPicture(k.stretch.picture, *frame.stretch, frame.format.BytesPerPixel());
        k.stretch.to = frame.stretch->to;
        k.stretch.current = frame.stretch->current;
    } else {
        // The picture's memory is kept for a stretch to come (a switch back
        // to full screen).
        std::vector<uint8_t> memory = std::move(k.stretch.picture);
        memory.clear();
        k.stretch = DeferredStretch{};
        k.stretch.picture = std::move(memory);
    }
    mDest = Placement(frame.width, frame.height, output.width, output.height);
    mFrameColumn.resize(size_t(std::max(0, mDest.Width())));
    for (int x = 0; x < mDest.Width(); ++x)
        mFrameColumn[size_t(x)] = FrameIndex(x, frame.width, mDest.Width());
    mPictureColumn.clear();
    if (k.stretched) {
        const int toWidth = k.stretch.to.Width();
        mPictureColumn.resize(size_t(toWidth));
        for (int x = 0; x < toWidth; ++x)
            mPictureColumn[size_t(x)] = FrameIndex(x, k.stretch.width, toWidth);
    }
    // Where every frame pixel is shown (the frame's own size or larger, no
    // stretch) and in the frame's layout, the output itself tells what was
    // shown: the first output pixel showing each frame pixel holds it.
    mDirect = !k.stretched && frame.format == output.format && mDest.Width() >= frame.width &&
              mDest.Height() >= frame.height;
    mFirstColumn.clear();
    mFirstRow.clear();
    if (mDirect) {
        mFirstColumn.resize(size_t(frame.width));
        for (int x = 0; x < frame.width; ++x)
            mFirstColumn[size_t(x)] = mDest.left + int(CeilDiv(int64_t(x) * mDest.Width(), frame.width));
        mFirstRow.resize(size_t(frame.height));
        for (int y = 0; y < frame.height; ++y)
            mFirstRow[size_t(y)] = mDest.top + int(CeilDiv(int64_t(y) * mDest.Height(), frame.height));
    }
    mValid = true;
}

SurfaceRect FrameOutput::Enlarged(const SurfaceRect& r, int frameWidth, int frameHeight, const SurfaceRect& dest)
{
    const auto [left, right] = ScaledSpan(r.left, r.right, frameWidth, dest.Width());
    const auto [top, bottom] = ScaledSpan(r.top, r.bottom, frameHeight, dest.Height());
    return {dest.left + left, dest.top + top, dest.left + right, dest.top + bottom};
}

SurfaceRect FrameOutput::FrameToOutput(const SurfaceRect& r) const
{
    return Enlarged(r, mShown.width, mShown.height, mDest);
}

void FrameOutput::TakeDirect(const FrameView& frame, const OutputPicture& output,
                             std::vector<SurfaceRect>& out) const
{
    const int bpp = frame.format.BytesPerPixel();
    const SurfaceRect whole{0, 0, frame.width, frame.height};
    const bool sameSize = output.width == frame.width && output.height == frame.height;
    thread_local std::vector<SurfaceRect> parts;
    const auto take = [&](const SurfaceRect& c) {
        const SurfaceRect r = Intersect(c, whole);
        if (IsEmpty(r))
            return;
        if (sameSize) {
            // The differing pixels are copied straight into the output.
            KeepDiffering(output.pixels, size_t(output.pitch), frame.pixels, size_t(frame.pitch), r, bpp,
                          [](const SurfaceRect& d) { return d; }, out);
            return;
        }
        // Scaled: each frame pixel against the first output pixel showing
        // it; the places that differ are drawn from the frame.
        parts.clear();
        DifferingRows(
            r,
            [&](int y) {
                const uint8_t* row = frame.pixels + size_t(y) * size_t(frame.pitch);
                const uint8_t* shown = output.pixels + size_t(mFirstRow[size_t(y)]) * size_t(output.pitch);
                return bpp == 4 ? DifferingFromOutput<uint32_t>(row, shown, mFirstColumn.data(), r.left, r.right)
                                : DifferingFromOutput<uint16_t>(row, shown, mFirstColumn.data(), r.left, r.right);
            },
            parts);
        for (const SurfaceRect& d : parts) {
            const SurfaceRect o = Intersect(FrameToOutput(d), {0, 0, output.width, output.height});
            if (IsEmpty(o))
                continue;
            Draw(output, o, frame.pixels, frame.pitch);
            out.push_back(o);
        }
    };
    if (!frame.changed) {
        take(whole);
        return;
    }
    for (const SurfaceRect& c : frame.changed->Rects())
        take(c);
}

void FrameOutput::KeepShown()
{
    if (!std::exchange(mInOutput, false))
        return;
    // Each frame pixel from the first output pixel showing it.
    const size_t bpp = size_t(mShown.format.BytesPerPixel());
    const bool sameWidth = mDest.Width() == mShown.width;
    for (int y = 0; y < mShown.height; ++y) {
        uint8_t* kept = mShown.pixels.data() + size_t(y) * size_t(mShown.pitch);
        const uint8_t* shown = mOutput.pixels + size_t(mFirstRow[size_t(y)]) * size_t(mOutput.pitch);
        if (sameWidth) {
            std::memcpy(kept, shown + size_t(mDest.left) * bpp, size_t(mShown.width) * bpp);
            continue;
        }
        for (int x = 0; x < mShown.width; ++x)
            std::memcpy(kept + size_t(x) * bpp, shown + size_t(mFirstColumn[size_t(x)]) * bpp, bpp);
    }
}

SurfaceRect FrameOutput::PictureToOutput(const SurfaceRect& p) const
{
    const DeferredStretch& st = mShown.stretch;
    const auto [left, right] = ScaledSpan(p.left, p.right, st.width, st.to.Width());
    const auto [top, bottom] = ScaledSpan(p.top, p.bottom, st.height, st.to.Height());
    return FrameToOutput({st.to.left + left, st.to.top + top, st.to.left + right, st.to.top + bottom});
}

void FrameOutput::TakeOwnPart(const FrameView& frame, const SurfaceRect& r, std::vector<SurfaceRect>& out)
{
    // The kept copy holds what the output shows: the parts of r that
    // differ from it are all that is copied and drawn.
    const int bpp = frame.format.BytesPerPixel();
    const size_t pitch = size_t(frame.pitch);
    KeepDiffering(mShown.pixels.data(), pitch, frame.pixels, pitch, r, bpp,
                  [this](const SurfaceRect& d) { return FrameToOutput(d); }, out);
}

void FrameOutput::TakeChanges(const FrameView& frame, std::vector<SurfaceRect>& out)
{
    const int bpp = frame.format.BytesPerPixel();
    const SurfaceRect whole{0, 0, frame.width, frame.height};
    if (!frame.changed) {
        // A frame that does not say what changed is compared whole.
        TakeOwnPart(frame, whole, out);
        if (!frame.stretch)
            return;
        CopyPicture(mShown.stretch.picture, *frame.stretch, bpp);
        mShown.stretch.current = frame.stretch->current;
        out.assign(1, FrameToOutput(whole));
        return;
    }
    if (frame.stretch) {
        // The parts of the stretch that show the frame's own pixels. The
        // kept copy's pixels there are of whenever they last showed: a part
        // made current since the last frame is taken and drawn whole. A
        // part no longer current shows the picture again.
        std::vector<SurfaceRect>& current = mShown.stretch.current;
        for (const SurfaceRect& c : frame.stretch->current) {
            const SurfaceRect r = Intersect(c, whole);
            if (Among(current, c) || IsEmpty(r))
                continue;
            CopyRect(mShown.pixels.data(), size_t(frame.pitch), frame.pixels, size_t(frame.pitch), r, bpp);
            const SurfaceRect o = FrameToOutput(r);
            if (!IsEmpty(o))
                out.push_back(o);
        }
        for (const SurfaceRect& c : current) {
            if (Among(frame.stretch->current, c))
                continue;
            const SurfaceRect o = FrameToOutput(Intersect(Intersect(c, frame.stretch->to), whole));
            if (!IsEmpty(o))
                out.push_back(o);
        }
        current = frame.stretch->current;
    }
    // Of the changed parts, the frame's own pixels where they show.
    thread_local std::vector<SurfaceRect> own;
    for (const SurfaceRect& c : frame.changed->Rects()) {
        const SurfaceRect r = Intersect(c, whole);
        if (IsEmpty(r))
            continue;
        own.clear();
        OwnPixelParts(r, frame.stretch, own);
        for (const SurfaceRect& part : own)
            TakeOwnPart(frame, part, out);
    }
    if (!frame.stretch)
        return;
    // The stretched picture: of the parts written since it was last shown,
    // only what differs from the kept picture is taken and drawn.
    const DeferredStretch& st = *frame.stretch;
    const SurfaceRect picture{0, 0, st.width, st.height};
    const size_t keptPitch = size_t(st.width) * size_t(bpp);
    for (const SurfaceRect& c : st.changed.Rects()) {
        const SurfaceRect p = Intersect(c, picture);
        if (!IsEmpty(p))
            KeepDiffering(mShown.stretch.picture.data(), keptPitch, st.Bytes(), st.Pitch(bpp), p, bpp,
                          [this](const SurfaceRect& d) { return PictureToOutput(d); }, out);
    }
}

void FrameOutput::Draw(const OutputPicture& output, const SurfaceRect& r, const uint8_t* ownPixels,
                       int32_t ownPitch) const
{
    const PixelFormat& of = output.format;
    const int ob = of.BytesPerPixel();
    const uint32_t black = of.FromArgb(0xFF000000u);
    const auto fill = [&](uint8_t* row, int from, int to) {
        for (int x = from; x < to; ++x)
            StorePixel(row + size_t(x) * ob, ob, black);
    };
    const PresentedFrame& s = mShown;
    const SurfaceRect& to = s.stretch.to;
    const int sb = s.format.BytesPerPixel();
    const bool sameWidth = mDest.Width() == s.width;
    const int left = std::max(r.left, mDest.left), right = std::min(r.right, mDest.right);
    // The output columns [a, b) of r showing frame columns from first on.
    const auto put = [&](uint8_t* row, const uint8_t* src, const PixelFormat& format, int a, int b,
                         const int* columns, int firstColumn, int sourceCount) {
        if (a < b)
            PutPixels(row + size_t(a) * ob, of, src, format, columns, firstColumn, b - a, sourceCount);
    };
    // The first output column of [left, right) whose frame column is at least fx.
    const auto outputColumn = [&](int fx) {
        const auto begin = mFrameColumn.begin() + (left - mDest.left), end = mFrameColumn.begin() + (right - mDest.left);
        return mDest.left + int(std::lower_bound(begin, end, fx) - mFrameColumn.begin());
    };
    // The stretch's columns: output [a, b) shows picture columns[x - a].
    const int a = s.stretched ? outputColumn(to.left) : left, b = s.stretched ? outputColumn(to.right) : left;
    thread_local std::vector<int> columns;
    columns.resize(size_t(std::max(0, b - a)));
    for (int x = a; x < b; ++x)
        columns[size_t(x - a)] = mPictureColumn[size_t(mFrameColumn[size_t(x - mDest.left)] - to.left)];
    // A row showing the same frame row (or picture row) as the one above is
    // a copy of it.
    const uint8_t* above = nullptr;
    int aboveFy = -1, abovePy = -1;
    bool aboveCurrent = false;  // the row above shows current parts
    const auto repeat = [&](uint8_t* row, int from, int to) {
        std::memcpy(row + size_t(from) * ob, above + size_t(from) * ob, size_t(to - from) * ob);
    };
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* row = output.pixels + size_t(y) * size_t(output.pitch);
        if (y < mDest.top || y >= mDest.bottom || left >= right) {
            fill(row, r.left, r.right);
            continue;
        }
        fill(row, r.left, std::min(r.right, mDest.left));
        fill(row, std::max(r.left, mDest.right), r.right);
        const int fy = FrameIndex(y - mDest.top, s.height, mDest.Height());
        if (above != nullptr && fy == aboveFy) {
            repeat(row, left, right);
            above = row;
            continue;
        }
        const uint8_t* own = ownPixels + size_t(fy) * size_t(ownPitch);
        const auto ownPart = [&](int a, int b) {
            const int k = a - mDest.left;
            put(row, own, s.format, a, b, sameWidth ? nullptr : mFrameColumn.data() + k, k, s.width);
        };
        if (!s.stretched || fy < to.top || fy >= to.bottom) {
            ownPart(left, right);
            above = row;
            aboveFy = fy;
            abovePy = -1;
            continue;
        }
        // Own pixels left and right of the stretch, the picture between.
        ownPart(left, a);
        ownPart(b, right);
        const int py = FrameIndex(fy - to.top, s.stretch.height, to.Height());
        if (a < b && above != nullptr && py == abovePy && !aboveCurrent) {
            repeat(row, a, b);
        } else if (a < b) {
            const uint8_t* picture = s.stretch.picture.data() + size_t(py) * size_t(s.stretch.width) * size_t(sb);
            put(row, picture, s.format, a, b, columns.data(), 0, s.stretch.width);
        }
        // The stretch's current parts show the frame's own pixels.
        aboveCurrent = false;
        for (const SurfaceRect& c : s.stretch.current) {
            if (fy >= c.top && fy < c.bottom) {
                ownPart(std::max(a, outputColumn(c.left)), std::min(b, outputColumn(c.right)));
                aboveCurrent = true;
            }
        }
        above = row;
        aboveFy = fy;
        abovePy = py;
    }
}

bool FrameOutput::Show(const FrameView& frame, const OutputPicture& output, std::vector<SurfaceRect>& drawn)
{
    drawn.clear();
    const int bpp = frame.format.BytesPerPixel();
    const DeferredStretch* st = frame.stretch;
    const SurfaceRect whole{0, 0, frame.width, frame.height};
    if (frame.width <= 0 || frame.height <= 0 || !frame.format.IsSupported() || !output.format.IsSupported() ||
        frame.pixels == nullptr || frame.pitch < frame.width * bpp || output.pixels == nullptr ||
        output.width <= 0 || output.height <= 0 || output.pitch < output.width * output.format.BytesPerPixel())
        return false;
    if (st && (st->width <= 0 || st->height <= 0 || IsEmpty(st->to) || !SameRect(Intersect(st->to, whole), st->to) ||
               (st->lent ? st->lentPitch < size_t(st->width) * size_t(bpp)
                         : st->picture.size() < size_t(st->width) * size_t(st->height) * size_t(bpp))))
        return false;
    if (!SameShape(frame, output)) {
        mInOutput = false;
        Reshape(frame, output);
        drawn.push_back({0, 0, output.width, output.height});
    } else if (mDirect) {
        // The output holds what was shown: compared with it, the frame's
        // differing parts are drawn into it straight from the frame.
        TakeDirect(frame, output, drawn);
        LimitSent(drawn);
        mInOutput = true;
        return true;
    } else {
        KeepShown();
        TakeChanges(frame, drawn);
    }
    LimitSent(drawn);
    for (const SurfaceRect& r : drawn)
        Draw(output, Intersect(r, {0, 0, output.width, output.height}), mShown.pixels.data(), mShown.pitch);
    return true;
}

}  // namespace Platform
