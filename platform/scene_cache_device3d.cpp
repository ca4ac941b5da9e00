/*
 * Stands in front of another Device3D and holds back a scene's calls until EndScene, to spare the
 * inner device work it has done before. Meanwhile the base class tracks the state, and the call
 * list, its vertices and a byte key describing them build up. EndScene compares keys: a repeat of
 * the last scene over an untouched target is skipped, a scene opening with a stored beginning
 * starts from its saved picture, and others are replayed whole. A scene that cannot wait goes
 * straight to the inner device. SyncTarget has to follow EndScene before a repeat can be
 * recognised.
 */
#include "platform/scene_cache_device3d.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Platform {

namespace {

// Lets the constructor give the caps to the base class, which is built before mInner and so before
// the pointer is moved away.
Device3DCaps CapsOf(Device3D& device)
{
    Device3DCaps caps;
    device.GetCaps(caps);
    return caps;
}

// Any other format counts as DualTexVertex, so this is for formats the base's DrawPrimitive has
// already accepted.
size_t VertexSize(uint32_t vertexFormat)
{
    switch (vertexFormat) {
    case kFormatTLVertex: return sizeof(TLVertex);
    case kFormatTLVertex2: return sizeof(TLVertex2);
    default: return sizeof(DualTexVertex);
    }
}

}  // namespace

SceneCacheDevice3D::SceneCacheDevice3D(std::unique_ptr<Device3D> inner)
    : Device3D(CapsOf(*inner)), mInner(std::move(inner))
{
    // Starting from the inner device's states makes the first scene's key and replay describe what
    // is really in force.
    mState = mInner->State();
}

D3DResult SceneCacheDevice3D::CreateTexture(int width, int height, uint32_t format, std::shared_ptr<Texture3D>& out)
{
    const D3DResult result = mInner->CreateTexture(width, height, format, out);
    if (result == D3DCode::Ok && out) {
        // Entries of textures gone are dropped as their addresses come back.
        for (auto it = mMade.begin(); it != mMade.end();)
            it = it->second.expired() ? mMade.erase(it) : std::next(it);
        // Held weakly, so the map keeps no texture alive; a new texture at an old address replaces
        // the entry.
        mMade[out.get()] = out;
    }
    return result;
}

// Looks the address up without reading through it, so a texture from elsewhere or one already gone
// gives null. The result shares ownership, which lets a held call outlive the caller's own
// reference.
std::shared_ptr<Texture3D> SceneCacheDevice3D::Known(Texture3D* texture) const
{
    const auto it = mMade.find(texture);
    if (it == mMade.end())
        return nullptr;
    std::shared_ptr<Texture3D> alive = it->second.lock();
    return alive.get() == texture ? alive : nullptr;
}

// Works on raw bytes, so a value put in must not contain bytes that vary between equal values, or
// equal scenes would seem to differ.
void SceneCacheDevice3D::AddKey(const void* bytes, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    mKey.insert(mKey.end(), p, p + size);
}

void SceneCacheDevice3D::AddTextureKey(const Texture3D* texture)
{
    // The serial tells a texture from one that took its memory; the version
    // changes with its texels and its palette's entries, the palette's
    // address with the palette itself.
    const uint64_t serial = texture ? texture->Serial() : 0;
    const uint64_t version = texture ? texture->ContentVersion() : 0;
    const void* palette = texture ? texture->GetPalette().get() : nullptr;
    AddKey(serial);
    AddKey(version);
    AddKey(palette);
}

// Must come after the call's AddKey calls: the size of the key is noted as the end of this call,
// which keeps mCallKeyEnd in step with mCalls.
void SceneCacheDevice3D::Keep(Call call)
{
    mCalls.push_back(std::move(call));
    mCallKeyEnd.push_back(mKey.size());
}

// Drops the last scene as something to compare with, but not the stored beginning. A later scene
// may still start from that, with the whole picture put back because the last writes are no longer
// known.
void SceneCacheDevice3D::Forget()
{
    mHaveLast = false;
    mLastKey.clear();
    mWritesKnown = false;
}

D3DResult SceneCacheDevice3D::SetRenderTarget(Surface* target)
{
    // The held calls belong to the old target, so they are drawn before the switch.
    if (Keeping())
        DrawPending();
    const Surface* before = GetRenderTarget();
    D3DResult result = Device3D::SetRenderTarget(target);
    if (result != D3DCode::Ok)
        return result;
    result = mInner->SetRenderTarget(target);
    // The last key, the writes and the beginning all describe pixels of the old target. Setting
    // the same target again keeps them.
    if (target != before) {
        Forget();
        mBeginning = Beginning{};
    }
    return result;
}

