// What the application lends the framework (font services, the resource
// load host, the music interface on its audio device) and the questions
// about hardware acceleration it asks when it ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "framework/app/resource_manager.hpp"
#include "framework/fonts/font_data.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/sound/bass_music_interface.hpp"
#include "framework/sound/fmod_music_interface.hpp"
#include "framework/sound/music_interface.hpp"
#include "framework/sound/sound_manager.hpp"
#include "tests/framework/app/shell_test_support.hpp"

using namespace Orvo;
using ShellTest::TestApp;

namespace {

class ShellFrameworkServicesTest : public ::testing::Test {
protected:
    ShellTest::VirtualClock clock;
    TestSupport::TempDir dir;
};

TEST_F(ShellFrameworkServicesTest, FontsAndResourcesUseTheApplicationsImagesBoxesAndSounds)
{
    {
        TestApp app(dir);
        app.Init();
        ASSERT_NE(app.soundManager, nullptr) << "disabled sound still gives a silent manager";
        ResourceLoadHost* host = app.resourceManager->GetLoadHost();
        EXPECT_EQ(host->GetSoundManager(), app.soundManager);

        bool created = false;
        SharedImageHandle fromFont = GetFontAppServices().getSharedImage(&app, "!glyphs", "", &created);
        EXPECT_TRUE(created);
        bool isNew = true;
        SharedImageHandle fromApp = app.GetSharedImage("!GLYPHS", "", &isNew);
        EXPECT_FALSE(isNew);
        EXPECT_EQ(fromFont.Get(), fromApp.Get());
        SharedImageHandle fromResources = host->GetSharedImage("!Glyphs", "", &isNew);
        EXPECT_FALSE(isNew);
        EXPECT_EQ(fromResources.Get(), fromApp.Get());

        GetFontAppServices().popup(&app, "Font file is broken");
        ASSERT_EQ(app.headless->MessageBoxLog().size(), 1u);
        EXPECT_EQ(app.headless->MessageBoxLog()[0].text, "Font file is broken");

        MemoryImage* copy = GetFontAppServices().copyImage(&app, fromApp.Get());
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, fromApp.Get());
        delete copy;
    }
    // Two applications at once share the services; when both are gone a
    // font of no application still works.
    {
        TestApp first(dir);
        {
            TestApp second(dir);
        }
        GetFontAppServices().popup(&first, "still first");
        ASSERT_EQ(first.headless->MessageBoxLog().size(), 1u);
        EXPECT_EQ(first.headless->MessageBoxLog()[0].text, "still first");
    }
    GetFontAppServices().popup(nullptr, "to the debug output");
    bool created = false;
    SharedImageHandle orphan = GetFontAppServices().getSharedImage(nullptr, "!orphan", "", &created);
    EXPECT_TRUE(created);
    EXPECT_NE(orphan.Get(), nullptr);
}

TEST_F(ShellFrameworkServicesTest, TheMusicInterfaceFollowsTheSoundSettingsAndPlaysOnTheAudioDevice)
{
    struct Case {
        bool disabled;
        bool fmod;
        const std::type_info& type;
    };
    const Case cases[] = {
        {true, false, typeid(MusicInterface)},
        {true, true, typeid(MusicInterface)},
        {false, false, typeid(BassMusicInterface)},
        {false, true, typeid(FModMusicInterface)},
    };
    for (const Case& c : cases) {
        TestApp app(dir);
        app.soundDisabled = c.disabled;
        app.useFModMusic = c.fmod;
        std::unique_ptr<MusicInterface> music(app.CreateMusicInterface(nullptr));
        ASSERT_NE(music, nullptr);
        const MusicInterface& ref = *music;
        EXPECT_EQ(typeid(ref), c.type) << c.disabled << c.fmod;
    }

    // Init opens the device and hands it to both.
    setenv("ORVO_AUDIO", "offline", 1);
    {
        TestApp app(dir);
        app.soundDisabled = false;
        app.Init();
        EXPECT_NE(app.soundManager, nullptr);
        EXPECT_NE(dynamic_cast<BassMusicInterface*>(app.musicInterface), nullptr);
    }
    // No device: a silent sound manager that accepts the loads of the
    // resource manager (a sound file it never reads), and music keeps
    // working unheard.
    setenv("ORVO_AUDIO", "none", 1);
    {
        TestApp app(dir);
        app.soundDisabled = false;
        app.Init();
        ASSERT_NE(app.soundManager, nullptr);
        EXPECT_FALSE(app.soundManager->IsReady());
        const int id = app.soundManager->FindFreeSoundId();
        ASSERT_GE(id, 0);
        EXPECT_TRUE(app.soundManager->LoadSound(id, "data/sound/none_such"));
        EXPECT_NE(app.soundManager->CreateInstance(id), nullptr) << "a silent instance accepts every call";
        EXPECT_NE(dynamic_cast<BassMusicInterface*>(app.musicInterface), nullptr);
    }
    unsetenv("ORVO_AUDIO");
}

