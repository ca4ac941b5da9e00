// The device that leaves out a scene repeating the last one drawn and puts
// back the picture of a repeated beginning: which differences make it draw
// again, and pictures equal to a plain device's.
#include "platform/draw/scene_cache_device3d.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/draw/frame_output.hpp"
#include "platform/draw/soft3d/soft_device3d.hpp"
#include "platform/headless/recording_device3d.hpp"

using namespace Platform;

namespace {

void FillTexture(Texture3D& texture, uint32_t argb)
{
    TextureLock lock;
    ASSERT_EQ(texture.Lock(lock), D3DCode::Ok);
    for (int y = 0; y < lock.height; ++y)
        for (int x = 0; x < lock.width; ++x)
            std::memcpy(lock.pixels + y * lock.pitch + 4 * x, &argb, 4);
    ASSERT_EQ(texture.Unlock(), D3DCode::Ok);
}

void DrawQuad(Device3D& device, float x, float y, uint32_t diffuse = 0xFFFFFFFF)
{
    const TLVertex v[4] = {{x, y, 0, 1, diffuse, 0, 0, 0},
                           {x, y + 8, 0, 1, diffuse, 0, 0, 1},
                           {x + 8, y, 0, 1, diffuse, 0, 1, 0},
                           {x + 8, y + 8, 0, 1, diffuse, 0, 1, 1}};
    ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, v, 4), D3DCode::Ok);
}

// One frame as the renderer draws it: a scene with a clear, a blend state,
// the texture and a quad, then the picture made current.
void Frame(Device3D& device, Texture3D* texture, float x = 4, uint32_t diffuse = 0xFFFFFFFF)
{
    ASSERT_EQ(device.BeginScene(), D3DCode::Ok);
    device.Clear(0xFF102030);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetTexture(0, texture);
    DrawQuad(device, x, 4, diffuse);
    ASSERT_EQ(device.EndScene(), D3DCode::Ok);
    device.SyncTarget();
}

struct CacheRig {
    CacheRig()
    {
        auto inner = std::make_unique<RecordingDevice3D>();
        recorder = inner.get();
        cache = std::make_unique<SceneCacheDevice3D>(std::move(inner));
        EXPECT_EQ(cache->SetRenderTarget(&target), D3DCode::Ok);
        EXPECT_EQ(cache->CreateTexture(8, 8, TextureA8R8G8B8, texture), D3DCode::Ok);
        FillTexture(*texture, 0xFF00FF00);
    }
    size_t Scenes() const { return recorder->Count(Device3DCall::BeginScene); }

    Surface target{32, 32, PixelFormat::Xrgb8888()};
    Surface other{32, 32, PixelFormat::Xrgb8888()};
    RecordingDevice3D* recorder = nullptr;
    std::unique_ptr<SceneCacheDevice3D> cache;
    std::shared_ptr<Texture3D> texture;
};

TEST(SceneCacheDevice3DTest, ARepeatedSceneIsLeftOutAndEveryDifferenceIsDrawn)
{
    struct Case {
        const char* what;
        std::function<void(CacheRig&)> between;  // before the second frame
        std::function<void(CacheRig&)> second;
        bool drawnAgain;
    };
    const auto same = [](CacheRig& r) { Frame(*r.cache, r.texture.get()); };
    const auto nothing = [](CacheRig&) {};
    const Case cases[] = {
        {"the same scene", nothing, same, false},
        {"a moved vertex", nothing, [](CacheRig& r) { Frame(*r.cache, r.texture.get(), 4.5f); }, true},
        {"another diffuse colour", nothing, [](CacheRig& r) { Frame(*r.cache, r.texture.get(), 4, 0xFFFFFFFE); },
         true},
        {"a state set between the scenes",
         [](CacheRig& r) { r.cache->SetRenderState(RenderState::SrcBlend, BlendSrcAlpha); }, same, true},
        {"new texels", [](CacheRig& r) { FillTexture(*r.texture, 0xFFFF0000); }, same, true},
        {"the same texels written again", [](CacheRig& r) { FillTexture(*r.texture, 0xFF00FF00); }, same, true},
        {"the target written by another", [](CacheRig& r) { r.target.ColorFill(nullptr, 0); }, same, true},
        {"a clear between the scenes", [](CacheRig& r) { r.cache->Clear(0xFF102030); }, same, true},
        {"another render target", [](CacheRig& r) { r.cache->SetRenderTarget(&r.other); }, same, true},
        {"a texture not made by it",
         nothing,
         [](CacheRig& r) {
             Texture3D stranger(8, 8, TextureA8R8G8B8);
             Frame(*r.cache, &stranger);
             r.cache->SetTexture(0, nullptr);
         },
         true},
    };
    for (const Case& c : cases) {
        CacheRig rig;
        // The first scene leaves other states than it started from, so the
        // second is drawn too; from then on the frames repeat.
        Frame(*rig.cache, rig.texture.get());
        Frame(*rig.cache, rig.texture.get());
        ASSERT_EQ(rig.Scenes(), 2u) << c.what;
        c.between(rig);
        c.second(rig);
        EXPECT_EQ(rig.Scenes(), c.drawnAgain ? 3u : 2u) << c.what;
        EXPECT_EQ(rig.cache->SkippedScenes(), c.drawnAgain ? 0u : 1u) << c.what;
        // The scene after a drawn one repeats that one: it is left out.
        c.second(rig);
        if (std::string(c.what) != "a texture not made by it") {
            EXPECT_EQ(rig.Scenes(), c.drawnAgain ? 3u : 2u) << c.what << ", third frame";
        }
    }
}

// How the device behind saw a frame's scene: its draw reached it before the
// scene's end (passed on as it went), at the end (kept), or never (left out).
enum class Seen { AsItWent, Kept, LeftOut };

Seen FrameSeen(CacheRig& rig, float x, const std::function<void(CacheRig&)>& within = {})
{
    const size_t before = rig.recorder->Count(Device3DCall::Draw);
    EXPECT_EQ(rig.cache->BeginScene(), D3DCode::Ok);
    rig.cache->Clear(0xFF102030);
    rig.cache->SetRenderState(RenderState::AlphaBlendEnable, 1);
    rig.cache->SetTexture(0, rig.texture.get());
    DrawQuad(*rig.cache, x, 4);
    const bool early = rig.recorder->Count(Device3DCall::Draw) > before;
    if (within)
        within(rig);
    EXPECT_EQ(rig.cache->EndScene(), D3DCode::Ok);
    rig.cache->SyncTarget();
    const bool drawn = rig.recorder->Count(Device3DCall::Draw) > before;
    return early ? Seen::AsItWent : drawn ? Seen::Kept : Seen::LeftOut;
}

