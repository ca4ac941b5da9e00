// A level of the build's data folder drawn by the software 3D device: a
// display of the given size, an image cache loading the data folder's
// images as its textures, the data folder as the working folder with the
// UI database open and the built-in particle presets made. Everything is
// undone in order when the scene goes, the harness's world (whose objects
// draw the cached images) first.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.hpp"
#include "framework/resources/image_lib.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/world/image_cache.hpp"
#include "platform/files/files.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/level_harness.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/working_folder.hpp"

namespace IntegrationTest {

class GameDataScene {
public:
    GameDataScene(TestSupport::LevelHarness& harness, int width, int height)
        : mHarness(harness)
    {
        // The display goes before the UI database: its device keeps
        // textures of the database's images until it is cleaned up.
        display = std::make_unique<WorldTest::SoftwarePass>(width, height);
        Current() = display.get();
        InitImageCache(&mCache);
        mCache.SetLoader(&LoadFromGameData);
        gImageCache = &mCache;
        ready = mFolder.Enter(TestSupport::GameDataDir());
        EXPECT_TRUE(ready);
        // The fire and the bubble vent stream particles of the built-in
        // presets, whose images come from the UI database.
        const bool opened = OpenResourceDatabase();
        EXPECT_TRUE(opened) << GetResourceDatabaseError();
        ready = ready && opened;
        CreateBuiltinParticlePresets(GetDtmImage);
    }
    ~GameDataScene()
    {
        gImageCache = nullptr;
        mHarness.context.DropLevel();  // its objects go before the images they draw
        ClearImageCache(&mCache);
        Current() = nullptr;
        display.reset();
        DestroyBuiltinParticlePresets();
        CloseResourceDatabase();
    }
    GameDataScene(const GameDataScene&) = delete;
    GameDataScene& operator=(const GameDataScene&) = delete;

    std::unique_ptr<WorldTest::SoftwarePass> display;
    bool ready = false;  // in the data folder with the UI database open

private:
    static WorldTest::SoftwarePass*& Current()
    {
        static WorldTest::SoftwarePass* pass = nullptr;
        return pass;
    }
    // The image cache's loader: the file from the data folder as a texture
    // of the software device.
    static Orvo::Image* LoadFromGameData(const char* name)
    {
        std::unique_ptr<ImageLib::Image> decoded(
            ImageLib::LoadImageFile(std::string(TestSupport::GameDataDir()) + "/" + name, false));
        if (decoded == nullptr || Current() == nullptr)
            return nullptr;
        auto* image = new Orvo::MemoryImage(&Current()->rig.registry);
        image->SetBits(decoded->GetBits(), decoded->mWidth, decoded->mHeight, true);
        image->textureFlags = Orvo::kTextureA8R8G8B8;
        image->celRows = 1;
        return image;
    }

    TestSupport::LevelHarness& mHarness;
    cImageCache mCache;
    TestSupport::WorkingFolder mFolder;
};

// Saves a captured frame (ARGB, row by row) as a PNG file for a person to
// look at when a test fails.
inline void SaveFramePng(const std::vector<uint32_t>& frame, int width, int height, const std::string& path)
{
    ImageLib::Image image;
    image.mWidth = width;
    image.mHeight = height;
    image.mBits = const_cast<uint32_t*>(frame.data());
    EXPECT_TRUE(ImageLib::SavePng(path, image)) << path;
    image.mBits = nullptr;  // borrowed
}

}  // namespace IntegrationTest
