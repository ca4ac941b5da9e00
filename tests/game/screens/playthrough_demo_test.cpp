// A playthrough from a fresh profile, recorded as a demo by the game program
// itself and replayed: the main menu, a new player, the opening slides, the
// first level played to its gate by its recorded run (data/levels/runs), the
// results, the world map and the second level started. The recording is made
// from an input script while the test runs, so it follows the data and the
// run as they are; two replays of it (skipping ahead, drawing only the frames
// looked at) end in the recorded run's files, show the same frames, and
// those files and frames show what the level's own data imply.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "framework/app/resource_manager.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/resources/image_lib.hpp"
#include "game/profile/player_profile.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/sound_table.hpp"
#include "platform/files/files.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tests/game/screens/game_program_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/fake_sound_manager.hpp"

namespace {

using ScreensTest::DataFolder;

// The game's frames: its 800 x 600 picture, full screen on the 1920 x 1080
// headless desktop while recording (a fresh profile plays full screen), in a
// window while replaying.
constexpr int kBarWidth = 240;
int DisplayX(int x) { return kBarWidth + (x * 9 + 4) / 5; }
int DisplayY(int y) { return (y * 9 + 4) / 5; }

// The first level's recorded run: its keys ("N keydown VK", "N keyup VK",
// N counting the level's updates from its first) and the update on which
// it reaches the gate (its first line says so).
struct LevelRun {
    std::vector<std::string> keys;
    std::vector<int> updates;
    int gate = 0;
};

LevelRun ReadFirstLevelRun()
{
    LevelRun run;
    std::ifstream in(std::string(TestSupport::LevelsDir()) + "/runs/map1-1.txt");
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, std::regex("^# .*gate on update (\\d+)")))
            run.gate = std::stoi(m[1]);
        else if (std::regex_match(line, m, std::regex("(\\d+) (keydown|keyup) (\\d+)"))) {
            run.updates.push_back(std::stoi(m[1]));
            run.keys.push_back(std::string(m[2]) + " " + std::string(m[3]));
        }
    }
    return run;
}

// The script's update of the level's update 0: the level loading screen's
// continue button is clicked on the update before its first.
constexpr int kLevelStart = 1300;

// The input of the recorded run, by the script's update numbers. The opening
// slides' and the level story's skip buttons, the level loading screen's
// continue, the level's run, every key let go once it is in the gate; then
// the results' next, the shop (the level's score buys a first stage: it
// opens with a word on how it works) closed for the world map, and the
// second level's continue keys.
std::string RecordingScript(const LevelRun& run, int end)
{
    auto click = [](int x, int y) { return "click " + std::to_string(DisplayX(x)) + " " + std::to_string(DisplayY(y)); };
    std::string script = "150 wait-loading\n"
                         "330 " + click(400, 482) + "\n"
                         "500 char Tester\n"
                         "520 key 13\n"
                         "600 key 13\n"
                         "900 " + click(730, 578) + "\n"
                         "1100 key 13\n"
                         "1290 move " + std::to_string(DisplayX(733)) + " " + std::to_string(DisplayY(567)) + "\n"
                         "1300 " + click(740, 568) + "\n";
    for (size_t i = 0; i < run.keys.size(); ++i)
        script += std::to_string(kLevelStart + run.updates[i]) + " " + run.keys[i] + "\n";
    for (int key : {32, 37, 38, 39, 40})
        script += std::to_string(end + 40) + " keyup " + std::to_string(key) + "\n";
    script += std::to_string(end + 800) + " key 13\n";
    script += std::to_string(end + 1600) + " key 13\n";
    script += std::to_string(end + 2600) + " " + click(400, 405) + "\n";
    script += std::to_string(end + 3000) + " " + click(680, 557) + "\n";
    script += std::to_string(end + 3800) + " key 13\n";
    script += std::to_string(end + 4200) + " key 13\n";
    return script;
}
constexpr int kAfterTheGate = 4400;

// The frames looked at: the cat standing at his start and running before he
// takes a coin, in the gate, the results, the shop, the map and the second
// level.
enum Frame { kStanding, kRunning, kInTheGate, kResults, kShop, kOnTheMap, kSecondLevel, kFrameCount };
std::vector<int> FrameUpdates(const LevelRun& run, int end)
{
    const int firstKey = run.updates.empty() ? 100 : run.updates.front();
    return {kLevelStart + firstKey - 1, kLevelStart + firstKey + 20, end + 50, end + 1500, end + 2500, end + 3700,
            end + 4390};
}

