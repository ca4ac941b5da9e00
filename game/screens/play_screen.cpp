#include "game/screens/play_screen.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "framework/base/debug_printf.hpp"
#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/fonts/image_font.hpp"
#include "framework/graphics/image.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "game/effects/flying_pickups.hpp"
#include "game/hero/hero.hpp"
#include "game/objects/static_coin.hpp"
#include "game/objects/tutorial.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/screens/level_up.hpp"
#include "game/screens/story_dialogue.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/obj_button.hpp"
#include "game/ui/text.hpp"
#include "game/world/action_unit.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/map_file.hpp"
#include "game/world/map_types.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"
#include "platform/files/files.hpp"
#include "platform/window/window.hpp"

namespace Orvo {

const char* const kTypedCodes[] = {"qumix",    "qubrem",   "quhopstar", "qumelod1", "qumelod2",
                                   "qumelod3", "qumelod4", "qumelod5",  "qufree"};
const int kTypedCodeCount = int(sizeof(kTypedCodes) / sizeof(kTypedCodes[0]));

namespace {

constexpr const char* kHudFile = "DATA\\game_menu.ini";
constexpr int kTickMs = 10;
constexpr int kKeyEscape = 27;
// Pressed by the window system too when the game controller in use is
// pulled out.
constexpr int kKeyPause = 0x13;
constexpr int kGameMenuDialogId = 107;
constexpr int kLevelUpDialogId = 108;
constexpr int kPowerUpKinds[POWER_COUNT] = {BONUS_FREEZE, BONUS_SLEEP, BONUS_LAVA_BOOTS, BONUS_ICE_BOOTS};
constexpr int kPowerUpTimes[POWER_COUNT] = {10000, 10000, 15000, 15000};
// Hero control slots driven by the seven profile keys, in profile order.
constexpr int kKeySlots[kKeyBindingCount] = {CONTROL_LEFT,     CONTROL_RIGHT,     CONTROL_UP,      CONTROL_DOWN,
                                              CONTROL_JUMP_KEY, CONTROL_SLINK_KEY, CONTROL_WALK_KEY};
// The longest typed code; the buffer keeps no more than this.
constexpr size_t kTypedCodeMax = 9;

// A dark plate behind the banners that end the play keeps their white
// letters readable over any scenery, the white of an opened gate included.
// It covers the lines with a margin, softened at its edges, and comes and
// goes with the letters.
void DrawBannerPlate(Graphics* g, const LetterText (&lines)[3])
{
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN, alpha = 0;
    bool any = false;
    for (const LetterText& line : lines)
        any = JoinVisibleLetterBounds(line, left, top, right, bottom, alpha) || any;
    if (!any || alpha == 0)
        return;
    constexpr int kMarginX = 24, kMarginY = 10, kSoftEdge = 6;
    const int width = right - left, height = bottom - top;
    g->SetColor(Color(0, 0, 0, alpha * 80 / 255));
    g->FillRect(left - kMarginX - kSoftEdge, top - kMarginY, width + 2 * (kMarginX + kSoftEdge), height + 2 * kMarginY);
    g->FillRect(left - kMarginX, top - kMarginY - kSoftEdge, width + 2 * kMarginX, kSoftEdge);
    g->FillRect(left - kMarginX, bottom + kMarginY, width + 2 * kMarginX, kSoftEdge);
    g->SetColor(Color(0, 0, 0, alpha * 120 / 255));
    g->FillRect(left - kMarginX, top - kMarginY, width + 2 * kMarginX, height + 2 * kMarginY);
    g->SetColor(Color(255, 255, 255));
}

// The banners of each event: key, font, anchor and hold of up to three
// lines.
struct BannerSpec {
    const char* key;
    const char* font;
    int x, y, hold;
};
enum BannerEvent { BANNER_LIFE_LOST, BANNER_TIME_OUT, BANNER_ITEMS, BANNER_GAME_OVER, BANNER_LEVEL_UP, BANNER_GAME_WON, BANNER_SECRET };
const BannerSpec kBanners[][3] = {
    {{"lost_life", "FONT_STAGE", 400, 280, -1}, {"try_again", "FONT_GENERAL", 400, 320, -1}, {}},
    {{"game_timeout", "FONT_STAGE", 400, 280, -1}, {"try_again", "FONT_GENERAL", 400, 320, -1}, {}},
    {{"game_item_gather0", "FONT_STAGE", 400, 260, -1},
     {"game_item_gather1", "FONT_STAGE", 400, 320, -1},
     {"try_again", "FONT_GENERAL", 400, 380, -1}},
    {{"game_over", "FONT_STAGE", 400, 280, 5000}, {"try_again", "FONT_GENERAL", 400, 320, 5000}, {}},
    {{"level_up", "FONT_STAGE", 400, 280, 5000}, {"try_again", "FONT_GENERAL", 400, 320, 5000}, {}},
    {{"game_win", "FONT_STAGE", 400, 280, 5000}, {"try_again", "FONT_GENERAL", 400, 320, 5000}, {}},
    {{"secret1", "FONT_STAGE", 400, 450, 1300}, {"secret2", "FONT_STAGE", 400, 500, 1500}, {}},
};

cGame* gCurrentPlayScreen = nullptr;

bool TestMapMode() { return !gTestMapName.empty(); }

// The level a test map stands for: the first line of "test.level" beside
// it, the map's name as scripts/play_level.sh writes it ("map3-9", or
// "3-9"); stage and level counted from 0. False without the file or with
// a line that names no level a profile can hold.
bool ReadTestMapLevel(uint32_t& stage, uint32_t& level)
{
    FILE* file = Platform::OpenFile("test.level", "rb");
    if (file == nullptr)
        return false;
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    const char* text = std::strncmp(line, "map", 3) == 0 ? line + 3 : line;
    unsigned s = 0, l = 0;
    char rest = 0;
    if (!read || std::sscanf(text, "%u-%u%c", &s, &l, &rest) < 2 || (rest != 0 && rest != '\n' && rest != '\r') ||
        s < 1 || s > unsigned(kStageCount) || l < 1 || l > unsigned(kLevelsPerStage))
        return false;
    stage = s - 1;
    level = l - 1;
    return true;
}

int16_t TypeOfObject(const cInstance* object) { return object->GetProto() != nullptr ? object->GetProto()->type : int16_t(-1); }

}  // namespace

cGame* GetPlayScreen() { return gCurrentPlayScreen; }

int CountLevelStars(uint32_t mask) { return std::popcount(mask & ((1u << kMaxLuckyStars) - 1u)); }

// --- construction -----------------------------------------------------------

cGame::cGame(const std::string& uiName, uint8_t lastOfMapFlag, uint8_t lastOfStageFlag, const std::string& mapFile,
             uint8_t bonus)
    : CBaseMenu(uiName), lastOfMap(lastOfMapFlag), lastOfStage(lastOfStageFlag), bonusLevel(bonus)
{
    for (int i = 0; i < POWER_COUNT; ++i)
        powerUps[i].bonusKind = kPowerUpKinds[i];
    // The temporary profile of a test-map run without players: the
    // defaults, never added to the list, so never saved.
    std::copy(std::begin(kDefaultKeys), std::end(kDefaultKeys), mTemporaryProfile.keys);
    mTemporaryProfile.lives = 3;

    ReportLoadProgress(0);
    menuButton = FindObject("btnMenu");
    menuSprite = FindObject("sprMenu");
    skipButton = FindObject("btnSkip");
    PlayerProfile& profile = Profile();
    // The level's story, when it has a script: the HUD waits for its end.
    if (gStoryCharacters != nullptr)
        ClearStoryLines(*gStoryCharacters);
    char storyPath[64];
    std::snprintf(storyPath, sizeof storyPath, "DATA\\STORY\\story%u-%u.ini", profile.currentStage + 1u,
                  profile.currentLevel + 1u);
    const bool story = !TestMapMode() && gStoryCharacters != nullptr && Platform::FileExists(storyPath);
    if (story)
        LoadStoryScript(*gStoryCharacters, storyPath);
    for (sObject* hudObject : {menuButton, menuSprite})
        if (hudObject != nullptr)
            hudObject->SetVisible(!story);
    if (skipButton != nullptr)
        skipButton->SetVisible(story);
    hudShown = story ? 0 : 1;

    if (profile.currentStage == 0 && profile.currentLevel == 0) {
        profile.score = 0;
        profile.lives = 3;
    }
    gGamePaused = 0;
    mLevel.ResetLevel();
    testMapNamed = TestMapMode() && ReadTestMapLevel(testMapStage, testMapLevel);
    mLevel.SetStage(uint8_t(testMapNamed ? testMapStage : profile.currentStage));
    mLevel.SetLivesKept(bonusLevel != 0);
    if (gStoryCharacters != nullptr) {
        StartStory(*gStoryCharacters, true, true);
        SetStoryActive(!IsStoryIdle(*gStoryCharacters));
    }

    ReportLoadProgress(0);
    gImageCacheGeneration += 1;
    if (gImageCache != nullptr)
        gImageCache->SetLevelTag(gImageCacheGeneration);
    mapFileName = mapFile;
    loadFailed = !mLevel.LoadLevel(mapFile.c_str(), &loadError);
    if (gImageCache != nullptr)
        gImageCache->SetLevelTag(0);
    PurgeOtherLevelImages();
    if (loadFailed)
        OutputDebugPrintf("the level %s did not load: %s\n", mapFile.c_str(), loadError.c_str());

    flyingPickups = std::make_unique<cFlyingPickups>();
    mLevel.StartCount(TestMapMode() ? 3 : profile.lives);
    // A bonus level keeps its lives (a death costs none).
    ApplyStarMasks();
    ReportLoadProgress(90);
    if (bonusLevel != 0)
        PlayMusicTrack(6);
    else
        PlayRandomTheme();
    for (LetterText& line : banners)
        ResetLetterText(line);
    ReadHudLayout(kHudFile, hud, bonusLayout);
    activePowerUpCount = 0;
    const BonusLayout& b = bonusLayout;
    for (int i = 0; i < POWER_COUNT; ++i)
        SetupAnimatedSprite(&mLevel.GetBonusKind(kPowerUpKinds[i]).animation, powerUps[i].icon, b.iconX, b.iconY, b.iconSizeX,
                            b.iconSizeY, b.plateX, b.plateY, b.plateImage, b.fontX, b.fontY, b.font);
    SetupTutorialPlate();
    // The pointer starts where it rests (not at the screen's corner), so
    // that the hero's first look at it is no move.
    TakePresentPointer(false);
    if (mLevel.GetHero() != nullptr) {
        mLevel.ForwardInputToHero(pointerX, pointerY, 0);
        mLevel.UpdateLevel();
    }
    inputHeld = continueRequested = 0;
    endState = END_NONE;
    resultsCommitted = 0;
    oxygenFade = 0;
    ReportLoadProgress(100);
    gCurrentPlayScreen = this;
    gPlayScreen = &mLevel;
}

cGame::~cGame()
{
    if (gCurrentPlayScreen == this)
        gCurrentPlayScreen = nullptr;
    if (gPlayScreen == &mLevel)
        gPlayScreen = nullptr;
    flyingPickups.reset();
    ClearTutorialTips(tutorialPlate);
    // The world goes with the level; the level's images after it.
}

PlayerProfile& cGame::Profile() { return gCurrentProfile != nullptr ? *gCurrentProfile : mTemporaryProfile; }

const PlayerProfile& cGame::Profile() const
{
    return gCurrentProfile != nullptr ? *gCurrentProfile : mTemporaryProfile;
}

cHero* cGame::Hero() const { return dynamic_cast<cHero*>(mLevel.GetHero()); }

uint32_t& cGame::CurrentStarMask()
{
    PlayerProfile& p = Profile();
    const uint32_t s = std::min<uint32_t>(p.currentStage, kStageCount - 1);
    const uint32_t l = std::min<uint32_t>(p.currentLevel, kLevelsPerStage - 1);
    return p.levels[s][l].starMask;
}

int cGame::TimeLimitSeconds() const
{
    if (mLevel.GetWorld() == nullptr)
        return 0;
    return mLevel.GetWorld()->GetSettings()[SETTING_TIME_LIMIT] | (mLevel.GetWorld()->GetSettings()[SETTING_TIME_LIMIT + 1] << 8);
}

// --- results ----------------------------------------------------------------

void cGame::ApplyStarMasks()
{
    const uint32_t mask = CurrentStarMask();
    // Stars numbered outside the mask cannot be recorded: they are refused.
    if (mLevel.GetWorld() != nullptr) {
        for (uint32_t i = 0; i < mLevel.GetWorld()->GetObjectList().count; ++i) {
            auto* coin = dynamic_cast<cStaticCoin*>(mLevel.GetWorld()->GetObjectList().At<cInstance>(i));
            if (coin != nullptr && coin->GetBonusKind() == BONUS_LUCKY_STAR && coin->OrderNumber() >= kMaxLuckyStars) {
                OutputDebugPrintf("lucky star number %d is outside 0-%d: it is left out of the level\n",
                                  int(coin->OrderNumber()), kMaxLuckyStars - 1);
                coin->ClearFlag(INSTANCE_ENABLED);
            }
        }
    }
    if (bonusLevel != 0) {
        // A bonus level's stars are won again from scratch: an earlier
        // play's leave the total now (never below 0) and its mask is
        // emptied. The file keeps them until the profile is next written.
        PlayerProfile& p = Profile();
        p.stars = std::max(0, p.stars - CountLevelStars(mask));
        CurrentStarMask() = 0;
        return;
    }
    starsTakenBefore = CountLevelStars(mask);
    if (mLevel.GetWorld() == nullptr)
        return;
    for (int bit = 0; bit < kMaxLuckyStars; ++bit) {
        if ((mask & (1u << bit)) == 0)
            continue;
        for (uint32_t i = 0; i < mLevel.GetWorld()->GetObjectList().count; ++i) {
            auto* coin = dynamic_cast<cStaticCoin*>(mLevel.GetWorld()->GetObjectList().At<cInstance>(i));
            if (coin != nullptr && coin->GetBonusKind() == BONUS_LUCKY_STAR && coin->OrderNumber() == bit) {
                coin->ClearFlag(INSTANCE_ENABLED);
                break;
            }
        }
    }
}

void cGame::CommitLevelResults()
{
    if (resultsCommitted != 0)
        return;
    PlayerProfile& p = Profile();
    p.score += uint32_t(mLevel.GetScore());
    mLevel.SetScore(0);
    p.lives = mLevel.GetLives();
    const int64_t stars = int64_t(p.stars) + mLevel.GetLuckyStarsTaken();
    p.stars = int32_t(std::clamp<int64_t>(stars, 0, INT32_MAX));
    resultsCommitted = 1;
}

void cGame::ShowLevelResults()
{
    CommitLevelResults();
    (new CLevelUp("dlgLevelUp", kLevelUpDialogId, mLevel.GetLuckyStarsTotal(), starsTakenBefore + mLevel.GetLuckyStarsTaken(), mLevel.GetEnemiesTotal(),
                  mLevel.GetEnemiesDefeated(), mLevel.GetSecretsTotal(), mLevel.GetSecretsFound(), int(mLevel.GetPlayTimeMs() / 1000u), false))
        ->Show();
}

int cGame::BonusStarAward() const
{
    const int limit = (endState == END_LIFE_LOST || endState == END_TIME_OUT) ? 20 : 30;
    const int64_t s = mLevel.GetScore(), t = mLevel.GetCoinScoreTotal();
    if (t < s)
        return limit;
    // Nothing to win and nothing won: no stars.
    if (t <= 0 || s <= 0)
        return 0;
    return int(std::lround(double(limit) * double(s) / double(t)));
}

void cGame::ShowBonusResults()
{
    if (resultsCommitted != 0)
        return;
    const int stars = BonusStarAward();
    // The award takes the place of the stars taken in play in the total;
    // its bits join the level's mask.
    mLevel.SetLuckyStars(stars, kMaxLuckyStars);
    CurrentStarMask() |= stars <= 0 ? 0u : (stars >= 32 ? 0xffffffffu : ((1u << stars) - 1u));
    CommitLevelResults();
    (new CLevelUp("dlgBonusComplete", kLevelUpDialogId, kMaxLuckyStars, stars, mLevel.GetEnemiesTotal(), mLevel.GetEnemiesDefeated(),
                  mLevel.GetSecretsTotal(), mLevel.GetSecretsFound(), int(mLevel.GetPlayTimeMs() / 1000u), true))
        ->Show();
}

void cGame::AdvanceLevel()
{
    PlayerProfile& p = Profile();
    if (lastOfStage != 0) {
        p.currentStage = lastOfMap != 0 ? 0u : p.currentStage + 1u;
        p.currentLevel = 0;
        if (p.furthestStage < p.currentStage) {
            p.furthestStage = p.currentStage;
            p.furthestLevel = p.currentLevel;
        }
    } else {
        p.currentLevel += 1;
        if (p.furthestStage == p.currentStage && p.furthestLevel < p.currentLevel)
            p.furthestLevel = p.currentLevel;
    }
    // The level's results and the progress go to disk at once, so that a game
    // that ends without its exit (killed, crashed) keeps them too.
    SaveProfiles();
}

// --- banners ----------------------------------------------------------------

void cGame::ShowBanners(int event)
{
    const bool secret = event == BANNER_SECRET;
    bannerPlate = !secret;
    TextEffect intro, outro;
    if (secret) {
        InitTextEffect(intro, TEXT_EFFECT_ZOOM | TEXT_EFFECT_FADE, 0, 0, 300, 40);
        intro.bounceAmplitude = 0.0f;
        intro.bounceTime = 0;
        intro.zoomAmplitude = -1.0f;
        outro = intro;
    } else {
        InitTextEffect(intro, TEXT_EFFECT_ZOOM | TEXT_EFFECT_BOUNCE | TEXT_EFFECT_FADE, 0, 0, 400, 40);
        intro.sound = SOUND_LETTER;
        intro.soundEvery = 2;
        InitTextEffect(outro, TEXT_EFFECT_FADE, 0, 0, 500, 0);
    }
    for (int i = 0; i < 3; ++i) {
        const BannerSpec& spec = kBanners[event][i];
        if (spec.key == nullptr) {
            ResetLetterText(banners[i]);
            continue;
        }
        auto* font = dynamic_cast<ImageFont*>(FontByResourceName(spec.font, nullptr));
        LayoutLetterText(banners[i], GetDtmText(spec.key), font, spec.x, spec.y, spec.hold, intro, outro);
        StartLetterTextIntro(banners[i]);
    }
    if (secret)
        return;
    static constexpr int kStates[] = {END_LIFE_LOST, END_TIME_OUT, END_ITEMS_GATHERED, END_GAME_OVER,
                                      END_LEVEL_WON, END_GAME_WON};
    endState = kStates[event];
}

namespace {

// A banner takes part while one of its letters is not idle: a reset line
// keeps its letters but shows none of them.
bool BannerInPlay(const LetterText& text)
{
    for (int i = 0; i < text.count; ++i)
        if (text.letters[size_t(i)].state != LETTER_IDLE)
            return true;
    return false;
}

}  // namespace

void cGame::HideBanners()
{
    for (LetterText& line : banners)
        if (BannerInPlay(line))
            ResetLetterText(line);
}

bool cGame::BannersAllShown() const
{
    for (const LetterText& line : banners)
        if (BannerInPlay(line) && !IsLetterTextShown(line))
            return false;
    return true;
}

bool cGame::BannersAllDone() const
{
    for (const LetterText& line : banners)
        if (BannerInPlay(line) && !IsLetterTextDone(line))
            return false;
    return true;
}

// --- the level context's reports --------------------------------------------

void cGame::OnLevelReset()
{
    endState = END_NONE;
    // The hero's reset released every control.
    slotsPressed = 0;
    for (int slot : {POWER_LAVA_BOOTS, POWER_ICE_BOOTS}) {
        powerUps[slot].timeLeft = 0;
        powerUps[slot].totalTime = 0;
    }
}

int32_t cGame::PowerUpTimeLeft(int slot) const { return powerUps[slot].timeLeft; }

void cGame::OnLevelEvent(LevelEvent event)
{
    switch (event) {
    case LevelEvent::LifeLost: ShowBanners(BANNER_LIFE_LOST); break;
    case LevelEvent::LevelWon: ShowBanners(lastOfMap != 0 && lastOfStage != 0 ? BANNER_GAME_WON : BANNER_LEVEL_UP); break;
    case LevelEvent::GameOver: ShowBanners(BANNER_GAME_OVER); break;
    case LevelEvent::TimeOut: ShowBanners(BANNER_TIME_OUT); break;
    case LevelEvent::ItemsGathered: ShowBanners(BANNER_ITEMS); break;
    case LevelEvent::SecretFound:
        ShowBanners(BANNER_SECRET);
        PlaySoundByName("SECRET");
        break;
    }
}

void cGame::SetupTutorialPlate()
{
    ClearTutorialTips(tutorialPlate);
    LoadTutorialSettings(tutorialPlate, "main");
    tutorialPlate.fade = 0;
    tutorialPlate.hasRequest = false;
    tutorialPlate.current = -1;
    if (mLevel.GetWorld() == nullptr)
        return;
    for (uint32_t i = 0; i < mLevel.GetWorld()->GetObjectList().count; ++i)
        if (auto* guide = dynamic_cast<cTutorial*>(mLevel.GetWorld()->GetObjectList().At<cInstance>(i)))
            AddTutorialTip(tutorialPlate, guide->TipKey());
}

void cGame::RequestTutorialTip(const char* tipKey)
{
    if (!IsStoryActive() && tipKey != nullptr)
        RequestTutorial(tutorialPlate, tipKey);
}

bool cGame::IsTutorialMessageShown() const { return CurrentTutorialTip(tutorialPlate) != nullptr; }

void cGame::StartPowerUp(int slot, int duration)
{
    if (FindActivePowerUp(slot) == nullptr)
        activePowerUps[activePowerUpCount++] = slot;
    powerUps[slot].timeLeft = duration;
    powerUps[slot].totalTime = duration;
}

PowerUpPlate* cGame::FindActivePowerUp(int slot)
{
    for (int i = 0; i < activePowerUpCount; ++i)
        if (activePowerUps[i] == slot)
            return &powerUps[slot];
    return nullptr;
}

void cGame::OnItemTaken(cInstance& taken)
{
    cInstance* item = &taken;
    auto* collectible = dynamic_cast<cCollectible*>(item);
    if (collectible == nullptr)
        return;
    const int16_t type = TypeOfObject(item);
    if (type != kTypeStaticCoin && type != kTypeDynamicCoin)
        return;
    const uint8_t kind = collectible->GetBonusKind();
    if (kind >= kBonusKindCount)
        return;
    vec2 target{float(hud.score.textX), float(hud.score.textY)};
    bool flies = true;
    if (kind == BONUS_LIFE || kind == BONUS_ARMOR) {
        target = vec2{float(hud.life.textX), float(hud.life.textY)};
    } else if (kind == BONUS_LUCKY_STAR) {
        auto* coin = dynamic_cast<cStaticCoin*>(item);
        flies = coin != nullptr;
        // A star is recorded at once, whatever becomes of the level.
        if (coin != nullptr && coin->OrderNumber() < kMaxLuckyStars)
            CurrentStarMask() |= 1u << coin->OrderNumber();
        target = vec2{float(hud.starTextX), float(hud.starTextY)};
    }
    if (flies && flyingPickups != nullptr) {
        const cBonusType& record = mLevel.GetBonusKind(kind);
        cFlyingPickup flight;
        const vec2 start = item->ToScreen(item->GetX(), item->GetY());
        // The flight starts as the coin looked: its frame and its mirroring.
        auto* unit = dynamic_cast<cActionUnit*>(item);
        const int32_t frame = unit != nullptr ? unit->GetPlayer().GetPosition() / 1024 : 0;
        FillFlyingPickup(flight, target, record.animation, frame, 0, 0xffffffffu, start, kind >= 2 ? 1 : 0);
        flight.SetFlip((item->GetProto()->flags & PROTO_FLIP_X) != 0, (item->GetProto()->flags & PROTO_FLIP_Y) != 0);
        flyingPickups->Add(flight);
    }
    if (kind >= BONUS_FREEZE && kind <= BONUS_ICE_BOOTS)
        StartPowerUp(kind - BONUS_FREEZE, kPowerUpTimes[kind - BONUS_FREEZE]);
}

bool cGame::IsPlayStopped() const { return endState != END_NONE; }

bool cGame::IsStoryActive() const { return storyActive; }

// --- update -----------------------------------------------------------------

void cGame::Update()
{
    if (!TestMapMode() && gGameApp != nullptr && gGameApp->Screen(SCREEN_LOAD_LEVEL) != nullptr &&
        GetFadeState() == FADE_DARKENING)
        return;
    CBaseMenu::Update();
    if (loadFailed) {
        // A level that does not load is not played: the player is told once
        // and goes back to the world map. The screen does nothing more until
        // it is replaced, so the player's score and lives stay as they were.
        if (GetFadeState() == FADE_IDLE && endState == END_NONE) {
            if (gGameApp != nullptr)
                gGameApp->TellPlayer(LevelLoadProblem());
            endState = END_GAME_OVER;
            RequestScreenChange(SCREEN_PLAY, SCREEN_WORLD_MAP);
        }
        return;
    }
    if (gGamePaused != 0) {
        // A box over the play or the lost focus: the pointer goes where the
        // player needs it meanwhile.
        pointerOffField = 1;
        return;
    }
    cHero* cat = Hero();
    if (cat != nullptr)
        cat->SetInputLocked(IsStoryActive());
    UpdateLevelStory();
    // The clock stands while the hero dies or wins.
    if (mLevel.GetHero() != nullptr &&
        (cat == nullptr || (cat->GetDeathState() == DEATH_NONE && cat->GetWinState() == WIN_NONE)))
        mLevel.AddPlayTime(kTickMs);
    if (endState != END_NONE && gGameApp != nullptr)
        gGameApp->SetCursor(0);
    FollowScreenMapping();
    mLevel.ForwardInputToHero(pointerX, pointerY, endState != END_NONE ? -1 : 0);
    mLevel.UpdateLevel();
    if (flyingPickups != nullptr)
        flyingPickups->Update();
    UpdateTutorialPlate(tutorialPlate);

    int kept = 0;
    for (int i = 0; i < activePowerUpCount; ++i) {
        PowerUpPlate& plate = powerUps[activePowerUps[i]];
        plate.icon.Step();
        plate.timeLeft = std::max(plate.timeLeft - kTickMs, 0);
        if (plate.timeLeft > 0)
            activePowerUps[kept++] = activePowerUps[i];
    }
    activePowerUpCount = kept;

    for (LetterText& line : banners)
        UpdateLetterText(line);
    // The air gauge fades in while the hero is in water and out after.
    if (cat != nullptr && cat->InWaterThisTick())
        oxygenFade = std::min(oxygenFade + 1, 20);
    else
        oxygenFade = std::max(oxygenFade - 1, 0);

    const bool confirmed = continueRequested != 0 && BannersAllShown();
    const bool finished = confirmed || BannersAllDone();
    switch (endState) {
    case END_LIFE_LOST:
        if (confirmed) {
            HideBanners();
            if (bonusLevel != 0 && !TestMapMode())
                ShowBonusResults();
            else
                mLevel.Reset();
        }
        break;
    case END_GAME_OVER:
        if (finished) {
            if (!TestMapMode()) {
                Profile().score = 0;
                Profile().lives = 3;
            }
            RequestScreenChange(SCREEN_PLAY, SCREEN_GAME_OVER);
        }
        break;
    case END_LEVEL_WON:
    case END_TIME_OUT:
    case END_ITEMS_GATHERED:
        if (resultsCommitted == 0 && finished && !TestMapMode()) {
            if (bonusLevel != 0)
                ShowBonusResults();
            else
                ShowLevelResults();
        }
        break;
    case END_GAME_WON:
        if (finished && resultsCommitted == 0) {
            if (!TestMapMode()) {
                CommitLevelResults();
                AdvanceLevel();
            }
            resultsCommitted = 1;
            RequestScreenChange(SCREEN_PLAY, SCREEN_FINAL);
        }
        break;
    default: break;
    }
    continueRequested = 0;
}

// --- drawing ----------------------------------------------------------------

HudView cGame::BuildHudView() const
{
    HudView view;
    const PlayerProfile& p = Profile();
    view.score = int64_t(mLevel.GetScore()) + int64_t(p.score);
    // A test map names the level it stands for when it is told which.
    view.stage = testMapNamed ? testMapStage : p.currentStage;
    view.level = testMapNamed ? testMapLevel : p.currentLevel;
    view.lives = mLevel.GetLives();
    view.health = mLevel.GetHealth();
    view.air = mLevel.GetAir();
    view.maxAir = mLevel.GetMaxAir();
    view.oxygenFade = oxygenFade;
    for (int i = 0; i < activePowerUpCount; ++i)
        view.powerUps[i] = &powerUps[activePowerUps[i]];
    view.powerUpCount = activePowerUpCount;
    view.bonusLevel = bonusLevel != 0;
    view.timeLimitSeconds = TimeLimitSeconds();
    view.timeLeftMs = view.timeLimitSeconds * 1000 - int(mLevel.GetPlayTimeMs());
    view.itemsGoal = mLevel.GetWorld() != nullptr && mLevel.GetWorld()->GetSettings()[SETTING_ITEMS_GOAL] != 0;
    view.coinRain = mLevel.GetWorld() != nullptr && mLevel.GetWorld()->GetSettings()[SETTING_COINS_PER_RAIN] != 0;
    view.coinsTaken = mLevel.GetCoinsTaken();
    view.coinsTotal = mLevel.GetCoinsTotal();
    view.stars = starsTakenBefore + mLevel.GetLuckyStarsTaken();
    return view;
}

void cGame::Draw(Graphics* g)
{
    if (!TestMapMode() && gGameApp != nullptr && gGameApp->Screen(SCREEN_LOAD_LEVEL) != nullptr &&
        GetFadeState() == FADE_DARKENING)
        return;
    g->SetColor(Color(0, 0, 0, 255));
    g->FillRect(0, 0, mWidth, mHeight);
    Graphics* previous = gCurrentGraphics;
    gCurrentGraphics = g;
    if (mLevel.GetWorld() != nullptr)
        DrawWorld(0, 0, mLevel.GetWorld());
    DrawHud(*g, hud, bonusLayout, BuildHudView());

    DrawTutorialPlateFaded(tutorialPlate, *g);
    if (bannerPlate)
        DrawBannerPlate(g, banners);
    for (LetterText& line : banners) {
        g->SetTintImages(true);
        DrawLetterText(g, line);
        g->SetTintImages(false);
    }
    if (gStoryCharacters != nullptr)
        DrawStory(*gStoryCharacters, *g);
    CBaseMenu::Draw(g);
    if (flyingPickups != nullptr)
        flyingPickups->Draw(*g);
    if (focusLost)
        DrawFocusLostPause(g);
    gCurrentGraphics = previous;
}

// The window lost the focus and the play stands: the picture is dimmed and
// says so, where it would otherwise look frozen.
void cGame::DrawFocusLostPause(Graphics* g)
{
    g->SetColor(Color(0, 0, 0, 128));
    g->FillRect(0, 0, mWidth, mHeight);
    Font* font = FontByResourceName("FONT_STAGE", FontByResourceName("FONT_GENERAL", nullptr));
    if (font == nullptr)
        return;
    const std::string text = GetDtmText("TXT_PAUSE");
    g->SetFont(font);
    g->SetColor(Color(255, 255, 255, 255));
    g->DrawString(text, (mWidth - font->TextWidth(text)) / 2, mHeight / 2);
}

// --- input ------------------------------------------------------------------

void cGame::PressFresh()
{
    if (inputHeld == 0)
        continueRequested = 1;
    inputHeld = 1;
}

void cGame::SetControlSlot(int slot, bool pressed)
{
    mLevel.SetHeroControl(slot, pressed, mLevel.GetPlayTimeMs());
    const uint16_t bit = uint16_t(1u << slot);
    slotsPressed = pressed ? uint16_t(slotsPressed | bit) : uint16_t(slotsPressed & ~bit);
}

void cGame::KeyDown(int key)
{
    hadInput = true;
    const PlayerProfile& p = Profile();
    int binding = -1;
    for (int i = 0; i < kKeyBindingCount && binding < 0; ++i)
        if (p.keys[i] == uint32_t(key))
            binding = i;
    const bool repeat = mWidgetManager != nullptr && mWidgetManager->mKeyRepeat;
    if (binding >= 0 && binding < 4) {
        SetControlSlot(kKeySlots[binding], true);
        mLevel.ForwardInputToHero(pointerX, pointerY, 1);
    } else if (binding >= 4) {
        SetControlSlot(kKeySlots[binding], true);
        mLevel.ForwardInputToHero(pointerX, pointerY, 0);
    } else if (key == kKeyEscape || key == kKeyPause) {
        // Only a press begun here: an Escape held since a box closed opens
        // no other. The key that opens the box is no "Press a key".
        if (!repeat)
            OpenGameMenu();
        return;
    }
    // "Press a key": a modifier (Alt of Alt+Enter) or a held key's repeat
    // is none.
    if (!IsModifierKey(key) && !repeat)
        PressFresh();
}

void cGame::KeyUp(int key)
{
    hadInput = true;
    const PlayerProfile& p = Profile();
    for (int i = 0; i < kKeyBindingCount; ++i) {
        if (p.keys[i] == uint32_t(key)) {
            SetControlSlot(kKeySlots[i], false);
            break;
        }
    }
    inputHeld = 0;
}

void cGame::ScreenMouseDown(int x, int y, int clickCount)
{
    hadInput = true;
    pointerX = x;
    pointerY = y;
    if (clickCount == 1 || clickCount == 2)
        SetControlSlot(CONTROL_LEFT_BUTTON, true);
    else if (clickCount == -1 || clickCount == -2)
        SetControlSlot(CONTROL_RIGHT_BUTTON, true);
    mLevel.ForwardInputToHero(pointerX, pointerY, -1);
    PressFresh();
}

void cGame::ScreenMouseUp(int x, int y, int clickCount)
{
    pointerX = x;
    pointerY = y;
    if (clickCount == 1 || clickCount == 2)
        SetControlSlot(CONTROL_LEFT_BUTTON, false);
    else if (clickCount == -1 || clickCount == -2)
        SetControlSlot(CONTROL_RIGHT_BUTTON, false);
    inputHeld = 0;
}

void cGame::GotFocus()
{
    CBaseMenu::GotFocus();
    // The first time the play has the input, what is held was pressed
    // elsewhere (the keys held through the fade come as held keys). The
    // window system may hand the play the input before it is told so: a
    // key or button it heard counts as having had it.
    if (hadInput)
        TakeHeldControls();
    hadInput = true;
}

void cGame::TakeHeldControls()
{
    if (mWidgetManager == nullptr)
        return;
    const WidgetManager& manager = *mWidgetManager;
    bool held[kHeroControlSlots] = {};
    // A key bound twice drives the first binding only, as a press does.
    const PlayerProfile& p = Profile();
    for (int i = 0; i < kKeyBindingCount; ++i) {
        const uint32_t key = p.keys[i];
        bool first = true;
        for (int j = 0; j < i; ++j)
            first = first && p.keys[j] != key;
        held[kKeySlots[i]] = first && key < uint32_t(kNumKeyStates) && manager.mKeyDown[key];
    }
    // The buttons of a press begun here; a box that opened took the
    // capture, and its press with it.
    const bool capture = manager.mLastDownWidget == this;
    held[CONTROL_LEFT_BUTTON] = capture && (manager.mDownButtons & 1) != 0;
    held[CONTROL_RIGHT_BUTTON] = capture && (manager.mDownButtons & 2) != 0;
    for (int slot = 0; slot < kHeroControlSlots; ++slot) {
        if (held[slot] == ((slotsPressed >> slot & 1u) != 0))
            continue;
        SetControlSlot(slot, held[slot]);
        // A key pressed meanwhile and held drives the cat as its press
        // would have: the arrows as the keyboard's steering.
        if (held[slot] && slot != CONTROL_LEFT_BUTTON && slot != CONTROL_RIGHT_BUTTON)
            mLevel.ForwardInputToHero(pointerX, pointerY, slot <= CONTROL_DOWN ? 1 : 0);
    }
    inputHeld = 0;
    continueRequested = 0;
}

void cGame::MouseMove(int x, int y)
{
    CBaseMenu::MouseMove(x, y);
    // On the Menu button the pointer is the button's: the hero keeps the
    // last place on the play field.
    auto* button = dynamic_cast<sObjButton*>(menuButton);
    if (button != nullptr && button->State() == sObjButton::STATE_HOVER) {
        pointerOffField = 1;
        return;
    }
    pointerX = x;
    pointerY = y;
    // Back from a button or a box over the play: the way the pointer went
    // there and back is no steering; the hero measures from here.
    if (pointerOffField != 0) {
        pointerOffField = 0;
        if (cHero* cat = Hero())
            cat->RetakeMouseReference();
    }
}

std::string cGame::LevelLoadProblem()
{
    const PlayerProfile& p = Profile();
    const std::string level = TestMapMode() ? std::string("The test level")
                                            : "Level " + std::to_string(p.currentStage + 1u) + "-" +
                                                  std::to_string(p.currentLevel + 1u);
    const std::string file = PlayerDataPath(mapFileName);
    const char* what = Platform::FileExists(mapFileName) ? "is damaged" : "is missing";
    return level + " cannot be played: its file \"" + file + "\" " + what + ". Back to the world map.";
}

void cGame::TakePresentPointer(bool askWindow)
{
    if (gGameApp == nullptr || gGameApp->widgetManager == nullptr)
        return;
    WidgetManager& manager = *gGameApp->widgetManager;
    pointerDestRect = manager.mMouseDestRect;
    pointerSourceRect = manager.mMouseSourceRect;
    int x = manager.mLastMouseX, y = manager.mLastMouseY;
    if (askWindow && gGameApp->windowSystem != nullptr) {
        gGameApp->windowSystem->PointerPosition(x, y);
        manager.RemapMouse(x, y);
    }
    pointerX = x;
    pointerY = y;
}

void cGame::FollowScreenMapping()
{
    if (gGameApp == nullptr || gGameApp->widgetManager == nullptr)
        return;
    const WidgetManager& manager = *gGameApp->widgetManager;
    const bool mappingChanged =
        manager.mMouseDestRect != pointerDestRect || manager.mMouseSourceRect != pointerSourceRect;
    if (!mappingChanged && pointerBeforeShown == 0)
        return;
    pointerBeforeShown = 0;
    TakePresentPointer(mappingChanged);
    if (cHero* cat = Hero())
        cat->RetakeMouseReference();
}

void cGame::OnButton(std::string name)
{
    if (IsStoryActive()) {
        if (name == "btnSkip" && gStoryCharacters != nullptr)
            SkipStory(*gStoryCharacters);
    } else if (name == "btnMenu") {
        OpenGameMenu();
    }
}

void cGame::UpdateLevelStory()
{
    if (gStoryCharacters == nullptr)
        return;
    StoryDialogue& story = *gStoryCharacters;
    if (!IsStoryIdle(story)) {
        UpdateStory(story);
        auto* skip = dynamic_cast<sObjButton*>(skipButton);
        if (continueRequested != 0 && (skip == nullptr || skip->State() != sObjButton::STATE_HOVER))
            NextStoryLine(story);
    }
    SetStoryActive(!IsStoryIdle(story));
    if (IsStoryActive() || hudShown != 0)
        return;
    if (!objects.empty())
        objects[0]->ClearFocusedChild();
    if (skipButton != nullptr)
        skipButton->SetVisible(false);
    for (sObject* hudObject : {menuButton, menuSprite})
        if (hudObject != nullptr)
            hudObject->SetVisible(true);
    hudShown = 1;
}

void cGame::OpenGameMenu()
{
    // Opening the box is no confirmation, neither now nor when it closes.
    continueRequested = 0;
    if (gGameApp != nullptr)
        gGameApp->SetCursor(0);
    (new CDialogGameMenu("dlgGame", kGameMenuDialogId, this, SCREEN_PLAY))->Show();
}

void cGame::AppendTypedChar(char c)
{
    typedCode.push_back(c);
    if (typedCode.size() > kTypedCodeMax)
        typedCode.erase(0, typedCode.size() - kTypedCodeMax);
}

bool cGame::TypedCodeMatches(const char* code) const
{
    const std::string_view wanted(code);
    return typedCode.size() >= wanted.size() && std::string_view(typedCode).substr(typedCode.size() - wanted.size()) == wanted;
}

void cGame::KeyChar(char c)
{
    AppendTypedChar(c);
    int matched = -1;
    for (int i = 0; i < kTypedCodeCount && matched < 0; ++i)
        if (TypedCodeMatches(kTypedCodes[i]))
            matched = i;
    if (matched < 0)
        return;
    typedCode.clear();
    const std::string code = kTypedCodes[matched];
    if (code == "qumix") {
        gGodMode = !gGodMode;
    } else if (code == "qubrem") {
        mLevel.SetScore(mLevel.GetScore() + 100000);
    } else if (code == "quhopstar") {
        // The hero wins at once, unless the play has already ended or the
        // hero is dying or winning (its own sequence then reports the end).
        cHero* cat = Hero();
        if (cat != nullptr && endState == END_NONE && cat->GetDeathState() == DEATH_NONE &&
            cat->GetWinState() == WIN_NONE)
            cat->ForceWin();
    } else if (code.rfind("qumelod", 0) == 0) {
        PlayMusicTrack(code.back() - '0');
    } else if (code == "qufree") {
        PlayerProfile& p = Profile();
        p.furthestStage = 5;
        p.furthestLevel = 10;
        for (int s = 0; s < 5; ++s)
            for (int l = 0; l < 7; ++l)
                p.levels[s][l].starMask |= 0x7u;
        mLevel.SetScore(mLevel.GetScore() + 1000000);
        mLevel.SetLuckyStars(mLevel.GetLuckyStarsTaken() + 60, mLevel.GetLuckyStarsTotal());
    }
}

}  // namespace Orvo
