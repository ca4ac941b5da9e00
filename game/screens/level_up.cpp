/*
 * Runs the results of a won level from reveal to the next screen. The constructor writes the
 * figures into hidden text lines, and the update shows them by a timer, then counts a bonus
 * level's stars. Buttons and keys end in a close request, which moves the profile on, picks the
 * next screen from it and asks for the change. That order matters, because the choice reads the
 * stage and level already moved on to.
 */
#include "game/screens/level_up.hpp"

#include <algorithm>
#include <cstdio>

#include "framework/base/debug_printf.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/profile/player_profile.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/screens/play_screen.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/text.hpp"
#include "game/world/res_ids.hpp"

namespace Orvo {

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeySpace = 32;
constexpr int kGameMenuDialogId = 107;
constexpr int kTickMs = 10;
// Compared by a strict greater-than on 10 ms ticks: after a line is revealed the next comes 210 ms
// later, or 60 ms once a key has been pressed.
constexpr int kRevealTime = 200, kFastRevealTime = 50;  // ms
constexpr int kStarCountTime = 50;                       // ms
// The star row of a bonus level: the first star's centre and the step.
constexpr int kStarRowX = 270, kStarRowY = 370, kStarStep = 10;
constexpr int kShopOfferScore = 3000;
constexpr int kBurstGlowPreset = 35, kBurstSparkPresets[2] = {36, 37};

// The result line revealed at each step (1 to 5).
const char* const kRevealOrder[CLevelUp::kRevealDone] = {nullptr,          "txtScoresVal",   "txtStarsVal",
                                                         "txtSecretsVal", "txtMonstersVal", "txtTimeVal"};

std::string Pair(int a, int b)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d / %d", a, b);
    return text;
}

}  // namespace

int ResultsNextScreen(PlayerProfile& p)
{
    // The last level of each of the five stages leads to its diamond show.
    static constexpr struct {
        uint32_t stage, level;
    } kShows[] = {{0, 6}, {1, 7}, {2, 8}, {3, 7}, {4, 6}};
    // Stage 2 with level 8 gives SCREEN_DIAMOND_FIRST + 2. Returning here leaves the shop state
    // alone, so an offer due at the same time waits for a later win.
    for (size_t i = 0; i < std::size(kShows); ++i)
        if (p.currentStage == kShows[i].stage && p.currentLevel == kShows[i].level)
            return SCREEN_DIAMOND_FIRST + int(i);
    // The state goes from 0 to 1 when the shop is offered and to 2 at the next win that gets this
    // far. With a score of 3200, the first such win leads to the shop and the following ones to
    // the map.
    if (p.shopOfferState == 0) {
        if (p.score >= uint32_t(kShopOfferScore)) {
            p.shopOfferState = 1;
            return SCREEN_SHOP;
        }
        return SCREEN_WORLD_MAP;
    }
    if (p.shopOfferState == 1)
        p.shopOfferState = 2;
    return SCREEN_WORLD_MAP;
}

CLevelUp::CLevelUp(const std::string& uiName, int id, int starsTotal_, int starsCollected_, int monstersTotal,
                   int monstersDefeated, int secretsTotal, int secretsFound, int timeSeconds, bool bonus_)
    : CBaseDialog(uiName, id, nullptr), bonus(bonus_), starsCollected(starsCollected_), starsTotal(starsTotal_)
{
    PlayMusicTrack(0);
    particles.Init(10, 500);
    char score[32];
    std::snprintf(score, sizeof score, "%07d", gCurrentProfile != nullptr ? int(gCurrentProfile->score) : 0);
    char time[32];
    // 125 seconds read "2 : 05".
    std::snprintf(time, sizeof time, "%d : %02d", timeSeconds / 60, timeSeconds % 60);
    const std::pair<const char*, std::string> lines[] = {
        {"txtScoresVal", score},
        {"txtStarsVal", Pair(starsCollected, starsTotal)},
        {"txtMonstersVal", Pair(monstersDefeated, monstersTotal)},
        {"txtSecretsVal", Pair(secretsFound, secretsTotal)},
        {"txtTimeVal", time},
    };
    for (const auto& [name, text] : lines) {
        // A line absent from the dialog's tree is passed over. The others are hidden because
        // RevealResult acts only on hidden objects.
        if (auto* line = FindObjectAs<sText>(name)) {
            line->SetText(text);
            line->SetVisible(false);
        }
    }
    starImage = GetDtmImage("stats-star");
    playScreen = GetPlayScreen();
}

