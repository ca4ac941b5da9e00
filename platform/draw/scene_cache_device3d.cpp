#include "platform/draw/scene_cache_device3d.hpp"

#include <algorithm>
#include <cstring>

namespace Platform {

using namespace SceneCache;

namespace {

Device3DCaps CapsOf(Device3D& device)
{
    Device3DCaps caps;
    device.GetCaps(caps);
    return caps;
}

// Kept scenes in a row that earned nothing before scenes pass on as they
// go. Four let a new beginning be found while keeping: the first scene
// after a change of states shares nothing with the one before, the next
// two share the beginning, and the fourth draws it aside.
constexpr int kIdleScenesBeforePassing = 4;

}  // namespace

SceneCacheDevice3D::SceneCacheDevice3D(std::unique_ptr<Device3D> inner)
    : Device3D(CapsOf(*inner)),
      mInner(std::move(inner)),
      mScene(*this, *mInner, mCaps),
      mRepeats(mScene),
      mBeginnings(mScene, mRepeats),
      mRedraws(mScene)
{
    mState = mInner->State();
}

D3DResult SceneCacheDevice3D::CreateTexture(int width, int height, uint32_t format, std::shared_ptr<Texture3D>& out)
{
    const D3DResult result = mInner->CreateTexture(width, height, format, out);
    if (result == D3DCode::Ok && out) {
        // Entries of textures gone are dropped once the table has doubled
        // since the last time, so that making textures stays linear.
        if (mMade.size() >= mMadePruneAt) {
            std::erase_if(mMade, [](const auto& entry) { return entry.second.texture.expired(); });
            mMadeSlots.fill({});
            mMadePruneAt = std::max<size_t>(64, mMade.size() * 2);
        }
        mMade[out.get()] = Made{out->Serial(), out};
    }
    return result;
}

std::shared_ptr<Texture3D> SceneCacheDevice3D::Known(Texture3D* texture)
{
    // The slot by the top bits of the address times an odd constant.
    const size_t slot = size_t((uint64_t(reinterpret_cast<uintptr_t>(texture)) * kMul) >> 54);
    static_assert(std::tuple_size_v<decltype(mMadeSlots)> == 1024);
    MadeSlot& entry = mMadeSlots[slot];
    // The texture at the address is alive (it is being bound): the serial
    // tells whether it is the one made here. An entry copied before another
    // texture made here took the address shows the old serial: it is
    // looked up again.
    if (entry.address != texture || entry.made.serial != texture->Serial()) {
        const auto it = mMade.find(texture);
        if (it == mMade.end() || it->second.serial != texture->Serial())
            return nullptr;
        entry = MadeSlot{texture, it->second};
    }
    return entry.made.texture.lock();
}

void SceneCacheDevice3D::Forget()
{
    mScene.haveLast = false;
    mScene.lastKey.clear();
    mBeginnings.ForgetWrites();
    mRepeats.Forget();
}

D3DResult SceneCacheDevice3D::SetRenderTarget(Surface* target)
{
    if (Keeping() || Hashing())
        DrawPending();
    const Surface* before = GetRenderTarget();
    D3DResult result = Device3D::SetRenderTarget(target);
    if (result != D3DCode::Ok)
        return result;
    result = mInner->SetRenderTarget(target);
    if (target != before) {
        Forget();
        mBeginnings.Drop();
    }
    return result;
}

D3DResult SceneCacheDevice3D::SetViewport(const Viewport3D& viewport)
{
    const D3DResult result = Device3D::SetViewport(viewport);
    if (result != D3DCode::Ok)
        return result;
    if (Hashing())
        mRepeats.Hashed(HashViewport(mRepeats.Hash(), viewport));
    if (!Keeping())
        return mInner->SetViewport(viewport);
    Call call(Kind::Viewport);
    call.viewport = viewport;
    mScene.AddKey(ViewportKey{uint32_t(Kind::Viewport), viewport});
    mScene.Keep(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::Clear(uint32_t argb)
{
    if (!GetRenderTarget())
        return D3DCode::Generic;
    if (Hashing())
        mRepeats.Hashed(HashClear(mRepeats.Hash(), argb));
    else if (!Keeping())
        Forget();  // a clear between scenes changes the picture the last scene left
    if (!Keeping())
        return mInner->Clear(argb);
    Call call(Kind::Clear);
    call.value = argb;
    mScene.AddKey(ClearKey{uint32_t(Kind::Clear), argb});
    mScene.Keep(std::move(call));
    return D3DCode::Ok;
}

D3DResult SceneCacheDevice3D::SetRenderState(RenderState state, uint32_t value)
{
    const D3DResult result = Device3D::SetRenderState(state, value);
    if (result != D3DCode::Ok)
        return result;
    if (Hashing())
        mRepeats.Hashed(HashRenderState(mRepeats.Hash(), uint32_t(state), value));
    if (!Keeping())
        return mInner->SetRenderState(state, value);
    Call call(Kind::RenderState);
    call.state = uint32_t(state);
    call.value = value;
    mScene.AddKey(RenderStateKey{uint32_t(Kind::RenderState), call.state, value});
    mScene.Keep(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::SetStageState(int stage, StageState state, uint32_t value)
{
    const D3DResult result = Device3D::SetStageState(stage, state, value);
    if (result != D3DCode::Ok)
        return result;
    if (Hashing())
        mRepeats.Hashed(HashStageState(mRepeats.Hash(), stage, uint32_t(state), value));
    if (!Keeping())
        return mInner->SetStageState(stage, state, value);
    Call call(Kind::StageState);
    call.stage = stage;
    call.state = uint32_t(state);
    call.value = value;
    mScene.AddKey(StageStateKey{uint32_t(Kind::StageState), stage, call.state, value});
    mScene.Keep(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::SetTexture(int stage, Texture3D* texture)
{
    const D3DResult result = Device3D::SetTexture(stage, texture);
    if (result != D3DCode::Ok)
        return result;
    // The texture bound at the stage is held here, so the same address is
    // the same texture and needs no look-up.
    std::shared_ptr<Texture3D>& bound = mBound[size_t(stage)];
    if (bound.get() != texture)
        bound = texture ? Known(texture) : nullptr;
    if (texture != nullptr && bound.get() != texture && (Keeping() || Hashing()))
        DrawPending();  // a texture of unknown life cannot be kept for later
    if (Hashing())
        mRepeats.Hashed(HashSetTexture(mRepeats.Hash(), stage, texture));
    if (!Keeping())
        return mInner->SetTexture(stage, texture);
    Call call(Kind::Texture);
    call.stage = stage;
    call.texture = bound;
    mScene.AddKey(TextureCallKey{uint32_t(Kind::Texture), stage, TextureKeyOf(texture)});
    mScene.Keep(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::DrawPrimitive(PrimitiveType type, uint32_t vertexFormat, const void* vertices, int count)
{
    // The checks of every device (format, primitive, scene, locked textures).
    const D3DResult result = Device3D::DrawPrimitive(type, vertexFormat, vertices, count);
    if (result != D3DCode::Ok)
        return result;
    const bool keeping = Keeping();
    if (!keeping || count <= 0) {
        // A draw of no vertices draws nothing on any device: it is neither
        // kept nor hashed.
        if (Hashing() && count > 0) {
            const BoundTextures textures{State().texture[0], State().texture[1]};
            mRepeats.Hashed(HashDraw(mRepeats.Hash(), type, vertexFormat, count, vertices,
                                     VertexSize(vertexFormat) * size_t(count), textures));
        }
        return keeping ? result : mInner->DrawPrimitive(type, vertexFormat, vertices, count);
    }
    Call call(Kind::Draw);
    call.primitive = type;
    call.vertexFormat = vertexFormat;
    call.count = count;
    mScene.AddKey(DrawKey{uint32_t(Kind::Draw),
                   uint32_t(type),
                   vertexFormat,
                   count,
                   {TextureKeyOf(State().texture[0]), TextureKeyOf(State().texture[1])}});
    // The vertices are kept in the key only.
    call.vertexOffset = mScene.key.size();
    mScene.AddKey(vertices, VertexSize(vertexFormat) * size_t(count));
    mScene.Keep(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::BeginScene()
{
    const D3DResult result = Device3D::BeginScene();
    if (result != D3DCode::Ok)
        return result;
    mScene.calls.clear();
    mScene.key.clear();
    mScene.callKeyEnd.clear();
    mRepeats.ClearHashes();
    // Only a scene whose every texture this device made can wait or be
    // hashed; it starts from the states in force and the textures bound now.
    bool known = mEnabled;
    for (int stage = 0; stage < kTextureStages && known; ++stage) {
        Texture3D* bound = State().texture[size_t(stage)];
        if (bound != nullptr && mBound[size_t(stage)].get() != bound)
            known = false;
    }
    mKeeping = known && !mPassing;
    mHashing = known && mPassing;
    if (mHashing) {
        mRepeats.StartHashing(State());
    }
    if (!mKeeping) {
        if (!mHashing)
            Forget();
        return mInner->BeginScene();
    }
    mScene.beginState = State();
    mScene.beginTextures = mBound;
    mScene.AddKey(State().render);
    mScene.AddKey(State().stage);
    mScene.AddKey(State().viewport);
    for (const Texture3D* t : State().texture)
        mScene.AddKey(TextureKeyOf(t));
    return result;
}

D3DResult SceneCacheDevice3D::StartPassing()
{
    D3DResult first = mInner->BeginScene();
    for (size_t i = 0; i < mScene.calls.size(); ++i) {
        const D3DResult r = mScene.PassOn(mScene.calls[i]);
        if (first == D3DCode::Ok)
            first = r;
        if (mBeginnings.TrialEndsAt(i))
            mBeginnings.JudgeTrial();
    }
    mBeginnings.EndTrial();
    mScene.calls.clear();
    return first;
}

void SceneCacheDevice3D::DrawPending()
{
    if (Hashing()) {
        // The rest passes on unhashed: the scene is never taken as a repeat.
        mHashing = false;
        Forget();
        return;
    }
    if (!Keeping())
        return;
    StartPassing();
    mKeeping = false;
    Forget();
    KeptForNothing();
}

void SceneCacheDevice3D::KeptForNothing()
{
    if (++mIdleScenes >= kIdleScenesBeforePassing)
        mPassing = true;
}

D3DResult SceneCacheDevice3D::EndScene()
{
    const bool kept = Keeping();
    const bool hashed = Hashing();
    const D3DResult result = Device3D::EndScene();
    if (result != D3DCode::Ok)
        return result;
    mSyncDue = true;
    mHashing = false;
    if (hashed)
        return EndHashedScene();
    if (!kept)
        return mInner->EndScene();
    mKeeping = false;
    return EndKeptScene();
}

D3DResult SceneCacheDevice3D::EndHashedScene()
{
    const D3DResult ended = mInner->EndScene();
    const size_t common = mRepeats.CommonHashedCalls();
    if (mRepeats.PromisesEarning(common, mLastCommon, mBeginnings.Calls(), mBeginnings.Hash())) {
        mPassing = false;
        mIdleScenes = 0;
    }
    mLastCommon = common;
    mRepeats.EndHashed(ended == D3DCode::Ok);
    mScene.targetVersion = ~uint64_t(0);
    return ended;
}

D3DResult SceneCacheDevice3D::EndKeptScene()
{
    if (mRepeats.Repeats()) {
        // The target holds this very picture already.
        mScene.calls.clear();
        mSyncDue = false;
        mRepeats.LeftOut();
        mIdleScenes = 0;
        return D3DCode::Ok;
    }
    // After hashed scenes the last one is known by its hashes only.
    const bool afterHashed = !mScene.haveLast && mRepeats.HaveLastHash();
    if (afterHashed)
        mRepeats.HashKeptCalls();
    const size_t common = afterHashed ? mRepeats.CommonHashedCalls() : mScene.CommonCalls();
    D3DResult first;
    const bool fromBeginning = mBeginnings.Matches();
    // A scene differing from the last only in draws is drawn again where
    // they lie, when its picture owes nothing to what the target held.
    const bool banded = !afterHashed && mRedraws.DrawsOverItsOwn(fromBeginning) && mRedraws.FindBands();
    // Drawn whole from the beginning over the last scene's picture, the
    // same way: where only its draws differ, every pixel outside their boxes
    // comes out as the last scene left it, and only the boxes are marked.
    const bool boxed = !banded && fromBeginning && !afterHashed && mRedraws.FindBoxes();
    bool earned = fromBeginning || banded;
    if (banded) {
        first = PassOnInBands(fromBeginning);
    } else if (fromBeginning) {
        first = PassOnFromBeginning();
    } else {
        earned = mBeginnings.TryNew(common, mLastCommon);
        if (!earned) {
            KeptForNothing();
            // Scenes pass on from the next one: the hashed ones compare
            // with this one's hashes.
            if (mPassing && !afterHashed)
                mRepeats.HashKeptCalls();
        }
        first = StartPassing();
    }
    if (earned)
        mIdleScenes = 0;
    mLastCommon = common;
    const D3DResult ended = mInner->EndScene();
    if (banded)
        MarkBoxes();
    else if (fromBeginning && mBeginnings.TakeWrites(boxed))
        mRedraws.ReportBoxed();
    if (first == D3DCode::Ok)
        first = ended;
    mScene.lastCallKeyEnd.swap(mScene.callKeyEnd);
    mScene.lastKey.swap(mScene.key);
    mScene.haveLast = first == D3DCode::Ok;
    mRepeats.EndKept(mPassing, mScene.haveLast);
    // Known once the picture is in the target (SyncTarget).
    mScene.targetVersion = ~uint64_t(0);
    return first;
}

D3DResult SceneCacheDevice3D::PassOnFromBeginning()
{
    if (!mBeginnings.PutBack())
        return StartPassing();
    return mBeginnings.PassOnRest();
}

D3DResult SceneCacheDevice3D::PassOnInBands(bool fromBeginning)
{
    // The bands' own marks go: the boxes are reported at the end.
    mScene.CollectMarks(mRedraws.BandMarks());
    if (fromBeginning) {
        if (!mBeginnings.PutBackIn(mRedraws.Bands())) {
            // The scene is drawn whole: what was put back is reported.
            if (mScene.EndCollecting())
                mScene.Report(mRedraws.BandMarks());
            return StartPassing();
        }
    } else {
        mBeginnings.ForgetWrites();
    }
    return mRedraws.DrawInBands(fromBeginning ? mBeginnings.Calls() : 0, State().viewport);
}

void SceneCacheDevice3D::MarkBoxes()
{
    if (!mScene.EndCollecting()) {
        mBeginnings.ForgetWrites();
        return;
    }
    // Outside the differing draws' boxes every pixel is what it was.
    mRedraws.ReportBoxes();
    // And where it showed the beginning's picture, it still does.
    mBeginnings.AddWrites(mRedraws.Boxes());
}

void SceneCacheDevice3D::SyncTarget()
{
    if (!mSyncDue)
        return;
    mSyncDue = false;
    mInner->SyncTarget();
    Surface* target = GetRenderTarget();
    if ((mScene.haveLast || mRepeats.HaveLastHash()) && target != nullptr) {
        mScene.targetVersion = target->PixelsVersion();
        // A kept scene's picture is drawn again where others write over it.
        if (mScene.haveLast)
            target->WatchWrites();
    }
}

}  // namespace Platform
