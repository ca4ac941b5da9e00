// The story slide shows: scene files, the overlap of scenes, the easings,
// frame strips and the drawing of pictures, bars and their windows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/rasterizer/span_types.hpp"
#include "game/screens/story_dialogue.hpp"
#include "game/screens/story_scene.hpp"
#include "game/screens/tutorial_plate.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/math_helpers.hpp"
#include "platform/files/files.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { gRandomState = kRandomSeed; }
    // A scene file "<base>_<n>.ini" of the given text.
    void WriteScene(int n, const std::string& text) const
    {
        dir.Write("show_" + std::to_string(n) + ".ini", text);
    }
    std::string Base() const { return dir.File("show"); }

    TestSupport::TempDir dir;
};

// An element section that lasts from start to finish.
std::string Element(const char* name, int start, int finish)
{
    return std::string("[") + name + "]\r\nstart_time=" + std::to_string(start) +
           "\r\nfinish_time=" + std::to_string(finish) + "\r\n(0)alpha=255\r\n(0)scale=1\r\n";
}

TEST_F(SceneTest, TheNextSceneStartsItsNextSceneTimeBeforeTheEndAndBothPlayOn)
{
    WriteScene(0, "[main]\r\nnext_scene_time=1000\r\n" + Element("sky", 0, 5000) + Element("cat", 500, 4500));
    WriteScene(1, Element("moon", 0, 3000));
    SceneSequence show(Base());
    ASSERT_EQ(show.scenes.size(), 2u);
    const Scene& first = *show.scenes[0];
    const Scene& second = *show.scenes[1];
    EXPECT_EQ(first.duration, 5000u);
    EXPECT_EQ(first.nextSceneTime, 1000);
    EXPECT_EQ(first.elements.size(), 2u);
    EXPECT_EQ(first.active, 1);
    EXPECT_EQ(second.active, 0);

    for (int i = 0; i < 399; ++i)
        UpdateSceneSequence(show);
    EXPECT_EQ(first.time, 3990u);
    EXPECT_EQ(second.active, 0);
    UpdateSceneSequence(show);
    EXPECT_EQ(first.time, 4000u);
    EXPECT_EQ(first.done, 1);
    EXPECT_EQ(second.active, 1);
    EXPECT_EQ(show.current, 1u);
    // The first plays on under the second until its own end.
    for (int i = 0; i < 100; ++i)
        UpdateSceneSequence(show);
    EXPECT_EQ(first.time, 5000u);
    EXPECT_EQ(second.time, 1000u);
    EXPECT_EQ(first.active, 1);
    EXPECT_EQ(show.finished, 0);
    // The last scene hands over at its end (next scene time 0): finished.
    for (int i = 0; i < 200; ++i)
        UpdateSceneSequence(show);
    EXPECT_EQ(show.finished, 1);
    EXPECT_EQ(second.done, 1);
}

TEST_F(SceneTest, MissingFilesFinishAtOnceAndSkippingPastTheLastSceneFinishes)
{
    SceneSequence none(dir.File("nothing"));
    EXPECT_TRUE(none.scenes.empty());
    EXPECT_EQ(none.finished, 1);
    UpdateSceneSequence(none);
    SkipScene(none);
    EXPECT_EQ(none.finished, 1);

    // File 1 missing: only scene 0 is loaded, even with a file 2.
    WriteScene(0, Element("a", 0, 1000));
    WriteScene(2, Element("b", 0, 1000));
    SceneSequence one(Base());
    ASSERT_EQ(one.scenes.size(), 1u);
    one.paused = 1;
    UpdateSceneSequence(one);
    EXPECT_EQ(one.scenes[0]->time, 0u);
    SkipScene(one);
    EXPECT_EQ(one.finished, 1);
    EXPECT_EQ(one.scenes[0]->done, 1);
}

