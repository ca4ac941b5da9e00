// The hero on the generated test level: the level harness with the game
// data folder as the working folder (cat.ini, the animation strips and the
// sound table are read from it), an image cache whose loader reads the
// generated images, the context's health and lives set as the play screen
// sets them, and scripted key presses.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "framework/graphics/image.hpp"
#include "framework/resources/image_lib.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/effects/particle_system.hpp"
#include "game/hero/hero.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/game_sound.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/level_harness.hpp"
#include "tests/support/particle_test_access.hpp"
#include "tools/mapwriter/hero_level.hpp"
#include "tests/support/instance_test_access.hpp"

namespace HeroTest {

// Loads an image of the data folder as a plain image of its size (enough
// for the animation geometry), or null when the file is missing.
inline Orvo::Image* SizeOnlyLoader(const char* name)
{
    std::unique_ptr<ImageLib::Image> file(ImageLib::LoadImageFile(name, false));
    if (file == nullptr)
        return nullptr;
    auto* image = new Orvo::Image();
    image->width = file->mWidth;
    image->height = file->mHeight;
    return image;
}

struct HeroLevel {
    explicit HeroLevel(const MapWriter::HeroLevelLayout& layout = MapWriter::HeroLevelLayout{},
                       ImageCacheLoader loader = SizeOnlyLoader)
    {
        InitImageCache(&cache);
        cache.SetLoader(loader);
        gImageCache = &cache;
        InitSoundTable();
        gGodMode = false;
        harness.context.SetHealthState(4.0f, 5.0f);
        harness.context.SetLivesLeft(3);
        Load(MapWriter::MakeHeroTestLevel(layout));
    }
    // Loads a map in place of the level and resets its hero, as the
    // level's loading does.
    void Load(const MapWriter::Map& map)
    {
        std::string error;
        ASSERT_TRUE(harness.Load(map, 0, 0, &error)) << error;
        hero = dynamic_cast<cHero*>(FindHero(&harness.World()));
        ASSERT_NE(hero, nullptr);
        harness.context.SetHero(hero);
        harness.context.Reset();
    }
    // A level object of a type, set up in the world but not placed in it
    // (the test owns it).
    template <typename T>
    std::unique_ptr<T> MakeObject(int16_t type)
    {
        std::unique_ptr<T> object(dynamic_cast<T*>(CreateWorldObject(type).release()));
        EXPECT_NE(object, nullptr);
        if (object != nullptr) {
            object->Setup(&harness.World(), nullptr);
            InstanceTestAccess::ProtoCopy(object).type = type;
        }
        return object;
    }
    ~HeroLevel()
    {
        DestroySoundTable();
        gImageCache = nullptr;
        gGodMode = false;
    }
    HeroLevel(const HeroLevel&) = delete;
    HeroLevel& operator=(const HeroLevel&) = delete;

    // One tick with the view on the hero, as the camera would keep it.
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            harness.MoveView(hero->GetX(), hero->GetY());
            harness.Tick();
        }
    }
    // Ticks through the spawn phase.
    void SkipSpawn() { Tick(kHeroSpawnTicks + 1); }

    // A key press or release at the current play time.
    void Press(int slot) { hero->SetControl(slot, true, harness.context.GetPlayTimeMs() + 1); }
    void Release(int slot) { hero->SetControl(slot, false, harness.context.GetPlayTimeMs() + 1); }

    float Bottom() const { return hero->GetY() + InstanceTestAccess::BoxY(*hero) + InstanceTestAccess::BoxHeight(*hero); }

    // Ticks until the hero hangs on a path, at most `ticks`; true when it
    // does.
    bool TickUntilOnPath(int ticks)
    {
        for (int i = 0; i < ticks && !hero->IsOnStair(); ++i)
            Tick();
        return hero->IsOnStair();
    }
    // Drops the hero from a standstill in the air, its box top at the
    // point, until it grabs a path there.
    bool DropOntoPath(float x, float boxTop)
    {
        InstanceFields(hero).x = x;
        InstanceFields(hero).y = boxTop - InstanceTestAccess::BoxY(*hero);
        hero->velocity = {0, 0};
        HeroTestAccess::Land(*hero).airtimeTicks = 20;
        return TickUntilOnPath(60);
    }
    // A jump pressed for one tick, until the hero grabs a path.
    bool JumpOntoPath()
    {
        Press(CONTROL_JUMP_KEY);
        Tick();
        Release(CONTROL_JUMP_KEY);
        return TickUntilOnPath(40);
    }

    // The landing puffs the world's particle system holds: emitters of one
    // burst of the given preset at rate 10, living 250 to 750 ms.
    int LandingPuffs(int preset)
    {
        auto* system = dynamic_cast<cParticleSystem*>(harness.World().GetParticles());
        EXPECT_NE(system, nullptr);
        if (system == nullptr)
            return -1;
        int found = 0;
        for (int i = 0; i < ParticleTestAccess::EmitterCount(*system); ++i) {
            const cParticleEmitter& e = ParticleTestAccess::Emitters(*system)[i];
            found += e.Duration() == 0 && e.PresetCount() == 1 && e.Preset(0) == BuiltinPreset(preset) &&
                     e.Rate() == 10.0f && e.LifetimeBase() == 250 && e.LifetimeRange() == 500;
        }
        return found;
    }

    TestSupport::ScopedWorkingDir cwd{TestSupport::GameDataDir()};
    cImageCache cache;
    TestSupport::LevelHarness harness;
    cHero* hero = nullptr;
};

}  // namespace HeroTest