// Kept scenes that neither repeat nor have a beginning put back make the
// later ones pass on as they go; a still scene then hashes as the last one
// did, the next is kept and drawn, and from its fourth frame on it is left
// out. Whatever breaks the run of equal scenes delays that.
TEST(SceneCacheDevice3DTest, AfterScenesThatEarnNothingScenesPassOnAsTheyGoUntilOneRepeats)
{
    struct Case {
        const char* what;
        std::function<void(CacheRig&)> before;  // between the first two still frames
        std::function<void(CacheRig&)> within;  // in the second, after its draw
        Seen third, fourth, fifth;
    };
    const auto nothing = [](CacheRig&) {};
    const Case cases[] = {
        {"nothing", nothing, nothing, Seen::Kept, Seen::LeftOut, Seen::LeftOut},
        {"the target written by another", [](CacheRig& r) { r.target.ColorFill(nullptr, 0); }, nothing,
         Seen::AsItWent, Seen::Kept, Seen::LeftOut},
        {"a clear between the scenes", [](CacheRig& r) { r.cache->Clear(0xFF102030); }, nothing, Seen::AsItWent,
         Seen::Kept, Seen::LeftOut},
        {"another render target", [](CacheRig& r) { r.cache->SetRenderTarget(&r.other); }, nothing, Seen::AsItWent,
         Seen::Kept, Seen::LeftOut},
        {"new texels", [](CacheRig& r) { FillTexture(*r.texture, 0xFFFF0000); }, nothing, Seen::AsItWent, Seen::Kept,
         Seen::LeftOut},
        // A scene ended early is not hashed: it compares with no other.
        {"drawn pending within the scene", nothing, [](CacheRig& r) { r.cache->DrawPending(); }, Seen::AsItWent,
         Seen::AsItWent, Seen::Kept},
        {"a texture not made by it within the scene", nothing,
         [](CacheRig& r) {
             Texture3D stranger(8, 8, TextureA8R8G8B8);
             r.cache->SetTexture(0, &stranger);
             r.cache->SetTexture(0, r.texture.get());
         },
         Seen::AsItWent, Seen::AsItWent, Seen::Kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CacheRig rig;
        // A moving quad: four kept scenes earn nothing, then they pass on.
        const Seen moving[] = {Seen::Kept, Seen::Kept, Seen::Kept, Seen::Kept, Seen::AsItWent, Seen::AsItWent};
        for (size_t i = 0; i < std::size(moving); ++i)
            EXPECT_EQ(FrameSeen(rig, float(i), {}), moving[i]) << "moving frame " << i;
        EXPECT_EQ(FrameSeen(rig, 8), Seen::AsItWent);
        c.before(rig);
        EXPECT_EQ(FrameSeen(rig, 8, c.within), Seen::AsItWent);
        EXPECT_EQ(FrameSeen(rig, 8), c.third);
        EXPECT_EQ(FrameSeen(rig, 8), c.fourth);
        EXPECT_EQ(FrameSeen(rig, 8), c.fifth);
        // Moving again: kept and drawn until it earns nothing again.
        EXPECT_EQ(FrameSeen(rig, 9), Seen::Kept);
        const Seen last[] = {c.third, c.fourth, c.fifth};
        EXPECT_EQ(rig.cache->SkippedScenes(), size_t(std::count(std::begin(last), std::end(last), Seen::LeftOut)));
    }
}

// A plain software device and a caching one in front of another, each on
// its own 32x32 target, for drawing the same frames on both.
struct PlainAndCached {
    PlainAndCached()
    {
        EXPECT_EQ(plain.SetRenderTarget(&plainTarget), D3DCode::Ok);
        EXPECT_EQ(cached.SetRenderTarget(&cachedTarget), D3DCode::Ok);
    }
    bool SamePictures() const
    {
        return std::memcmp(plainTarget.Pixels(), cachedTarget.Pixels(),
                           size_t(plainTarget.Pitch()) * size_t(plainTarget.Height())) == 0;
    }
    Surface plainTarget{32, 32, PixelFormat::Xrgb8888()};
    Surface cachedTarget{32, 32, PixelFormat::Xrgb8888()};
    SoftDevice3D plain;
    SceneCacheDevice3D cached{std::make_unique<SoftDevice3D>()};
};

TEST(SceneCacheDevice3DTest, PicturesEqualAPlainDevicesThroughRepeatsAndChanges)
{
    PlainAndCached devices;
    SoftDevice3D& plain = devices.plain;
    SceneCacheDevice3D& cached = devices.cached;
    std::shared_ptr<Texture3D> plainTexture, cachedTexture;
    ASSERT_EQ(plain.CreateTexture(8, 8, TextureA8R8G8B8, plainTexture), D3DCode::Ok);
    ASSERT_EQ(cached.CreateTexture(8, 8, TextureA8R8G8B8, cachedTexture), D3DCode::Ok);

    // Each frame on both devices; a texture that changes within a scene
    // is announced to the caching device first, as the renderer does.
    const auto both = [&](const std::function<void(Device3D&, Texture3D&, bool)>& frame) {
        frame(plain, *plainTexture, false);
        frame(cached, *cachedTexture, true);
        ASSERT_TRUE(devices.SamePictures());
    };
    const auto still = [](Device3D& d, Texture3D& t, bool) {
        FillTexture(t, 0x8000FF00);
        Frame(d, &t, 4);
    };
    const auto changing = [](Device3D& d, Texture3D& t, bool isCache) {
        ASSERT_EQ(d.BeginScene(), D3DCode::Ok);
        d.SetRenderState(RenderState::AlphaBlendEnable, 1);
        d.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
        d.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
        d.SetTexture(0, &t);
        DrawQuad(d, 2, 2);
        if (isCache)
            static_cast<SceneCacheDevice3D&>(d).DrawPending();
        FillTexture(t, 0xFFFF0000);
        DrawQuad(d, 16, 16);
        ASSERT_EQ(d.EndScene(), D3DCode::Ok);
        d.SyncTarget();
    };
    // Kept scenes that earn nothing make the later ones pass on as they go
    // (hashed), with a texture changing within one of them too.
    both(still);
    both(still);
    both(still);
    both(changing);
    both(still);
    both(changing);
    both(still);
    EXPECT_EQ(cached.SkippedScenes(), 0u) << "each still frame rewrote its texture";

    // Frames that leave the texture alone repeat: the first two pass on
    // hashed, their hashes agree, the third is kept and drawn, and from the
    // fourth on they are left out with the same picture.
    const auto repeat = [](Device3D& d, Texture3D& t, bool) { Frame(d, &t, 6); };
    for (const uint64_t leftOut : {0u, 0u, 0u, 1u, 2u, 3u}) {
        both(repeat);
        EXPECT_EQ(cached.SkippedScenes(), leftOut);
    }
    // A texture changing within a kept scene, then repeats left out again.
    both(changing);
    for (const uint64_t leftOut : {3u, 4u, 5u}) {
        both(repeat);
        EXPECT_EQ(cached.SkippedScenes(), leftOut);
    }
}

// A scene over the whole 32 x 32 target: a background drawn without
// blending (or blended: then it depends on what the target held), a
// translucent band over it (or not: then the beginning covers the target
// once), then a small sprite.
struct SceneParts {
    float backgroundX = 0;
    uint32_t destBlend = BlendInvSrcAlpha;
    float spriteX = 2;
    bool blendBackground = false;
    bool band = true;
    bool dither = false;  // the whole scene is drawn dithered
    float spriteLastV = 1;  // the texture coordinate v of the sprite's last vertex
};

void BeginningScene(Device3D& d, Texture3D& background, Texture3D& sprite, const SceneParts& parts)
{
    const auto rect = [&](float x, float y, float w, float h, uint32_t diffuse, float lastV = 1) {
        const TLVertex v[4] = {{x, y, 0, 1, diffuse, 0, 0, 0},
                               {x, y + h, 0, 1, diffuse, 0, 0, 1},
                               {x + w, y, 0, 1, diffuse, 0, 1, 0},
                               {x + w, y + h, 0, 1, diffuse, 0, 1, lastV}};
        ASSERT_EQ(d.DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, v, 4), D3DCode::Ok);
    };
    ASSERT_EQ(d.BeginScene(), D3DCode::Ok);
    d.SetRenderState(RenderState::DitherEnable, parts.dither ? 1 : 0);
    d.SetRenderState(RenderState::AlphaBlendEnable, parts.blendBackground ? 1 : 0);
    d.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    d.SetRenderState(RenderState::DestBlend, parts.destBlend);
    d.SetTexture(0, &background);
    rect(parts.backgroundX, 0, 32, 32, 0xFFFFFFFF);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    if (parts.band)
        rect(0, 8, 32, 12, 0x80FFFFFF);
    d.SetTexture(0, &sprite);
    rect(parts.spriteX, 10, 6, 6, 0xFFFFFFFF, parts.spriteLastV);
    ASSERT_EQ(d.EndScene(), D3DCode::Ok);
    d.SyncTarget();
}

void FillPattern(Texture3D& texture, uint32_t alpha, uint32_t seed)
{
    TextureLock lock;
    ASSERT_EQ(texture.Lock(lock), D3DCode::Ok);
    for (int y = 0; y < lock.height; ++y)
        for (int x = 0; x < lock.width; ++x) {
            const uint32_t argb = (alpha << 24) | ((uint32_t(x * 37 + y * 11) * seed) & 0xFFFFFF);
            std::memcpy(lock.pixels + y * lock.pitch + 4 * x, &argb, 4);
        }
    ASSERT_EQ(texture.Unlock(), D3DCode::Ok);
}

// Both devices on 32 x 32 viewports, each with a background texture (of
// the given alpha) and a sprite texture of the same patterns, drawing the
// same beginning scenes.
struct BeginningDevices : PlainAndCached {
    void MakeTextures(uint32_t backgroundAlpha)
    {
        ASSERT_EQ(plain.SetViewport(Viewport3D{0, 0, 32, 32}), D3DCode::Ok);
        ASSERT_EQ(cached.SetViewport(Viewport3D{0, 0, 32, 32}), D3DCode::Ok);
        for (int device = 0; device < 2; ++device) {
            Device3D& d = device == 0 ? static_cast<Device3D&>(plain) : cached;
            ASSERT_EQ(d.CreateTexture(8, 8, TextureA8R8G8B8, textures[device][0]), D3DCode::Ok);
            ASSERT_EQ(d.CreateTexture(8, 8, TextureA8R8G8B8, textures[device][1]), D3DCode::Ok);
            FillPattern(*textures[device][0], backgroundAlpha, 3);
            FillPattern(*textures[device][1], 0xFF, 5);
        }
    }
    void Scene(const SceneParts& parts)
    {
        BeginningScene(plain, *textures[0][0], *textures[0][1], parts);
        BeginningScene(cached, *textures[1][0], *textures[1][1], parts);
    }
    std::shared_ptr<Texture3D> textures[2][2];  // [plain, cached][background, sprite]
};

