// The device that leaves out a scene repeating the last one drawn: which
// differences make it draw again, and pictures equal to a plain device's.
#include "platform/scene_cache_device3d.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/headless/recording_device3d.hpp"
#include "platform/soft3d/soft_device3d.hpp"

using namespace Platform;

namespace {

// Gives every texel the same colour. Each lock and unlock counts as a change of the texture for
// the caching device, even when the same colour is written again. An ASSERT that fails in here
// leaves only this helper, not the calling test.
void FillTexture(Texture3D& texture, uint32_t argb)
{
    TextureLock lock;
    ASSERT_EQ(texture.Lock(lock), D3DCode::Ok);
    // Rows are stepped by the pitch, since they may be longer in memory than width times 4 bytes.
    for (int y = 0; y < lock.height; ++y)
        for (int x = 0; x < lock.width; ++x)
            std::memcpy(lock.pixels + y * lock.pitch + 4 * x, &argb, 4);
    ASSERT_EQ(texture.Unlock(), D3DCode::Ok);
}

void DrawQuad(Device3D& device, float x, float y, uint32_t diffuse = 0xFFFFFFFF)
{
    // Strip order: the two left corners, then the two right ones, which makes two triangles
    // sharing a diagonal. The quad is 8 pixels wide and high, matching the 8 by 8 textures used
    // here.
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

// Puts the caching device in front of a recording one. Comparing the scenes that reach the
// recorder with the frames drawn shows which were left out.
struct CacheRig {
    CacheRig()
    {
        auto inner = std::make_unique<RecordingDevice3D>();
        // Taken before the move, because the cache owns the recorder afterwards. The pointer stays
        // good only as long as the cache lives.
        recorder = inner.get();
        cache = std::make_unique<SceneCacheDevice3D>(std::move(inner));
        // EXPECT and not ASSERT: the fatal form returns from the function, which a constructor
        // does not allow.
        EXPECT_EQ(cache->SetRenderTarget(&target), D3DCode::Ok);
        EXPECT_EQ(cache->CreateTexture(8, 8, TextureA8R8G8B8, texture), D3DCode::Ok);
        FillTexture(*texture, 0xFF00FF00);
    }
    size_t Scenes() const { return recorder->Count(Device3DCall::BeginScene); }

    // The surfaces stand before the cache and are therefore destroyed after it, as the device is
    // given their plain addresses.
    Surface target{32, 32, PixelFormat::Xrgb8888()};
    // Same size and format as the first target, so only its being another surface can make the
    // scene count as different.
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
    // Each case changes one thing against the two frames drawn before it. Even the smallest
    // difference counts: half a pixel in x, or the lowest bit of a colour.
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
             // The texture is a local of this lambda, so it must be taken off the device before it
             // is destroyed, or the device would keep a dangling pointer.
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
        // Two scenes were drawn as preparation, so a third at the recorder means the second frame
        // got through; otherwise the skip counter goes to 1.
        EXPECT_EQ(rig.Scenes(), c.drawnAgain ? 3u : 2u) << c.what;
        EXPECT_EQ(rig.cache->SkippedScenes(), c.drawnAgain ? 0u : 1u) << c.what;
        // The scene after a drawn one repeats that one: it is left out.
        c.second(rig);
        // The step between the frames is not run again, so the count stands still. The foreign
        // texture is exempt: each run makes a new one, and the cache cannot tell its contents from
        // the last.
        if (std::string(c.what) != "a texture not made by it")
            EXPECT_EQ(rig.Scenes(), c.drawnAgain ? 3u : 2u) << c.what << ", third frame";
    }
}

TEST(SceneCacheDevice3DTest, PicturesEqualAPlainDevicesThroughRepeatsAndChanges)
{
    Surface plainTarget(32, 32, PixelFormat::Xrgb8888());
    Surface cachedTarget(32, 32, PixelFormat::Xrgb8888());
    SoftDevice3D plain;
    SceneCacheDevice3D cached(std::make_unique<SoftDevice3D>());
    ASSERT_EQ(plain.SetRenderTarget(&plainTarget), D3DCode::Ok);
    ASSERT_EQ(cached.SetRenderTarget(&cachedTarget), D3DCode::Ok);
    std::shared_ptr<Texture3D> plainTexture, cachedTexture;
    ASSERT_EQ(plain.CreateTexture(8, 8, TextureA8R8G8B8, plainTexture), D3DCode::Ok);
    ASSERT_EQ(cached.CreateTexture(8, 8, TextureA8R8G8B8, cachedTexture), D3DCode::Ok);

    // Each frame on both devices; a texture that changes within a scene
    // is announced to the caching device first, as the renderer does.
    const auto both = [&](const std::function<void(Device3D&, Texture3D&, bool)>& frame) {
        // The flag tells a frame function which device it has; only with true is the cast to the
        // caching device valid.
        frame(plain, *plainTexture, false);
        frame(cached, *cachedTexture, true);
        // Both targets have the same size and format, so whole rows including the pitch can be
        // compared at once.
        ASSERT_EQ(std::memcmp(plainTarget.Pixels(), cachedTarget.Pixels(),
                              size_t(plainTarget.Pitch()) * size_t(plainTarget.Height())),
                  0);
    };
    const auto still = [](Device3D& d, Texture3D& t, bool) {
        FillTexture(t, 0x8000FF00);
        Frame(d, &t, 4);
    };
    // Has no clear, so it blends onto what the frame before left behind: a picture wrongly kept or
    // dropped earlier would show here too.
    const auto changing = [](Device3D& d, Texture3D& t, bool isCache) {
        ASSERT_EQ(d.BeginScene(), D3DCode::Ok);
        d.SetRenderState(RenderState::AlphaBlendEnable, 1);
        d.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
        d.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
        d.SetTexture(0, &t);
        DrawQuad(d, 2, 2);
        // The cache holds back the calls of a scene until it knows whether it repeats. The first
        // quad has to be drawn while the texture is still green; without this call it would come
        // out with the red texels written next.
        if (isCache)
            static_cast<SceneCacheDevice3D&>(d).DrawPending();
        FillTexture(t, 0xFFFF0000);
        DrawQuad(d, 16, 16);
        ASSERT_EQ(d.EndScene(), D3DCode::Ok);
        d.SyncTarget();
    };
    both(still);
    both(still);
    both(still);
    both(changing);
    both(still);
    both(still);
    EXPECT_EQ(cached.SkippedScenes(), 0u) << "each still frame rewrote its texture";

    // Frames that leave the texture alone repeat: left out, same picture.
    const auto repeat = [](Device3D& d, Texture3D& t, bool) { Frame(d, &t, 6); };
    both(repeat);
    both(repeat);
    both(repeat);
    both(repeat);
    // The first of the four moves the quad from x 4 to 6 and is drawn; the other three repeat it
    // and are left out.
    EXPECT_EQ(cached.SkippedScenes(), 3u);
}

}  // namespace