// What the first level's own files say, read by loading it as the play
// screen does.
struct FirstLevel {
    int coins = 0, enemies = 0, luckyStars = 0;
    // What one plain coin scores.
    int coinValue = 0;
    // The hero's centre on the screen once the camera has settled on him
    // where he starts.
    int heroX = 0, heroY = 0;
};

struct PlaythroughDemo : ObjectsTest::LevelFixture {
    PlaythroughDemo() : LevelFixture(false) {}
    void SetUp() override { InitSoundTable(); }
    void TearDown() override { DestroySoundTable(); }

    FirstLevel ReadFirstLevel()
    {
        FirstLevel level;
        Load(std::string(TestSupport::GameDataDir()) + "/data/maps/map1-1.map");
        EXPECT_NE(context.GetHero(), nullptr);
        if (context.GetHero() == nullptr)
            return level;
        level.coins = context.GetCoinsTotal();
        level.coinValue = context.GetBonusKind(0).score;
        level.enemies = context.GetEnemiesTotal();
        level.luckyStars = context.GetLuckyStarsTotal();
        Tick(300);
        const vec2 centre = context.GetHero()->GetCenter();
        level.heroX = int(centre.x - context.GetWorld()->GetViewCenterX() + 400.0f);
        level.heroY = int(centre.y - context.GetWorld()->GetViewCenterY() + 300.0f);
        return level;
    }
};

// One run of the game program in a folder of its own (no profile, no
// highscores): its output and its frames.
struct GameRun {
    std::unique_ptr<DataFolder> folder = std::make_unique<DataFolder>();
    TestSupport::RunResult result;
    std::unique_ptr<ImageLib::Image> frames[kFrameCount];

    std::vector<uint8_t> File(const std::string& name) const
    {
        std::vector<uint8_t> bytes;
        Platform::ReadWholeFile(folder->dir.File(name), bytes);
        return bytes;
    }
    bool Has(const std::string& name) const { return Platform::FileExists(folder->dir.File(name)); }
    // The update count the program printed when it ended.
    int Updates() const
    {
        std::smatch m;
        return std::regex_search(result.output, m, std::regex("updates (\\d+) draws")) ? std::stoi(m[1]) : -1;
    }
};

// The recording: the script drives the game, which records its own demo.
// It draws no frame (what is drawn never changes what is played), so that
// the run is fast.
void Record(GameRun& run, const std::string& demo, const std::string& script, int updates)
{
    run.folder->dir.Write("script.txt", script);
    run.result = ScreensTest::RunGame(*run.folder, "--virtual-clock --draw-only-shots --input-script=script.txt"
                                                   " -record -demofile='" + demo + "' --quit-after=" +
                                                   std::to_string(updates));
}

// A replay of the demo, skipping ahead from its first update (the demo
// player's own "m" key, typed by a script), with the frames at the set
// updates. The replay counts every update, the script's recording did not
// count those spent waiting for the loading thread: the difference is given.
void Replay(GameRun& run, const std::string& demo, const std::vector<int>& frameUpdates, int waited)
{
    run.folder->dir.Write("ahead.txt", "1 char m\n");
    std::string shots;
    for (int i = 0; i < kFrameCount; ++i)
        shots += " --screenshot-at=" + std::to_string(frameUpdates[size_t(i)] + waited) + ":frame" + std::to_string(i) + ".png";
    run.result = ScreensTest::RunGame(*run.folder, "--virtual-clock -play -demofile='" + demo +
                                                      "' --input-script=ahead.txt" + shots);
    for (int i = 0; i < kFrameCount; ++i)
        run.frames[i] = ScreensTest::Shot(*run.folder, "frame" + std::to_string(i) + ".png");
}

// The share of a text's pixels that may differ where the frame shows it:
// the game draws its HUD through the 3D device, a little bolder than the
// font drawn alone.
constexpr double kTextTolerance = 0.4;

bool Light(uint32_t p) { return (p >> 16 & 255) > 170 && (p >> 8 & 255) > 170 && (p & 255) > 170; }