TEST(SceneCacheDevice3DTest, ARepeatedBeginningIsPutBackOnlyWhenItsPictureIsTheSameAndEqualsAPlainDevices)
{
    struct Case {
        const char* what;
        bool blendBackground;
        bool band;  // the beginning has a second layer
        // The sixth frame's scene, and what changes before it.
        SceneParts fifth;
        bool changeBackgroundTexture;
        bool putBack;  // the sixth frame's beginning is put back
    };
    const Case cases[] = {
        {"the same scene again", false, true, {0, BlendInvSrcAlpha, 10}, false, false},
        {"a change in the last call", false, true, {0, BlendInvSrcAlpha, 20}, false, true},
        {"a change in the first draw", false, true, {1, BlendInvSrcAlpha, 20}, false, false},
        {"the background texture's content changed", false, true, {0, BlendInvSrcAlpha, 20}, true, false},
        {"a render state of the beginning changed", false, true, {0, BlendOne, 20}, false, false},
        {"a blended background depends on what was there", true, true, {0, BlendInvSrcAlpha, 20, true}, false, false},
        // A dithered picture is not the one the beginning's check made.
        {"a dithered beginning", false, true, {0, BlendInvSrcAlpha, 20, false, true, true}, false, false},
        // Putting back the whole target costs as much as drawing one layer.
        {"a beginning of one draw over the target", false, false, {0, BlendInvSrcAlpha, 20, false, false}, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginningDevices devices;
        SceneCacheDevice3D& cached = devices.cached;
        ASSERT_NO_FATAL_FAILURE(devices.MakeTextures(c.blendBackground ? 0x80 : 0xFF));
        auto& textures = devices.textures;
        const auto frame = [&](const SceneParts& parts) {
            devices.Scene(parts);
            ASSERT_TRUE(devices.SamePictures());
        };
        // The sprite moves over a still beginning.
        for (float x : {2.0f, 4.0f, 6.0f, 8.0f, 10.0f})
            frame(SceneParts{0, BlendInvSrcAlpha, x, c.blendBackground, c.band, c.fifth.dither});
        const uint64_t before = cached.ReusedBeginnings();
        const bool pays = !c.blendBackground && c.band && !c.fifth.dither;
        EXPECT_EQ(before, pays ? 1u : 0u) << "the fifth frame puts the beginning back";
        if (c.changeBackgroundTexture) {
            FillPattern(*textures[0][0], 0xFF, 7);
            FillPattern(*textures[1][0], 0xFF, 7);
        }
        frame(c.fifth);
        EXPECT_EQ(cached.ReusedBeginnings() - before, c.putBack ? 1u : 0u);
        frame(SceneParts{0, BlendInvSrcAlpha, 12, c.blendBackground, c.band, c.fifth.dither});
    }
}

// Scenes that differ only in the last byte of a call (the sprite's draw,
// whose last vertex's v changes only in its high byte) share the calls
// before it and no more: that beginning is found and put back, while one
// taking in the changing draw would never match the next scene.
TEST(SceneCacheDevice3DTest, ABeginningEndsBeforeACallThatDiffersOnlyInItsLastByte)
{
    const float lastVs[] = {0.25f, 1.0f, 4.0f, 16.0f, 64.0f, 0.25f, 1.0f, 4.0f};
    for (float v : lastVs) {
        uint32_t bits = 0, first = 0;
        std::memcpy(&bits, &v, 4);
        std::memcpy(&first, &lastVs[0], 4);
        ASSERT_EQ(bits & 0xFFFFFF, first & 0xFFFFFF) << v << " differs below its high byte";
    }
    BeginningDevices devices;
    ASSERT_NO_FATAL_FAILURE(devices.MakeTextures(0xFF));
    for (float v : lastVs) {
        SCOPED_TRACE(v);
        SceneParts parts;
        parts.spriteLastV = v;
        devices.Scene(parts);
        ASSERT_TRUE(devices.SamePictures());
    }
    EXPECT_EQ(devices.cached.ReusedBeginnings(), 4u);
}

// Once the target holds a scene drawn from the beginning, the next one
// puts the beginning's picture back only where that scene's later calls
// wrote, so the frame changes only there; anything drawn on the target
// between scenes brings the whole picture back. The pictures equal a plain
// device's throughout. These scenes differ from the last only in the
// sprite's draw, so each is drawn again in the sprite's rows (the picture
// put back there); for scenes that cannot be, see
// APutBackBeginningOfAnUnbandedSceneRewritesOnlyWhereTheLastScenesLaterCallsWrote.
TEST(SceneCacheDevice3DTest, APutBackBeginningRewritesOnlyWhereTheLastScenesLaterCallsWrote)
{
    BeginningDevices devices;
    SceneCacheDevice3D& cached = devices.cached;
    ASSERT_NO_FATAL_FAILURE(devices.MakeTextures(0xFF));
    const auto covers = [](const ChangedRegion& region, int x, int y) {
        for (const SurfaceRect& r : region.Rects())
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return true;
        return false;
    };
    enum Changes { All, SpritePlaces, None };
    struct Step {
        float spriteX;
        bool drawnBetween;  // a dot drawn on both targets before the scene
        Changes changes;    // what of the target the scene changed
    };
    const Step steps[] = {
        {2, false, All}, {4, false, All}, {6, false, All}, {8, false, All},  // the beginning is found
        {10, false, SpritePlaces},  // first put back: in the sprite's rows only
        {14, false, SpritePlaces}, {20, false, SpritePlaces},
        {20, false, None},  // the same scene again is left out
        // A dot drawn over the picture is known: the beginning goes back
        // there too.
        {16, true, SpritePlaces}, {12, false, SpritePlaces},
    };
    float lastX = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(i);
        if (step.drawnBetween) {
            const SurfaceRect dot{0, 0, 2, 2};
            ASSERT_EQ(devices.plainTarget.ColorFill(&dot, 0xFFFFFF), 0);
            ASSERT_EQ(devices.cachedTarget.ColorFill(&dot, 0xFFFFFF), 0);
        }
        devices.cachedTarget.ForgetChanged();  // shown
        devices.Scene(SceneParts{0, BlendInvSrcAlpha, step.spriteX});
        ASSERT_TRUE(devices.SamePictures());
        const ChangedRegion& changed = devices.cachedTarget.Changed();
        EXPECT_EQ(covers(changed, 0, 0) && covers(changed, 31, 31), step.changes == All);
        EXPECT_EQ(changed.Empty(), step.changes == None);
        if (step.changes == SpritePlaces) {
            // The sprite's last place and its new one (6 x 6 at y 10).
            EXPECT_TRUE(covers(changed, int(lastX) + 2, 12));
            EXPECT_TRUE(covers(changed, int(step.spriteX) + 2, 12));
            if (step.drawnBetween) {
                EXPECT_TRUE(covers(changed, 1, 1));
            }
            EXPECT_LT(changed.Area(), 32 * 32 / 4);
        }
        lastX = step.spriteX;
    }
    EXPECT_EQ(cached.ReusedBeginnings(), 5u);
}

TEST(SceneCacheDevice3DTest, OnlyAnExactRepeatableDeviceHasItsBeginningPutBackAndSwitchedOffNothingIsLeftOut)
{
    // Without a beginning put back the cache earns nothing while the sprite
    // moves, so scenes pass on hashed and the repeat is left out from its
    // fourth frame (the sixth scene is the second of the still ones).
    const struct {
        const char* what;
        bool deterministic, exactReadBack, enabled;
        bool putBack;
        uint64_t repeatsLeftOut;  // of the four scenes after the fifth
    } cases[] = {
        {"exact and repeatable", true, true, true, true, 4},
        {"pictures that vary", false, true, true, false, 2},
        {"pictures read back from elsewhere", true, false, true, false, 2},
        {"switched off", true, true, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Device3DCaps caps;
        caps.deterministic = c.deterministic;
        caps.exactReadBack = c.exactReadBack;
        Surface target{32, 32, PixelFormat::Xrgb8888()};
        SceneCacheDevice3D cached{std::make_unique<SoftDevice3D>(caps)};
        cached.SetEnabled(c.enabled);
        ASSERT_EQ(cached.SetRenderTarget(&target), D3DCode::Ok);
        ASSERT_EQ(cached.SetViewport(Viewport3D{0, 0, 32, 32}), D3DCode::Ok);
        std::shared_ptr<Texture3D> background, sprite;
        ASSERT_EQ(cached.CreateTexture(8, 8, TextureA8R8G8B8, background), D3DCode::Ok);
        ASSERT_EQ(cached.CreateTexture(8, 8, TextureA8R8G8B8, sprite), D3DCode::Ok);
        FillPattern(*background, 0xFF, 3);
        FillPattern(*sprite, 0xFF, 5);
        for (float x : {2.0f, 4.0f, 6.0f, 8.0f, 10.0f})
            BeginningScene(cached, *background, *sprite, SceneParts{0, BlendInvSrcAlpha, x});
        EXPECT_EQ(cached.ReusedBeginnings(), c.putBack ? 1u : 0u);
        for (int repeat = 0; repeat < 4; ++repeat)
            BeginningScene(cached, *background, *sprite, SceneParts{0, BlendInvSrcAlpha, 10});
        EXPECT_EQ(cached.SkippedScenes(), c.repeatsLeftOut);
    }
}

}  // namespace

// Scenes of 64 x 64 that start with a clear: a shaded background of two
// triangles, a turned filtered quad, a line, then sprites (each its place,
// size and diffuse colour, drawn blended with its own texture).
struct Sprite {
    float x, y, w, h;
    uint32_t diffuse = 0xFFFFFFFF;
};
struct BandScene {
    std::vector<Sprite> sprites;
    uint32_t spriteDestBlend = BlendInvSrcAlpha;
    bool clearFirst = true;
    uint32_t clearColour = 0xFF204060;
};

// A sprite's quad, the whole texture over its rectangle, as a strip.
void DrawSprite(Device3D& d, const Sprite& s)
{
    const TLVertex v[4] = {{s.x, s.y, 0, 1, s.diffuse, 0, 0, 0},
                           {s.x, s.y + s.h, 0, 1, s.diffuse, 0, 0, 1},
                           {s.x + s.w, s.y, 0, 1, s.diffuse, 0, 1, 0},
                           {s.x + s.w, s.y + s.h, 0, 1, s.diffuse, 0, 1, 1}};
    ASSERT_EQ(d.DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, v, 4), D3DCode::Ok);
}

