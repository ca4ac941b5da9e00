#include "platform/scene_cache_device3d.hpp"

#include <cstring>

namespace Platform {

namespace {

Device3DCaps CapsOf(Device3D& device)
{
    Device3DCaps caps;
    device.GetCaps(caps);
    return caps;
}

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
    mState = mInner->State();
}

D3DResult SceneCacheDevice3D::CreateTexture(int width, int height, uint32_t format, std::shared_ptr<Texture3D>& out)
{
    const D3DResult result = mInner->CreateTexture(width, height, format, out);
    if (result == D3DCode::Ok && out) {
        // Entries of textures gone are dropped as their addresses come back.
        for (auto it = mMade.begin(); it != mMade.end();)
            it = it->second.expired() ? mMade.erase(it) : std::next(it);
        mMade[out.get()] = out;
    }
    return result;
}

std::shared_ptr<Texture3D> SceneCacheDevice3D::Known(Texture3D* texture) const
{
    const auto it = mMade.find(texture);
    if (it == mMade.end())
        return nullptr;
    std::shared_ptr<Texture3D> alive = it->second.lock();
    return alive.get() == texture ? alive : nullptr;
}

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

void SceneCacheDevice3D::Forget()
{
    mHaveLast = false;
    mLastKey.clear();
}

D3DResult SceneCacheDevice3D::SetRenderTarget(Surface* target)
{
    if (Keeping())
        DrawPending();
    const Surface* before = GetRenderTarget();
    D3DResult result = Device3D::SetRenderTarget(target);
    if (result != D3DCode::Ok)
        return result;
    result = mInner->SetRenderTarget(target);
    if (target != before)
        Forget();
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
    mCalls.push_back(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::Clear(uint32_t argb)
{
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
    mCalls.push_back(std::move(call));
    return D3DCode::Ok;
}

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
    mCalls.push_back(std::move(call));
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
    mCalls.push_back(std::move(call));
    return result;
}

D3DResult SceneCacheDevice3D::SetTexture(int stage, Texture3D* texture)
{
    const D3DResult result = Device3D::SetTexture(stage, texture);
    if (result != D3DCode::Ok)
        return result;
    std::shared_ptr<Texture3D> known = texture ? Known(texture) : nullptr;
    mBound[size_t(stage)] = known;
    if (texture != nullptr && !known && Keeping())
        DrawPending();  // a texture of unknown life cannot be kept for later
    Call call(Kind::Texture);
    call.stage = stage;
    call.texture = known;
    if (!Keeping())
        return mInner->SetTexture(stage, texture);
    AddKey(call.kind);
    AddKey(stage);
    AddTextureKey(texture);
    mCalls.push_back(std::move(call));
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
    mCalls.push_back(std::move(call));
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
    // Only a scene whose every texture this device made can wait; it starts
    // from the states in force and the textures bound now.
    mKeeping = true;
    for (int stage = 0; stage < kTextureStages; ++stage) {
        Texture3D* bound = State().texture[size_t(stage)];
        if (bound != nullptr && mBound[size_t(stage)].get() != bound)
            mKeeping = false;
    }
    if (!mKeeping) {
        Forget();
        return mInner->BeginScene();
    }
    AddKey(State().render);
    AddKey(State().stage);
    AddKey(State().viewport);
    for (const Texture3D* t : State().texture)
        AddTextureKey(t);
    return result;
}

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

D3DResult SceneCacheDevice3D::StartPassing()
{
    D3DResult first = mInner->BeginScene();
    for (const Call& call : mCalls) {
        const D3DResult r = PassOn(call);
        if (first == D3DCode::Ok)
            first = r;
    }
    mCalls.clear();
    return first;
}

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
    if (mHaveLast && target != nullptr && target->PixelsVersion() == mTargetVersion && mKey == mLastKey) {
        // The target holds this very picture already.
        mCalls.clear();
        mSyncDue = false;
        ++mSkipped;
        return D3DCode::Ok;
    }
    D3DResult first = StartPassing();
    const D3DResult ended = mInner->EndScene();
    if (first == D3DCode::Ok)
        first = ended;
    mLastKey.swap(mKey);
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
    if (mHaveLast && GetRenderTarget() != nullptr)
        mTargetVersion = GetRenderTarget()->PixelsVersion();
}

}  // namespace Platform