TEST_F(SceneTest, EachEaseTypeBendsTheWayBetweenTheKeys)
{
    struct Case {
        int type;
        float quarter, half;
    };
    const float pi = 3.1415927f;
    const Case cases[] = {
        {SCENE_KEY_LINEAR, 0.25f, 0.5f},
        {SCENE_KEY_SIN, std::sin(pi / 8), std::sin(pi / 4)},             // fast start
        {SCENE_KEY_COS, 1 - std::cos(pi / 8), 1 - std::cos(pi / 4)},     // slow start
        {SCENE_KEY_TAN, (std::sin(pi / 4 - pi / 2) + 1) / 2, 0.5f},      // slow at both ends
        {7, 0.25f, 0.5f},                                                // unknown: linear
    };
    for (const Case& c : cases) {
        SceneKey a, b;
        a.type = c.type;
        b.x = 100.0f;
        b.alpha = 0.0f;
        b.scale = 3.0f;
        EXPECT_NEAR(EvaluateSceneKey(a, b, 0.25f, gRandomState).x, 100 * c.quarter, 1e-3) << c.type;
        const SceneKey half = EvaluateSceneKey(a, b, 0.5f, gRandomState);
        EXPECT_NEAR(half.x, 100 * c.half, 1e-3) << c.type;
        EXPECT_NEAR(half.alpha, 255 - 255 * c.half, 1e-3) << c.type;
        EXPECT_NEAR(half.scale, 1 + 2 * c.half, 1e-4) << c.type;
        EXPECT_NEAR(EvaluateSceneKey(a, b, 1.0f, gRandomState).x, 100.0f, 1e-3) << c.type;
    }
    EXPECT_GT(SceneEase(SCENE_KEY_SIN, 0.25f), 0.25f);
    EXPECT_LT(SceneEase(SCENE_KEY_COS, 0.25f), 0.25f);
}

TEST_F(SceneTest, AnImpulseKeyHoldsKeyZeroWithItsShakeForTheWholeWindow)
{
    SceneKey a, b;
    a.type = SCENE_KEY_IMPULSE;
    a.x = 50.0f;
    a.y = 20.0f;
    a.noiseX = 4.0f;
    b.x = 500.0f;
    b.noiseX = 100.0f;
    bool moved = false;
    for (float t : {0.0f, 0.3f, 0.7f, 1.0f}) {
        const SceneKey v = EvaluateSceneKey(a, b, t, gRandomState);
        EXPECT_GE(v.x, 46.0f);
        EXPECT_LT(v.x, 54.0f);
        EXPECT_EQ(v.y, 20.0f);  // no y noise
        EXPECT_EQ(v.noiseX, 4.0f);
        moved = moved || v.x != 50.0f;
    }
    EXPECT_TRUE(moved);
    // Two draws of the shared generator per evaluation.
    gRandomState = kRandomSeed;
    EvaluateSceneKey(a, b, 0.5f, gRandomState);
    int32_t twice = kRandomSeed;
    NextRandom(twice, 2);
    NextRandom(twice, 2);
    EXPECT_EQ(gRandomState, twice);
}

TEST_F(SceneTest, AWindowOfNoLengthAndAZeroLengthKeyCountAsTheirEnd)
{
    SceneElement e;
    e.startTime = e.finishTime = 1000;
    EXPECT_EQ(SceneProgress(e, 1000), 1.0f);
    e.finishTime = 3000;
    EXPECT_EQ(SceneProgress(e, 1000), 0.0f);
    EXPECT_EQ(SceneProgress(e, 2500), 0.75f);
    // A camera window of no length: at its time the camera takes key 1.
    WriteScene(0, "[camera0]\r\nstart_time=10\r\nfinish_time=10\r\n(0)scale=1\r\n(0)alpha=0\r\n"
                  "(1)scale=2\r\n(1)alpha=255\r\n(1)x=40\r\n");
    SceneSequence show(Base());
    ASSERT_EQ(show.scenes.size(), 1u);
    const Scene& scene = *show.scenes[0];
    EXPECT_EQ(scene.duration, 10u);
    EXPECT_EQ(scene.camera.scale, 1.0f);  // the window does not hold time 0
    show.paused = 0;
    UpdateSceneSequence(show);
    EXPECT_EQ(scene.time, 10u);
    EXPECT_EQ(scene.camera.scale, 2.0f);
    EXPECT_EQ(scene.camera.alpha, 255.0f);
    EXPECT_EQ(scene.camera.x, 40.0f);
    EXPECT_FALSE(std::isnan(scene.camera.y));
}