void DrawBandScene(Device3D& d, Texture3D& background, Texture3D& sprite, const BandScene& scene)
{
    ASSERT_EQ(d.BeginScene(), D3DCode::Ok);
    if (scene.clearFirst)
        d.Clear(scene.clearColour);
    d.SetRenderState(RenderState::AlphaBlendEnable, scene.clearFirst ? 0 : 1);
    d.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    d.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
    d.SetTexture(0, nullptr);
    const TLVertex shaded[6] = {{0, 0, 0, 1, 0x80FF0000, 0, 0, 0},   {64, 0, 0, 1, 0x8000FF00, 0, 0, 0},
                                {0, 64, 0, 1, 0x800000FF, 0, 0, 0},  {64, 0, 0, 1, 0x8000FF00, 0, 0, 0},
                                {64, 64, 0, 1, 0x80FFFFFF, 0, 0, 0}, {0, 64, 0, 1, 0x800000FF, 0, 0, 0}};
    ASSERT_EQ(d.DrawPrimitive(PrimitiveType::TriangleList, kFormatTLVertex, shaded, 6), D3DCode::Ok);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    d.SetTexture(0, &background);
    d.SetStageState(0, StageState::MagFilter, FilterLinear);
    d.SetStageState(0, StageState::MinFilter, FilterLinear);
    const TLVertex turned[4] = {{30.3f, 3.7f, 0, 1, 0xC0FFFFFF, 0, 0, 0},
                                {5.1f, 28.9f, 0, 1, 0xC0FFFFFF, 0, 0, 1.3f},
                                {58.6f, 33.2f, 0, 1, 0xC0FFFFFF, 0, 1.7f, 0},
                                {33.4f, 60.8f, 0, 1, 0xC0FFFFFF, 0, 1.7f, 1.3f}};
    ASSERT_EQ(d.DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, turned, 4), D3DCode::Ok);
    d.SetTexture(0, nullptr);
    const TLVertex line[3] = {{1.5f, 62.5f, 0, 1, 0xFFFFFF00, 0, 0, 0},
                              {40.2f, 2.5f, 0, 1, 0xFF00FFFF, 0, 0, 0},
                              {63.5f, 50.5f, 0, 1, 0xFFFF00FF, 0, 0, 0}};
    ASSERT_EQ(d.DrawPrimitive(PrimitiveType::LineStrip, kFormatTLVertex, line, 3), D3DCode::Ok);
    d.SetStageState(0, StageState::MagFilter, FilterPoint);
    d.SetStageState(0, StageState::MinFilter, FilterPoint);
    d.SetRenderState(RenderState::DestBlend, scene.spriteDestBlend);
    d.SetTexture(0, &sprite);
    for (const Sprite& s : scene.sprites)
        ASSERT_NO_FATAL_FAILURE(DrawSprite(d, s));
    ASSERT_EQ(d.EndScene(), D3DCode::Ok);
    d.SyncTarget();
}

bool InRegion(const std::vector<SurfaceRect>& rects, int x, int y)
{
    for (const SurfaceRect& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

bool InRegion(const ChangedRegion& region, int x, int y) { return InRegion(region.Rects(), x, y); }

// The pixels a sprite's draw may write on a 64 x 64 target, as the device
// marks them: a pixel more above and left, two more below and right; all
// of it for a place that is no number.
SurfaceRect SpriteBox(const Sprite& s)
{
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.w) || !std::isfinite(s.h))
        return {0, 0, 64, 64};
    const auto cut = [](double v) { return int(std::clamp(v, 0.0, 64.0)); };
    return {cut(std::floor(s.x) - 1), cut(std::floor(s.y) - 1), cut(std::ceil(s.x + s.w) + 2),
            cut(std::ceil(s.y + s.h) + 2)};
}