CLevelUp::~CLevelUp()
{
    if (starImage != nullptr)
        ReleaseDtmImage("stats-star");
}

void CLevelUp::ForgetWidget(const Widget* gone)
{
    CBaseDialog::ForgetWidget(gone);
    // The pointer is dropped at once, as it must not outlive the widget. The dialog is not closed
    // here but by the flag in its next update.
    if (playScreen != nullptr && playScreen == gone) {
        playScreen = nullptr;
        playScreenGone = true;
    }
}

void CLevelUp::StartBurst(int cx, int cy)
{
    const float x = float(cx), y = float(cy);
    // When emitters run out the burst is just poorer: a missing glow still lets the sparks try,
    // and a missing spark emitter ends the burst.
    if (cParticleEmitter* glow = particles.FindFreeEmitter()) {
        cEmitterArea at, still;
        at.SetPoint(x, y);
        still.SetPoint(0.0f, 0.0f);
        glow->Start(0, at, still, 1.0f, gBuiltinParticlePresets[kBurstGlowPreset], 200, 0, 0);
    }
    for (int preset : kBurstSparkPresets) {
        cParticleEmitter* sparks = particles.FindFreeEmitter();
        if (sparks == nullptr)
            return;
        cEmitterArea ring, speed;
        ring.SetRing(x, y, 24.0f, 0.0f, 1.0f, 1.0f);
        speed.SetRing(0.0f, 0.0f, 1.5f, 0.0f, 1.0f, 1.0f);
        sparks->Start(100, ring, speed, 50.0f, gBuiltinParticlePresets[preset], 500, 200, 0);
    }
}

void CLevelUp::RevealResult(const std::string& objectName)
{
    sObject* object = FindObjectByName(objectName, objects);
    if (object == nullptr || object->IsVisible())
        return;
    // The reveal delay restarts here, not in Update. When a line is missing, already visible or
    // skipped, the timer stays past its limit and the next line follows on the next tick.
    timer = 0;
    if (gAppBase != nullptr && SOUND_SPLASH >= 0)
        gAppBase->PlaySample(SOUND_SPLASH);
    object->SetVisible(true);
    if (object->kind == OBJECT_KIND_TEXT || object->kind == OBJECT_KIND_SPRITE)
        StartBurst(object->x + object->width / 2, object->y + object->height / 2);
}

void CLevelUp::Update()
{
    if (playScreenGone) {
        // The level's screen has been left: its results have nowhere to go.
        gAppBase->KillDialog(id);
        // Nothing of the dialog is touched after the kill request.
        return;
    }
    CBaseDialog::Update();
    if (revealStep < kRevealDone) {
        timer += kTickMs;
        if ((fast && timer > kFastRevealTime) || timer > kRevealTime) {
            // A bonus level shows its stars as the count-up instead.
            if (!(bonus && revealStep == 2))
                RevealResult(kRevealOrder[revealStep]);
            revealStep += 1;
        }
    }
    // Entered in the same tick that finishes the last reveal step; the timer is shared by both
    // stages.
    if (revealStep == kRevealDone && bonus) {
        timer += kTickMs;
        // Counts up to the total, not the collected number, so the missed stars also appear one by
        // one.
        if (timer > kStarCountTime && starsCounted < starsTotal) {
            // With 10 stars collected, bursts come at stars 0, 4 and 8, at x = 270, 310 and 350.
            if (starsCounted < starsCollected && starsCounted % 4 == 0)
                StartBurst(kStarRowX + kStarStep * starsCounted, kStarRowY);
            starsCounted += 1;
            timer = 0;
            if (auto* line = FindObjectAs<sText>("txtStarsVal")) {
                // With 7 of 10 collected, the text stops at "7 / 10" while the row goes on to the
                // tenth star.
                line->SetText(Pair(std::min(starsCounted, starsCollected), starsTotal));
                line->SetVisible(true);
            }
        }
    }
    particles.Update();
    MarkDirty();
}

