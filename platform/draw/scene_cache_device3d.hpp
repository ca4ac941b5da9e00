// A 3D device in front of another that leaves out a scene repeating the last
// one it drew: a still screen is then drawn once, not once a frame. A scene
// that begins as the last ones began (a still background under moving
// things) has the picture of those leading calls put back instead of drawn
// again, when that picture is known not to depend on what the target held
// before the scene and putting it back can cost less than drawing it.
//
// While it earns, calls inside a scene are kept, not passed on; at EndScene
// the scene is compared with the last one drawn (the states it started
// from, every call with its arguments, the vertices, and the identity and
// content version of every texture). When they agree and nothing else wrote
// into the render target since, the target already holds the scene's
// picture and the other device never sees it. Otherwise the kept calls are
// passed on in order. Calls outside a scene pass on at once. A scene that
// uses a texture this device did not make, or that DrawPending ends early,
// is passed on as it goes and never left out.
//
// When a few kept scenes in a row neither repeated nor had a beginning put
// back, keeping costs more than it saves: scenes are then passed on as they
// go, and of each call only a running hash is taken. A scene hashing as the
// last one did, or leading calls that the last scenes share and that were
// not found wanting before, make the next scene kept again, where the exact
// comparison decides: a hash that agrees by chance only costs a kept scene.
// A still screen that follows changing ones is thus left out from its
// fourth frame on (two hashed frames that agree, one kept, then left out).
//
// The cache chooses among its ways for each kept scene, each in a class of
// its own (platform/draw/scene_cache/): the scene repeated whole is left
// out (RepeatWay, which also hashes scenes that pass on as they go); a
// scene that differs from the last only in some draws is drawn again in
// their boxes or in bands of their rows (RedrawWay); a scene that begins
// as the last ones did has that beginning's picture put back (BeginningWay),
// and over it is drawn whole or, where only some draws differ, again in
// their boxes or bands. What both scenes hold (their calls, keys and the
// states they start from) is the SceneRecord the ways share.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/draw/device3d.hpp"
#include "platform/draw/scene_cache/beginning_way.hpp"
#include "platform/draw/scene_cache/redraw_way.hpp"
#include "platform/draw/scene_cache/repeat_way.hpp"
#include "platform/draw/scene_cache/scene_record.hpp"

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
    // Off, every scene from the next one on is passed on as it goes, as
    // though no scene repeated (for measuring what the leaving out earns).
    void SetEnabled(bool on) { mEnabled = on; }
    bool Enabled() const { return mEnabled; }
    // Scenes left out so far.
    uint64_t SkippedScenes() const { return mRepeats.SkippedScenes(); }
    // Scenes whose leading calls' picture was put back instead of drawn.
    uint64_t ReusedBeginnings() const { return mBeginnings.Reused(); }
    // Scenes drawn again only in the rows where their draws differed.
    uint64_t BandedScenes() const { return mRedraws.Banded(); }
    // Scenes drawn whole over their beginning's picture put back, marked
    // changed only in the boxes of the draws that differed.
    uint64_t BoxedScenes() const { return mRedraws.Boxed(); }

protected:
    void DoClear(uint32_t) override {}
    void DoDraw(PrimitiveType, uint32_t, const void*, int) override {}

private:
    // True while the open scene's calls are being kept.
    bool Keeping() const { return InScene() && mKeeping; }
    // True while the open scene passes on as it goes with its calls hashed.
    bool Hashing() const { return InScene() && mHashing; }
    // The texture this device made at that address, null for any other.
    std::shared_ptr<Texture3D> Known(Texture3D* texture);
    // Passes the kept calls on after the inner BeginScene; with a new
    // beginning on trial, takes the target's picture after its calls.
    D3DResult StartPassing();
    // Forgets the last scene: the next one is drawn whole.
    void Forget();
    // Counts a kept scene that neither was left out nor had a beginning put
    // back or on trial; a few in a row make scenes pass on as they go.
    void KeptForNothing();
    // After a hashed scene.
    D3DResult EndHashedScene();
    // After a kept scene: chooses the way it is drawn.
    D3DResult EndKeptScene();
    // Puts the kept beginning's picture back and passes on the rest.
    D3DResult PassOnFromBeginning();
    // Draws the open scene in the bands the redraw way found; from the
    // beginning, its picture is put back in the bands first.
    D3DResult PassOnInBands(bool fromBeginning);
    // After a scene drawn in bands: reports the differing draws' boxes only.
    void MarkBoxes();

    std::unique_ptr<Device3D> mInner;
    // The textures made here by address, with their serials: an address
    // taken over by a texture from elsewhere shows another serial.
    struct Made {
        uint64_t serial = 0;
        std::weak_ptr<Texture3D> texture;
    };
    std::unordered_map<const Texture3D*, Made> mMade;
    size_t mMadePruneAt = 64;
    // In front of mMade: a copy of the entry last found for an address, in
    // a slot picked by the address, so that a texture bound again is found
    // without a search; emptied when entries are dropped.
    struct MadeSlot {
        const Texture3D* address = nullptr;
        Made made;
    };
    std::array<MadeSlot, 1024> mMadeSlots{};
    // The textures bound now, kept alive while a kept scene may use them.
    std::array<std::shared_ptr<Texture3D>, kTextureStages> mBound;

    bool mKeeping = false;
    bool mHashing = false;
    bool mEnabled = true;
    // Scenes pass on as they go, hashed, until the hashes promise earning.
    bool mPassing = false;
    int mIdleScenes = 0;
    bool mSyncDue = false;
    // Leading calls the last two scenes passed on had in common.
    size_t mLastCommon = 0;

    SceneCache::SceneRecord mScene;
    SceneCache::RepeatWay mRepeats;
    SceneCache::BeginningWay mBeginnings;
    SceneCache::RedrawWay mRedraws;
};

}  // namespace Platform
