// The tutorial guide on a small map: its range around the hero, the tip it
// asks for every tick it talks, its talk and rest animations, the shared
// preset and the talk sound's timing.
#include <string>
#include <vector>

#include "game/objects/tutorial.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/level_objects_test_access.hpp"
#include "tests/support/random_state.hpp"

namespace {

// The level context as far as the guide sees the play screen: the tips it
// is asked for and whether a tip is shown.
class TipContext : public TestSupport::TestContext {
public:
    void RequestTutorialTip(const char* tipKey) override { requests.emplace_back(tipKey); }
    bool IsTutorialMessageShown() override { return shown; }

    std::vector<std::string> requests;
    bool shown = false;
};

struct GuideLevel : ::testing::Test {
    TestSupport::ScopedWorkingDir cwd{TestSupport::GameDataDir()};
    TestSupport::LevelHarness harness;
    TipContext context;
    cImageCache cache;
    MapWriter::Map map;
    int32_t player = 0;
    uint16_t guideProto = 0;

    GuideLevel()
    {
        InstallObjectFactory(ObjectsTest::kStandInHeroEntry, 1);
        InitImageCache(&cache);
        cache.SetLoader(&ObjectsTest::LoadGameDataImage);
        gImageCache = &cache;
        map.width = 4000;
        map.height = 2000;
        player = MapWriter::AddLayer(map, "player");
        guideProto = MapWriter::AddProto(
            map, kTypeTutorial, {MapWriter::Byte(PROP_DYNAMIC, 1), MapWriter::Byte(PROP_UPDATED, 1)});
        gPlayScreen = &context;
    }
    ~GuideLevel() override
    {
        gPlayScreen = nullptr;
        context.DropLevel();
        gImageCache = nullptr;
    }
    void AddHero()
    {
        const uint16_t hero = MapWriter::AddProto(
            map, kTypeHero, {MapWriter::Byte(PROP_DYNAMIC, 1), MapWriter::Byte(PROP_UPDATED, 1)});
        MapWriter::AddObject(map, hero, player, -300, 40, 20, 40);
    }
    // A 64 x 64 guide with its top-left corner at (x, y).
    void AddGuide(float x, float y, const std::string& tip)
    {
        MapWriter::AddObject(map, guideProto, player, x, y, 64, 64, {MapWriter::String(PROP_TUTORIAL_TIP_KEY, tip)});
    }
    void Start()
    {
        const std::string path = harness.folder.File("level.map");
        std::string error;
        ASSERT_TRUE(MapWriter::WriteMap(map, path, &error)) << error;
        context.ResetLevel();
        context.LoadLevel(path.c_str());
        context.GetCamera().SetSnap(true);
        // The first tick brings the objects in view to life.
        Tick();
        context.requests.clear();
    }
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            context.AddPlayTime(10);
            context.UpdateLevel();
        }
    }
    ObjectsTest::StandInHero* Hero() { return dynamic_cast<ObjectsTest::StandInHero*>(context.GetHero()); }
    cTutorial* Guide(uint32_t index = 0)
    {
        std::vector<cTutorial*> guides;
        for (uint32_t i = 0; i < context.GetWorld()->GetObjectList().count; ++i)
            if (auto* guide = dynamic_cast<cTutorial*>(context.GetWorld()->GetObjectList().At<cInstance>(i)))
                guides.push_back(guide);
        return index < guides.size() ? guides[index] : nullptr;
    }
    // The hero's box (20 x 40 above its feet) with its right edge gap
    // pixels left of the guide's rectangle at (0, 0).
    void HeroLeftOfGuide(float gap) { Hero()->MoveTo(-gap - 10.0f, 40.0f); }
};

TEST_F(GuideLevel, TheGuideReadsItsTipAndAllGuidesShareOnePreset)
{
    AddHero();
    AddGuide(0, 0, "tu_jump");
    AddGuide(400, 0, "tu_swim");
    Start();
    ASSERT_NE(Guide(1), nullptr);
    EXPECT_STREQ(Guide(0)->TipKey(), "tu_jump");
    EXPECT_STREQ(Guide(1)->TipKey(), "tu_swim");
    EXPECT_EQ(GuideOf(Guide(0)).preset, GuideOf(Guide(1)).preset);
    int presets = 0;
    for (const auto& preset : context.GetPresets())
        presets += preset->name == kTutorialPresetKey ? 1 : 0;
    EXPECT_EQ(presets, 1);
    EXPECT_EQ(Guide(0)->GetAction(), TUTORIAL_IDLE);
    EXPECT_EQ(GuideOf(Guide(0)).talk.name, "TUTORIAL_SPEECH1");
    EXPECT_EQ(GuideOf(Guide(0)).preset->animations[TUTORIAL_DIRECT_UP].frames, 4);
}

