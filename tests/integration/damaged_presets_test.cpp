// The INI files of the generated data, each cut short or corrupted in turn
// while the others stay whole: a level holding every level object and the
// hero still loads, plays with the hero running and jumping, draws, and
// keeps its objects where numbers can hold them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "game/objects/level_objects.hpp"
#include "game/screens/play_screen.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/instance.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"
#include "platform/files/files.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/every_object_level.hpp"
#include "tests/support/level_harness.hpp"
#include "tests/support/working_folder.hpp"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value;
    // after a failed read the caller still gets a string of whatever bytes arrived.
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Platform::ReadWholeFile(path.string(), bytes)) << path;
    return std::string(bytes.begin(), bytes.end());
}

// The ways a file is damaged.
struct Damage {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    std::string (*apply)(const std::string& text);
};

// Each entry works on the whole text and returns a new one. The first cut keeps the line break; in
// a text without one, npos + 1 wraps to 0 and the result is empty. The second keeps half the size
// plus 3 bytes, so 53 of 100.
const Damage kDamages[] = {
    {"cut after the first line", [](const std::string& t) { return t.substr(0, t.find('\n') + 1); }},
    {"cut in the middle of a line", [](const std::string& t) { return t.substr(0, t.size() / 2 + 3); }},
    {"numbers made huge",
     [](const std::string& t) {
         // Each digit becomes eleven digits, so "12" turns into 22 nines, far beyond 32 bits.
         // Digits in section and key names change as well.
         std::string out;
         for (char c : t)
             out += (c >= '0' && c <= '9') ? std::string("99999999999") : std::string(1, c);
         return out;
     }},
    {"numbers negative",
     [](const std::string& t) {
         std::string out;
         for (size_t i = 0; i < t.size(); ++i) {
             // Only a digit directly after '=' gets a sign: "x=5" becomes "x=-5", while "x= 5" and
             // later numbers in a list stay as they are.
             if (t[i] == '=' && i + 1 < t.size() && t[i + 1] >= '0' && t[i + 1] <= '9')
                 out += "=-";
             else
                 out += t[i];
         }
         return out;
     }},
    {"numbers zero",
     [](const std::string& t) {
         // The length and digit count stay the same: "120" becomes "000".
         std::string out;
         for (char c : t)
             out += (c >= '1' && c <= '9') ? '0' : c;
         return out;
     }},
    {"every seventh byte flipped",
     [](const std::string& t) {
         std::string out = t;
         // Offsets 3, 10, 17 and so on are hit, line breaks included, so a '\n' there becomes 0xAF
         // and two lines run together.
         for (size_t i = 3; i < out.size(); i += 7)
             out[i] = char(out[i] ^ 0xA5);
         return out;
     }},
};

}  // namespace

TEST(DamagedPresets, EveryIniFileCutOrCorruptedStillLoadsAndPlaysTheLevel)
{
    TestSupport::LevelHarness harness;
    const fs::path data = fs::path(TestSupport::GameDataDir()) / "data";
    std::vector<std::string> iniFiles;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".ini")
            continue;
        const std::string relative = (fs::path("data") / fs::relative(entry.path(), data)).string();
        // The damage is done to these copies in the harness folder; the generated data is only
        // read.
        harness.folder.Write(relative, ReadFile(entry.path()));
        iniFiles.push_back(relative);
    }
    // With an empty list the loop below would pass without testing anything.
    ASSERT_GE(iniFiles.size(), 5u) << "the generated data holds the game's INI files";

    const std::string mapPath = harness.folder.File("level.map");
    ASSERT_TRUE(MapWriter::WriteMap(TestSupport::MakeEveryObjectLevel(), mapPath));

    TestSupport::WorkingFolder cwd;
    ASSERT_TRUE(cwd.Enter(harness.folder.Path()));
    cImageCache cache;
    InitImageCache(&cache);
    cache.SetLoader(&TestSupport::SizedImageLoader);
    gImageCache = &cache;
    Orvo::Image screen;
    screen.width = 800;
    screen.height = 600;
    Orvo::Graphics graphics(&screen);
    Orvo::gCurrentGraphics = &graphics;
    gPlayScreen = &harness.context;

    for (const std::string& file : iniFiles) {
        // Read once before any damage, so that each round starts from the intact text and damages
        // do not add up.
        const std::string whole = harness.folder.Read(file);
        for (const Damage& damage : kDamages) {
            SCOPED_TRACE(file + ": " + damage.name);
            harness.folder.Write(file, damage.apply(whole));
            // The cache must go after the write and before the sound table and level are loaded,
            // or they could be served text from the previous round.
            IniReleaseCache();
            InitSoundTable();
            cContext& context = harness.context;
            context.ResetLevel();
            std::string error;
            ASSERT_TRUE(context.LoadLevel(mapPath.c_str(), &error)) << error;
            ASSERT_NE(context.GetHero(), nullptr);
            const uint32_t objects = context.GetWorld()->GetObjectList().count;
            // A lower bound, as the level holds the hero besides one object of each class.
            EXPECT_GE(objects, uint32_t(TestSupport::LevelObjectClassCount()));
            TestSupport::PlayRunningAndJumping(context, 100, 25);
            // The hero's numbers stay numbers, whatever its file said.
            ASSERT_NE(context.GetHero(), nullptr);
            // isfinite rejects both NaN and the infinities that huge numbers could lead to.
            EXPECT_TRUE(std::isfinite(context.GetHero()->GetX()) && std::isfinite(context.GetHero()->GetY()));
            Orvo::HudLayout hud;
            Orvo::BonusLayout bonus;
            // No result is checked here; the read only has to return, whatever the file holds.
            Orvo::ReadHudLayout("DATA\\game_menu.ini", hud, bonus);
            DestroySoundTable();
        }
        // Restored before the next file's turn, so only one file is damaged at a time.
        harness.folder.Write(file, whole);
    }

    // The globals point at locals of this test and must not outlive them.
    gPlayScreen = nullptr;
    Orvo::gCurrentGraphics = nullptr;
    harness.context.DropLevel();  // its objects go before the images they draw
    harness.context.SetHero(nullptr);
    gImageCache = nullptr;
    ClearImageCache(&cache);
    // The last round's text may still be cached, as restoring the file does not release it.
    IniReleaseCache();
}
