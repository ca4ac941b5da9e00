/*
 * Plays picture sequences over the whole screen and chooses the screen that follows them. The
 * slide menu runs one show until it finishes or is skipped, then may send the player to the shop
 * before the map. The final menu alternates between a paused show with an epilogue dialogue and a
 * stretch of the show running on. In both, the done flag lets the screen change be requested once,
 * and the destructor releases the pictures.
 */
#include "game/screens/slide_menu.hpp"

#include "framework/graphics/graphics.hpp"
#include "game/profile/player_profile.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/screens/story_dialogue.hpp"
#include "game/world/image_cache.hpp"

namespace Orvo {

namespace {

constexpr int kGameMenuDialogId = 107;
constexpr uint32_t kShopOfferScore = 3000;
constexpr const char* kFinalShow = "DATA\\STORY\\final";
constexpr const char* kEpilogues[3] = {"DATA\\STORY\\epilog0.ini", "DATA\\STORY\\epilog1.ini",
                                       "DATA\\STORY\\epilog2.ini"};
constexpr int kFirstPlayOn = 200;  // updates the show plays between epilogues
constexpr int kSecondPlayOn = 300;

// The scene pictures are held by the image cache unlocked and untagged:
// they leave memory with the screen.
void ReleaseSlides(std::unique_ptr<SceneSequence>& slides)
{
    if (slides != nullptr)
        ClearScenes(*slides);
    slides.reset();
    // Comes last, because the scenes should have let go of their pictures before unlocked images
    // are dropped.
    PurgeUnlockedImages();
}

}  // namespace

void DrawSlideScreen(SceneSequence& slides, Graphics& g)
{
    g.SetDrawMode(0);
    g.SetTintImages(true);
    // Black goes over the whole 800 by 600 area first, so nothing of the last frame shows where a
    // scene leaves gaps. Tinting is switched off again at the end for what the caller draws next.
    g.SetColor(Color(0, 0, 0, 255));
    g.FillRect(0, 0, 800, 600);
    DrawSceneSequence(slides, g);
    g.SetTintImages(false);
}

// --- the slide screen ---------------------------------------------------------

CSlideMenu::CSlideMenu(const std::string& uiName, const std::string& sceneName, int own, int next)
    : CBaseMenu(uiName), slides(std::make_unique<SceneSequence>("DATA\\STORY\\" + sceneName)), nextScreen(next),
      ownScreen(own)
{
}

CSlideMenu::~CSlideMenu() { ReleaseSlides(slides); }

void CSlideMenu::Update()
{
    CBaseMenu::Update();
    MarkDirty();
    if (gGamePaused == 0)
        UpdateSceneSequence(*slides);
    if (done == 0 && slides->finished != 0)
        FinishSlides();
}

void CSlideMenu::Draw(Graphics* g)
{
    DrawSlideScreen(*slides, *g);
    CBaseMenu::Draw(g);
}

void CSlideMenu::OnButton(std::string name)
{
    if (name == "btnSkip" && done == 0)
        FinishSlides();
    else if (name == "btnMenu")
        (new CDialogGameMenu("dlgGame", kGameMenuDialogId, this, ownScreen))->Show();
}

void CSlideMenu::FinishSlides()
{
    done = 1;
    if (nextScreen != SCREEN_WORLD_MAP || gCurrentProfile == nullptr) {
        RequestScreenChange(ownScreen, nextScreen);
        return;
    }
    PlayerProfile& p = *gCurrentProfile;
    // The shop is offered once per profile: with 2999 points the player goes to the map and the
    // state stays 0, with 3000 it becomes 1 and the shop opens, and the next show that leads to
    // the map turns it into 2.
    if (p.shopOfferState == 0 && p.score >= kShopOfferScore) {
        p.shopOfferState = 1;
        RequestScreenChange(ownScreen, SCREEN_SHOP);
        return;
    }
    if (p.shopOfferState == 1)
        p.shopOfferState = 2;
    RequestScreenChange(ownScreen, SCREEN_WORLD_MAP);
}

// --- the final screen ---------------------------------------------------------

CFinalMenu::CFinalMenu(const std::string& uiName)
    : CBaseMenu(uiName), slides(std::make_unique<SceneSequence>(kFinalShow))
{
    if (gStoryCharacters != nullptr) {
        ClearStoryLines(*gStoryCharacters);
        LoadStoryScript(*gStoryCharacters, kEpilogues[0]);
        StartStory(*gStoryCharacters, false, false);
    }
    // The show waits while the first epilogue runs; Update releases it.
    slides->paused = 1;
}

CFinalMenu::~CFinalMenu() { ReleaseSlides(slides); }

void CFinalMenu::StartEpilogue(const char* script)
{
    // Paused before the cast is tested, so without a cast the pause holds only until the next
    // Update finds the dialogue idle.
    slides->paused = 1;
    if (gStoryCharacters == nullptr)
        return;
    ClearStoryLines(*gStoryCharacters);
    LoadStoryScript(*gStoryCharacters, script);
    StartStory(*gStoryCharacters, false, false);
}

void CFinalMenu::Update()
{
    CBaseMenu::Update();
    MarkDirty();
    UpdateSceneSequence(*slides);
    // Without the cast there is no dialogue to wait for.
    if (gStoryCharacters != nullptr)
        UpdateStory(*gStoryCharacters);
    const bool idle = gStoryCharacters == nullptr || IsStoryIdle(*gStoryCharacters);
    if (done == 0 && slides->finished != 0) {
        RequestScreenChange(SCREEN_FINAL, SCREEN_WIN);
        done = 1;
        return;
    }
    // The first epilogue leads to 200 updates of the show, the second script to 300, and then
    // comes the third. The phases have no end of their own: after the third script they go round
    // between it and 300 more updates until the show finishes or is skipped.
    switch (phase) {
    case FINAL_FIRST_EPILOGUE:
    case FINAL_EPILOGUE:
        if (idle) {
            SkipScene(*slides);
            slides->paused = 0;
            countdown = phase == FINAL_FIRST_EPILOGUE ? kFirstPlayOn : kSecondPlayOn;
            phase = phase == FINAL_FIRST_EPILOGUE ? FINAL_PLAY_ON : FINAL_PLAY_ON_LAST;
        }
        break;
    case FINAL_PLAY_ON:
    case FINAL_PLAY_ON_LAST:
        if (countdown > 0) {
            countdown -= 1;
        } else {
            StartEpilogue(kEpilogues[phase == FINAL_PLAY_ON ? 1 : 2]);
            phase = FINAL_EPILOGUE;
        }
        break;
    default: break;
    }
}

void CFinalMenu::Draw(Graphics* g)
{
    DrawSlideScreen(*slides, *g);
    if (gStoryCharacters != nullptr)
        DrawStory(*gStoryCharacters, *g);
    CBaseMenu::Draw(g);
}

void CFinalMenu::KeyUp(int key)
{
    CBaseMenu::KeyUp(key);
    // Modifier keys are left out, so releasing Shift, for example, does not move the dialogue on.
    if (gStoryCharacters != nullptr && releaseOfPressHere && !IsModifierKey(key))
        NextStoryLine(*gStoryCharacters);
}

void CFinalMenu::ScreenMouseUp(int, int, int)
{
    if (gStoryCharacters != nullptr)
        NextStoryLine(*gStoryCharacters);
}

void CFinalMenu::OnButton(std::string name)
{
    if (name == "btnSkip" && done == 0) {
        RequestScreenChange(SCREEN_FINAL, SCREEN_WIN);
        done = 1;
    }
}

}  // namespace Orvo