TEST_F(GuideLevel, TheRangeIs150PixelsAnd170WhileATipIsShownEdgesExcluded)
{
    AddHero();
    AddGuide(0, 0, "tu_jump");
    Start();
    ASSERT_NE(Hero(), nullptr);
    struct Case {
        float gap;
        bool shown;
        bool talks;
    };
    const Case cases[] = {
        {160, false, false}, {160, true, true}, {150, false, false}, {149, false, true},
        {170, true, false},  {169, true, true}, {0, false, true},
    };
    for (const Case& c : cases) {
        HeroLeftOfGuide(c.gap);
        context.shown = c.shown;
        context.requests.clear();
        Tick();
        EXPECT_EQ(context.requests.size(), c.talks ? 1u : 0u) << c.gap << (c.shown ? " shown" : "");
    }
    // Above the guide: the vertical range counts the same way.
    context.shown = false;
    Hero()->MoveTo(32, -150);
    context.requests.clear();
    Tick();
    EXPECT_TRUE(context.requests.empty());
    Hero()->MoveTo(32, -149);
    Tick();
    EXPECT_EQ(context.requests.size(), 1u);
    // Right of and below the 64 x 64 guide: the hero's box corner this far
    // past the guide's far edges.
    vec2 origin, size;
    Hero()->GetLocalBox(origin, size);
    const struct {
        float dx, dy;
        bool talks;
    } sides[] = {{150, 0, false}, {149, 0, true}, {0, 150, false}, {0, 149, true}};
    for (const auto& c : sides) {
        Hero()->MoveTo((c.dx != 0 ? 64 + c.dx : 32) - origin.x, (c.dy != 0 ? 64 + c.dy : 32) - origin.y);
        context.requests.clear();
        Tick();
        EXPECT_EQ(context.requests.size(), c.talks ? 1u : 0u) << c.dx << ", " << c.dy;
    }
}

TEST_F(GuideLevel, ItTalksWithOneOfNineAnimationsByTheNextRandomNumber)
{
    AddHero();
    AddGuide(0, 0, "");
    Start();
    cTutorial* guide = Guide();
    ASSERT_NE(guide, nullptr);
    // The next 15-bit random number r picks talk 1 + (r x 9) >> 15.
    const struct {
        uint32_t r;
        uint8_t action;
    } cases[] = {{0, 1}, {3640, 1}, {3641, 2}, {29127, 8}, {29128, 9}, {32767, 9}};
    for (const auto& c : cases) {
        HeroLeftOfGuide(300);
        for (int i = 0; i < 300 && guide->GetAction() != TUTORIAL_IDLE; ++i)
            Tick();
        ASSERT_EQ(guide->GetAction(), TUTORIAL_IDLE) << c.r;
        gRandomState = TestSupport::RandomStateBefore(c.r << 16);
        HeroLeftOfGuide(10);
        Tick();
        EXPECT_EQ(guide->GetAction(), TUTORIAL_SPEAK0 - 1 + c.action) << c.r;
    }
}

TEST_F(GuideLevel, ATalkingGuideAsksEveryTickAndPlaysItsTalkToTheEndAfterTheHeroLeaves)
{
    AddHero();
    AddGuide(0, 0, "");
    Start();
    HeroLeftOfGuide(50);
    Tick();
    ASSERT_EQ(context.requests.size(), 1u);
    EXPECT_EQ(context.requests[0], "");  // an empty key is asked for too
    cTutorial* guide = Guide();
    const uint8_t talk = guide->GetAction();
    EXPECT_GE(talk, TUTORIAL_SPEAK0);
    EXPECT_LE(talk, TUTORIAL_DIRECT_UP);
    Tick(9);
    EXPECT_EQ(context.requests.size(), 10u);
    // Leaving: the running talk animation ends first, then the guide rests.
    HeroLeftOfGuide(300);
    std::vector<uint8_t> actions;
    for (int i = 0; i < 200 && guide->GetAction() != TUTORIAL_IDLE; ++i) {
        Tick();
        actions.push_back(guide->GetAction());
    }
    EXPECT_EQ(context.requests.size(), 10u);
    EXPECT_EQ(guide->GetAction(), TUTORIAL_IDLE);
    ASSERT_GE(actions.size(), 2u);
    EXPECT_EQ(actions[actions.size() - 2], talk);  // never another talk
    EXPECT_EQ(guide->GetPlayer().GetFlags() & ANIM_LOOP, ANIM_LOOP);
}

TEST_F(GuideLevel, TheTalkSoundFirstPlaysAfterItsPeriodAndOffsetThenEveryPeriod)
{
    AddHero();
    AddGuide(0, 0, "tu_jump");
    Start();
    HeroLeftOfGuide(10);
    cTutorial* guide = Guide();
    // Period 3000 ms, offset 500 ms, last play time 0.
    context.SetPlayTime(3480);
    Tick();
    EXPECT_EQ(GuideOf(guide).talk.last, 0u);
    Tick();
    EXPECT_EQ(GuideOf(guide).talk.last, 3500u);
    Tick(349);
    EXPECT_EQ(GuideOf(guide).talk.last, 3500u);
    Tick();
    EXPECT_EQ(GuideOf(guide).talk.last, 7000u);
}

TEST_F(GuideLevel, WithoutAHeroTheGuideOnlyAnimatesItsIdle)
{
    AddGuide(0, 0, "tu_jump");
    Start();
    ASSERT_EQ(context.GetHero(), nullptr);
    cTutorial* guide = Guide();
    ASSERT_NE(guide, nullptr);
    const int32_t position = guide->GetPlayer().GetPosition();
    Tick(3);
    EXPECT_NE(guide->GetPlayer().GetPosition(), position);
    EXPECT_TRUE(context.requests.empty());
    EXPECT_EQ(guide->GetAction(), TUTORIAL_IDLE);
}

}  // namespace