// The boxes of the sprites one scene's list holds and the last one's does
// not, in either list: with as many sprites in both, those that differ at
// the same place; else, those between the sprites both lists begin with
// and those both end with.
std::vector<SurfaceRect> DifferingSpriteBoxes(const std::vector<Sprite>& before, const std::vector<Sprite>& now)
{
    const auto same = [](const Sprite& a, const Sprite& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::vector<SurfaceRect> boxes;
    if (before.size() == now.size()) {
        for (size_t s = 0; s < now.size(); ++s) {
            if (!same(now[s], before[s])) {
                boxes.push_back(SpriteBox(now[s]));
                boxes.push_back(SpriteBox(before[s]));
            }
        }
        return boxes;
    }
    const size_t shorter = std::min(before.size(), now.size());
    size_t front = 0, back = 0;
    while (front < shorter && same(before[front], now[front]))
        ++front;
    while (front + back < shorter && same(before[before.size() - 1 - back], now[now.size() - 1 - back]))
        ++back;
    for (const std::vector<Sprite>* list : {&before, &now})
        for (size_t s = front; s + back < list->size(); ++s)
            boxes.push_back(SpriteBox((*list)[s]));
    return boxes;
}

// The software device as one that cannot limit its columns: a scene cache
// over it draws scenes again in bands of whole rows.
class RowsOnlySoftDevice3D : public SoftDevice3D {
public:
    bool LimitsColumns() const override { return false; }
};

// Which inner device a case of the tables below runs on: one that limits
// its columns (scenes drawn again in the differing draws' boxes), one that
// does not (in bands of rows), or either.
enum class Inner { Either, Columns, Rows };

// A plain software device and a scene cache over one (limiting its columns,
// or not), each drawing into its own 64 x 64 target over the whole
// viewport, each with a background and a sprite texture of patterns of the
// given alphas; the sprite's first `clearBytes` bytes are clear, so that it
// blends over what lies below.
struct SpriteSceneDevices {
    explicit SpriteSceneDevices(bool columns)
        : cached(columns ? std::make_unique<SoftDevice3D>() : std::make_unique<RowsOnlySoftDevice3D>())
    {
    }
    Surface plainTarget{64, 64, PixelFormat::Xrgb8888()}, cachedTarget{64, 64, PixelFormat::Xrgb8888()};
    SoftDevice3D plain;
    SceneCacheDevice3D cached;
    std::shared_ptr<Texture3D> textures[2][2];  // [plain, cached][background, sprite]

    void SetUp(uint32_t backgroundAlpha, uint32_t spriteAlpha, size_t clearBytes)
    {
        ASSERT_EQ(plain.SetRenderTarget(&plainTarget), D3DCode::Ok);
        ASSERT_EQ(cached.SetRenderTarget(&cachedTarget), D3DCode::Ok);
        const Viewport3D whole{0, 0, 64, 64, 0.0f, 1.0f};
        ASSERT_EQ(plain.SetViewport(whole), D3DCode::Ok);
        ASSERT_EQ(cached.SetViewport(whole), D3DCode::Ok);
        for (int t = 0; t < 2; ++t) {
            Device3D& device = t == 0 ? static_cast<Device3D&>(plain) : cached;
            ASSERT_EQ(device.CreateTexture(8, 8, TextureA8R8G8B8, textures[t][0]), D3DCode::Ok);
            ASSERT_EQ(device.CreateTexture(8, 8, TextureA8R8G8B8, textures[t][1]), D3DCode::Ok);
            ASSERT_NO_FATAL_FAILURE(FillPattern(*textures[t][0], backgroundAlpha, 3));
            ASSERT_NO_FATAL_FAILURE(FillPattern(*textures[t][1], spriteAlpha, 7));
            TextureLock lock;
            ASSERT_EQ(textures[t][1]->Lock(lock), D3DCode::Ok);
            std::memset(lock.pixels, 0, clearBytes);
            ASSERT_EQ(textures[t][1]->Unlock(), D3DCode::Ok);
        }
    }
    // A dot written into both targets between scenes.
    static constexpr SurfaceRect kDot{30, 30, 33, 33};
    void WriteBetweenScenes()
    {
        ASSERT_EQ(plainTarget.ColorFill(&kDot, 0xFFFFFF), 0);
        ASSERT_EQ(cachedTarget.ColorFill(&kDot, 0xFFFFFF), 0);
    }
    // The cached target's pixels as shown (its changes forgotten).
    std::vector<uint8_t> Show()
    {
        const uint8_t* pixels = cachedTarget.Pixels();
        std::vector<uint8_t> shown(pixels, pixels + size_t(cachedTarget.Pitch()) * size_t(cachedTarget.Height()));
        cachedTarget.ForgetChanged();
        return shown;
    }
};

// A scene differing from the last one only in draws (changed, or added and
// taken away between calls both scenes share) is drawn again in the rows
// of those draws (or their boxes, over a device limiting its columns):
// the picture stays a plain device's through every sequence, the target is
// marked changed only in the differing draws' boxes, and any other
// difference makes the whole scene drawn as before.
TEST(SceneCacheDevice3DTest, AsceneDifferingOnlyInDrawsIsDrawnAgainInTheirRowsWithAPlainDevicesPicture)
{
    const Sprite a{4, 20, 6, 6}, b{40, 44, 5, 7}, c{44, 4, 6, 5}, d{24, 50, 7, 6}, tall{20, 2, 6, 40},
        wide{2, 2, 30, 40};
    // Under a translucent sprite over `a`, a sprite laid over both.
    const Sprite over{7, 22, 8, 8, 0x80FFFFFF}, under{9, 24, 6, 6};
    const Sprite outside{70, 20, 6, 6}, unknown{std::nanf(""), 20, 6, 6};
    const auto moved = [](Sprite s, float dx, float dy) {
        s.x += dx;
        s.y += dy;
        return s;
    };
    const auto tinted = [](Sprite s, uint32_t diffuse) {
        s.diffuse = diffuse;
        return s;
    };
    struct Frame {
        BandScene scene;
        bool banded;            // drawn again in bands, not whole
        bool writtenBefore = false;  // a dot written into both targets first
    };
    struct Case {
        const char* what;
        std::vector<Frame> frames;
        // Whether the changed region must be the differing sprites' boxes
        // (old and new places apart), those that meet joined at most into
        // their bounds, not only lie inside the bounds of them all.
        bool exactBoxes;
        Inner inner = Inner::Either;
    };
    const Case cases[] = {
        {"a sprite moving over a still scene",
         {{{{a}}, false}, {{{moved(a, 9, 0)}}, false}, {{{moved(a, 20, 0)}}, true}, {{{moved(a, 31.5f, 0.5f)}}, true},
          {{{moved(a, 31.5f, 0.5f)}}, false}, {{{moved(a, 42, 2)}}, true}},
         true},
        {"two sprites moving apart",
         {{{{a, b}}, false},
          {{{moved(a, -1, -3), moved(b, 2, 3)}}, false},
          {{{moved(a, -2, -6), moved(b, 4, 6)}}, true},
          {{{moved(a, -3, -9), moved(b, 6, 9)}}, true}},
         false},
        {"a translucent sprite over another moving one",
         {{{{a, tinted(moved(a, 2, 1), 0x80FFFFFF)}}, false},
          {{{moved(a, 1, 0), tinted(moved(a, 4, 2), 0x80FFFFFF)}}, false},
          {{{moved(a, 2, 0), tinted(moved(a, 6, 3), 0x80FFFFFF)}}, true},
          {{{moved(a, 2.5f, 0.25f), tinted(moved(a, 3, 1), 0x60FFFFFF)}}, true}},
         false},
        {"a draw whose vertices change but its box not",
         {{{{a}}, false}, {{{tinted(a, 0xFFFF8080)}}, false}, {{{tinted(a, 0xFF80FF80)}}, true},
          {{{tinted(a, 0xC08080FF)}}, true}},
         false},
        // The sprite after it is drawn under other states.
        {"a differing state call",
         {{{{a}}, false},
          {{{moved(a, 1, 0)}}, false},
          {{{moved(a, 1, 0)}}, false},  // left out: the scenes still earn
          {{{moved(a, 2, 0)}, BlendOne}, true},
          // The scene before left the other state: this one starts from it.
          {{{moved(a, 3, 0)}, BlendOne}, false},
          {{{moved(a, 4, 0)}, BlendOne}, true}},
         false},
        // Calls added or taken away: the draws between those both scenes
        // begin with and those both end with are drawn again in their boxes.
        {"a sprite added at the end as another moves",
         {{{{a}}, false}, {{{moved(a, 1, 0)}}, false}, {{{moved(a, 2, 0), b}}, true}, {{{moved(a, 3, 0)}}, true},
          {{{moved(a, 4, 0)}}, true}},
         false},
        {"sprites added and taken away at the end",
         {{{{a}}, false},
          {{{moved(a, 1, 0)}}, false},
          {{{moved(a, 1, 0), b}}, true},
          {{{moved(a, 1, 0), b, c}}, true},
          {{{moved(a, 1, 0), b}}, true},
          {{{moved(a, 1, 0)}}, true}},
         true},
        {"sprites added and taken away at the start and in the middle",
         {{{{a, b}}, false},
          {{{moved(a, 1, 0), b}}, false},
          {{{c, moved(a, 1, 0), b}}, true},
          {{{c, moved(a, 1, 0), d, b}}, true},
          {{{moved(a, 1, 0), d, b}}, true},
          {{{moved(a, 1, 0), b}}, true}},
         true},
        // The translucent sprite over the added one is drawn again in the
        // added one's box, over it.
        {"a sprite added and taken away under a translucent one",
         {{{{a, over}}, false},
          {{{moved(a, 1, 0), over}}, false},
          {{{moved(a, 1, 0), under, over}}, true},
          {{{moved(a, 1, 0), over}}, true},
          {{{moved(a, 1, 0), moved(under, 1, 1), over}}, true}},
         true},
        {"a sprite added over the others with their destination added",
         {{{{a, b}, BlendOne}, false},
          {{{moved(a, 1, 0), b}, BlendOne}, false},
          {{{moved(a, 1, 0), under, b}, BlendOne}, true},
          {{{moved(a, 1, 0), under, moved(b, -30, -20)}, BlendOne}, true}},
         false},
        // Nothing to draw again: no box is marked.
        {"a sprite added wholly outside the target",
         {{{{a}}, false},
          {{{moved(a, 1, 0)}}, false},
          {{{moved(a, 1, 0), outside}}, true},
          {{{moved(a, 1, 0), outside, b}}, true},
          {{{moved(a, 1, 0), b}}, true}},
         true},
        // A position that is no number may write anywhere.
        {"a sprite added whose box cannot be known",
         {{{{a}}, false}, {{{moved(a, 1, 0)}}, false}, {{{moved(a, 1, 0), unknown}}, false}, {{{moved(a, 1, 0)}}, false}},
         false},
        {"a differing clear",
         {{{{a}}, false},
          {{{moved(a, 1, 0)}}, false},
          {{{moved(a, 2, 0)}, BlendInvSrcAlpha, true, 0xFF402010}, false},
          {{{moved(a, 3, 0)}, BlendInvSrcAlpha, true, 0xFF402010}, true}},
         false},
        // What was written over the last scene's picture is known (the
        // target keeps it): the scene is drawn again there as well.
        {"a target written between scenes",
         {{{{a}}, false}, {{{moved(a, 1, 0)}}, false}, {{{moved(a, 2, 0)}}, true, true}, {{{moved(a, 3, 0)}}, true}},
         false},
        {"a target written between scenes that repeat",
         {{{{a}}, false},
          {{{moved(a, 1, 0)}}, false},
          {{{moved(a, 1, 0)}}, false},  // left out
          {{{moved(a, 1, 0)}}, true, true},
          {{{moved(a, 1, 0)}}, false}},
         false},
        {"a draw over more than half the rows",
         {{{{tall}}, false}, {{{moved(tall, 1, 0)}}, false}, {{{moved(tall, 2, 0)}}, false}},
         false,
         Inner::Rows},
        // In its boxes it covers little: the shaded background, the turned
        // quad and the line all cross the boxes' edges.
        {"a draw over more than half the rows, in its boxes",
         {{{{tall}}, false},
          {{{moved(tall, 1, 0)}}, false},
          {{{moved(tall, 2, 0.5f)}}, true},
          {{{moved(tall, 2.25f, 0.5f)}}, true},
          {{{moved(tall, 9, 0)}}, true}},
         true,
         Inner::Columns},
        {"boxes over more than half the target",
         {{{{wide}}, false}, {{{moved(wide, 1, 0)}}, false}, {{{moved(wide, 25, 0)}}, false}},
         false,
         Inner::Columns},
        {"a picture that depends on the target's before",
         {{{{a}, BlendInvSrcAlpha, false}, false},
          {{{moved(a, 1, 0)}, BlendInvSrcAlpha, false}, false},
          {{{moved(a, 2, 0)}, BlendInvSrcAlpha, false}, false}},
         false},
    };
    for (const bool columns : {true, false})
    for (const Case& c : cases) {
        if (c.inner != Inner::Either && (c.inner == Inner::Columns) != columns)
            continue;
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(columns ? "in boxes" : "in bands of rows");
        SpriteSceneDevices rig(columns);
        // Transparent corners: a sprite blends over what lies below.
        ASSERT_NO_FATAL_FAILURE(rig.SetUp(0xB0, 0xFF, 8));
        auto& [plainTarget, cachedTarget, plain, cached, textures] = rig;
        const size_t bytes = size_t(cachedTarget.Pitch()) * size_t(cachedTarget.Height());
        std::vector<uint8_t> last;
        const BandScene* lastScene = nullptr;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            SCOPED_TRACE(i);
            const Frame& frame = c.frames[i];
            if (frame.writtenBefore) {
                ASSERT_NO_FATAL_FAILURE(rig.WriteBetweenScenes());
            }
            last = rig.Show();
            const uint64_t bandedBefore = cached.BandedScenes();
            ASSERT_NO_FATAL_FAILURE(DrawBandScene(plain, *textures[0][0], *textures[0][1], frame.scene));
            ASSERT_NO_FATAL_FAILURE(DrawBandScene(cached, *textures[1][0], *textures[1][1], frame.scene));
            ASSERT_EQ(std::memcmp(plainTarget.Pixels(), cachedTarget.Pixels(), bytes), 0);
            EXPECT_EQ(cached.BandedScenes() - bandedBefore, frame.banded ? 1u : 0u);
            const ChangedRegion& changed = cachedTarget.Changed();
            // Whatever the way, every pixel that changed is marked.
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    const size_t at = size_t(y) * size_t(cachedTarget.Pitch()) + size_t(x) * 4;
                    if (std::memcmp(last.data() + at, cachedTarget.Pixels() + at, 4) != 0) {
                        ASSERT_TRUE(InRegion(changed, x, y)) << x << "," << y;
                    }
                }
            if (frame.banded) {
                // Marked only in the boxes of the sprites that differ.
                std::vector<SurfaceRect> boxes = DifferingSpriteBoxes(lastScene->sprites, frame.scene.sprites);
                // And where the target was written between the scenes.
                if (frame.writtenBefore)
                    boxes.push_back(SpriteSceneDevices::kDot);
                SurfaceRect bounds{};
                for (const SurfaceRect& r : boxes) {
                    if (!IsEmpty(r))
                        bounds = IsEmpty(bounds) ? r : Bounding(bounds, r);
                }
                for (const SurfaceRect& r : changed.Rects()) {
                    EXPECT_TRUE(r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
                                r.bottom <= bounds.bottom);
                }
                if (c.exactBoxes) {
                    ChangedRegion joined;
                    for (const SurfaceRect& r : boxes)
                        joined.Add(r);
                    for (int y = 0; y < 64; ++y)
                        for (int x = 0; x < 64; ++x) {
                            if (InRegion(boxes, x, y)) {
                                ASSERT_TRUE(InRegion(changed, x, y)) << x << "," << y;
                            }
                            if (InRegion(changed, x, y)) {
                                ASSERT_TRUE(InRegion(joined, x, y)) << x << "," << y;
                            }
                        }
                }
            } else if (!frame.writtenBefore && i > 0 && cached.SkippedScenes() == 0) {
                // Drawn whole: the background marks it all.
                EXPECT_TRUE(InRegion(changed, 0, 0) && InRegion(changed, 63, 63));
            }
            lastScene = &frame.scene;
        }
    }
}

