/*
 * Shows the loading picture, tip and bar while the play screen is built inside a single Update
 * call. The build reports its percentage through a global handler, and SetProgress moves the bar
 * and presents frames itself. At 100 percent the continue button appears, and a click or key then
 * adds the finished play screen to the widget manager. The state runs from waiting through
 * building to done, and guards these steps.
 */
#include "game/screens/load_level.hpp"

#include <memory>
#include <string>

#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "game/profile/player_profile.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"
#include "game/screens/pending_level.hpp"
#include "game/screens/play_screen.hpp"
#include "game/ui/object_bar.hpp"
#include "game/world/map_file.hpp"

namespace Orvo {

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeySpace = 32;

// The progress handler is a plain function without a context argument, so it finds its screen
// through this pointer.
CLoadLevel* gLoadLevelScreen = nullptr;

void ForwardProgress(int32_t percent)
{
    if (gLoadLevelScreen != nullptr)
        gLoadLevelScreen->SetProgress(percent);
}

}  // namespace

CLoadLevel::CLoadLevel(const std::string& uiName) : CBaseMenu(uiName)
{
    bar = dynamic_cast<sObjectBar*>(FindObject("sprBar"));
    if (bar != nullptr)
        bar->SetInteractive(false);
    continueButton = FindObject("btnClickHere");
    if (continueButton != nullptr)
        continueButton->SetVisible(false);
    // The stage counts from 0 and the pictures from 1: stage 2 shows "sprLoading3". Without a
    // profile the first picture is shown.
    const uint32_t stage = gCurrentProfile != nullptr ? gCurrentProfile->currentStage : 0;
    for (int i = 1; i <= 5; ++i)
        if (sObject* picture = FindObject("sprLoading" + std::to_string(i)))
            picture->SetVisible(uint32_t(i) == stage + 1);
    LoadTutorialSettings(tipPlate, "tips");
    LoadTutorialTip(gPendingTipName, tip);
    gLoadLevelScreen = this;
    SetLoadProgressHandler(ForwardProgress);
}

CLoadLevel::~CLoadLevel()
{
    ReleaseTutorialTip(tip);
    // A newer loading screen may have registered itself meanwhile; its handler must survive the
    // end of this one.
    if (gLoadLevelScreen == this) {
        gLoadLevelScreen = nullptr;
        SetLoadProgressHandler(nullptr);
    }
}

void CLoadLevel::Update()
{
    CBaseMenu::Update();
    MarkDirty();
    // The build blocks the update loop, so it waits until the fade has finished.
    if (state != LOAD_WAITING || GetFadeState() != FADE_IDLE || gGameApp == nullptr)
        return;
    // Set before the build, since SetProgress ignores reports in any other state; it also keeps a
    // later update from building twice.
    state = LOAD_BUILDING;
    // The play screen joins the widget manager only when the player goes on.
    // A play screen left from before goes first.
    if (std::unique_ptr<CBaseMenu> old = gGameApp->TakeScreen(SCREEN_PLAY))
        gGameApp->widgetManager->RemoveWidget(old.get());
    gGameApp->PutScreen(SCREEN_PLAY, std::make_unique<cGame>("mnGame", gPendingLastOfMap, gPendingLastOfStage,
                                                             gPendingMapFile, gPendingBonusLevel));
}

void CLoadLevel::Draw(Graphics* g)
{
    CBaseMenu::Draw(g);
    g->SetColor(Color(255, 255, 255, 255));
    g->SetTintImages(true);
    DrawTutorialPlate(tipPlate, *g, tip);
    g->SetTintImages(false);
}

void CLoadLevel::SetProgress(int percent)
{
    if (state != LOAD_BUILDING)
        return;
    if (bar != nullptr) {
        // The bar takes a fraction: 45 percent becomes 0.45.
        bar->SetValue(float(percent) * 0.01f);
        bar->Update(0);
    }
    // No frame is drawn while the play screen is built: this screen draws
    // itself straight into the display and shows it.
    if (gGameApp != nullptr && gGameApp->ddInterface != nullptr && gGameApp->ddInterface->GetScreenImage() != nullptr) {
        Graphics g(gGameApp->ddInterface->GetScreenImage());
        Draw(&g);
        gGameApp->PresentScreen(nullptr);
        directFrames += 1;
    }
    // Comes after the direct frame, so the button first shows in the next one drawn. Leaving the
    // building state makes further reports do nothing.
    if (percent >= 100) {
        state = LOAD_DONE;
        if (sObject* text = FindObject("txtLoading"))
            text->SetVisible(false);
        if (continueButton != nullptr)
            continueButton->SetVisible(true);
    }
}

void CLoadLevel::KeyUp(int key)
{
    CBaseMenu::KeyUp(key);
    // Before loading is done the key does nothing, as with the button below.
    if ((key == kKeyEnter || key == kKeySpace) && releaseOfPressHere && state == LOAD_DONE)
        Continue();
}

void CLoadLevel::OnButton(std::string name)
{
    if (name == "btnClickHere" && state == LOAD_DONE)
        Continue();
}

void CLoadLevel::Continue()
{
    CBaseMenu* play = gGameApp != nullptr ? gGameApp->Screen(SCREEN_PLAY) : nullptr;
    if (play == nullptr)
        return;
    // The play screen takes this screen's size before it joins the widget manager, and it joins
    // before the change to it is requested.
    play->Resize(0, 0, mWidth, mHeight);
    gGameApp->widgetManager->AddWidget(play);
    RequestScreenChange(SCREEN_LOAD_LEVEL, SCREEN_PLAY);
}

}  // namespace Orvo
