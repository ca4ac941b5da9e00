// Each generated level of the first stage is won by running right from the
// hero's start until the exit gate lets it through.
#include <string>

#include "game/hero/hero.hpp"
#include "game/hero/hero_controls.hpp"
#include "game/world/sound_table.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"

namespace {

class WinContext : public TestSupport::TestContext {
public:
    void OnLevelWon() override { won += 1; }
    void OnLifeLost() override { lost += 1; }
    int won = 0, lost = 0;
};

struct LevelExits : ObjectsTest::LevelFixture {
    WinContext run;
    LevelExits() : LevelFixture(false) {}
    void SetUp() override { InitSoundTable(); }
    void TearDown() override
    {
        delete run.world;
        run.world = nullptr;
        DestroySoundTable();
    }
    // Ticks until the level is won; the number of ticks, -1 when it is not
    // within the limit.
    int RunRight(const std::string& level, int limit = 3000)
    {
        run.ResetLevel();
        run.health = 4.0f;
        run.maxHealth = 5.0f;
        run.lives = 3;
        run.LoadLevel((std::string(ORVO_GAMEDATA_DIR) + "/data/maps/" + level).c_str());
        auto* hero = dynamic_cast<cHero*>(run.hero);
        EXPECT_NE(hero, nullptr) << level;
        if (hero == nullptr)
            return -1;
        for (int i = 0; i < limit && run.won == 0; ++i) {
            if (hero->spawning == 0 && i % 50 == 0)
                run.SetHeroControl(CONTROL_RIGHT, true, run.playTimeMs + 1);
            run.playTimeMs += 10;
            run.UpdateLevel();
            if (run.won != 0)
                return i + 1;
        }
        return -1;
    }
};

TEST_F(LevelExits, TheFirstAndThirdLevelsAreWonByRunningRight)
{
    for (const char* level : {"map1-1.map", "map1-3.map"}) {
        EXPECT_GT(RunRight(level), 0) << level << ": hero at " << run.hero->x << ", " << run.hero->y;
        EXPECT_EQ(run.lost, 0) << level;
        run.won = run.lost = 0;
    }
    // The third level's two lucky stars lie on the way.
    EXPECT_EQ(run.luckyStarsTotal, 2);
    EXPECT_EQ(run.luckyStarsTaken, 2);
}

}  // namespace