namespace {

// Scenes of 64 x 64 with a beginning worth putting back (a background
// drawn without blending over the whole target, a translucent band over
// it) and later calls: sprites, the first one drawn with the usual blend
// and the others with `blend`, which is set back at the scene's end so that
// every scene starts from the same states; then, where `clear` is not
// zero, a clear of a small part to that colour.
struct LaterCalls {
    std::vector<Sprite> sprites;
    uint32_t blend = BlendInvSrcAlpha;
    uint32_t clear = 0;
};
constexpr SurfaceRect kClearedPart{20, 20, 28, 28};

void DrawPutBackScene(Device3D& d, Texture3D& background, Texture3D& sprite, const LaterCalls& later)
{
    const auto rect = [&](const Sprite& s) { DrawSprite(d, s); };
    ASSERT_EQ(d.BeginScene(), D3DCode::Ok);
    d.SetRenderState(RenderState::AlphaBlendEnable, 0);
    d.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    d.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
    d.SetTexture(0, &background);
    ASSERT_NO_FATAL_FAILURE(rect(Sprite{0, 0, 64, 64}));
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    ASSERT_NO_FATAL_FAILURE(rect(Sprite{0, 24, 64, 16, 0x80FFFFFF}));
    d.SetTexture(0, &sprite);
    for (size_t i = 0; i < later.sprites.size(); ++i) {
        ASSERT_NO_FATAL_FAILURE(rect(later.sprites[i]));
        if (i == 0)
            d.SetRenderState(RenderState::DestBlend, later.blend);
    }
    d.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
    if (later.clear != 0) {
        const SurfaceRect& r = kClearedPart;
        d.SetViewport(Viewport3D{r.left, r.top, r.right - r.left, r.bottom - r.top, 0.0f, 1.0f});
        d.Clear(later.clear);
        d.SetViewport(Viewport3D{0, 0, 64, 64, 0.0f, 1.0f});
    }
    ASSERT_EQ(d.EndScene(), D3DCode::Ok);
    d.SyncTarget();
}

}  // namespace