// The answers given to the boxes of one run and the "Is3D" value it left.
struct AccelerationRun {
    std::vector<std::string> texts;
    bool stored = false;
    int value = -1;
};

class HardwareAccelerationTest : public ShellFrameworkServicesTest {
protected:
    void TearDown() override { gSceneBeginFailed = 0; }

    // storedBefore: -1 none, else the value; is3D and changed: the state at
    // the end; answer: the answer to every box.
    AccelerationRun Run(int storedBefore, bool is3D, bool changed, bool sceneFailed, int answer)
    {
        AccelerationRun run;
        {
            auto app = std::make_unique<TestApp>(dir);
            app->captionPrefix = "Sample";
            app->Init();
            app->RegistryEraseValue("Is3D");
            if (storedBefore >= 0)
                app->RegistryWriteBoolean("Is3D", storedBefore != 0);
            app->ddInterface->is3D = is3D;
            app->d3dSettingChanged = changed;
            gSceneBeginFailed = sceneFailed ? 1 : 0;
            app->headless->SetMessageBoxPolicy([&run, answer](const Platform::MessageBoxRecord& box) {
                EXPECT_EQ(box.caption, "Sample Hardware Acceleration Confirmation");
                EXPECT_EQ(box.flags, Platform::MsgBox::IconQuestion | Platform::MsgBox::YesNo);
                run.texts.push_back(box.text);
                return answer;
            });
            app.reset();
        }
        Platform::SettingsStore store(dir.File("settings.dat"));
        Platform::SettingValue value;
        run.stored = store.GetValue("SOFTWARE\\OrvoTest\\Shell", "Is3D", value);
        if (run.stored && value.data.size() == 4)
            run.value = value.data[0];
        return run;
    }
};

TEST_F(HardwareAccelerationTest, SwitchedOnWithoutARecommendationAsksAndANoLeavesTheSettingUnwritten)
{
    AccelerationRun no = Run(-1, true, true, false, Platform::MsgBox::IdNo);
    ASSERT_EQ(no.texts.size(), 1u);
    EXPECT_EQ(no.texts[0].rfind("Hardware Acceleration was switched on during this session.\r\n", 0), 0u);
    EXPECT_FALSE(no.stored);

    AccelerationRun yes = Run(-1, true, true, false, Platform::MsgBox::IdYes);
    EXPECT_EQ(yes.texts.size(), 1u);
    EXPECT_TRUE(yes.stored);
    EXPECT_EQ(yes.value, 1);

    // Asked once: a failed scene asks nothing more after that question.
    AccelerationRun failedToo = Run(-1, true, true, true, Platform::MsgBox::IdNo);
    EXPECT_EQ(failedToo.texts.size(), 1u);
}

TEST_F(HardwareAccelerationTest, AStoredSettingIsOverwrittenWithoutAQuestion)
{
    AccelerationRun on = Run(0, true, true, false, Platform::MsgBox::IdNo);
    EXPECT_TRUE(on.texts.empty());
    EXPECT_EQ(on.value, 1);
    AccelerationRun off = Run(1, false, true, false, Platform::MsgBox::IdNo);
    EXPECT_TRUE(off.texts.empty());
    EXPECT_EQ(off.value, 0);
    // Switched off with nothing stored: nothing to ask or write.
    AccelerationRun none = Run(-1, false, true, false, Platform::MsgBox::IdNo);
    EXPECT_TRUE(none.texts.empty());
    EXPECT_FALSE(none.stored);
}

TEST_F(HardwareAccelerationTest, AFailedSceneAsksWhetherToKeepItAndANoSwitchesItOff)
{
    AccelerationRun no = Run(1, true, false, true, Platform::MsgBox::IdNo);
    ASSERT_EQ(no.texts.size(), 1u);
    EXPECT_EQ(no.texts[0].rfind("Hardware Acceleration may not have been working correctly", 0), 0u);
    EXPECT_EQ(no.value, 0);

    AccelerationRun yes = Run(1, true, false, true, Platform::MsgBox::IdYes);
    EXPECT_EQ(yes.texts.size(), 1u);
    EXPECT_EQ(yes.value, 1);

    AccelerationRun quiet = Run(1, true, false, false, Platform::MsgBox::IdNo);
    EXPECT_TRUE(quiet.texts.empty());
    EXPECT_EQ(quiet.value, 1);
}

}  // namespace

namespace {

TEST_F(HardwareAccelerationTest, AFailedPresentClearsTheFailedSceneMark)
{
    TestApp app(dir);
    app.Init();
    gSceneBeginFailed = 1;
    // A 3D error at the end of a frame makes the present fail.
    app.ddInterface->is3D = true;
    gD3DErrorText = "EndScene: DDERR_GENERIC";
    app.PresentScreen(nullptr);
    EXPECT_EQ(gSceneBeginFailed, 0);
    EXPECT_FALSE(app.ddInterface->is3D);
    EXPECT_TRUE(app.displayLost);
    gD3DErrorText.clear();
    // The next present succeeds in 2D and the display is back.
    app.PresentScreen(nullptr);
    EXPECT_FALSE(app.displayLost);
}

}  // namespace
