/*
 * Holds the open scene as calls beside one growing byte key, and works on it for the cache's ways.
 * Each call's bytes go in through AddKey before Keep notes where they end, so calls and callKeyEnd
 * run in step, and those ends turn a byte position where two keys differ into a number of equal
 * calls. The target's version and marks tell what became of the last picture.
 */
#include "platform/draw/scene_cache/scene_record.hpp"

#include <algorithm>
#include <utility>

#include "platform/draw/surface.hpp"

namespace Platform::SceneCache {

void SceneRecord::AddKey(const void* bytes, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    key.insert(key.end(), p, p + size);
}

void SceneRecord::Keep(Call call)
{
    calls.push_back(std::move(call));
    callKeyEnd.push_back(key.size());
}

D3DResult SceneRecord::PassOn(const Call& call)
{
    switch (call.kind) {
    case Kind::Viewport: return inner.SetViewport(call.viewport);
    case Kind::Clear: return inner.Clear(call.value);
    case Kind::RenderState: return inner.SetRenderState(RenderState(call.state), call.value);
    case Kind::StageState: return inner.SetStageState(call.stage, StageState(call.state), call.value);
    case Kind::Texture: return inner.SetTexture(call.stage, call.texture.get());
    case Kind::Draw:
        // The vertices are found by offset, not by a stored pointer, because the key's memory may
        // move as later calls are added.
        return inner.DrawPrimitive(call.primitive, call.vertexFormat, key.data() + call.vertexOffset, call.count);
    }
    return D3DCode::Ok;
}

void SceneRecord::ApplyBeginState()
{
    // A state's index in the array is its number, so each one is set whether or not the scene
    // changes it.
    for (size_t r = 0; r < beginState.render.size(); ++r)
        inner.SetRenderState(RenderState(uint32_t(r)), beginState.render[r]);
    for (int stage = 0; stage < kTextureStages; ++stage) {
        for (size_t s = 0; s < beginState.stage[size_t(stage)].size(); ++s)
            inner.SetStageState(stage, StageState(uint32_t(s)), beginState.stage[size_t(stage)][s]);
        inner.SetTexture(stage, beginTextures[size_t(stage)].get());
    }
    inner.SetViewport(beginState.viewport);
}

size_t SceneRecord::CommonCalls() const
{
    if (!haveLast)
        return 0;
    // When one key is the start of the other, this is the shorter length, so the shorter scene's
    // last call still counts.
    const size_t differs = FirstDifference(key.data(), lastKey.data(), std::min(key.size(), lastKey.size()));
    // Equal keys up to a call's end mean equal calls up to there.
    size_t count = 0;
    // With calls ending at bytes 300, 312 and 328 in both keys and a first difference at 315, the
    // count is 2. A difference in the starting states lies before the first end and gives 0.
    while (count < callKeyEnd.size() && count < lastCallKeyEnd.size() && callKeyEnd[count] <= differs &&
           callKeyEnd[count] == lastCallKeyEnd[count])
        ++count;
    return count;
}

size_t SceneRecord::CallsMatching(const std::vector<uint8_t>& other) const
{
    // The other key comes without its call ends, so only the open scene's are used; a call that
    // the other key holds in part is not counted.
    const size_t differs = FirstDifference(key.data(), other.data(), std::min(key.size(), other.size()));
    size_t count = 0;
    while (count < callKeyEnd.size() && callKeyEnd[count] <= differs)
        ++count;
    return count;
}

void SceneRecord::HashKeptCalls(size_t count, std::vector<uint64_t>& out) const
{
    out.clear();
    // Follows the texture calls, because a draw's hash takes in the textures bound at that moment.
    // Their content versions are read now, so the hashes equal those made during the calls only if
    // no texture has changed since.
    BoundTextures bound{beginTextures[0].get(), beginTextures[1].get()};
    uint64_t h = HashBeginState(beginState, bound);
    for (size_t i = 0; i < count && i < calls.size(); ++i) {
        const Call& call = calls[i];
        switch (call.kind) {
        case Kind::Viewport: h = HashViewport(h, call.viewport); break;
        case Kind::Clear: h = HashClear(h, call.value); break;
        case Kind::RenderState: h = HashRenderState(h, call.state, call.value); break;
        case Kind::StageState: h = HashStageState(h, call.stage, call.state, call.value); break;
        case Kind::Texture:
            bound[size_t(call.stage)] = call.texture.get();
            h = HashSetTexture(h, call.stage, call.texture.get());
            break;
        case Kind::Draw:
            h = HashDraw(h, call.primitive, call.vertexFormat, call.count, key.data() + call.vertexOffset,
                         VertexSize(call.vertexFormat) * size_t(call.count), bound);
            break;
        }
        out.push_back(h);
    }
}

uint64_t SceneRecord::KeptCallsHash(size_t count) const
{
    std::vector<uint64_t> hashes;
    HashKeptCalls(count, hashes);
    // Needs at least one hashed call, as back() has no meaning on an empty list.
    return hashes.back();
}

bool SceneRecord::WrittenSince(const ChangedRegion*& written) const
{
    written = nullptr;
    const Surface* target = Target();
    // The highest version value stands for no known picture.
    if (target == nullptr || targetVersion == ~uint64_t(0))
        return false;
    if (target->PixelsVersion() == targetVersion)
        return true;
    // The watched region tells the whole difference only if watching began at the very version the
    // last picture had.
    if (target->WatchedFrom() != targetVersion)
        return false;
    written = &target->Watched();
    return true;
}

bool SceneRecord::CollectMarks(ChangedRegion& into)
{
    Surface* target = Target();
    // Emptied even when nothing will be collected, so the caller never reads marks from an earlier
    // scene.
    into.Clear();
    // A surface keeping a stretch keeps its picture's changes with its own
    // marks: they stay as the calls make them.
    mCollecting = target != nullptr && target->Deferred() == nullptr;
    // The target is handed the region's address, so the region must stay in place until
    // EndCollecting.
    if (mCollecting)
        target->CollectMarks(&into);
    return mCollecting;
}

bool SceneRecord::EndCollecting()
{
    // Clears the flag as it reads it, so a second call returns false and leaves the target alone.
    if (!std::exchange(mCollecting, false))
        return false;
    // The target must still be the one CollectMarks found; it is not checked for null here.
    Target()->CollectMarks(nullptr);
    return true;
}

void SceneRecord::Report(const ChangedRegion& parts)
{
    Surface* target = Target();
    for (const SurfaceRect& r : parts.Rects())
        target->MarkChanged(r);
}

}  // namespace Platform::SceneCache
