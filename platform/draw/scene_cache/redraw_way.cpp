#include "platform/draw/scene_cache/redraw_way.hpp"

#include <algorithm>
#include <cstring>

namespace Platform::SceneCache {

namespace {

// Bands of rows closer than this are drawn as one; past that many bands,
// the two closest are joined.
constexpr int kBandGap = 8;
constexpr size_t kMaxBands = 4;
// The most boxes a scene is drawn again in, and the most draws' boxes
// joined into those.
constexpr size_t kMaxBoxes = 8;
constexpr size_t kMaxBoxesJoined = 64;

// The pixels of rectangles that do not overlap.
int64_t AreaOfAll(const std::vector<SurfaceRect>& rects)
{
    int64_t area = 0;
    for (const SurfaceRect& r : rects)
        area += AreaOf(r);
    return area;
}

// Whether two rectangles, neither empty, share a pixel.
bool Meet(const SurfaceRect& a, const SurfaceRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Adds the parts of `r` outside `hole` to `out`: all of it where they do not
// meet, else up to four (the rows above and below the hole whole, the
// columns beside it in its rows).
void AddOutside(std::vector<SurfaceRect>& out, const SurfaceRect& r, const SurfaceRect& hole)
{
    const SurfaceRect cut = Intersect(r, hole);
    if (IsEmpty(cut)) {
        out.push_back(r);
        return;
    }
    for (const SurfaceRect& part : {SurfaceRect{r.left, r.top, r.right, cut.top},
                                    SurfaceRect{r.left, cut.bottom, r.right, r.bottom},
                                    SurfaceRect{r.left, cut.top, cut.left, cut.bottom},
                                    SurfaceRect{cut.right, cut.top, r.right, cut.bottom}}) {
        if (!IsEmpty(part))
            out.push_back(part);
    }
}

// The viewport cut to a band of rows (its columns as they were).
Viewport3D InBand(const Viewport3D& viewport, const SurfaceRect& band)
{
    Viewport3D out = viewport;
    const int64_t top = std::max<int64_t>(viewport.y, band.top);
    const int64_t bottom = std::min<int64_t>(int64_t(viewport.y) + viewport.height, band.bottom);
    out.y = int(top);
    out.height = int(std::max<int64_t>(0, bottom - top));
    return out;
}

}  // namespace

bool RedrawWay::DrawsOverItsOwn(bool fromBeginning) const
{
    if (fromBeginning)
        return true;
    const Surface* target = mScene.Target();
    const Viewport3D& v = mScene.beginState.viewport;
    return target != nullptr && !mScene.calls.empty() && mScene.calls.front().kind == Kind::Clear && v.x <= 0 &&
           v.y <= 0 && int64_t(v.x) + v.width >= target->Width() && int64_t(v.y) + v.height >= target->Height();
}

bool RedrawWay::FindBands() { return DifferingBands(mBands, mBoxes); }

bool RedrawWay::FindBoxes() { return DifferingDraws(mBoxes, mDifferingRows, Stop::Never); }

bool RedrawWay::DifferingDraws(ChangedRegion& boxes, std::vector<std::pair<int, int>>& rows, Stop stop)
{
    boxes.Clear();
    rows.clear();
    const Surface* target = mScene.Target();
    // Only a device whose pictures repeat exactly, over the picture the
    // last scene left (but where others wrote since), from the same states.
    const ChangedRegion* written = nullptr;
    if (!mScene.haveLast || !mScene.WrittenSince(written) || !mScene.caps.deterministic ||
        !mScene.caps.exactReadBack || mScene.calls.empty() || mScene.key.size() < kBeginKeySize ||
        mScene.lastKey.size() < kBeginKeySize ||
        std::memcmp(mScene.key.data(), mScene.lastKey.data(), kBeginKeySize) != 0)
        return false;
    const int width = target->Width(), height = target->Height();
    if (stop != Stop::Never)
        mRowCovered.assign(size_t(height), 0);
    int coveredRows = 0;
    mDrawnBoxes.clear();
    int64_t boxesArea = 0;  // of each box apart, overlaps counted again
    // The rows a draw may write, as the device marks them (DrawBounds).
    // A position that is not a finite number may write anywhere, so its
    // box is the whole target; the search stops once the rows (or the
    // boxes' pixels) so far reach half the target, where asked.
    const SurfaceRect whole{0, 0, width, height};
    const auto addBox = [&](const SurfaceRect& box) {
        if (box.left < box.right && box.top < box.bottom) {
            rows.emplace_back(box.top, box.bottom);
            boxes.Add(box);
            mDrawnBoxes.push_back(box);
            boxesArea += AreaOf(box);
            if (stop != Stop::Never) {
                for (int y = box.top; y < box.bottom; ++y) {
                    coveredRows += mRowCovered[size_t(y)] == 0;
                    mRowCovered[size_t(y)] = 1;
                }
            }
        }
        // A scene that moves much (a scrolling one) stops here.
        switch (stop) {
        case Stop::AtHalfTheRows: return 2 * coveredRows < height;
        case Stop::AtHalfTheRowsAndPixels:
            return 2 * coveredRows < height || 2 * boxesArea < int64_t(width) * height;
        case Stop::Never: break;
        }
        return true;
    };
    const auto addRows = [&](const uint8_t* vertices, uint32_t vertexFormat, int count) {
        return addBox(DrawBounds(vertexFormat, vertices, count, whole));
    };
    // Where others wrote over the last scene's picture (a cursor drawn into
    // the frame for a present and taken out again, a 2D draw over the
    // scene), the scene is drawn again as where its own draws differ.
    if (written != nullptr) {
        for (const SurfaceRect& r : written->Rects()) {
            if (!addBox(r))
                return false;
        }
    }
    // The key of each call runs from the end of the one before.
    const auto callKey = [](const std::vector<uint8_t>& key, const std::vector<size_t>& ends, size_t i) {
        const size_t start = i == 0 ? kBeginKeySize : ends[i - 1];
        return std::pair{key.data() + start, ends[i] - start};
    };
    const auto sameCall = [&](size_t i, size_t lastI) {
        const auto [call, size] = callKey(mScene.key, mScene.callKeyEnd, i);
        const auto [last, lastSize] = callKey(mScene.lastKey, mScene.lastCallKeyEnd, lastI);
        return size == lastSize && std::memcmp(call, last, size) == 0;
    };
    const size_t calls = mScene.callKeyEnd.size(), lastCalls = mScene.lastCallKeyEnd.size();
    const size_t shorter = std::min(calls, lastCalls), added = std::max(calls, lastCalls) - shorter;
    // The calls are set beside the last scene's: those before a run of the
    // longer scene's calls (as many as it has more) beside the calls at the
    // same place, those after it beside the calls as far from the end. The
    // run lies where the fewest calls set beside each other differ (with as
    // many calls in both, it is empty and anywhere).
    size_t run = shorter;
    if (added > 0) {
        std::vector<uint32_t>& fromFront = mDifferingBefore;
        fromFront.assign(shorter + 1, 0);
        for (size_t i = 0; i < shorter; ++i)
            fromFront[i + 1] = fromFront[i] + !sameCall(i, i);
        uint32_t fromBack = 0, fewest = ~uint32_t(0);
        for (size_t k = 0;; ++k) {
            // The run after shorter - k calls: k pairs from the end.
            const uint32_t differing = fromFront[shorter - k] + fromBack;
            if (differing < fewest) {
                fewest = differing;
                run = shorter - k;
            }
            if (k == shorter)
                break;
            fromBack += !sameCall(calls - 1 - k, lastCalls - 1 - k);
        }
    }
    // Both scenes' states are followed from the same starting ones: a draw
    // set beside an equal one under other states differs as much as one
    // that differs itself. The bound textures are in a draw's key.
    Device3DState& now = mFollowed[0];
    Device3DState& last = mFollowed[1];
    now = mScene.beginState;
    last = mScene.beginState;
    int differingStates = 0;
    const auto setState = [&](uint32_t& slot, uint32_t value, uint32_t other) {
        differingStates += int(value != other) - int(slot != other);
        slot = value;
    };
    // Follows one call of one scene (`side` 0 the open scene, 1 the last),
    // adding a draw's rows when `differs`; false where the scenes' pictures
    // may differ anywhere (a clear that differs, or under other states).
    const auto follow = [&](int side, const uint8_t* record, size_t size, bool differs) {
        Device3DState& mine = side == 0 ? now : last;
        const Device3DState& other = side == 0 ? last : now;
        uint32_t kind;
        if (size < sizeof kind)
            return false;
        std::memcpy(&kind, record, sizeof kind);
        switch (Kind(kind)) {
        case Kind::Viewport: {
            ViewportKey call;
            if (size != sizeof call)
                return false;
            std::memcpy(&call, record, sizeof call);
            differingStates -= std::memcmp(&mine.viewport, &other.viewport, sizeof mine.viewport) != 0;
            mine.viewport = call.viewport;
            differingStates += std::memcmp(&mine.viewport, &other.viewport, sizeof mine.viewport) != 0;
            return true;
        }
        case Kind::Clear: return !differs;
        case Kind::RenderState: {
            RenderStateKey call;
            if (size != sizeof call)
                return false;
            std::memcpy(&call, record, sizeof call);
            if (call.state >= kRenderStateCount)
                return false;
            setState(mine.render[call.state], call.value, other.render[call.state]);
            return true;
        }
        case Kind::StageState: {
            StageStateKey call;
            if (size != sizeof call)
                return false;
            std::memcpy(&call, record, sizeof call);
            if (call.stage < 0 || call.stage >= kTextureStages || call.state >= kStageStateCount)
                return false;
            setState(mine.stage[size_t(call.stage)][call.state], call.value,
                     other.stage[size_t(call.stage)][call.state]);
            return true;
        }
        case Kind::Texture: return size == sizeof(TextureCallKey);
        case Kind::Draw: {
            DrawKey draw;
            if (size < sizeof draw)
                return false;
            std::memcpy(&draw, record, sizeof draw);
            if (draw.count <= 0 || size != sizeof draw + VertexSize(draw.vertexFormat) * size_t(draw.count))
                return false;
            return !differs || addRows(record + sizeof draw, draw.vertexFormat, draw.count);
        }
        }
        return false;
    };
    const auto followPair = [&](size_t i, size_t lastI) {
        const bool differs = differingStates > 0 || !sameCall(i, lastI);
        const auto [call, size] = callKey(mScene.key, mScene.callKeyEnd, i);
        const auto [lastCall, lastSize] = callKey(mScene.lastKey, mScene.lastCallKeyEnd, lastI);
        return follow(0, call, size, differs) && follow(1, lastCall, lastSize, differs);
    };
    // Inside the boxes the whole scene is drawn again, with every call
    // after a differing draw that blends over it.
    for (size_t i = 0; i < run; ++i) {
        if (!followPair(i, i))
            return false;
    }
    // The run: calls only one scene has.
    const int longer = calls > lastCalls ? 0 : 1;
    for (size_t i = run; i < run + added; ++i) {
        const auto [call, size] = longer == 0 ? callKey(mScene.key, mScene.callKeyEnd, i)
                                              : callKey(mScene.lastKey, mScene.lastCallKeyEnd, i);
        if (!follow(longer, call, size, true))
            return false;
    }
    for (size_t i = run; i < shorter; ++i) {
        if (!followPair(i + (calls - shorter), i + (lastCalls - shorter)))
            return false;
    }
    return true;
}

void RedrawWay::JoinBoxes(const std::vector<SurfaceRect>& boxes, std::vector<SurfaceRect>& joined)
{
    joined.clear();
    // Past that many, joining them pair by pair costs too much: none.
    if (boxes.size() > kMaxBoxesJoined)
        return;
    // Each box gives up the parts that the boxes before it hold (a scene
    // drawn again over a picture put back in its boxes must draw each pixel
    // once): a wide box crossing a tall one becomes the parts beside it,
    // not the bounds of both. Past as many parts as boxes joined, the boxes
    // that overlap are joined whole instead.
    // Boxes that nearly coincide (a draw's in both scenes, moved a little)
    // are joined whole first, where their bounds add under an eighth: cut
    // apart, they would leave slivers to join again one by one.
    std::vector<SurfaceRect>& close = mCloseBoxes;
    close.clear();
    for (const SurfaceRect& box : boxes) {
        bool taken = false;
        for (SurfaceRect& r : close) {
            if (!Meet(r, box))
                continue;
            const SurfaceRect bounds = Bounding(r, box);
            const int64_t added = AreaOf(bounds) - AreaOf(r) - AreaOf(box) + AreaOf(Intersect(r, box));
            if (8 * added <= AreaOf(bounds)) {
                r = bounds;
                taken = true;
                break;
            }
        }
        if (!taken)
            close.push_back(box);
    }
    std::vector<SurfaceRect>& parts = mBoxParts;
    std::vector<SurfaceRect>& rest = mBoxRest;
    bool apart = true;
    for (const SurfaceRect& box : close) {
        parts.assign(1, box);
        for (const SurfaceRect& before : joined) {
            rest.clear();
            for (const SurfaceRect& part : parts) {
                if (Meet(part, before))
                    AddOutside(rest, part, before);
                else
                    rest.push_back(part);
            }
            parts.swap(rest);
        }
        joined.insert(joined.end(), parts.begin(), parts.end());
        if (joined.size() > kMaxBoxesJoined) {
            joined = close;
            apart = false;
            break;
        }
    }
    // The box at `at` takes in every box it meets, and those its growing
    // bounds meet then.
    const auto takeInMet = [&](size_t at) {
        for (bool took = true; took;) {
            took = false;
            for (size_t k = 0; k < joined.size(); ++k) {
                if (k != at && Meet(joined[at], joined[k])) {
                    joined[at] = Bounding(joined[at], joined[k]);
                    joined.erase(joined.begin() + ptrdiff_t(k));
                    at -= k < at;
                    took = true;
                    break;
                }
            }
        }
    };
    if (!apart) {
        for (size_t i = 0; i < joined.size(); ++i)
            takeInMet(i);
    }
    // Then the two boxes whose bounds add the fewest pixels to theirs, while
    // more than a few are left. Bounds that would meet a third box (and
    // then take it in, joining what lies around it) are taken only when
    // every pair's would.
    const auto boundsMeetAnother = [&](size_t a, size_t b) {
        const SurfaceRect bounds = Bounding(joined[a], joined[b]);
        for (size_t k = 0; k < joined.size(); ++k) {
            if (k != a && k != b && Meet(bounds, joined[k]))
                return true;
        }
        return false;
    };
    while (joined.size() > kMaxBoxes) {
        size_t a = 0, b = 1, anyA = 0, anyB = 1;
        int64_t least = INT64_MAX, leastAny = INT64_MAX;
        // Bounds that add nothing (a part cut off a box beside the box that
        // cut it) are taken at once.
        for (size_t i = 0; i < joined.size() && least > 0; ++i)
            for (size_t j = i + 1; j < joined.size() && least > 0; ++j) {
                const int64_t added = AreaOf(Bounding(joined[i], joined[j])) - AreaOf(joined[i]) - AreaOf(joined[j]);
                if (added < leastAny) {
                    leastAny = added;
                    anyA = i;
                    anyB = j;
                }
                if (added < least && !boundsMeetAnother(i, j)) {
                    least = added;
                    a = i;
                    b = j;
                }
            }
        if (least == INT64_MAX) {
            a = anyA;
            b = anyB;
        }
        joined[a] = Bounding(joined[a], joined[b]);
        joined.erase(joined.begin() + ptrdiff_t(b));
        takeInMet(a);
    }
}

bool RedrawWay::DifferingBands(std::vector<SurfaceRect>& bands, ChangedRegion& boxes)
{
    bands.clear();
    std::vector<std::pair<int, int>>& rows = mDifferingRows;
    // A device that limits its columns exactly may draw the scene again in
    // the boxes alone (they never overlap): that pays while they hold under
    // half the target's pixels, and where they hold fewer than the bands.
    const bool limits = mScene.inner.LimitsColumns();
    if (!DifferingDraws(boxes, rows, limits ? Stop::AtHalfTheRowsAndPixels : Stop::AtHalfTheRows))
        return false;
    const int width = mScene.Target()->Width(), height = mScene.Target()->Height();
    // The draws' boxes joined into a few, each drawing the scene's state
    // calls and the draws that meet it again; drawn in bands of rows, the
    // joined boxes are still what is marked changed.
    JoinBoxes(mDrawnBoxes, mJoinedBoxes);
    const int64_t boxPixels = AreaOfAll(mJoinedBoxes);
    const bool boxesPay = limits && !mJoinedBoxes.empty() && 2 * boxPixels < int64_t(width) * height;
    std::sort(rows.begin(), rows.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : rows) {
        if (!merged.empty() && r.first <= merged.back().second + kBandGap)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    while (merged.size() > kMaxBands) {
        size_t closest = 0;
        for (size_t i = 1; i + 1 < merged.size(); ++i) {
            if (merged[i + 1].first - merged[i].second < merged[closest + 1].first - merged[closest].second)
                closest = i;
        }
        merged[closest].second = merged[closest + 1].second;
        merged.erase(merged.begin() + ptrdiff_t(closest) + 1);
    }
    int64_t covered = 0;
    for (const auto& r : merged)
        covered += r.second - r.first;
    if (boxesPay && (2 * covered >= height || boxPixels < covered * width)) {
        bands = mJoinedBoxes;
        return true;
    }
    // Each band draws every call again in its rows: it pays while the
    // bands stay under half the target.
    if (2 * covered >= height)
        return false;
    for (const auto& r : merged)
        bands.push_back(SurfaceRect{0, r.first, width, r.second});
    return true;
}

D3DResult RedrawWay::DrawInBands(size_t putBack, const Viewport3D& leaves)
{
    Surface* target = mScene.Target();
    const std::vector<SurfaceRect>& bands = mBands;
    D3DResult first = mScene.inner.BeginScene();
    // Bands narrower than the target are boxes.
    const bool inBoxes = std::any_of(bands.begin(), bands.end(), [&](const SurfaceRect& r) {
        return r.left > 0 || r.right < target->Width();
    });
    // A draw whose box misses a band writes nothing in it: it is not passed
    // on there. Each draw's box is found once for all bands.
    const SurfaceRect whole{0, 0, target->Width(), target->Height()};
    mDrawBoxes.resize(mScene.calls.size());
    if (bands.size() > 0) {
        for (size_t i = putBack; i < mScene.calls.size(); ++i) {
            const Call& call = mScene.calls[i];
            if (call.kind == Kind::Draw)
                mDrawBoxes[i] = DrawBounds(call.vertexFormat, mScene.key.data() + call.vertexOffset, call.count, whole);
        }
    }
    for (const SurfaceRect& band : bands) {
        mScene.ApplyBeginState();
        mScene.inner.SetViewport(InBand(mScene.beginState.viewport, band));
        if (inBoxes)
            mScene.inner.LimitColumns(band.left, band.right);
        for (size_t i = 0; i < mScene.calls.size(); ++i) {
            const Call& call = mScene.calls[i];
            if (i < putBack && (call.kind == Kind::Draw || call.kind == Kind::Clear))
                continue;  // their picture is in place
            if (call.kind == Kind::Draw && IsEmpty(Intersect(mDrawBoxes[i], band)))
                continue;
            const D3DResult r = call.kind == Kind::Viewport ? mScene.inner.SetViewport(InBand(call.viewport, band))
                                                            : mScene.PassOn(call);
            if (first == D3DCode::Ok)
                first = r;
        }
    }
    if (inBoxes)
        mScene.inner.UnlimitColumns();
    // The states the scene leaves, the viewport as it set it.
    if (bands.empty()) {
        for (const Call& call : mScene.calls) {
            if (call.kind != Kind::Draw && call.kind != Kind::Clear)
                mScene.PassOn(call);
        }
    }
    mScene.inner.SetViewport(leaves);
    mScene.calls.clear();
    ++mBanded;
    return first;
}

void RedrawWay::ReportBoxes()
{
    // The joined boxes do not overlap, so the target keeps them apart; the
    // region's own merge of the draws' boxes is coarser where there are
    // more than it holds, and is marked only where it holds fewer pixels
    // (or the boxes were too many to join).
    if (mJoinedBoxes.empty() || AreaOfAll(mJoinedBoxes) > mBoxes.Area()) {
        mScene.Report(mBoxes);
        return;
    }
    Surface* target = mScene.Target();
    for (const SurfaceRect& r : mJoinedBoxes)
        target->MarkChanged(r);
}

void RedrawWay::ReportBoxed()
{
    // The picture put back and drawn over again is the last one outside
    // the differing draws' boxes.
    JoinBoxes(mDrawnBoxes, mJoinedBoxes);
    ReportBoxes();
    ++mBoxed;
}

}  // namespace Platform::SceneCache
