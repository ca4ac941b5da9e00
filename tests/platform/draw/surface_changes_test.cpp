// What a surface says it changed: every writer marks the pixels it may have
// written and nothing else, the region keeps a few merged parts, and a
// primary surface presents exactly the parts changed since its last
// present (after a flip, since the picture shown before it).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/draw/surface.hpp"

using namespace Platform;

namespace {

bool SameBounds(const SurfaceRect& a, const SurfaceRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool RegionCovers(const ChangedRegion& region, int x, int y)
{
    for (const SurfaceRect& r : region.Rects())
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

std::vector<uint32_t> PixelsRead(const Surface& s)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            out.push_back(s.PixelAt(x, y));
    return out;
}

// Keeps the frame from the changed parts of each present, as a window does.
struct RegionPresenter : Presenter {
    std::vector<ChangedRegion> sent;
    PresentedFrame kept;
    void Present(const Surface& frame) override
    {
        sent.push_back(frame.Changed());
        kept.UpdateFrom(frame);
    }
};

}  // namespace

TEST(ChangedRegion, PartsThatMeetMergeAndPastTheLimitTheLeastGrowthIsTaken)
{
    struct Case {
        const char* what;
        std::vector<SurfaceRect> added;
        size_t parts;
        SurfaceRect bounds;
    };
    std::vector<SurfaceRect> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back({i * 10, 0, i * 10 + 2, 2});
    const Case cases[] = {
        {"nothing", {}, 0, {}},
        {"an empty rectangle", {{5, 5, 5, 9}}, 0, {}},
        {"two apart", {{0, 0, 4, 4}, {10, 10, 12, 12}}, 2, {0, 0, 12, 12}},
        {"two that overlap", {{0, 0, 4, 4}, {2, 2, 6, 6}}, 1, {0, 0, 6, 6}},
        {"one inside another", {{0, 0, 8, 8}, {2, 2, 4, 4}}, 1, {0, 0, 8, 8}},
        {"one over two others", {{0, 0, 2, 2}, {6, 6, 8, 8}, {0, 0, 8, 8}}, 1, {0, 0, 8, 8}},
        {"a bridge that joins two", {{0, 0, 4, 4}, {8, 0, 12, 4}, {3, 1, 9, 2}}, 1, {0, 0, 12, 4}},
        {"nine apart, one more than kept", nine, ChangedRegion::kMaxRects, {0, 0, 82, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChangedRegion region;
        for (const SurfaceRect& r : c.added)
            region.Add(r);
        EXPECT_EQ(region.Rects().size(), c.parts);
        EXPECT_EQ(region.Empty(), c.parts == 0);
        EXPECT_TRUE(SameBounds(region.Bounds(), c.bounds));
        // Every added pixel is covered, and the parts never overlap.
        for (const SurfaceRect& r : c.added)
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    ASSERT_TRUE(RegionCovers(region, x, y)) << x << "," << y;
        int64_t area = 0;
        for (int y = c.bounds.top; y < c.bounds.bottom; ++y)
            for (int x = c.bounds.left; x < c.bounds.right; ++x) {
                int hits = 0;
                for (const SurfaceRect& r : region.Rects())
                    hits += x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                ASSERT_LE(hits, 1) << "parts overlap at " << x << "," << y;
                area += hits;
            }
        EXPECT_EQ(region.Area(), area);
    }
}

TEST(Surface, EveryWriterMarksWhatItMayHaveWrittenAndNothingElse)
{
    struct Case {
        const char* what;
        std::function<void(Surface& s, Surface& sprite)> write;
        SurfaceRect marked;  // the region's bounds afterwards
    };
    const SurfaceRect spot{5, 6, 9, 10};
    const Case cases[] = {
        {"a fill", [&](Surface& s, Surface&) { ASSERT_EQ(s.ColorFill(&spot, 0x123456), 0); }, spot},
        {"a copy", [&](Surface& s, Surface& sprite) { ASSERT_EQ(s.Blt(&spot, &sprite, nullptr, 0), 0); }, spot},
        {"a keyed copy",
         [&](Surface& s, Surface& sprite) { ASSERT_EQ(s.Blt(&spot, &sprite, nullptr, BltKeySrc), 0); }, spot},
        {"a stretch",
         [](Surface& s, Surface& sprite) {
             const SurfaceRect to{2, 2, 14, 8};
             ASSERT_EQ(s.Blt(&to, &sprite, nullptr, 0), 0);
         },
         {2, 2, 14, 8}},
        {"a stretch left to the presenter",
         [](Surface& s, Surface& sprite) {
             s.AllowDeferredStretch(true);
             const SurfaceRect to{0, 1, 20, 11};
             ASSERT_EQ(s.Blt(&to, &sprite, nullptr, 0), 0);
             ASSERT_NE(s.Deferred(), nullptr);
         },
         {0, 1, 20, 11}},
        {"a lock that names where it writes",
         [](Surface& s, Surface&) {
             SurfaceLock lock;
             const SurfaceRect row{0, 3, 20, 4};
             ASSERT_EQ(s.Lock(lock, &row), 0);
             lock.pixels[3 * lock.pitch + 8] = 0x77;
             ASSERT_EQ(s.Unlock(), 0);
         },
         {0, 3, 20, 4}},
        {"a lock that does not",
         [](Surface& s, Surface&) {
             SurfaceLock lock;
             ASSERT_EQ(s.Lock(lock), 0);
             lock.pixels[0] = 0x77;
             ASSERT_EQ(s.Unlock(), 0);
         },
         {0, 0, 20, 12}},
        {"a lock to read",
         [](Surface& s, Surface&) {
             SurfaceLock lock;
             ASSERT_EQ(s.LockToRead(lock), 0);
             ASSERT_EQ(s.Unlock(), 0);
         },
         {}},
        {"a copy refused while locked",
         [&](Surface& s, Surface& sprite) {
             SurfaceLock lock;
             ASSERT_EQ(s.LockToRead(lock), 0);
             EXPECT_EQ(s.Blt(&spot, &sprite, nullptr, 0), SurfaceCode::SurfaceBusy);
             EXPECT_EQ(s.ColorFill(&spot, 1), SurfaceCode::SurfaceBusy);
             ASSERT_EQ(s.Unlock(), 0);
         },
         {}},
        {"a copy within the surface",
         [](Surface& s, Surface&) {
             const SurfaceRect from{0, 0, 4, 4}, to{10, 2, 14, 6};
             ASSERT_EQ(s.Blt(&to, &s, &from, 0), 0);
         },
         {10, 2, 14, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface s(20, 12, PixelFormat::Xrgb8888()), sprite(4, 4, PixelFormat::Xrgb8888());
        ASSERT_EQ(sprite.ColorFill(nullptr, 0xABCDEF), 0);
        const SurfaceRect corner{0, 0, 1, 1};
        ASSERT_EQ(sprite.ColorFill(&corner, 0x010203), 0);
        sprite.SetColorKey(0x010203);
        for (int y = 0; y < 12; ++y) {
            const SurfaceRect row{0, y, 20, y + 1};
            ASSERT_EQ(s.ColorFill(&row, uint32_t(y * 0x10101)), 0);
        }
        EXPECT_TRUE(SameBounds(s.Changed().Bounds(), {0, 0, 20, 12})) << "a new or filled surface is changed all over";
        s.ForgetChanged();
        EXPECT_TRUE(s.Changed().Empty());
        const std::vector<uint32_t> before = PixelsRead(s);
        // A watch started now keeps the same parts.
        s.WatchWrites();
        const uint64_t watchedFrom = s.PixelsVersion();
        c.write(s, sprite);
        EXPECT_TRUE(SameBounds(s.Changed().Bounds(), c.marked))
            << s.Changed().Bounds().left << "," << s.Changed().Bounds().top << " "
            << s.Changed().Bounds().right << "," << s.Changed().Bounds().bottom;
        EXPECT_EQ(s.WatchedFrom(), watchedFrom);
        EXPECT_TRUE(SameBounds(s.Watched().Bounds(), c.marked));
        const std::vector<uint32_t> after = PixelsRead(s);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
                if (after[size_t(y * 20 + x)] != before[size_t(y * 20 + x)]) {
                    ASSERT_TRUE(RegionCovers(s.Changed(), x, y)) << "changed unmarked at " << x << "," << y;
                }
    }
}

// A watch keeps where the surface was written since it started, marks
// collected by a drawer too, until a flip swaps in pixels written unwatched.
TEST(Surface, AWatchKeepsEveryWriteSinceItStartedUntilAFlip)
{
    PrimarySurface screen(20, 12, PixelFormat::Xrgb8888(), true, {});
    Surface& s = *screen.BackBuffer();
    EXPECT_EQ(s.WatchedFrom(), 0u);
    const SurfaceRect a{1, 1, 3, 3}, b{10, 5, 12, 8};
    ASSERT_EQ(s.ColorFill(&a, 1), 0);
    s.WatchWrites();
    EXPECT_EQ(s.WatchedFrom(), s.PixelsVersion());
    EXPECT_TRUE(s.Watched().Empty()) << "writes before the watch are not kept";
    ChangedRegion collected;
    s.CollectMarks(&collected);
    ASSERT_EQ(s.ColorFill(&b, 2), 0);
    s.CollectMarks(nullptr);
    EXPECT_TRUE(SameBounds(collected.Bounds(), b));
    EXPECT_TRUE(SameBounds(s.Watched().Bounds(), b));
    s.ForgetChanged();
    EXPECT_TRUE(SameBounds(s.Watched().Bounds(), b)) << "forgetting the marks keeps the watch";
    s.WatchWrites();
    EXPECT_TRUE(s.Watched().Empty()) << "started afresh";
    ASSERT_EQ(screen.Flip(), 0);
    EXPECT_EQ(screen.BackBuffer()->WatchedFrom(), 0u);
    EXPECT_EQ(screen.WatchedFrom(), 0u);
}

// A fill kept for later counts as written at once and is what every
// reader and writer of the surface finds, as if it had been done then: the
// same operation on a surface filled at once gives the same pixels. Handed
// over, it is the taker's to write; shown surfaces keep none.
TEST(Surface, AFillKeptForLaterIsWhatEveryReaderAndWriterFinds)
{
    // A fill kept, and one of a value a row kept beside it.
    const SurfaceRect kept{3, 2, 17, 9}, beside{17, 2, 20, 9}, spot{12, 6, 19, 11};
    const uint32_t fill = 0x00203040;
    std::vector<uint32_t> besideRows;
    for (int y = beside.top; y < beside.bottom; ++y)
        besideRows.push_back(uint32_t(0x0B1D2F * (y + 3)) & 0xFFFFFF);
    struct Case {
        const char* what;
        // Does something with s (sprite at hand) and gives what it read.
        std::function<std::vector<uint32_t>(Surface& s, Surface& sprite)> use;
    };
    const auto copyOut = [](Surface& s) {
        Surface out(20, 12, PixelFormat::Xrgb8888());
        EXPECT_EQ(out.Blt(nullptr, &s, nullptr, 0), 0);
        return PixelsRead(out);
    };
    const Case cases[] = {
        {"pixel by pixel", [](Surface& s, Surface&) { return PixelsRead(s); }},
        {"the pixels as they lie",
         [](Surface& s, Surface&) {
             const uint8_t* p = s.Pixels();
             std::vector<uint32_t> out(size_t(s.Pitch() / 4) * size_t(s.Height()));
             std::memcpy(out.data(), p, out.size() * 4);
             return out;
         }},
        {"a lock to read",
         [](Surface& s, Surface&) {
             SurfaceLock lock;
             EXPECT_EQ(s.LockToRead(lock), 0);
             std::vector<uint32_t> out(size_t(lock.pitch / 4) * size_t(lock.height));
             std::memcpy(out.data(), lock.pixels, out.size() * 4);
             EXPECT_EQ(s.Unlock(), 0);
             return out;
         }},
        {"a lock that writes one pixel",
         [](Surface& s, Surface&) {
             SurfaceLock lock;
             const SurfaceRect one{4, 3, 5, 4};
             EXPECT_EQ(s.Lock(lock, &one), 0);
             lock.pixels[3 * lock.pitch + 4 * 4] = 0x99;
             EXPECT_EQ(s.Unlock(), 0);
             return PixelsRead(s);
         }},
        {"a copy out of it", [&](Surface& s, Surface&) { return copyOut(s); }},
        {"a copy onto part of it",
         [&](Surface& s, Surface& sprite) {
             const SurfaceRect to{5, 5, 9, 9};
             EXPECT_EQ(s.Blt(&to, &sprite, nullptr, 0), 0);
             return PixelsRead(s);
         }},
        {"a copy within it",
         [&](Surface& s, Surface&) {
             const SurfaceRect from{2, 1, 8, 5}, to{13, 7, 19, 11};
             EXPECT_EQ(s.Blt(&to, &s, &from, 0), 0);
             return PixelsRead(s);
         }},
        {"a fill over part of it",
         [&](Surface& s, Surface&) {
             EXPECT_EQ(s.ColorFill(&spot, 0x00FF00), 0);
             return PixelsRead(s);
         }},
        {"another fill kept after it",
         [&](Surface& s, Surface&) {
             EXPECT_TRUE(s.DeferFill({spot, 0x0000FF}));
             return PixelsRead(s);
         }},
        {"lent to a screen that stretches it",
         [&](Surface& s, Surface&) {
             auto presenter = std::make_shared<RegionPresenter>();
             PrimarySurface screen(40, 24, PixelFormat::Xrgb8888(), false, presenter);
             EXPECT_EQ(screen.StretchLent({0, 0, 40, 24}, s, ChangedRegion{}), 0);
             std::vector<uint32_t> shown;
             presenter->kept.ToArgb(shown);
             return shown;
         }},
    };
    const auto prepare = [](Surface& s) {
        for (int y = 0; y < 12; ++y) {
            const SurfaceRect row{0, y, 20, y + 1};
            ASSERT_EQ(s.ColorFill(&row, uint32_t(y * 0x10101 + 5)), 0);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface s(20, 12, PixelFormat::Xrgb8888()), done(20, 12, PixelFormat::Xrgb8888());
        Surface sprite(4, 4, PixelFormat::Xrgb8888());
        ASSERT_EQ(sprite.ColorFill(nullptr, 0xABCDEF), 0);
        prepare(s);
        prepare(done);
        ASSERT_EQ(done.ColorFill(&kept, fill), 0);
        for (int y = beside.top; y < beside.bottom; ++y) {
            const SurfaceRect row{beside.left, y, beside.right, y + 1};
            ASSERT_EQ(done.ColorFill(&row, besideRows[size_t(y - beside.top)]), 0);
        }
        s.ForgetChanged();
        const uint64_t version = s.PixelsVersion();
        ASSERT_TRUE(s.DeferFill({kept, fill}));
        EXPECT_NE(s.PixelsVersion(), version);
        EXPECT_TRUE(SameBounds(s.Changed().Bounds(), kept));
        ASSERT_TRUE(s.DeferFillBeside({beside, 0, besideRows}));
        EXPECT_TRUE(SameBounds(s.Changed().Bounds(), {kept.left, kept.top, beside.right, beside.bottom}));
        const std::vector<uint32_t> read = c.use(s, sprite), expected = c.use(done, sprite);
        EXPECT_EQ(read, expected);
        EXPECT_EQ(PixelsRead(s), PixelsRead(done));
        PendingFill none;
        EXPECT_FALSE(s.TakeFill(none)) << "carried out, not kept twice";
        EXPECT_FALSE(s.TakeFillBeside(none)) << "carried out, not kept twice";
    }

    // Kept beside: another kept beside carries out the first, not the fill
    // beside which both lie; each is handed over on its own.
    {
        Surface two(20, 12, PixelFormat::Xrgb8888()), done(20, 12, PixelFormat::Xrgb8888());
        prepare(two);
        prepare(done);
        const SurfaceRect left{0, 2, 3, 9};
        for (int y = beside.top; y < beside.bottom; ++y) {
            const SurfaceRect row{beside.left, y, beside.right, y + 1};
            ASSERT_EQ(done.ColorFill(&row, besideRows[size_t(y - beside.top)]), 0);
        }
        ASSERT_TRUE(two.DeferFill({kept, fill}));
        ASSERT_TRUE(two.DeferFillBeside({beside, 0, besideRows}));
        ASSERT_TRUE(two.DeferFillBeside({left, 0x00776655}));
        PendingFill first, second;
        ASSERT_TRUE(two.TakeFill(first));
        ASSERT_TRUE(two.TakeFillBeside(second));
        EXPECT_TRUE(SameBounds(first.rect, kept));
        EXPECT_TRUE(SameBounds(second.rect, left));
        EXPECT_EQ(second.pixel, 0x00776655u);
        EXPECT_EQ(PixelsRead(two), PixelsRead(done));
    }

    // Handed over: nothing written, the taker has it; settled at once when
    // none is kept does nothing.
    Surface s(20, 12, PixelFormat::Xrgb8888());
    prepare(s);
    const std::vector<uint32_t> before = PixelsRead(s);
    ASSERT_TRUE(s.DeferFill({kept, fill}));
    PendingFill taken;
    ASSERT_TRUE(s.TakeFill(taken));
    EXPECT_TRUE(SameBounds(taken.rect, kept));
    EXPECT_EQ(taken.pixel, fill);
    s.SettleFill();
    EXPECT_EQ(PixelsRead(s), before);

    // One value a row: carried out as a fill of each row with its value;
    // refused with a value too few or too many.
    {
        Surface rows(20, 12, PixelFormat::Xrgb8888()), byRow(20, 12, PixelFormat::Xrgb8888());
        prepare(rows);
        prepare(byRow);
        std::vector<uint32_t> values;
        for (int y = kept.top; y < kept.bottom; ++y) {
            values.push_back(uint32_t(0x2A1C0E * (y + 1)) & 0xFFFFFF);
            const SurfaceRect row{kept.left, y, kept.right, y + 1};
            ASSERT_EQ(byRow.ColorFill(&row, values.back()), 0);
        }
        std::vector<uint32_t> fewer(values.begin(), values.end() - 1), more = values;
        more.push_back(0x123456);
        EXPECT_FALSE(rows.DeferFill({kept, 0, fewer}));
        EXPECT_FALSE(rows.DeferFill({kept, 0, more}));
        ASSERT_TRUE(rows.DeferFill({kept, 0, values}));
        EXPECT_NE(PixelsRead(rows), PixelsRead(s));
        EXPECT_EQ(PixelsRead(rows), PixelsRead(byRow));
    }

    // Refused: a rectangle outside the surface, a surface that is shown or
    // may hold a stretch for its presenter.
    EXPECT_FALSE(s.DeferFill({{-1, 0, 4, 4}, fill}));
    EXPECT_FALSE(s.DeferFill({{0, 0, 21, 4}, fill}));
    EXPECT_FALSE(s.DeferFill({{4, 4, 4, 6}, fill}));
    EXPECT_FALSE(s.DeferFillBeside({{0, 0, 21, 4}, fill}));
    EXPECT_FALSE(s.DeferFillBeside({beside, 0, {fill}}));
    PrimarySurface screen(20, 12, PixelFormat::Xrgb8888(), true, {});
    EXPECT_FALSE(screen.DeferFill({kept, fill}));
    EXPECT_FALSE(screen.DeferFillBeside({kept, fill}));
    ASSERT_NE(screen.BackBuffer(), nullptr);
    EXPECT_FALSE(screen.BackBuffer()->DeferFill({kept, fill}));
    EXPECT_EQ(PixelsRead(s), before);
}

TEST(PrimarySurface, EachPresentSendsWhatChangedSinceTheLastAndAStillFrameSendsNothing)
{
    auto presenter = std::make_shared<RegionPresenter>();
    PrimarySurface screen(16, 8, PixelFormat::Xrgb8888(), false, presenter);
    Surface frame(16, 8, PixelFormat::Xrgb8888());
    ASSERT_EQ(frame.ColorFill(nullptr, 0x203040), 0);
    ASSERT_EQ(screen.Blt(nullptr, &frame, nullptr, 0), 0);
    ASSERT_EQ(presenter->sent.size(), 1u);
    EXPECT_TRUE(SameBounds(presenter->sent[0].Bounds(), {0, 0, 16, 8}));
    EXPECT_TRUE(screen.Changed().Empty()) << "forgotten once presented";

    // One small change sends only itself.
    const SurfaceRect dot{3, 2, 5, 4};
    ASSERT_EQ(screen.ColorFill(&dot, 0xFFFFFF), 0);
    ASSERT_EQ(presenter->sent.size(), 2u);
    EXPECT_TRUE(SameBounds(presenter->sent[1].Bounds(), dot));

    // Held: two parts go in one present; nothing written, no present; a
    // lock to read presents nothing.
    screen.HoldPresents();
    const SurfaceRect a{0, 0, 2, 2}, b{12, 5, 16, 8};
    ASSERT_EQ(screen.Blt(&a, &frame, &a, 0), 0);
    ASSERT_EQ(screen.ColorFill(&b, 0x00FF00), 0);
    EXPECT_EQ(presenter->sent.size(), 2u);
    screen.ReleasePresents();
    ASSERT_EQ(presenter->sent.size(), 3u);
    EXPECT_EQ(presenter->sent[2].Rects().size(), 2u);
    EXPECT_EQ(presenter->sent[2].Area(), 4 + 12);
    screen.HoldPresents();
    screen.ReleasePresents();
    SurfaceLock lock;
    ASSERT_EQ(screen.LockToRead(lock), 0);
    ASSERT_EQ(screen.Unlock(), 0);
    EXPECT_EQ(presenter->sent.size(), 3u);

    // The frame kept from the parts alone is the screen.
    std::vector<uint32_t> kept;
    presenter->kept.ToArgb(kept);
    EXPECT_EQ(kept, SurfaceToArgb(screen));
}

TEST(PrimarySurface, AFlipSendsWhereTheBuffersDifferAndWhatWasDrawnSince)
{
    auto presenter = std::make_shared<RegionPresenter>();
    PrimarySurface screen(16, 8, PixelFormat::Xrgb8888(), true, presenter);
    Surface* back = screen.BackBuffer();
    screen.BuffersAlike();  // both new, all zero
    const SurfaceRect a{1, 1, 2, 2}, c{10, 5, 12, 6};
    struct Step {
        SurfaceRect dot;       // drawn into the back buffer before the flip
        SurfaceRect expected;  // the bounds sent
    };
    const Step steps[] = {
        {a, {0, 0, 16, 8}},     // the first present sends all
        {{}, a},                // the other buffer never had the dot
        {c, {1, 1, 12, 6}},     // the buffers differ at a, and c is new
        {c, {1, 1, 12, 6}},     // c drawn alike into both: still counted
        {{}, {1, 1, 12, 6}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].dot.right > 0) {
            ASSERT_EQ(back->ColorFill(&steps[i].dot, 0xFF0000), 0);
        }
        ASSERT_EQ(screen.Flip(), 0);
        ASSERT_EQ(presenter->sent.size(), i + 1);
        EXPECT_TRUE(SameBounds(presenter->sent.back().Bounds(), steps[i].expected));
        std::vector<uint32_t> kept;
        presenter->kept.ToArgb(kept);
        EXPECT_EQ(kept, SurfaceToArgb(screen));
    }
    // Drawn on the front, it is shown at once and the buffers differ there.
    const SurfaceRect front{14, 0, 16, 2};
    ASSERT_EQ(screen.ColorFill(&front, 0x00FF00), 0);
    EXPECT_TRUE(SameBounds(presenter->sent.back().Bounds(), front));
    ASSERT_EQ(screen.Flip(), 0);
    EXPECT_TRUE(SameBounds(presenter->sent.back().Bounds(), {1, 0, 16, 6}));
    std::vector<uint32_t> kept;
    presenter->kept.ToArgb(kept);
    EXPECT_EQ(kept, SurfaceToArgb(screen));

    // Without the promise the chain sends all of every flip.
    auto other = std::make_shared<RegionPresenter>();
    PrimarySurface unknown(16, 8, PixelFormat::Xrgb8888(), true, other);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(unknown.Flip(), 0);
        EXPECT_TRUE(SameBounds(other->sent.back().Bounds(), {0, 0, 16, 8}));
    }
}

TEST(PrimarySurface, AFrameShownInItsPlaceSendsItsChangedPartsAndLeavesTheScreenUntilCaughtUp)
{
    auto presenter = std::make_shared<RegionPresenter>();
    PrimarySurface screen(16, 8, PixelFormat::Xrgb8888(), false, presenter);
    const std::vector<uint32_t> blank = PixelsRead(screen);
    Surface frame(16, 8, PixelFormat::Xrgb8888());
    ASSERT_EQ(frame.ColorFill(nullptr, 0x203040), 0);
    frame.ForgetChanged();  // the first show sends all the same

    ASSERT_EQ(screen.ShowFrame(frame), 0);
    ASSERT_EQ(presenter->sent.size(), 1u);
    EXPECT_TRUE(SameBounds(presenter->sent[0].Bounds(), {0, 0, 16, 8}));
    frame.ForgetChanged();
    // Later shows send what the frame marked, nothing when it marked nothing.
    const SurfaceRect dot{3, 2, 5, 4};
    ASSERT_EQ(frame.ColorFill(&dot, 0xFFFFFF), 0);
    ASSERT_EQ(screen.ShowFrame(frame), 0);
    EXPECT_TRUE(SameBounds(presenter->sent[1].Bounds(), dot));
    frame.ForgetChanged();
    ASSERT_EQ(screen.ShowFrame(frame), 0);
    EXPECT_EQ(presenter->sent.size(), 2u);
    std::vector<uint32_t> kept;
    presenter->kept.ToArgb(kept);
    EXPECT_EQ(kept, SurfaceToArgb(frame));
    EXPECT_EQ(PixelsRead(screen), blank) << "the screen's own pixels are not copied";

    // Caught up, the screen holds the frame and counts it as shown: nothing
    // is presented, and a later write sends only itself.
    ASSERT_EQ(screen.CatchUp(frame), 0);
    EXPECT_EQ(presenter->sent.size(), 2u);
    EXPECT_EQ(PixelsRead(screen), PixelsRead(frame));
    EXPECT_TRUE(screen.Changed().Empty());
    const SurfaceRect corner{14, 6, 16, 8};
    ASSERT_EQ(screen.ColorFill(&corner, 0x00FF00), 0);
    ASSERT_EQ(presenter->sent.size(), 3u);
    EXPECT_TRUE(SameBounds(presenter->sent[2].Bounds(), corner));
    presenter->kept.ToArgb(kept);
    EXPECT_EQ(kept, SurfaceToArgb(screen));

    // Only a frame of the screen's size and layout takes its place.
    Surface small(8, 8, PixelFormat::Xrgb8888()), narrow(16, 8, PixelFormat::Rgb565());
    for (Surface* wrong : {&small, &narrow}) {
        EXPECT_NE(screen.ShowFrame(*wrong), 0);
        EXPECT_NE(screen.CatchUp(*wrong), 0);
    }
    EXPECT_EQ(presenter->sent.size(), 3u);
}

TEST(PrimarySurface, AStretchOfALentFrameShowsItAndTheWindowTakesOnlyTheNamedParts)
{
    for (const PixelFormat format : {PixelFormat::Xrgb8888(), PixelFormat::Rgb565()}) {
        SCOPED_TRACE(format.bitCount);
        const SurfaceRect to{4, 0, 25, 16};  // 7 x 4 three and four times as large
        auto presenter = std::make_shared<RegionPresenter>();
        PrimarySurface screen(30, 16, format, false, presenter);
        Surface frame(7, 4, format);
        ASSERT_EQ(frame.ColorFill(nullptr, format.FromArgb(0xFF112233u)), 0);
        const auto expected = [&] {
            Surface done(30, 16, format);  // a plain surface stretches at once
            EXPECT_EQ(done.Blt(&to, &frame, nullptr, 0), 0);
            return SurfaceToArgb(done);
        };
        const auto kept = [&] {
            std::vector<uint32_t> argb;
            presenter->kept.ToArgb(argb);
            return argb;
        };
        ASSERT_EQ(screen.StretchLent(to, frame, ChangedRegion{}), 0);
        ASSERT_TRUE(screen.PictureLent());
        EXPECT_EQ(screen.Deferred()->lent, frame.Pixels());
        EXPECT_TRUE(RegionCovers(presenter->sent.back(), 24, 15)) << "a first stretch shows all of it";
        EXPECT_EQ(SurfaceToArgb(screen), expected());
        EXPECT_EQ(kept(), expected());

        // Drawn over the picture (a cursor): the next stretch shows the
        // picture there again.
        const SurfaceRect cursor{20, 12, 22, 14};
        ASSERT_EQ(screen.ColorFill(&cursor, format.FromArgb(0xFFFFFFFFu)), 0);
        ASSERT_EQ(screen.StretchLent(to, frame, ChangedRegion{}), 0);
        EXPECT_TRUE(screen.Deferred()->current.empty());
        EXPECT_EQ(presenter->sent.back().Area(), 2 * 2);
        EXPECT_TRUE(RegionCovers(presenter->sent.back(), 20, 12));
        EXPECT_EQ(kept(), expected());

        // Two changes of the frame, only the first named.
        const SurfaceRect named{1, 1, 3, 2}, unnamed{6, 3, 7, 4};
        ASSERT_EQ(frame.ColorFill(&named, format.FromArgb(0xFFFF0000u)), 0);
        ASSERT_EQ(frame.ColorFill(&unnamed, format.FromArgb(0xFF00FF00u)), 0);
        ChangedRegion parts;
        parts.Add(named);
        const size_t sentBefore = presenter->sent.size();
        ASSERT_EQ(screen.StretchLent(to, frame, parts), 0);
        ASSERT_EQ(presenter->sent.size(), sentBefore + 1);
        EXPECT_EQ(SurfaceToArgb(screen), expected()) << "the screen reads the frame as it is";
        const ChangedRegion& sent = presenter->sent.back();
        // Columns 1-2 show in 4 + [3, 9), row 1 in [4, 8).
        EXPECT_EQ(sent.Area(), 6 * 4);
        EXPECT_TRUE(RegionCovers(sent, 4 + 3, 4));
        EXPECT_FALSE(RegionCovers(sent, 4 + 18, 12));
        const std::vector<uint32_t> window = kept();
        EXPECT_EQ(window[4 * 30 + 4 + 3], format.ToArgb(format.FromArgb(0xFFFF0000u)));
        EXPECT_EQ(window[12 * 30 + 4 + 18], format.ToArgb(format.FromArgb(0xFF112233u)))
            << "the unnamed change is not the window's";

        // Held: the frame moves on, the screen does not.
        const std::vector<uint32_t> before = SurfaceToArgb(screen);
        screen.HoldPicture();
        EXPECT_FALSE(screen.PictureLent());
        ASSERT_EQ(frame.ColorFill(nullptr, format.FromArgb(0xFF0000FFu)), 0);
        EXPECT_EQ(SurfaceToArgb(screen), before);

        // Another placement shows all of it again.
        const SurfaceRect elsewhere{0, 0, 21, 16};
        ASSERT_EQ(screen.StretchLent(elsewhere, frame, ChangedRegion{}), 0);
        EXPECT_TRUE(RegionCovers(presenter->sent.back(), 20, 15));
        EXPECT_TRUE(screen.PictureLent());
    }

    // Lent at equal sizes too (a copy that is never made); done at once on
    // a surface that may not defer and from a frame with a stretch of its
    // own; refused on a locked screen.
    auto presenter = std::make_shared<RegionPresenter>();
    PrimarySurface screen(30, 16, PixelFormat::Xrgb8888(), false, presenter);
    Surface plain(30, 16, PixelFormat::Xrgb8888()), frame(7, 4, PixelFormat::Xrgb8888());
    Surface stretched(30, 16, PixelFormat::Xrgb8888());
    stretched.AllowDeferredStretch(true);
    ASSERT_EQ(frame.ColorFill(nullptr, 0x445566), 0);
    ASSERT_EQ(stretched.Blt(nullptr, &frame, nullptr, 0), 0);
    ASSERT_NE(stretched.Deferred(), nullptr);
    ASSERT_EQ(plain.StretchLent({0, 0, 14, 8}, frame, ChangedRegion{}), 0);
    EXPECT_EQ(plain.Deferred(), nullptr);
    EXPECT_EQ(plain.PixelAt(13, 7), 0x445566u);
    ASSERT_EQ(screen.StretchLent({2, 2, 9, 6}, frame, ChangedRegion{}), 0);
    EXPECT_TRUE(screen.PictureLent());
    EXPECT_EQ(screen.PixelAt(8, 5), 0x445566u);
    EXPECT_EQ(screen.PixelAt(9, 5), 0u);
    std::vector<uint32_t> kept;
    presenter->kept.ToArgb(kept);
    EXPECT_EQ(kept, SurfaceToArgb(screen));
    Surface wide(30, 16, PixelFormat::Xrgb8888());
    wide.AllowDeferredStretch(true);
    ASSERT_EQ(wide.StretchLent({0, 0, 15, 8}, stretched, ChangedRegion{}), 0);
    EXPECT_FALSE(wide.PictureLent());
    EXPECT_EQ(wide.PixelAt(14, 7), 0x445566u);
    SurfaceLock lock;
    ASSERT_EQ(screen.LockToRead(lock), 0);
    EXPECT_EQ(screen.StretchLent({0, 0, 14, 8}, frame, ChangedRegion{}), SurfaceCode::SurfaceBusy);
    ASSERT_EQ(screen.Unlock(), 0);
}

TEST(PrimarySurface, AFlipOfALentFrameSendsOnlyItsChangesAndTheCursorsOldAndNewPlaces)
{
    // The screen shows a 7 x 4 frame stretched over `to`, lent anew to the
    // back buffer before each flip with the frame's changes since the last
    // one, a cursor drawn over the stretch into the back buffer.
    const SurfaceRect to{4, 0, 25, 16};
    auto presenter = std::make_shared<RegionPresenter>();
    PrimarySurface screen(30, 16, PixelFormat::Xrgb8888(), true, presenter);
    Surface* back = screen.BackBuffer();
    screen.BuffersAlike();
    Surface frame(7, 4, PixelFormat::Xrgb8888());
    ASSERT_EQ(frame.ColorFill(nullptr, 0x112233), 0);
    struct Step {
        SurfaceRect frameDot;  // drawn into the frame (none when empty)
        SurfaceRect cursor;    // drawn into the back buffer over the stretch
        SurfaceRect far;       // a place that must not be sent
    };
    const Step steps[] = {
        {{}, {20, 12, 22, 14}, {}},                // the first flips send all
        {{}, {20, 12, 22, 14}, {}},
        {{1, 1, 2, 2}, {20, 12, 22, 14}, {6, 12, 7, 13}},
        {{}, {10, 10, 12, 12}, {6, 12, 7, 13}},    // the cursor moves
        {{}, {10, 10, 12, 12}, {20, 2, 21, 3}},
        {{5, 3, 6, 4}, {14, 2, 16, 4}, {6, 12, 7, 13}},
        {{}, {14, 2, 16, 4}, {20, 12, 22, 14}},
        {{}, {14, 2, 16, 4}, {6, 12, 7, 13}},      // nothing moves
    };
    uint32_t colour = 0x405060;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        if (!IsEmpty(s.frameDot)) {
            colour += 0x010101;
            ASSERT_EQ(frame.ColorFill(&s.frameDot, colour), 0);
        }
        ASSERT_EQ(back->StretchLent(to, frame, frame.Changed()), 0);
        frame.ForgetChanged();
        ASSERT_EQ(back->ColorFill(&s.cursor, 0xFFFFFF), 0);
        const size_t before = presenter->sent.size();
        ASSERT_EQ(screen.Flip(), 0);
        ASSERT_EQ(presenter->sent.size(), before + 1);
        std::vector<uint32_t> kept;
        presenter->kept.ToArgb(kept);
        EXPECT_EQ(kept, SurfaceToArgb(screen)) << "the window's copy kept from the parts sent is the screen";
        if (!IsEmpty(s.far)) {
            EXPECT_FALSE(RegionCovers(presenter->sent.back(), s.far.left, s.far.top));
        }
    }
    // With nothing moving, only the cursor drawn again goes.
    EXPECT_TRUE(SameBounds(presenter->sent.back().Bounds(), steps[std::size(steps) - 1].cursor));
}