// How far a frame's text differs from the text as the HUD draws it: the
// text in its font drawn alone in white, and the light pixels of the frame
// compared with it over the text's box. The share of the drawn text's
// pixels that disagree.
double TextMismatch(const ImageLib::Image& frame, Orvo::Font* font, const std::string& text, int x, int y,
                    bool rightAligned)
{
    Orvo::MemoryImage canvas;
    std::vector<uint32_t> black(800 * 600, 0xFF000000u);
    canvas.SetBits(black.data(), 800, 600, true);
    Orvo::Graphics g(&canvas);
    g.SetFont(font);
    g.SetColor(Orvo::Color(255, 255, 255, 255));
    g.DrawString(text, rightAligned ? x - font->TextWidth(text) : x, y);
    const uint32_t* drawn = canvas.GetBits();
    // The box of the drawn text, a pixel wider all round.
    int left = 800, top = 600, right = -1, bottom = -1;
    for (int py = 0; py < 600; ++py)
        for (int px = 0; px < 800; ++px)
            if (Light(drawn[py * 800 + px])) {
                left = std::min(left, px);
                right = std::max(right, px);
                top = std::min(top, py);
                bottom = std::max(bottom, py);
            }
    int inked = 0, differing = 0;
    for (int py = std::max(0, top - 1); py <= std::min(599, bottom + 1); ++py) {
        for (int px = std::max(0, left - 1); px <= std::min(799, right + 1); ++px) {
            const bool want = Light(drawn[py * 800 + px]);
            inked += want ? 1 : 0;
            differing += want != Light(uint32_t(frame.mBits[py * frame.mWidth + px])) ? 1 : 0;
        }
    }
    return inked > 0 ? double(differing) / double(inked) : 1.0;
}

// The HUD's counters as the play screen places them, with their fonts from
// the data's own manifest.
struct Hud {
    Hud()
    {
        host.soundManager = &sounds;
        manager.SetLoadHost(&host);
        EXPECT_TRUE(manager.LoadManifest("data/data.xml")) << manager.GetFailureText();
        EXPECT_TRUE(manager.LoadGroup("Loading")) << manager.GetFailureText();
        auto number = [](const char* section, const char* key) {
            return IniGetInt("DATA\\game_menu.ini", section, key) ? gIniInt : -1;
        };
        auto font = [this](const char* section) {
            char name[64] = {};
            IniGetString("DATA\\game_menu.ini", section, "text_font", name, 63);
            return manager.RequireFont(name);
        };
        scoreX = number("scores", "text_x");
        scoreY = number("scores", "text_y");
        scoreFont = font("scores");
        levelX = number("level", "text_x");
        levelY = number("level", "text_y");
        levelFont = font("level");
    }
    // The score counter shows this score better than any other nearby.
    void ExpectScore(const ImageLib::Image& frame, int score, int step, const char* where)
    {
        auto text = [](int s) {
            char t[16];
            std::snprintf(t, sizeof t, "%07d", s);
            return std::string(t);
        };
        const double shown = TextMismatch(frame, scoreFont, text(score), scoreX, scoreY, false);
        EXPECT_LT(shown, kTextTolerance) << where << ": " << text(score);
        for (int other : {score - step, score + step, score + 10 * step}) {
            if (other < 0)
                continue;
            const double otherShown = TextMismatch(frame, scoreFont, text(other), scoreX, scoreY, false);
            EXPECT_LT(shown, otherShown) << where << ": " << text(score) << " against " << text(other);
        }
    }

    TestSupport::FakeSoundManager sounds;
    Orvo::ResourceLoadHost host;
    Orvo::ResourceManager manager{nullptr};
    int scoreX = 0, scoreY = 0, levelX = 0, levelY = 0;
    Orvo::Font* scoreFont = nullptr;
    Orvo::Font* levelFont = nullptr;
};

// The fur of the cat.
bool CatColoured(uint32_t p)
{
    const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
    return r > 200 && g > 100 && g < 180 && b < 100;
}

// Pixels of a kind in a square around a point, and their centre.
int CountAround(const ImageLib::Image& frame, int cx, int cy, int half, bool (*kind)(uint32_t), int* meanX = nullptr,
                int* meanY = nullptr)
{
    int n = 0;
    long sx = 0, sy = 0;
    for (int y = std::max(0, cy - half); y < std::min(frame.mHeight, cy + half); ++y)
        for (int x = std::max(0, cx - half); x < std::min(frame.mWidth, cx + half); ++x)
            if (kind(uint32_t(frame.mBits[y * frame.mWidth + x]))) {
                ++n;
                sx += x;
                sy += y;
            }
    if (meanX != nullptr && n > 0) {
        *meanX = int(sx / n);
        *meanY = int(sy / n);
    }
    return n;
}

bool SamePixels(const ImageLib::Image& a, const ImageLib::Image& b)
{
    return a.mWidth == b.mWidth && a.mHeight == b.mHeight &&
           std::equal(a.mBits, a.mBits + size_t(a.mWidth) * size_t(a.mHeight), b.mBits);
}

