// A 3D device in front of another that leaves out a scene repeating the last
// one it drew: a still screen is then drawn once, not once a frame.
//
// Calls inside a scene are kept, not passed on; at EndScene the scene is
// compared with the last one drawn (the states it started from, every call
// with its arguments, the vertices, and the identity and content version of
// every texture). When they agree and nothing else wrote into the render
// target since, the target already holds the scene's picture and the other
// device never sees it. Otherwise the kept calls are passed on in order.
// Calls outside a scene pass on at once. A scene that uses a texture this
// device did not make, or that DrawPending ends early, is passed on as it
// goes and never left out.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/device3d.hpp"

namespace Platform {

class SceneCacheDevice3D : public Device3D {
public:
    explicit SceneCacheDevice3D(std::unique_ptr<Device3D> inner);

    const char* BackendName() const override { return mInner->BackendName(); }
    D3DResult GetCaps(Device3DCaps& out) override { return mInner->GetCaps(out); }
    D3DResult CreateTexture(int width, int height, uint32_t format, std::shared_ptr<Texture3D>& out) override;
    D3DResult CreatePalette(const PaletteEntry* entries, std::shared_ptr<TexturePalette>& out) override
    {
        return mInner->CreatePalette(entries, out);
    }
    D3DResult SetRenderTarget(Surface* target) override;
    D3DResult SetViewport(const Viewport3D& viewport) override;
    D3DResult Clear(uint32_t argb) override;
    D3DResult BeginScene() override;
    D3DResult EndScene() override;
    D3DResult SetRenderState(RenderState state, uint32_t value) override;
    D3DResult SetStageState(int stage, StageState state, uint32_t value) override;
    D3DResult SetTexture(int stage, Texture3D* texture) override;
    D3DResult DrawPrimitive(PrimitiveType type, uint32_t vertexFormat, const void* vertices, int count) override;
    void SyncTarget() override;

    // Passes the open scene's kept calls on now and the rest of it as it
    // goes: a texture the scene may already use is about to change, and the
    // draws before the change must see its old content.
    void DrawPending();

    Device3D& Inner() { return *mInner; }
    // Scenes left out so far.
    uint64_t SkippedScenes() const { return mSkipped; }

protected:
    void DoClear(uint32_t) override {}
    void DoDraw(PrimitiveType, uint32_t, const void*, int) override {}

private:
    enum class Kind : uint8_t { Viewport, Clear, RenderState, StageState, Texture, Draw };
    struct Call {
        explicit Call(Kind k) : kind(k) {}
        Kind kind;
        int stage = 0;
        uint32_t state = 0, value = 0;
        std::shared_ptr<Texture3D> texture;
        Viewport3D viewport;
        PrimitiveType primitive = PrimitiveType::TriangleList;
        uint32_t vertexFormat = 0;
        int count = 0;
        size_t vertexOffset = 0;
    };

    // True while the open scene's calls are being kept.
    bool Keeping() const { return InScene() && mKeeping; }
    // The texture this device made at that address, null for any other.
    std::shared_ptr<Texture3D> Known(Texture3D* texture) const;
    void AddKey(const void* bytes, size_t size);
    template <class T>
    void AddKey(const T& value)
    {
        AddKey(&value, sizeof(T));
    }
    void AddTextureKey(const Texture3D* texture);
    D3DResult PassOn(const Call& call);
    // Passes the kept calls on after the inner BeginScene.
    D3DResult StartPassing();
    void Forget();

    std::unique_ptr<Device3D> mInner;
    std::map<Texture3D*, std::weak_ptr<Texture3D>> mMade;
    // The textures bound now, kept alive while a kept scene may use them.
    std::array<std::shared_ptr<Texture3D>, kTextureStages> mBound;

    bool mKeeping = false;
    std::vector<Call> mCalls;
    std::vector<uint8_t> mVertices;
    std::vector<uint8_t> mKey;

    // The last scene passed on whole, and the target's pixels version once
    // its picture was in place.
    bool mHaveLast = false;
    std::vector<uint8_t> mLastKey;
    uint64_t mTargetVersion = 0;
    bool mSyncDue = false;
    uint64_t mSkipped = 0;
};

}  // namespace Platform