D3DResult SceneCacheDevice3D::SetViewport(const Viewport3D& viewport)
{
    const D3DResult result = Device3D::SetViewport(viewport);
    if (result != D3DCode::Ok)
        return result;
    Call call(Kind::Viewport);
    call.viewport = viewport;
    if (!Keeping())
        return PassOn(call);
    AddKey(call.kind);
    AddKey(viewport);
    Keep(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::Clear(uint32_t argb)
{
    // The base's Clear is not called here, so a missing target has to be refused by hand.
    if (!GetRenderTarget())
        return D3DCode::Generic;
    Call call(Kind::Clear);
    call.value = argb;
    if (!Keeping()) {
        // A clear between scenes changes the picture the last scene left.
        Forget();
        return PassOn(call);
    }
    AddKey(call.kind);
    AddKey(argb);
    Keep(std::move(call));
    return D3DCode::Ok;
}

// For a held call the caller gets the base's verdict only; the inner device sees the call when the
// scene is replayed.
D3DResult SceneCacheDevice3D::SetRenderState(RenderState state, uint32_t value)
{
    const D3DResult result = Device3D::SetRenderState(state, value);
    if (result != D3DCode::Ok)
        return result;
    Call call(Kind::RenderState);
    call.state = uint32_t(state);
    call.value = value;
    if (!Keeping())
        return PassOn(call);
    AddKey(call.kind);
    AddKey(call.state);
    AddKey(value);
    Keep(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::SetStageState(int stage, StageState state, uint32_t value)
{
    const D3DResult result = Device3D::SetStageState(stage, state, value);
    if (result != D3DCode::Ok)
        return result;
    Call call(Kind::StageState);
    call.stage = stage;
    call.state = uint32_t(state);
    call.value = value;
    if (!Keeping())
        return PassOn(call);
    AddKey(call.kind);
    AddKey(stage);
    AddKey(call.state);
    AddKey(value);
    Keep(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::SetTexture(int stage, Texture3D* texture)
{
    const D3DResult result = Device3D::SetTexture(stage, texture);
    if (result != D3DCode::Ok)
        return result;
    std::shared_ptr<Texture3D> known = texture ? Known(texture) : nullptr;
    // Null beside a bound texture marks it as unknown, and BeginScene then does not let the next
    // scene wait.
    mBound[size_t(stage)] = known;
    if (texture != nullptr && !known && Keeping())
        DrawPending();  // a texture of unknown life cannot be kept for later
    Call call(Kind::Texture);
    call.stage = stage;
    call.texture = known;
    // Passes the caller's pointer, since call.texture is null for an unknown texture.
    if (!Keeping())
        return mInner->SetTexture(stage, texture);
    AddKey(call.kind);
    AddKey(stage);
    AddTextureKey(texture);
    Keep(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::DrawPrimitive(PrimitiveType type, uint32_t vertexFormat, const void* vertices, int count)
{
    // The checks of every device (format, primitive, scene, locked textures).
    const D3DResult result = Device3D::DrawPrimitive(type, vertexFormat, vertices, count);
    if (result != D3DCode::Ok)
        return result;
    if (!Keeping())
        return mInner->DrawPrimitive(type, vertexFormat, vertices, count);
    if (count <= 0)
        return result;  // draws nothing on any device
    Call call(Kind::Draw);
    call.primitive = type;
    call.vertexFormat = vertexFormat;
    call.count = count;
    // An offset and not a pointer, because mVertices may move as it grows.
    call.vertexOffset = mVertices.size();
    const size_t bytes = VertexSize(vertexFormat) * size_t(count);
    const auto* p = static_cast<const uint8_t*>(vertices);
    mVertices.insert(mVertices.end(), p, p + bytes);
    AddKey(call.kind);
    AddKey(type);
    AddKey(vertexFormat);
    AddKey(count);
    AddKey(vertices, bytes);
    // The content a draw reads is the bound textures' at this moment.
    for (const Texture3D* t : State().texture)
        AddTextureKey(t);
    Keep(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::BeginScene()
{
    const D3DResult result = Device3D::BeginScene();
    if (result != D3DCode::Ok)
        return result;
    mCalls.clear();
    mVertices.clear();
    mKey.clear();
    mCallKeyEnd.clear();
    // Only a scene whose every texture this device made can wait; it starts
    // from the states in force and the textures bound now.
    mKeeping = mEnabled;
    for (int stage = 0; stage < kTextureStages && mKeeping; ++stage) {
        Texture3D* bound = State().texture[size_t(stage)];
        if (bound != nullptr && mBound[size_t(stage)].get() != bound)
            mKeeping = false;
    }
    if (!mKeeping) {
        Forget();
        return mInner->BeginScene();
    }
    mBeginState = State();
    mBeginTextures = mBound;
    // The key opens with the starting states. Two scenes with the same calls but another blend
    // mode at the start therefore differ before the end of their first call, and share no calls.
    AddKey(State().render);
    AddKey(State().stage);
    AddKey(State().viewport);
    for (const Texture3D* t : State().texture)
        AddTextureKey(t);
    return result;
}

// A draw reads its vertices from mVertices, so the scene's vertices must still be in place.
D3DResult SceneCacheDevice3D::PassOn(const Call& call)
{
    switch (call.kind) {
    case Kind::Viewport: return mInner->SetViewport(call.viewport);
    case Kind::Clear: return mInner->Clear(call.value);
    case Kind::RenderState: return mInner->SetRenderState(RenderState(call.state), call.value);
    case Kind::StageState: return mInner->SetStageState(call.stage, StageState(call.state), call.value);
    case Kind::Texture: return mInner->SetTexture(call.stage, call.texture.get());
    case Kind::Draw:
        return mInner->DrawPrimitive(call.primitive, call.vertexFormat, mVertices.data() + call.vertexOffset,
                                     call.count);
    }
    return D3DCode::Ok;
}

// Replays the held calls in order. A failure does not stop the replay, but the first one is what
// is returned. mKey and mCallKeyEnd are left alone, as EndScene still hands them on to the next
// comparison.
D3DResult SceneCacheDevice3D::StartPassing()
{
    D3DResult first = mInner->BeginScene();
    for (size_t i = 0; i < mCalls.size(); ++i) {
        const D3DResult r = PassOn(mCalls[i]);
        if (first == D3DCode::Ok)
            first = r;
        // In a trial the scene is closed and synced right after the beginning's last call, since
        // the pixels can be compared only once they are in the target. It is then opened again for
        // the remaining calls.
        if (mBeginning.trial && i + 1 == mBeginning.calls) {
            // The beginning over the real target must give the picture it
            // gave over black and white.
            mInner->EndScene();
            mInner->SyncTarget();
            const Surface* target = GetRenderTarget();
            const size_t rowBytes = size_t(mBeginning.width) * size_t(mBeginning.format.BytesPerPixel());
            bool same = target != nullptr && target->Width() == mBeginning.width &&
                        target->Height() == mBeginning.height && target->Pitch() == mBeginning.pitch;
            for (int y = 0; same && y < mBeginning.height; ++y) {
                const size_t at = size_t(y) * size_t(mBeginning.pitch);
                same = std::memcmp(target->Pixels() + at, mBeginning.picture.data() + at, rowBytes) == 0;
            }
            mBeginning.valid = same;
            mBeginning.trial = false;
            // Remembered so that the next scene with this beginning is not put through the same
            // trial.
            if (!same)
                mRefused = mBeginning.key;
            mInner->BeginScene();
        }
    }
    mBeginning.trial = false;
    mCalls.clear();
    return first;
}

// Counts the leading calls shared with the last scene. If calls end at key bytes 920, 980 and 1040
// in both scenes and the keys first differ at byte 1000, the first two calls are common; the third
// ends beyond the difference.
size_t SceneCacheDevice3D::CommonCalls() const
{
    if (!mHaveLast)
        return 0;
    const size_t length = std::min(mKey.size(), mLastKey.size());
    const size_t differs =
        size_t(std::mismatch(mKey.begin(), mKey.begin() + ptrdiff_t(length), mLastKey.begin()).first - mKey.begin());
    // Equal keys up to a call's end mean equal calls up to there.
    size_t count = 0;
    while (count < mCallKeyEnd.size() && count < mLastCallKeyEnd.size() && mCallKeyEnd[count] <= differs &&
           mCallKeyEnd[count] == mLastCallKeyEnd[count])
        ++count;
    return count;
}

// Needs a count of at least 1. The lengths must agree too, so a longer or shorter beginning of the
// same scene can still be tried.
bool SceneCacheDevice3D::Refused(size_t count) const
{
    const size_t end = mCallKeyEnd[count - 1];
    return mRefused.size() == end && std::equal(mRefused.begin(), mRefused.end(), mKey.begin());
}

// The pitch has to match as well, because the saved picture is copied back and compared at the
// target's own row offsets.
bool SceneCacheDevice3D::BeginningMatches() const
{
    const Surface* target = GetRenderTarget();
    return mBeginning.valid && target != nullptr && target->Width() == mBeginning.width &&
           target->Height() == mBeginning.height && target->Pitch() == mBeginning.pitch &&
           target->Format() == mBeginning.format && mBeginning.calls <= mCalls.size() &&
           mKey.size() >= mBeginning.key.size() &&
           std::equal(mBeginning.key.begin(), mBeginning.key.end(), mKey.begin());
}

bool SceneCacheDevice3D::WorthKeeping(size_t count) const
{
    const Surface* target = GetRenderTarget();
    // Only a device whose pictures repeat exactly and lie in the target as
    // drawn can have its pixels kept and put back.
    if (target == nullptr || count == 0 || count > mCalls.size() || !mCaps.deterministic || !mCaps.exactReadBack)
        return false;
    // Blend factors under which the result never falls as the target's
    // value rises: then a beginning that gives the same picture over black
    // and over white gives it over anything between.
    const auto risingSource = [](uint32_t f) {
        // An inverse destination colour is left out because it falls as the target rises. With it
        // as source factor, destination colour as the other and a source of 1, the result is 1
        // over both 0 and 1, but 0.5 + 0.25 = 0.75 over 0.5.
        return f == BlendZero || f == BlendOne || f == BlendSrcColor || f == BlendInvSrcColor || f == BlendSrcAlpha ||
               f == BlendInvSrcAlpha || f == BlendDestColor;
    };
    const auto risingDest = [](uint32_t f) {
        return f == BlendZero || f == BlendOne || f == BlendSrcColor || f == BlendInvSrcColor || f == BlendSrcAlpha ||
               f == BlendInvSrcAlpha;
    };
    // Held calls may change the blending on the way, so the states are followed from the scene's
    // start to know those in force at each draw.
    std::array<uint32_t, kRenderStateCount> render = mBeginState.render;
    double area = 0;
    for (size_t i = 0; i < count; ++i) {
        const Call& call = mCalls[i];
        if (call.kind == Kind::RenderState && call.state < kRenderStateCount)
            render[call.state] = call.value;
        if (call.kind != Kind::Draw)
            continue;
        const auto state = [&](RenderState r) { return render[size_t(r)]; };
        if (state(RenderState::DitherEnable) != 0)
            return false;
        if (state(RenderState::AlphaBlendEnable) != 0 &&
            (!risingSource(state(RenderState::SrcBlend)) || !risingDest(state(RenderState::DestBlend))))
            return false;
        // Every layout starts with the position.
        const size_t size = VertexSize(call.vertexFormat);
        // The box around a draw's vertices, clipped to the target, stands for its area.
        // Overlapping draws count each time, so this is an estimate of work and not of coverage.
        float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
        for (int v = 0; v < call.count; ++v) {
            float xy[2];
            std::memcpy(xy, mVertices.data() + call.vertexOffset + size_t(v) * size, sizeof xy);
            left = std::min(left, xy[0]);
            right = std::max(right, xy[0]);
            top = std::min(top, xy[1]);
            bottom = std::max(bottom, xy[1]);
        }
        left = std::max(left, 0.0f);
        top = std::max(top, 0.0f);
        right = std::min(right, float(target->Width()));
        bottom = std::min(bottom, float(target->Height()));
        if (right > left && bottom > top)
            area += double(right - left) * double(bottom - top);
    }
    // The boxes must add up to half the target or more. On 640 by 480 (307200 pixels) one box of
    // 640 by 240 gives 153600 and is just enough.
    return area * 2 >= double(target->Width()) * double(target->Height());
}

// Rewinds the inner device to where the scene began. It goes past the base class, so State() keeps
// what the program set last. A replay leaves the inner device in the states of its last call, so
// the next replay needs this first.
void SceneCacheDevice3D::ApplyBeginState()
{
    for (size_t r = 0; r < mBeginState.render.size(); ++r)
        mInner->SetRenderState(RenderState(uint32_t(r)), mBeginState.render[r]);
    for (int stage = 0; stage < kTextureStages; ++stage) {
        for (size_t s = 0; s < mBeginState.stage[size_t(stage)].size(); ++s)
            mInner->SetStageState(stage, StageState(uint32_t(s)), mBeginState.stage[size_t(stage)][s]);
        mInner->SetTexture(stage, mBeginTextures[size_t(stage)].get());
    }
    mInner->SetViewport(mBeginState.viewport);
}

// Draws the first count calls twice on a spare surface, over all zero and over all one bits. Equal
// pictures mean that what lay underneath does not show. The picture over black stays in mOverBlack
// for EndScene to take.
bool SceneCacheDevice3D::DrawBeginningAside(size_t count)
{
    Surface* target = GetRenderTarget();
    if (target == nullptr)
        return false;
    if (!mAside || mAside->Width() != target->Width() || mAside->Height() != target->Height() ||
        !(mAside->Format() == target->Format()))
        mAside = std::make_unique<Surface>(target->Width(), target->Height(), target->Format());
    // One row offset serves both surfaces when the picture is later compared with the target, so
    // their pitches must agree.
    if (!mAside->IsValid() || mAside->Pitch() != target->Pitch())
        return false;
    // Row padding is left out of the comparison: the fills reach it as well, so it would differ
    // between the two pictures.
    const size_t rowBytes = size_t(target->Width()) * size_t(target->Format().BytesPerPixel());
    bool same = true;
    for (const uint8_t fill : {uint8_t(0x00), uint8_t(0xFF)}) {
        SurfaceLock lock;
        if (mAside->Lock(lock) != SurfaceCode::Ok)
            return false;
        std::memset(lock.pixels, fill, size_t(lock.pitch) * size_t(lock.height));
        mAside->Unlock();
        mInner->SetRenderTarget(mAside.get());
        mInner->BeginScene();
        ApplyBeginState();
        for (size_t i = 0; i < count; ++i)
            PassOn(mCalls[i]);
        mInner->EndScene();
        mInner->SyncTarget();
        const uint8_t* pixels = mAside->Pixels();
        if (fill == 0x00) {
            // Copied out because the second fill overwrites the surface.
            mOverBlack.assign(pixels, pixels + size_t(mAside->Pitch()) * size_t(mAside->Height()));
            continue;
        }
        for (int y = 0; same && y < mAside->Height(); ++y) {
            const size_t at = size_t(y) * size_t(mAside->Pitch());
            same = std::memcmp(pixels + at, mOverBlack.data() + at, rowBytes) == 0;
        }
    }
    // The real replay is still to come, so the inner device gets back its target and starting
    // states.
    mInner->SetRenderTarget(target);
    ApplyBeginState();
    return same;
}

// Puts the stored picture into the target, then replays the scene without the draws and clears it
// stands for. BeginningMatches must hold, as it vouches for the target and its layout. If the
// picture cannot be put back, the whole scene is replayed.
D3DResult SceneCacheDevice3D::PassOnFromBeginning(ChangedRegion& before)
{
    Surface* target = GetRenderTarget();
    // When the target is unchanged since the last sync and the last scene's writes are known, the
    // rest of it still shows the beginning, so restoring those rectangles is enough. Otherwise the
    // whole picture is copied.
    const bool onlyWrites = mWritesKnown && mHaveLast && target->PixelsVersion() == mTargetVersion;
    mWritesKnown = false;
    const int bpp = target->Format().BytesPerPixel();
    const auto putBack = [&](const SurfaceRect& r) {
        SurfaceLock lock;
        if (target->Lock(lock, &r) != SurfaceCode::Ok)
            return false;
        CopyRect(lock.pixels, size_t(lock.pitch), mBeginning.picture.data(), size_t(mBeginning.pitch), r, bpp);
        target->Unlock();
        return true;
    };
    bool put = true;
    if (onlyWrites) {
        for (const SurfaceRect& r : mLastWrites.Rects())
            put = put && putBack(r);
    } else {
        put = putBack(SurfaceRect{0, 0, target->Width(), target->Height()});
    }
    if (!put)
        return StartPassing();
    // A surface keeping a stretch keeps its picture's changes with its
    // own: its count is not restarted.
    before = target->Changed();
    // Emptied so that the region afterwards holds this scene's writes alone; before carries the
    // earlier changes to TakeWrites.
    if (target->Deferred() == nullptr)
        target->ForgetChanged();
    D3DResult first = mInner->BeginScene();
    for (size_t i = 0; i < mCalls.size(); ++i) {
        // State, viewport and texture calls of the beginning are still sent, since later draws
        // rely on them.
        const Kind kind = mCalls[i].kind;
        if (i < mBeginning.calls && (kind == Kind::Draw || kind == Kind::Clear))
            continue;  // their picture is in place
        const D3DResult r = PassOn(mCalls[i]);
        if (first == D3DCode::Ok)
            first = r;
    }
    mCalls.clear();
    ++mReused;
    return first;
}

// Notes what the scene wrote over the beginning, for the next putting back, and then marks the
// earlier changes again so that readers of the changed region miss nothing. With a deferred
// stretch the writes stay unknown, and the next reuse copies the whole picture.
void SceneCacheDevice3D::TakeWrites(const ChangedRegion& before)
{
    Surface* target = GetRenderTarget();
    if (target == nullptr || target->Deferred() != nullptr)
        return;
    mLastWrites = target->Changed();
    mWritesKnown = true;
    for (const SurfaceRect& r : before.Rects())
        target->MarkChanged(r);
}

// Gives up waiting in the middle of a scene: what is held goes out now and later calls pass
// directly. The inner scene stays open until EndScene.
void SceneCacheDevice3D::DrawPending()
{
    if (!Keeping())
        return;
    StartPassing();
    mKeeping = false;
    Forget();
}

D3DResult SceneCacheDevice3D::EndScene()
{
    const bool kept = Keeping();
    const D3DResult result = Device3D::EndScene();
    if (result != D3DCode::Ok)
        return result;
    mSyncDue = true;
    if (!kept)
        return mInner->EndScene();
    mKeeping = false;
    const Surface* target = GetRenderTarget();
    // All three conditions are needed: the last scene succeeded, nobody has changed the pixels
    // since its sync, and the keys agree byte for byte.
    if (mHaveLast && target != nullptr && target->PixelsVersion() == mTargetVersion && mKey == mLastKey) {
        // The target holds this very picture already.
        mCalls.clear();
        // Nothing was sent to the inner device, so there is nothing to sync.
        mSyncDue = false;
        ++mSkipped;
        return D3DCode::Ok;
    }
    const size_t common = CommonCalls();
    D3DResult first;
    const bool fromBeginning = BeginningMatches();
    ChangedRegion before;
    if (fromBeginning) {
        first = PassOnFromBeginning(before);
    } else {
        mWritesKnown = false;
        // A beginning shared by the last three scenes is tried: drawn aside
        // now, kept if the real target shows the same picture after it.
        mBeginning.valid = false;
        // With a steady beginning, the second scene finds the common calls, the third finds the
        // same number and makes the trial, the fourth reuses the picture with a full copy, and the
        // fifth may restore only the last writes.
        const bool tried = common > 0 && common == mLastCommon && !Refused(common) && WorthKeeping(common);
        if (tried && DrawBeginningAside(common)) {
            mBeginning.trial = true;
            mBeginning.calls = common;
            mBeginning.key.assign(mKey.begin(), mKey.begin() + ptrdiff_t(mCallKeyEnd[common - 1]));
            mBeginning.width = target->Width();
            mBeginning.height = target->Height();
            mBeginning.pitch = target->Pitch();
            mBeginning.format = target->Format();
            // Both fills gave the same pixels, so the picture over black serves for any
            // background; the swap saves a copy.
            mBeginning.picture.swap(mOverBlack);
        } else if (tried) {
            mRefused.assign(mKey.begin(), mKey.begin() + ptrdiff_t(mCallKeyEnd[common - 1]));
        }
        first = StartPassing();
    }
    mLastCommon = common;
    const D3DResult ended = mInner->EndScene();
    if (fromBeginning)
        TakeWrites(before);
    if (first == D3DCode::Ok)
        first = ended;
    mLastCallKeyEnd.swap(mCallKeyEnd);
    mLastKey.swap(mKey);
    // A failed scene may have left an incomplete picture, so a repeat of it must be drawn and not
    // skipped.
    mHaveLast = first == D3DCode::Ok;
    // Known once the picture is in the target (SyncTarget).
    mTargetVersion = ~uint64_t(0);
    return first;
}

void SceneCacheDevice3D::SyncTarget()
{
    if (!mSyncDue)
        return;
    mSyncDue = false;
    mInner->SyncTarget();
    // Read after the inner sync, which may itself write pixels; a later change by anyone else then
    // shows as a different version.
    if (mHaveLast && GetRenderTarget() != nullptr)
        mTargetVersion = GetRenderTarget()->PixelsVersion();
}

}  // namespace Platform