TEST_F(PlaythroughDemo, AFreshPlayerReachesTheSecondLevelAndTwoReplaysEndWhereTheRecordingDid)
{
    const FirstLevel level = ReadFirstLevel();
    ASSERT_GT(level.coins, 0);
    const int coinValue = level.coinValue;
    ASSERT_GT(coinValue, 0);
    EXPECT_GT(level.enemies, 0) << "a first beast";
    EXPECT_GT(level.luckyStars, 0) << "a lucky star to find";
    const LevelRun levelRun = ReadFirstLevelRun();
    ASSERT_FALSE(levelRun.keys.empty());
    ASSERT_GT(levelRun.gate, levelRun.updates.front());
    const int end = kLevelStart + levelRun.gate;
    const std::vector<int> frameUpdates = FrameUpdates(levelRun, end);
    Hud hud;
    ASSERT_NE(hud.scoreFont, nullptr);
    ASSERT_NE(hud.levelFont, nullptr);

    GameRun recording;
    const std::string demo = recording.folder->dir.File("playthrough.dmo");
    const int recordedUpdates = end + kAfterTheGate;
    Record(recording, demo, RecordingScript(levelRun, end), recordedUpdates);
    ASSERT_EQ(recording.result.exitCode, 0) << recording.result.output;
    ASSERT_TRUE(Platform::FileExists(demo)) << recording.result.output;
    const int waited = recording.Updates() - recordedUpdates;
    ASSERT_GE(waited, 0) << recording.result.output;

    GameRun replays[2];
    for (GameRun& replay : replays) {
        Replay(replay, demo, frameUpdates, waited);
        ASSERT_EQ(replay.result.exitCode, 0) << replay.result.output;
        EXPECT_EQ(replay.Updates(), recording.Updates()) << replay.result.output;
        // The replay's files are the recorded run's.
        EXPECT_EQ(replay.File("profile.dat"), recording.File("profile.dat"));
        EXPECT_EQ(replay.Has("highscore.dat"), recording.Has("highscore.dat"));
        EXPECT_EQ(replay.File("highscore.dat"), recording.File("highscore.dat"));
    }
    for (int i = 0; i < kFrameCount; ++i) {
        ASSERT_TRUE(replays[0].frames[i] && replays[1].frames[i]) << i;
        EXPECT_TRUE(SamePixels(*replays[0].frames[i], *replays[1].frames[i])) << "frame " << i;
    }

    // The player: the first level won, the second the current one, with a
    // score; the lucky stars it took are the first level's; no life was
    // lost.
    DataFolder::ForgetProfiles();
    ASSERT_TRUE(LoadProfiles(recording.folder->dir.File("profile.dat")));
    ASSERT_EQ(gProfiles.size(), 1u);
    const PlayerProfile& p = *gCurrentProfile;
    EXPECT_STREQ(p.name, "Tester");
    EXPECT_EQ(p.currentStage, 0u);
    EXPECT_EQ(p.currentLevel, 1u);
    EXPECT_EQ(p.furthestStage, 0u);
    EXPECT_EQ(p.furthestLevel, 1u);
    EXPECT_EQ(p.newGame, 0);
    EXPECT_EQ(p.lives, 3);
    EXPECT_GT(int(p.score), 0);
    const int starsTaken = std::popcount(p.levels[0][0].starMask);
    EXPECT_EQ(int(p.stars), starsTaken);
    EXPECT_LE(starsTaken, level.luckyStars);
    EXPECT_EQ(p.levels[0][0].starMask >> level.luckyStars, 0u);
    const int score = int(p.score);
    DataFolder::ForgetProfiles();
    // A score enters the highscore table only when the game is won.
    EXPECT_FALSE(recording.Has("highscore.dat"));

    const auto& frames = replays[0].frames;
    // The HUD's score: nothing before the first coin, the player's score on
    // the second level, whose number the level counter shows.
    hud.ExpectScore(*frames[kRunning], 0, coinValue, "before the coins");
    hud.ExpectScore(*frames[kSecondLevel], score, coinValue, "second level");
    EXPECT_LT(TextMismatch(*frames[kSecondLevel], hud.levelFont, "1-2", hud.levelX, hud.levelY, true), kTextTolerance);
    EXPECT_LT(TextMismatch(*frames[kSecondLevel], hud.levelFont, "1-2", hud.levelX, hud.levelY, true),
              TextMismatch(*frames[kSecondLevel], hud.levelFont, "1-1", hud.levelX, hud.levelY, true));
    // The cat stands where the camera shows him at his start.
    int catX = -1, catY = -1;
    EXPECT_GT(CountAround(*frames[kStanding], level.heroX, level.heroY, 60, CatColoured, &catX, &catY), 150);
    EXPECT_NEAR(catX, level.heroX, 12);
    EXPECT_NEAR(catY, level.heroY, 12);
}

}  // namespace