// A scene that starts with the kept beginning but cannot be drawn again in
// bands (a clear that differs, a draw over more than half the rows, bands
// that join over half of them) has the beginning's picture put back before
// its later calls.
// Once the target holds a scene drawn from the beginning, the picture goes
// back only where that scene's later calls wrote: the frame is marked
// changed only there and where the new later calls write, and its pixels
// equal a plain device's. A scene that differs from the last only in draws
// (changed, added, taken away, or drawn under states that differ; the same
// calls otherwise, over the last one's picture) is marked only in those
// draws' boxes, however much of the target its calls cover.
TEST(SceneCacheDevice3DTest, APutBackBeginningOfAnUnbandedSceneRewritesOnlyWhereTheLastScenesLaterCallsWrote)
{
    // How a frame's scene reaches the target.
    enum Way {
        Whole,          // drawn whole, nothing put back
        PutBackAll,     // the beginning's picture put back over all the target
        PutBackWrites,  // put back only where the last scene's later calls wrote
        // Put back and drawn again, marked only where the draws that differ
        // from the last scene's lie, in either scene.
        PutBackDiffering,
        Banded,  // drawn again in the rows of its differing draws
        LeftOut,        // the same scene as the last: not drawn
    };
    const Sprite a{4, 6, 6, 6}, b{40, 46, 5, 7}, c{50, 4, 8, 8}, tall{20, 10, 6, 40}, big{0, 0, 64, 64, 0x80FFFFFF};
    const auto at = [](Sprite s, float x, float y) {
        s.x = x;
        s.y = y;
        return s;
    };
    struct Frame {
        LaterCalls later;
        Way way;
        bool writtenBefore = false;  // a dot written into both targets first
    };
    struct Case {
        const char* what;
        // After four frames of a moving over the beginning, which find it.
        std::vector<Frame> frames;
        Inner inner = Inner::Either;
    };
    // Five small sprites 13 rows apart: their boxes cover under half the
    // rows, but the gaps between them are narrow enough for their bands to
    // be drawn as one, over most of the target.
    const auto row = [&](float x) {
        std::vector<Sprite> sprites;
        for (float y : {1.0f, 14.0f, 27.0f, 40.0f, 53.0f})
            sprites.push_back(Sprite{x, y, 4, 2});
        return sprites;
    };
    const Case cases[] = {
        // The calls added or taken away with the sprites (the state call
        // after the first) are set beside none of the last scene's.
        {"another number of calls than the last scene",
         {{{{at(a, 8, 6), b}}, Banded},
          {{{at(a, 9, 6)}}, Banded},
          {{{at(a, 10, 7), b, c}}, Banded},
          {{{at(a, 10, 7), c}}, Banded},
          {{{at(a, 10, 7), c}}, LeftOut},
          {{{at(a, 10, 7), c, b}}, Banded},
          {{{at(a, 11, 7)}}, Banded}}},
        // The sprites after the state call are drawn under other states.
        {"a state call that differs",
         {{{{at(a, 8, 6), b}, BlendOne}, Banded},
          {{{at(a, 8, 6), b}}, Banded},
          {{{at(a, 8, 6), at(b, 30, 50)}, BlendOne}, Banded},
          {{{at(a, 9, 6), at(b, 30, 50)}, BlendOne}, Banded},
          {{{at(a, 9, 6), at(b, 30, 50)}}, Banded}}},
        // A clear that differs may write anywhere in its viewport.
        {"a clear that differs",
         {{{{at(a, 8, 6)}, BlendInvSrcAlpha, 0xFF0000FF}, PutBackAll},
          {{{at(a, 9, 6)}, BlendInvSrcAlpha, 0xFF0000FF}, Banded},
          {{{at(a, 9, 6)}, BlendInvSrcAlpha, 0xFF00FF00}, PutBackWrites},
          {{{at(a, 10, 6), b}, BlendInvSrcAlpha, 0xFFFF0000}, PutBackWrites},
          {{{at(a, 10, 6), b}, BlendInvSrcAlpha, 0xFFFF0000}, LeftOut},
          {{{at(a, 11, 6)}, BlendInvSrcAlpha, 0xFFFF0000}, Banded}}},
        {"a draw over more than half the rows",
         // Put back all over it, the last scene drawn whole: one sprite
         // that differs from the last one's.
         {{{{tall}}, PutBackDiffering},
          {{{at(tall, 22, 10)}}, PutBackWrites},
          {{{at(tall, 23, 14)}}, PutBackWrites},
          {{{at(a, 8, 6)}}, PutBackWrites},  // the tall one's rows go back
          {{{at(tall, 40, 12)}}, PutBackWrites}},
         Inner::Rows},
        // In boxes it is drawn again where it was and where it is alone.
        {"a draw over more than half the rows, in its boxes",
         {{{{tall}}, Banded},
          {{{at(tall, 22, 10)}}, Banded},
          {{{at(tall, 23, 14)}}, Banded},
          {{{at(a, 8, 6)}}, Banded},
          {{{at(tall, 40, 12)}}, Banded}},
         Inner::Columns},
        {"bands that join over half the rows",
         {{{row(8)}, PutBackDiffering},
          {{row(9)}, PutBackWrites},
          {{row(11)}, PutBackWrites},
          {{{at(a, 30, 30)}}, PutBackWrites}},
         Inner::Rows},
        // Five boxes apart, each drawn again.
        {"bands that join over half the rows, in their boxes",
         {{{row(8)}, Banded}, {{row(9)}, Banded}, {{row(11)}, Banded}, {{{at(a, 30, 30)}}, Banded}},
         Inner::Columns},
        // A scene drawn in bands keeps where its differing draws wrote
        // with the last scene's writes.
        {"scenes drawn in bands between",
         {{{{at(a, 8, 6)}}, Banded},
          {{{at(a, 9, 6), b}}, Banded},
          {{{at(a, 12, 8), at(b, 42, 44)}}, Banded},
          {{{at(a, 14, 8), at(b, 44, 44)}}, Banded},
          {{{at(c, 50, 10)}}, Banded},
          {{{at(c, 50, 10), b}}, Banded}}},
        // A sprite over all of the target that stays where it is, under
        // one over more than half the rows that moves.
        {"a still draw over all the target and a tall one moving",
         {{{{big, tall}}, PutBackAll},
          {{{big, at(tall, 22, 10)}}, PutBackDiffering},
          {{{big, at(tall, 23, 14)}}, PutBackDiffering},
          {{{big, at(tall, 23, 14), b}}, Banded},
          {{{big, at(tall, 30, 14), at(b, 44, 40)}}, PutBackDiffering},
          {{{big, at(tall, 30, 14), at(b, 44, 40)}}, LeftOut},
          {{{at(big, 1, 0), at(tall, 30, 14), at(b, 44, 40)}}, PutBackDiffering},
          {{{at(big, 1, 0), at(tall, 30, 14), at(b, 44, 40)}, BlendOne}, PutBackDiffering}},
         Inner::Rows},
        // In boxes only the big one's move is too much to draw again there.
        {"a still draw over all the target and a tall one moving, in boxes",
         {{{{big, tall}}, PutBackAll},
          {{{big, at(tall, 22, 10)}}, Banded},
          {{{big, at(tall, 23, 14)}}, Banded},
          {{{big, at(tall, 23, 14), b}}, Banded},
          {{{big, at(tall, 30, 14), at(b, 44, 40)}}, Banded},
          {{{big, at(tall, 30, 14), at(b, 44, 40)}}, LeftOut},
          {{{at(big, 1, 0), at(tall, 30, 14), at(b, 44, 40)}}, PutBackDiffering},
          {{{at(big, 1, 0), at(tall, 30, 14), at(b, 44, 40)}, BlendOne}, Banded}},
         Inner::Columns},
        // Added, in rows over more than half the target's: put back and
        // drawn again, marked only in its box.
        {"a tall sprite added and taken away",
         {{{{at(a, 8, 6)}}, Banded},
          {{{at(a, 8, 6), tall}}, PutBackDiffering},
          {{{at(a, 8, 6), tall, b}}, Banded},
          {{{at(a, 8, 6), b}}, PutBackDiffering}},
         Inner::Rows},
        {"a sprite added whose box cannot be known",
         {{{{at(a, 8, 6)}}, Banded},
          {{{at(a, 8, 6), Sprite{std::nanf(""), 6, 6, 6}}}, PutBackDiffering},
          {{{at(a, 8, 6)}}, PutBackDiffering}}},
        // What was written over the last scene's picture is known (the
        // target keeps it): the beginning goes back there too.
        {"the target written between scenes",
         {{{{at(a, 8, 6), b}}, Banded},
          {{{at(a, 9, 6)}}, Banded},
          {{{at(a, 10, 6), b}}, Banded, true},
          {{{at(a, 10, 6), b}}, Banded, true},
          {{{at(a, 11, 6)}}, Banded}}},
        {"a draw over more than half the rows, the target written between scenes",
         {{{{tall}}, PutBackDiffering},
          {{{at(tall, 22, 10)}}, PutBackWrites},
          {{{at(tall, 23, 14)}}, PutBackWrites, true},
          // Only the write differs: drawn again in its rows.
          {{{at(tall, 23, 14)}}, Banded, true},
          {{{at(a, 8, 6)}}, PutBackWrites}},
         Inner::Rows},
    };
    for (const bool columns : {true, false})
    for (const Case& cs : cases) {
        if (cs.inner != Inner::Either && (cs.inner == Inner::Columns) != columns)
            continue;
        SCOPED_TRACE(cs.what);
        SCOPED_TRACE(columns ? "in boxes" : "in bands of rows");
        SpriteSceneDevices rig(columns);
        // A transparent row: a sprite blends over what lies below.
        ASSERT_NO_FATAL_FAILURE(rig.SetUp(0xFF, 0xC0, 32));
        auto& [plainTarget, cachedTarget, plain, cached, textures] = rig;
        const auto boxesOf = [](const LaterCalls& later) {
            ChangedRegion boxes;
            for (const Sprite& s : later.sprites)
                boxes.Add(SpriteBox(s));
            if (later.clear != 0)
                boxes.Add(kClearedPart);
            return boxes;
        };

        std::vector<Frame> frames;
        for (float x : {0.0f, 1.0f, 2.0f, 3.0f})
            frames.push_back(Frame{{{at(a, x, 6)}}, Whole});
        frames.insert(frames.end(), cs.frames.begin(), cs.frames.end());
        const size_t bytes = size_t(cachedTarget.Pitch()) * size_t(cachedTarget.Height());
        std::vector<uint8_t> last;
        // Where the target may differ from the beginning's picture, as far
        // as the frames so far tell: the sprites drawn since it was put
        // back over all of it.
        ChangedRegion notBeginning;
        bool known = false;
        const LaterCalls* lastLater = nullptr;
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            const Frame& frame = frames[i];
            if (frame.writtenBefore) {
                ASSERT_NO_FATAL_FAILURE(rig.WriteBetweenScenes());
            }
            last = rig.Show();
            const uint64_t reused = cached.ReusedBeginnings(), banded = cached.BandedScenes(),
                           skipped = cached.SkippedScenes();
            ASSERT_NO_FATAL_FAILURE(DrawPutBackScene(plain, *textures[0][0], *textures[0][1], frame.later));
            ASSERT_NO_FATAL_FAILURE(DrawPutBackScene(cached, *textures[1][0], *textures[1][1], frame.later));
            ASSERT_EQ(std::memcmp(plainTarget.Pixels(), cachedTarget.Pixels(), bytes), 0);

            const Way way = frame.way;
            const bool putBack = way == PutBackAll || way == PutBackWrites || way == PutBackDiffering || way == Banded;
            EXPECT_EQ(cached.ReusedBeginnings() - reused, putBack ? 1u : 0u);
            EXPECT_EQ(cached.BandedScenes() - banded, way == Banded ? 1u : 0u);
            EXPECT_EQ(cached.SkippedScenes() - skipped, way == LeftOut ? 1u : 0u);

            const ChangedRegion& changed = cachedTarget.Changed();
            // Whatever the way, every pixel that changed is marked.
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    const size_t px = size_t(y) * size_t(cachedTarget.Pitch()) + size_t(x) * 4;
                    if (std::memcmp(last.data() + px, cachedTarget.Pixels() + px, 4) != 0) {
                        ASSERT_TRUE(InRegion(changed, x, y)) << x << "," << y;
                    }
                }
            // And nothing beyond where the way may write.
            ChangedRegion mayWrite;
            switch (way) {
            case Whole:
            case PutBackAll: mayWrite.Add(SurfaceRect{0, 0, 64, 64}); break;
            case PutBackWrites:
                ASSERT_TRUE(known) << "the table expects writes the frames before do not make known";
                mayWrite = notBeginning;
                mayWrite.Add(boxesOf(frame.later));
                break;
            case PutBackDiffering:
                ASSERT_TRUE(lastLater != nullptr);
                mayWrite.Clear();
                for (const SurfaceRect& r : DifferingSpriteBoxes(lastLater->sprites, frame.later.sprites))
                    mayWrite.Add(r);
                // Under another blend, every sprite after the first.
                if (lastLater->blend != frame.later.blend) {
                    for (const LaterCalls* l : {lastLater, &frame.later})
                        for (size_t k = 1; k < l->sprites.size(); ++k)
                            mayWrite.Add(SpriteBox(l->sprites[k]));
                }
                break;
            case Banded:
                mayWrite = boxesOf(*lastLater);
                mayWrite.Add(boxesOf(frame.later));
                break;
            case LeftOut: break;
            }
            if (frame.writtenBefore)
                mayWrite.Add(SpriteSceneDevices::kDot);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    if (InRegion(changed, x, y)) {
                        ASSERT_TRUE(InRegion(mayWrite, x, y)) << x << "," << y;
                    }
                }
            if (way == Whole || way == PutBackAll) {
                EXPECT_EQ(changed.Area(), 64 * 64);
            }

            switch (way) {
            case Whole: known = false; break;
            case PutBackAll:
            case PutBackWrites:
            case PutBackDiffering:
                notBeginning = boxesOf(frame.later);
                known = true;
                break;
            case Banded: notBeginning.Add(boxesOf(frame.later)); break;
            case LeftOut: break;
            }
            if (way != LeftOut)
                lastLater = &frame.later;
        }
    }
}

