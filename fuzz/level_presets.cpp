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
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "fuzz/fuzz_support.hpp"
#include "game/effects/particle_system.hpp"
#include "game/objects/level_objects.hpp"
#include "game/screens/play_screen.hpp"
#include "game/world/context.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"
#include "platform/system/clock.hpp"
#include "tests/support/every_object_level.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace fs = std::filesystem;

namespace {

struct Setup {
    std::vector<std::string> iniFiles;  // relative to the private folder
    bool ready = false;

    Setup()
    {
        const fs::path data = fs::path(ORVO_GAMEDATA_DIR) / "data";
        const std::string root = OrvoFuzz::ScratchSubfolder("presets");
        if (root.empty())
            return;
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

        ready = MapWriter::WriteMap(TestSupport::MakeEveryObjectLevel(), "level.map");
    }
};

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
    cache.SetLoader(&TestSupport::SizedImageLoader);
    gImageCache = &cache;
    InitSoundTable();

    Orvo::Image screen;
    screen.width = 800;
    screen.height = 600;
    Orvo::Graphics graphics(&screen);
    Orvo::gCurrentGraphics = &graphics;
    {
        cContext context;
        gPlayScreen = &context;
        context.ResetLevel();
        context.LoadLevel("level.map");
        TestSupport::PlayRunningAndJumping(context, 60, 20);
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