TEST_F(SceneTest, ElementKeysAndTypesAreReadFromTheFile)
{
    WriteScene(0, "[main_scene]\r\nnext_scene_time=250\r\n"
                  "[star]\r\nstart_time=100\r\nfinish_time=900\r\nc_x=3\r\nc_y=-4\r\n(0)x=10\r\n(0)y=20\r\n"
                  "(0)angle=90\r\n(0)alpha=128\r\n(0)frame=2.7\r\n(0)noise_x=5\r\n(0)nois_y=6\r\n(0)type=cos\r\n"
                  "(1)x=30\r\n(1)type=sin\r\n"
                  "[camera_pan]\r\nstart_time=0\r\nfinish_time=1200\r\n(0)scale=1\r\n(0)alpha=255\r\n"
                  "[odd]\r\n(0)type=Sin\r\n");
    SceneSequence show(Base());
    ASSERT_EQ(show.scenes.size(), 1u);
    const Scene& s = *show.scenes[0];
    EXPECT_EQ(s.nextSceneTime, 250);
    ASSERT_EQ(s.elements.size(), 2u);
    ASSERT_EQ(s.cameras.size(), 1u);
    EXPECT_EQ(s.duration, 1200u);
    const SceneElement& star = *s.elements[0];
    EXPECT_EQ(star.startTime, 100u);
    EXPECT_EQ(star.centerX, 3.0f);
    EXPECT_EQ(star.centerY, -4.0f);
    EXPECT_NEAR(star.key0.angle, 3.1415927f / 2, 1e-6);
    EXPECT_EQ(star.key0.frame, 2);
    EXPECT_EQ(star.key0.noiseY, 6.0f);
    EXPECT_EQ(star.key0.type, SCENE_KEY_COS);
    EXPECT_EQ(star.key1.type, SCENE_KEY_SIN);
    // Missing scale and alpha read as 0, a missing image as none.
    EXPECT_EQ(star.key1.scale, 0.0f);
    EXPECT_EQ(star.key1.alpha, 0.0f);
    EXPECT_EQ(star.image, nullptr);
    EXPECT_EQ(star.font, nullptr);
    // Types match exactly.
    EXPECT_EQ(s.elements[1]->key0.type, SCENE_KEY_LINEAR);
}

// Pictures drawn through the software path into memory.
class SceneDrawTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        FillSpanTable();
        dest.Create(800, 600);
        // Four 10 x 10 frames of a strip, one colour each.
        strip.Create(10, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 10; ++x)
                strip.GetBits()[y * 10 + x] = kFrameColors[y / 10];
        strip.BitsChanged();
    }
    uint32_t At(int x, int y) { return dest.GetBits()[y * 800 + x] & 0xFFFFFFu; }

    static constexpr uint32_t kFrameColors[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
    Orvo::MemoryImage dest;
    Orvo::MemoryImage strip;
};

TEST_F(SceneDrawTest, AStripOfFourFramesCyclesTwiceFromFrameZeroToEight)
{
    SceneElement e;
    e.image = &strip;
    e.frameCount = 4;
    e.frameWidth = 10;
    e.frameHeight = 10;
    e.finishTime = 800;
    e.key0.x = e.key1.x = 395.0f;  // the frame's top-left corner: centred on (400, 300)
    e.key0.y = e.key1.y = 295.0f;
    e.key1.frame = 8;
    SceneKey camera;
    Orvo::Graphics g(&dest);
    for (uint32_t t = 0; t <= 700; t += 100) {
        DrawSceneElement(t, e, g, camera);
        EXPECT_EQ(At(400, 300), kFrameColors[(t / 100) % 4] & 0xFFFFFFu) << t;
    }
    // Outside its window nothing is drawn.
    dest.Clear();
    DrawSceneElement(801, e, g, camera);
    EXPECT_EQ(At(400, 300), 0u);
}

TEST_F(SceneDrawTest, DrawingAShakingElementJittersWithoutTouchingTheSharedGenerator)
{
    // A single red pixel shaken by 20 pixels sideways: its drawn place moves
    // from frame to frame, but how often it is drawn leaves the game's random
    // sequence as it was (a replay draws other frames than its recording).
    Orvo::MemoryImage dot;
    dot.Create(1, 1);
    dot.GetBits()[0] = 0xFFFF0000u;
    dot.BitsChanged();
    SceneElement e;
    e.image = &dot;
    e.frameWidth = e.frameHeight = 1;
    e.finishTime = 100;
    e.key0.x = 400.0f;
    e.key0.y = 300.0f;
    e.key0.noiseX = 20.0f;
    SceneKey camera;
    Orvo::Graphics g(&dest);
    gRandomState = kRandomSeed;
    std::set<int> places;
    for (int i = 0; i < 8; ++i) {
        dest.Clear();
        DrawSceneElement(0, e, g, camera);
        for (int x = 370; x < 430; ++x)
            if (At(x, 300) != 0)
                places.insert(x);
    }
    EXPECT_GT(places.size(), 2u);
    EXPECT_EQ(gRandomState, kRandomSeed);
    // The scene's update still shakes its camera with the shared generator.
    Scene scene;
    scene.active = 1;
    scene.duration = 1000;
    auto shaking = std::make_unique<SceneElement>();
    shaking->finishTime = 1000;
    shaking->key0.noiseX = 5.0f;
    scene.cameras.push_back(std::move(shaking));
    UpdateScene(scene);
    EXPECT_NE(gRandomState, kRandomSeed);
}