void CLevelUp::Draw(Graphics* g)
{
    CBaseDialog::Draw(g);
    if (bonus && starImage != nullptr) {
        const int a = fade.direction != 0 ? fade.objectAlpha : 255;
        const int w = starImage->GetWidth() / 2, h = starImage->GetHeight() / 2;
        g->SetTintImages(true);
        g->SetDrawMode(0);
        // Missed stars are grey and about 40 percent opaque: a full alpha of 255 becomes 99.
        // Scaling by the fade's alpha lets them fade with the dialog.
        g->SetColor(Color(200, 200, 200, (a * 100) >> 8));
        // Positions left of the row do not exist: none is drawn for them.
        for (int i = starsCounted - 1; i >= std::max(starsCollected - 1, 0); --i)
            g->DrawImage(starImage, kStarRowX + kStarStep * i - w, kStarRowY - h);
        // The collected stars come second, so they lie on top where neighbours overlap.
        g->SetColor(Color(255, 255, 255, a));
        for (int i = 0; i < starsCounted && i < starsCollected; ++i)
            g->DrawImage(starImage, kStarRowX + kStarStep * i - w, kStarRowY - h);
        g->SetTintImages(false);
    }
    particles.Draw(*g);
}

void CLevelUp::KeyDown(int key)
{
    // Stays set for the rest of the dialog, whichever key arrived.
    fast = true;
    CBaseDialog::KeyDown(key);
}

void CLevelUp::KeyUp(int key)
{
    // Only a press on the results goes on: a key held since the play (the
    // one that confirmed its banners) is let go here with nothing.
    releaseOfPressHere = keyPresses.Up(key);
    if ((key != kKeyEnter && key != kKeySpace) || fade.direction != 0 || !releaseOfPressHere)
        return;
    // A focused button takes the key; without this return Next would be pressed as well.
    if (keyFocus.Press(objects))
        return;
    sObject* scores = FindObjectByName("txtScoresVal", objects);
    // A tree without the score line still goes on.
    sListener* listener = scores != nullptr && scores->Listener() != nullptr ? scores->Listener() : this;
    listener->OnButton("btnNextLevel");
}

void CLevelUp::AdvanceOnce()
{
    if (advanced)
        return;
    // Set before the call and kept even without a play screen, so opening the menu and then
    // choosing Next moves the profile once.
    advanced = true;
    if (cGame* game = GetPlayScreen())
        game->AdvanceLevel();
    else
        OutputDebugPrintf("level results without a play screen: the profile stays on its level\n");
}

void CLevelUp::OnButton(std::string name)
{
    if (Closing())
        return;
    if (name == "btnMenu") {
        // The profile moves on before the menu opens, because the player may leave for the main
        // menu from there and not come back to Next.
        AdvanceOnce();
        (new CDialogGameMenu("dlgGame", kGameMenuDialogId, this, SCREEN_PLAY))->Show();
        // The base is not told, so this button does not close the results.
        return;
    }
    CBaseDialog::OnButton(name);
}

void CLevelUp::OnCloseRequest(std::string name)
{
    if (name == "btnReplay") {
        gAppBase->KillDialog(id);
        RequestScreenChange(SCREEN_PLAY, SCREEN_LOAD_LEVEL);
    } else if (name == "btnNextLevel") {
        // Must precede ResultsNextScreen, which would otherwise judge the level just won. Replay
        // skips this step. Without a profile the world map follows.
        AdvanceOnce();
        const int next = gCurrentProfile != nullptr ? ResultsNextScreen(*gCurrentProfile) : SCREEN_WORLD_MAP;
        gAppBase->KillDialog(id);
        RequestScreenChange(SCREEN_PLAY, next);
    }
}

}  // namespace Orvo