// Sprites that change colour each frame, marked changed only in their
// boxes. Nine, more than a target's changed region keeps apart: two close
// together at the top left, one at the top right and six in a row along the
// bottom. The region's own merge grows the first box at the top left over
// the empty stretch to the second; joined, two of the bottom row's boxes (a
// narrower gap) become one instead. Two crossing, a wide one and a tall
// one: the parts of the wide one beside the tall one are marked, not the
// bounds of both. The scene drawn again where they lie (in their boxes or
// in bands of rows) or drawn whole over its beginning's picture (a sprite
// over most of the rows stops the bands) is marked never in the gap between
// them, every changed pixel marked, and the picture a plain device's. A
// frame output given those marks draws only what differs.
TEST(SceneCacheDevice3DTest, DifferingDrawsAreMarkedInTheirBoxesNotAcrossTheGapsBetween)
{
    std::vector<Sprite> scattered{{1, 1, 3, 3}, {59, 1, 3, 3}};
    for (float x : {1.0f, 11.0f, 21.0f, 31.0f, 41.0f, 51.0f})
        scattered.push_back(Sprite{x, 59, 3, 3});
    scattered.push_back(Sprite{25, 1, 3, 3});
    // Between the boxes of the first sprite and the last (at the top).
    const SurfaceRect scatteredGap{6, 0, 24, 6};
    std::vector<Sprite> scatteredAndTall = scattered;
    scatteredAndTall.push_back(Sprite{61, 8, 1, 48});
    const std::vector<Sprite> crossing{{9, 30, 40, 3}, {30, 9, 3, 40}};
    // Inside their bounds, above the wide one and left of the tall one.
    const SurfaceRect crossingGap{8, 8, 29, 29};

    enum Way { Banded, PutBackDiffering };
    struct Case {
        const char* what;
        bool columns;        // the inner device limits its columns
        bool fromBeginning;  // scenes with a beginning worth putting back
        const std::vector<Sprite>& sprites;
        SurfaceRect gap;  // never marked
        Way way;          // how the last frames reach the target
    };
    const Case cases[] = {
        {"scattered, drawn again in the boxes", true, false, scattered, scatteredGap, Banded},
        {"scattered, drawn again in bands of rows", false, false, scattered, scatteredGap, Banded},
        {"scattered, drawn again in the boxes over a beginning put back", true, true, scattered, scatteredGap, Banded},
        {"scattered, drawn whole over a beginning put back", false, true, scatteredAndTall, scatteredGap,
         PutBackDiffering},
        {"crossing, drawn again in the boxes", true, false, crossing, crossingGap, Banded},
        {"crossing, drawn whole over a beginning put back", false, true, crossing, crossingGap, PutBackDiffering},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteSceneDevices rig(c.columns);
        ASSERT_NO_FATAL_FAILURE(rig.SetUp(0xFF, 0xC0, 32));
        auto& [plainTarget, cachedTarget, plain, cached, textures] = rig;
        const size_t bytes = size_t(cachedTarget.Pitch()) * size_t(cachedTarget.Height());
        const PixelFormat format = cachedTarget.Format();
        FrameOutput output;
        std::vector<uint8_t> outputPixels(bytes);
        const OutputPicture picture{outputPixels.data(), cachedTarget.Pitch(), 64, 64, format};
        std::vector<SurfaceRect> drawn;
        const int frames = 8;
        for (int i = 0; i < frames; ++i) {
            SCOPED_TRACE(i);
            std::vector<Sprite> sprites = c.sprites;
            for (Sprite& s : sprites)
                s.diffuse = 0xFF000000u | (0x203040u * uint32_t(i + 1));
            const std::vector<uint8_t> last = rig.Show();
            const uint64_t banded = cached.BandedScenes(), boxed = cached.BoxedScenes();
            for (int t = 0; t < 2; ++t) {
                Device3D& device = t == 0 ? static_cast<Device3D&>(plain) : cached;
                if (c.fromBeginning) {
                    ASSERT_NO_FATAL_FAILURE(DrawPutBackScene(device, *textures[t][0], *textures[t][1], {sprites}));
                } else {
                    ASSERT_NO_FATAL_FAILURE(DrawBandScene(device, *textures[t][0], *textures[t][1], {sprites}));
                }
            }
            ASSERT_EQ(std::memcmp(plainTarget.Pixels(), cachedTarget.Pixels(), bytes), 0);
            const ChangedRegion& changed = cachedTarget.Changed();
            const Surface& shown = cachedTarget;  // a lambda reads no structured binding in clang 14
            const auto differs = [&](int x, int y) {
                const size_t at = size_t(y) * size_t(shown.Pitch()) + size_t(x) * 4;
                return std::memcmp(last.data() + at, shown.Pixels() + at, 4) != 0;
            };
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    if (differs(x, y)) {
                        ASSERT_TRUE(InRegion(changed, x, y)) << x << "," << y;
                    }
                }
            ASSERT_TRUE(output.Show(FrameView::Of(cachedTarget), picture, drawn));
            ASSERT_EQ(std::memcmp(outputPixels.data(), cachedTarget.Pixels(), bytes), 0);
            // The last frames, once the scenes earn, go the way asked for.
            if (i < frames - 2)
                continue;
            EXPECT_EQ(cached.BandedScenes() - banded, c.way == Banded ? 1u : 0u);
            EXPECT_EQ(cached.BoxedScenes() - boxed, c.way == PutBackDiffering ? 1u : 0u);
            for (const SurfaceRect& r : changed.Rects())
                for (const SurfaceRect& o : changed.Rects())
                    EXPECT_TRUE(&r == &o || IsEmpty(Intersect(r, o)));
            for (int y = c.gap.top; y < c.gap.bottom; ++y)
                for (int x = c.gap.left; x < c.gap.right; ++x) {
                    ASSERT_FALSE(InRegion(changed, x, y)) << x << "," << y;
                }
            // What the output drew lies in the marks, and each rectangle
            // drawn holds a pixel that differs.
            ASSERT_FALSE(drawn.empty());
            for (const SurfaceRect& r : drawn) {
                bool holdsDiffering = false;
                for (int y = r.top; y < r.bottom; ++y)
                    for (int x = r.left; x < r.right; ++x) {
                        ASSERT_TRUE(InRegion(changed, x, y)) << x << "," << y;
                        holdsDiffering = holdsDiffering || differs(x, y);
                    }
                EXPECT_TRUE(holdsDiffering) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
            }
        }
    }
}

namespace {

// A scene of 64 x 64 with a beginning worth putting back (a background
// drawn without blending over the whole target, then a translucent band of
// the given colour over it: an animated piece of the background) and a
// sprite after it.
void DrawAnimatedBandScene(Device3D& d, Texture3D& background, Texture3D& sprite, uint32_t bandColour,
                           const Sprite& s)
{
    ASSERT_EQ(d.BeginScene(), D3DCode::Ok);
    d.SetRenderState(RenderState::AlphaBlendEnable, 0);
    d.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    d.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
    d.SetTexture(0, &background);
    ASSERT_NO_FATAL_FAILURE(DrawSprite(d, Sprite{0, 0, 64, 64}));
    ASSERT_NO_FATAL_FAILURE(DrawSprite(d, Sprite{0, 0, 64, 40}));
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    ASSERT_NO_FATAL_FAILURE(DrawSprite(d, Sprite{0, 24, 64, 16, bandColour}));
    d.SetTexture(0, &sprite);
    ASSERT_NO_FATAL_FAILURE(DrawSprite(d, s));
    ASSERT_EQ(d.EndScene(), D3DCode::Ok);
    d.SyncTarget();
}

}  // namespace

// A sprite moving every frame over a beginning whose band changes colour
// now and then: once the band has changed, the beginning tried next ends
// before the band, so the frames after each later change still have their
// beginning put back (the band drawn over it), and the picture is a plain
// device's throughout.
TEST(SceneCacheDevice3DTest, ABeginningThatStopsMatchingIsTriedAgainOnlyUpToWhereItDiffered)
{
    for (const bool columns : {true, false}) {
        SCOPED_TRACE(columns ? "in boxes" : "in bands of rows");
        SpriteSceneDevices rig(columns);
        ASSERT_NO_FATAL_FAILURE(rig.SetUp(0xFF, 0xC0, 32));
        auto& [plainTarget, cachedTarget, plain, cached, textures] = rig;
        const size_t bytes = size_t(cachedTarget.Pitch()) * size_t(cachedTarget.Height());
        const uint32_t colours[] = {0x80FFFFFF, 0x80FF8040, 0x8040FF80};
        int reusedSince = 0, frames = 0;
        for (int i = 0; i < 48; ++i) {
            SCOPED_TRACE(i);
            // The band changes every sixth frame.
            const uint32_t colour = colours[(i / 6) % 3];
            const Sprite s{float(2 + i), 46, 6, 6};
            const uint64_t reused = cached.ReusedBeginnings();
            ASSERT_NO_FATAL_FAILURE(DrawAnimatedBandScene(plain, *textures[0][0], *textures[0][1], colour, s));
            ASSERT_NO_FATAL_FAILURE(DrawAnimatedBandScene(cached, *textures[1][0], *textures[1][1], colour, s));
            ASSERT_EQ(std::memcmp(plainTarget.Pixels(), cachedTarget.Pixels(), bytes), 0);
            // From the third change of the band on.
            if (i >= 18) {
                ++frames;
                reusedSince += int(cached.ReusedBeginnings() - reused);
            }
        }
        EXPECT_EQ(reusedSince, frames);
    }
}
