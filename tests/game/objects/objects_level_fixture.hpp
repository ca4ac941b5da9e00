// The level objects on the generated sample data: the working folder is the
// generated data folder (the objects read their INI files by relative
// path), sprite images come from its PNG files, the built-in particle
// presets exist, and a stand-in hero that the test moves by hand touches
// what it overlaps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "framework/graphics/memory_image.hpp"
#include "framework/resources/image_lib.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/world/context.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/kinematic.hpp"
#include "game/world/level_links.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/world.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/game_sound.hpp"
#include "tests/support/level_harness.hpp"

namespace ObjectsTest {

// A sprite image of the generated data by its game name ("data\x\y").
inline Orvo::Image* LoadGameDataImage(const char* name)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::unique_ptr<ImageLib::Image> file(ImageLib::LoadImageFile(path, false));
    if (file == nullptr)
        return nullptr;
    auto* image = new Orvo::MemoryImage();
    image->SetBits(file->GetBits(), file->mWidth, file->mHeight, true);
    return image;
}

// The hero as far as the level objects see it: a kinematic body of map type
// kTypeHero whose contact mask takes in every object category (no terrain,
// no pushing), with a 20 x 40 box above its position.
class StandInHero : public cKinematic, public cLevelHero {
public:
    StandInHero()
    {
        mask = uint16_t(~(MASK_SOLID_TERRAIN | MASK_ONE_WAY_TERRAIN));
        responseMask = 0;
        stand.bbx = -10;
        stand.bby = -40;
        stand.bbxs = 20;
        stand.bbys = 40;
    }
    static std::unique_ptr<cInstance> Create() { return std::make_unique<StandInHero>(); }
    void Init() override
    {
        InitAtPosition();
        flags |= INSTANCE_ENABLED;
    }
    void UpdateBox() override
    {
        boxX = -10;
        boxY = -40;
        boxWidth = 20;
        boxHeight = 40;
    }
    bool IsInRange() override { return true; }
    void ResetHero() override {}
    const cAnimDesc& GetStandAnimDesc() override { return stand; }
    vec2 GetCameraLook() override { return vec2{}; }
    void GetCameraHold(int32_t& x, int32_t& y) override { x = y = 0; }
    void TrackMouse(int32_t, int32_t, int32_t) override {}
    void SetControl(int32_t, bool, uint32_t) override {}
    // Stands with its feet at the point.
    void MoveTo(float px, float py)
    {
        x = px;
        y = py;
        UpdateBounds();
    }

    cAnimDesc stand;
};

inline const ObjectFactoryEntry kStandInHeroEntry[] = {{kTypeHero, &StandInHero::Create}};

struct LevelFixture : ::testing::Test {
    TestSupport::ScopedWorkingDir cwd{TestSupport::GameDataDir()};
    TestSupport::LevelHarness harness;
    TestSupport::TestContext context;
    cImageCache cache;
    MapWriter::Map map;

    // With standIn the hero is the stand-in, else the game's own.
    explicit LevelFixture(bool standIn = true)
    {
        if (standIn)
            InstallObjectFactory(kStandInHeroEntry, 1);
        InitImageCache(&cache);
        cache.SetLoader(&LoadGameDataImage);
        gImageCache = &cache;
        CreateBuiltinParticlePresets(nullptr);
    }
    ~LevelFixture() override
    {
        context.DropLevel();
        DestroyBuiltinParticlePresets();
        gImageCache = nullptr;
    }
    // Reads the bonus kinds and loads the map (the generated level when no
    // map was built).
    void Load(const std::string& mapPath = "")
    {
        std::string path = mapPath;
        if (path.empty()) {
            path = harness.folder.File("level.map");
            std::string error;
            ASSERT_TRUE(MapWriter::WriteMap(map, path, &error)) << error;
        }
        context.ResetLevel();
        context.LoadLevel(path.c_str());
    }
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            context.AddPlayTime(10);
            context.UpdateLevel();
        }
    }
    StandInHero* Hero() { return dynamic_cast<StandInHero*>(context.GetHero()); }
    // The n-th object (1-based, in map order).
    template <typename T>
    T* Object(uint32_t number)
    {
        return dynamic_cast<T*>(context.GetWorld()->GetObjectList().At<cInstance>(number - 1));
    }
};

}  // namespace ObjectsTest