TEST_F(SceneDrawTest, FlipMirrorsInPlaceAndTheCameraPansAndZoomsAboutTheCentre)
{
    // A frame whose left half is red and right half blue.
    Orvo::MemoryImage halves;
    halves.Create(20, 10);
    for (int i = 0; i < 200; ++i)
        halves.GetBits()[i] = i % 20 < 10 ? 0xFFFF0000u : 0xFF0000FFu;
    halves.BitsChanged();
    SceneElement e;
    e.image = &halves;
    e.frameWidth = 20;
    e.frameHeight = 10;
    e.finishTime = 100;
    e.key0.x = 190.0f;
    e.key0.y = 95.0f;
    SceneKey camera;
    Orvo::Graphics g(&dest);
    DrawSceneElement(0, e, g, camera);
    EXPECT_EQ(At(195, 100), 0xFF0000u);
    EXPECT_EQ(At(205, 100), 0x0000FFu);
    dest.Clear();
    e.flipX = 1;
    DrawSceneElement(0, e, g, camera);
    EXPECT_EQ(At(195, 100), 0x0000FFu);
    EXPECT_EQ(At(205, 100), 0xFF0000u);
    // The camera pans by its position and zooms about the screen centre.
    dest.Clear();
    e.flipX = 0;
    camera.x = -100.0f;
    camera.y = -100.0f;
    camera.scale = 2.0f;
    DrawSceneElement(0, e, g, camera);
    // Centre: ((200 - 400 + 100) x 2 + 400, (100 - 300 + 100) x 2 + 300) = (200, 100).
    EXPECT_EQ(At(185, 100), 0xFF0000u);  // 20 px wide halves after the zoom
    EXPECT_EQ(At(215, 100), 0x0000FFu);
    EXPECT_EQ(At(170, 100), 0u);
}

TEST_F(SceneDrawTest, TheCinemaBarsCoverTopAndBottomOverThePictures)
{
    gImageCache = nullptr;
    WriteScene(0, Element("a", 0, 1000));
    SceneSequence show(Base());
    ASSERT_EQ(show.scenes.size(), 1u);
    for (int i = 0; i < 480000; ++i)
        dest.GetBits()[i] = 0xFFFFFFFFu;
    dest.BitsChanged();
    Orvo::Graphics g(&dest);
    DrawSceneSequence(show, g);
    EXPECT_EQ(At(10, 10), 0u);
    EXPECT_EQ(At(10, 149), 0u);
    EXPECT_EQ(At(10, 150), 0xFFFFFFu);
    EXPECT_EQ(At(10, 449), 0xFFFFFFu);
    EXPECT_EQ(At(790, 450), 0u);
    EXPECT_EQ(At(790, 599), 0u);
}

}  // namespace

namespace {

// Every cut and a byte flipped at every place of the sample scene, cast and
// plate files: each loads, plays and ends without harm.
TEST(StoryFiles, TruncatedAndCorruptedFilesLoadAndPlayWithoutHarm)
{
    TestSupport::TempDir dir;
    for (const char* name : {"story/scene_0.ini", "story/char.ini", "tutorial/tutorial.ini"}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Platform::ReadWholeFile(std::string(TestSupport::GameDataDir()) + "/data/" + name, bytes)) << name;
        const std::string good(bytes.begin(), bytes.end());
        ASSERT_FALSE(good.empty()) << name;
        for (size_t cut = 0; cut <= good.size(); cut += 7) {
            for (int corrupt = 0; corrupt < 2; ++corrupt) {
                std::string text = good.substr(0, cut);
                if (corrupt != 0 && !text.empty())
                    text[cut / 2] = char(text[cut / 2] ^ 0x5A);
                dir.Write("show_0.ini", text);
                IniReleaseCache();
                SceneSequence show(dir.File("show"));
                for (int i = 0; i < 30; ++i)
                    UpdateSceneSequence(show);
                for (const auto& scene : show.scenes)
                    for (const auto& element : scene->elements) {
                        EXPECT_LE(element->finishTime, scene->duration);
                        const float p = SceneProgress(*element, scene->time);
                        EXPECT_FALSE(std::isnan(p));
                    }
                StoryDialogue story;
                LoadStoryCharacters(story, dir.File("show_0.ini"));
                LoadStoryScript(story, dir.File("show_0.ini"));
                StartStory(story, true, true);
                for (int i = 0; i < 30; ++i)
                    UpdateStory(story);
                TutorialPlate plate;
                LoadTutorialSettings(plate, "main", dir.File("show_0.ini"));
            }
        }
    }
}

}  // namespace
