// Fuzzes what the level makes of the values in its INI files: the input is
// written as every INI file of the generated data set (the hero's, the level
// objects' presets, the bonus kinds, the sound table, the HUD layout, ...),
// and a level holding one object of every level-object class and the hero is
// loaded, played for a while with the hero running and jumping, and drawn.
// The shared INI reader has its own target; this one reaches the objects'
// own use of the numbers they read (frame counts, times, sizes, indices).
//
// The target works in a private folder: give libFuzzer absolute corpus
// paths (scripts/fuzz.sh does).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "game/effects/particle_system.hpp"
#include "game/hero/hero_controls.hpp"
#include "game/objects/level_objects.hpp"
#include "game/screens/play_screen.hpp"
#include "game/world/context.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"
#include "platform/clock.hpp"
#include "tools/mapwriter/map_writer.hpp"
#include "tools/mapwriter/sample_level.hpp"

namespace fs = std::filesystem;

namespace {

// Every picture the level asks for: a 32 x 32 image without pixels, which
// is all the sprite maths needs.
Orvo::Image* SizedImage(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    auto* image = new Orvo::Image();
    image->width = 32;
    image->height = 32;
    image->celRows = 1;
    return image;
}

struct Setup {
    std::vector<std::string> iniFiles;  // relative to the private folder
    bool ready = false;

    Setup()
    {
        const fs::path data = fs::path(ORVO_GAMEDATA_DIR) / "data";
        const std::string root = "/tmp/orvo_fuzz_presets_" + std::to_string(getpid());
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(data, error)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".ini")
                continue;
            const fs::path relative = fs::path("data") / fs::relative(entry.path(), data);
            fs::create_directories(fs::path(root) / relative.parent_path(), error);
            iniFiles.push_back(relative.string());
        }
        if (iniFiles.empty() || chdir(root.c_str()) != 0)
            return;

        BuildSinCosTables();
        InstallLevelObjects();
        InstallWorldParticles();
        Platform::UseVirtualClock(true, 0);

        // One object of every class on a floor, the hero at the left.
        MapWriter::SampleLevelOptions options;
        options.sprites = 3;
        MapWriter::Map map = MapWriter::MakeSampleLevel(options);
        MapWriter::AddObject(map, MapWriter::AddProto(map, kTypeHero), 1, -300, float(options.floorY - 64), 48, 64);
        float x = -200;
        for (size_t i = 0; i < kLevelObjectCount; ++i) {
            if (kLevelObjectTable[i].type == kTypeHero)
                continue;
            MapWriter::AddObject(map, MapWriter::AddProto(map, kLevelObjectTable[i].type), 1, x,
                                 float(options.floorY - 48), 48, 48);
            x += 60;
        }
        ready = MapWriter::WriteMap(map, "level.map");
    }
};

class FuzzContext : public cContext {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (!setup.ready)
        return 0;
    for (const std::string& file : setup.iniFiles) {
        FILE* out = fopen(file.c_str(), "wb");
        if (out == nullptr)
            return 0;
        fwrite(data, 1, size, out);
        fclose(out);
    }
    IniReleaseCache();
    gRandomState = kRandomSeed;

    cImageCache cache;
    InitImageCache(&cache);
    cache.loader = &SizedImage;
    gImageCache = &cache;
    InitSoundTable();

    Orvo::Image screen;
    screen.width = 800;
    screen.height = 600;
    Orvo::Graphics graphics(&screen);
    Orvo::gCurrentGraphics = &graphics;
    {
        FuzzContext context;
        gPlayScreen = &context;
        context.ResetLevel();
        context.LoadLevel("level.map");
        uint32_t time = 0;
        for (int tick = 0; tick < 60; ++tick) {
            time += 10;
            Platform::AdvanceVirtualClock(10);
            context.playTimeMs = time;
            if (tick % 40 == 0)
                context.SetHeroControl(CONTROL_RIGHT, true, time);
            if (tick % 30 == 0)
                context.SetHeroControl(CONTROL_JUMP_KEY, true, time);
            if (tick % 30 == 5)
                context.SetHeroControl(CONTROL_JUMP_KEY, false, time);
            context.UpdateLevel();
            if (tick % 20 == 0 && context.world != nullptr)
                DrawWorld(0, 0, context.world);
        }
        Orvo::HudLayout hud;
        Orvo::BonusLayout bonus;
        Orvo::ReadHudLayout("DATA\\game_menu.ini", hud, bonus);
        gPlayScreen = nullptr;
    }
    Orvo::gCurrentGraphics = nullptr;
    DestroySoundTable();
    gImageCache = nullptr;
    ClearImageCache(&cache);
    return 0;
}
