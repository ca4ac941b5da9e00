/*
 * Turns pointer and key input into purchases and plays each one out over many updates. The
 * constructor fills the items from the tree and the profile; a press picks an item, and its
 * release over the same item, or a confirm key on the focused button, calls StartPurchase. That
 * saves the finished purchase to the file but leaves the profile in memory at the old values,
 * which StepPurchase, called from Update, then moves to the end. While purchaseState is not idle,
 * hover, presses and further purchases are refused, and item.stage rises only at the end.
 */
#include "game/screens/shop_menu.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/profile/player_profile.hpp"
#include "game/screens/base_dialog.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/screens/game_app.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/object_factory.hpp"
#include "game/ui/sprite.hpp"
#include "game/ui/text.hpp"

namespace Orvo {

namespace {

// The order is that of shopItemStages in the profile: entry i here is paired with stage i there,
// so reordering the names would give a player's purchases to other items.
const char* const kShopItemNames[kShopItems] = {"home", "land", "ship", "veran"};

constexpr int kShopTutorialDialogId = 112;
constexpr int kGameMenuDialogId = 107;
constexpr int kFinishTicks = 70;     // the cross-fade after the count-down
constexpr int kCoinInterval = 5;     // a coin leaves every 6 ticks
constexpr float kScoreCounterX = 42.0f;  // where the coins fly to
constexpr float kScoreCounterY = 26.0f;

// A name formatted into a 128-character buffer.
std::string ShopName(const char* format, const char* item, int number = 0)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, item, number);
    return buffer;
}

void ShowSprite(sSprite* sprite, bool shown, int alpha)
{
    if (sprite == nullptr)
        return;
    sprite->SetVisible(shown);
    sprite->SetAlpha(alpha);
}

bool TreeExists(const std::string& name)
{
    const std::vector<std::string> trees = GetDtmTreeNames();
    return std::find(trees.begin(), trees.end(), name) != trees.end();
}

// Half-open: the left and top edges are inside, the right and bottom not.
bool ObjectHolds(const sObject* object, int x, int y)
{
    return object != nullptr && x >= object->x && int64_t(x) < int64_t(object->x) + object->width &&
           y >= object->y && int64_t(y) < int64_t(object->y) + object->height;
}

}  // namespace

CShopMenu::CShopMenu(const std::string& uiName, bool openedInGame_)
    : CBaseMenu(uiName), openedInGame(openedInGame_)
{
    scoreText = dynamic_cast<sText*>(FindObject("txt_scores"));
    flyingCoins = std::make_unique<cFlyingPickups>();
    ClearBonusType(coinKind);
    LoadBonusType(BONUS_COIN_SMALL, "coin_small", coinKind);
    for (int i = 0; i < kShopItems; ++i) {
        // Loading comes first: SetShopItemStage shows the images and prices that it fills in, and
        // RefreshShopButtons after the loop compares those prices with the score.
        LoadShopItem(items[i], kShopItemNames[i]);
        SetShopItemStage(items[i], ProfileStage(i));
    }
    RefreshShopButtons();
    std::vector<const sObject*> buttons;
    for (const ShopItem& item : items)
        if (item.buttonSprite != nullptr)
            buttons.push_back(item.buttonSprite);
    keyFocus.AlsoTakes(std::move(buttons));
    pressedItem = kNoShopItem;
    sparkles = std::make_unique<cParticleSystem>();
    sparkles->Init(50, 500);
}

CShopMenu::~CShopMenu()
{
    for (ShopItem& item : items)
        ReleaseShopButton(item);
    // Leaving during a purchase does not lose it: the profile takes its end
    // at once, as the file already holds it.
    if (purchaseState != SHOP_IDLE && gCurrentProfile != nullptr)
        CompletePurchase(*gCurrentProfile);
}

int CShopMenu::ProfileStage(int item)
{
    if (gCurrentProfile == nullptr || item < 0 || item >= kShopItems)
        return -1;
    // The profile reader keeps the bytes in range; a record changed since
    // cannot index the stage tables either.
    return std::clamp(int(gCurrentProfile->shopItemStages[item]), -1, kShopStages - 1);
}

int64_t CShopMenu::ProfileScore() { return gCurrentProfile != nullptr ? int64_t(gCurrentProfile->score) : 0; }

int CShopMenu::NextPrice(const ShopItem& item)
{
    return item.stage < kShopStages - 1 ? item.prices[item.stage + 1] : 0;
}

void CShopMenu::LoadShopItem(ShopItem& item, const std::string& name)
{
    const char* n = name.c_str();
    for (int s = 0; s < kShopStages; ++s) {
        // Stages count from 0 but the names from 01: for "home" the loop asks for spr_home01 to
        // spr_home05. A stage without a sprite or without a _iCost keeps the price 0.
        auto* sprite = dynamic_cast<sSprite*>(FindObject(ShopName("spr_%s%02d", n, s + 1)));
        item.stageSprites[s] = sprite;
        if (sprite == nullptr)
            continue;
        EnableSpriteTint(sprite);
        const std::string cost = GetPropertyValue("_iCost", sprite);
        if (!cost.empty())
            item.prices[s] = PropertyInt(cost);
    }
    item.iconSprite = dynamic_cast<sSprite*>(FindObject(ShopName("spr_icon_%s", n)));
    item.iconText = dynamic_cast<sText*>(FindObject(ShopName("txt_%s_icon", n)));
    item.buttonSprite = dynamic_cast<sSprite*>(FindObject(ShopName("spr_btn_%s", n)));
    // The images are taken through the sprites that show them, which give
    // them back to the database when they are destroyed.
    if (item.iconSprite != nullptr) {
        for (int s = 0; s < kShopStages; ++s)
            item.smallImages[s] = item.iconSprite->UseDtmImage(ShopName("small_%s%02d", n, s + 1));
    }
    if (item.buttonSprite != nullptr) {
        item.greenImage = item.buttonSprite->UseDtmImage("shop_green");
        item.redImage = item.buttonSprite->UseDtmImage("shop_red");
        item.grayImage = item.buttonSprite->UseDtmImage("shop_gray");
    }
}

void CShopMenu::SetShopItemStage(ShopItem& item, int stage)
{
    // The clamp to -1..4 keeps the offer below inside the tables: stage 3 offers entry 4, and
    // stage 4 repeats entry 4 instead of reading entry 5.
    stage = std::clamp(stage, -1, kShopStages - 1);
    for (sSprite* sprite : item.stageSprites) {
        if (sprite != nullptr)
            sprite->SetVisible(false);
    }
    if (stage >= 0)
        ShowSprite(item.stageSprites[stage], true, 255);
    item.stage = stage;
    if (stage == kShopStages - 1) {
        ShowShopItemOffer(item, stage);
        // Must follow the offer, which has just written a price into the same text.
        if (item.iconText != nullptr)
            item.iconText->SetText(GetDtmText("shop_complete"));
    } else {
        ShowShopItemOffer(item, stage + 1);
    }
}

void CShopMenu::ShowShopItemOffer(ShopItem& item, int stage)
{
    if (item.iconSprite != nullptr)
        item.iconSprite->SetImage(item.smallImages[stage]);
    if (item.iconText != nullptr)
        item.iconText->SetText(std::to_string(item.prices[stage]));
}

// At stage -1 there is no old picture, so only the new one fades in. An alpha of 0 or below hides
// the sprite.
void CShopMenu::CrossfadeShopItem(ShopItem& item, int oldAlpha, int newAlpha)
{
    if (item.stage >= 0)
        ShowSprite(item.stageSprites[item.stage], oldAlpha > 0, oldAlpha);
    if (item.stage < kShopStages - 1)
        ShowSprite(item.stageSprites[item.stage + 1], newAlpha > 0, newAlpha);
}

void CShopMenu::ClearShopItemHover(ShopItem& item)
{
    if (!item.hovered)
        return;
    // Undoes what UpdateShopHover did to the two pictures, so item.stage must not change between
    // the preview and this call.
    if (item.stage >= 0)
        ShowSprite(item.stageSprites[item.stage], true, 255);
    if (item.stage < kShopStages - 1)
        ShowSprite(item.stageSprites[item.stage + 1], false, 255);
    item.hovered = 0;
}

Rect CShopMenu::GetShopItemRect(const ShopItem& item) const
{
    const sSprite* next = item.stageSprites[std::min(item.stage + 1, kShopStages - 1)];
    return next != nullptr ? Rect(next->x, next->y, next->width, next->height) : Rect(0, 0, 0, 0);
}

void CShopMenu::RefreshShopButtons()
{
    // The buttons and the counter follow the profile, whose score counts
    // down during a purchase.
    const int64_t score = ProfileScore();
    for (int i = 0; i < kShopItems; ++i) {
        ShopItem& item = items[i];
        // The stage comes from the profile, which keeps the old one until a purchase completes;
        // without a profile the shown stage and a score of 0 decide.
        const int stage = gCurrentProfile != nullptr ? ProfileStage(i) : item.stage;
        if (item.buttonSprite == nullptr)
            continue;
        // The complete stage is tested first because stage + 1 would then be 5, one past the
        // prices.
        if (stage >= kShopStages - 1)
            item.buttonSprite->SetImage(item.grayImage);
        else if (item.prices[stage + 1] > score)
            item.buttonSprite->SetImage(item.redImage);
        else
            item.buttonSprite->SetImage(item.greenImage);
    }
    if (scoreText != nullptr) {
        char text[32];
        // Padded to seven digits, so 1234 becomes 0001234; a longer score is shown whole, and 32
        // characters hold any 64-bit value.
        std::snprintf(text, sizeof text, "%07lld", static_cast<long long>(score));
        scoreText->SetText(text);
    }
}

int CShopMenu::FindShopItemAt(int x, int y) const
{
    for (int i = 0; i < kShopItems; ++i) {
        if (ObjectHolds(items[i].buttonSprite, x, y) || ObjectHolds(items[i].iconSprite, x, y))
            return i;
    }
    return kNoShopItem;
}

void CShopMenu::ReleaseShopButton(ShopItem& item)
{
    // The flag pairs this shift with the one in MouseDown, so that repeated releases do not move
    // the button 2 pixels further each time.
    if (!item.pressed)
        return;
    item.pressed = 0;
    if (item.buttonSprite != nullptr) {
        item.buttonSprite->x -= 2;
        item.buttonSprite->y -= 2;
    }
}

void CShopMenu::UpdateShopHover(int x, int y)
{
    // StepPurchase sets the visibility and alpha of the same pictures, so the preview stays out of
    // the way until the purchase is over.
    if (purchaseState != SHOP_IDLE)
        return;
    const int h = FindShopItemAt(x, y);
    for (int i = 0; i < kShopItems; ++i) {
        ShopItem& item = items[i];
        if (item.stage >= kShopStages - 1)
            continue;
        // Only a change of hover touches the sprites: entering swaps the current picture for the
        // next one at about half alpha, 128 of 255, and leaving swaps them back.
        if (i == h && !item.hovered) {
            if (item.stage >= 0 && item.stageSprites[item.stage] != nullptr)
                item.stageSprites[item.stage]->SetVisible(false);
            ShowSprite(item.stageSprites[item.stage + 1], true, 128);
            item.hovered = 1;
        } else if (i != h && item.hovered) {
            ClearShopItemHover(item);
        }
    }
    // Sliding off the pressed item drops the press for good; coming back with the mouse button
    // still held does not restore it.
    if (pressedItem != kNoShopItem && pressedItem != h) {
        ReleaseShopButton(items[pressedItem]);
        pressedItem = kNoShopItem;
    }
}

void CShopMenu::MouseMove(int x, int y)
{
    CBaseMenu::MouseMove(x, y);
    UpdateShopHover(x, y);
}

void CShopMenu::MouseDown(int x, int y, int clickCount)
{
    CBaseMenu::MouseDown(x, y, clickCount);
    if (purchaseState != SHOP_IDLE)
        return;
    if (pressedItem != kNoShopItem)
        ReleaseShopButton(items[pressedItem]);
    pressedItem = FindShopItemAt(x, y);
    if (pressedItem == kNoShopItem)
        return;
    ShopItem& item = items[pressedItem];
    if (MayBuy(pressedItem)) {
        if (!item.pressed && item.buttonSprite != nullptr) {
            item.buttonSprite->x += 2;
            item.buttonSprite->y += 2;
            item.pressed = 1;
        }
    } else {
        pressedItem = kNoShopItem;
    }
}

// Only a score above the price buys, although the button is green when they
// are equal.
bool CShopMenu::MayBuy(int index) const
{
    // The order matters: the index test keeps kNoShopItem, 4, out of items, and the stage test is
    // needed since NextPrice gives 0 for a complete item, which a positive score would beat.
    return purchaseState == SHOP_IDLE && index >= 0 && index < kShopItems &&
           items[index].stage < kShopStages - 1 && NextPrice(items[index]) < ProfileScore();
}

void CShopMenu::MoveKeyFocus(int key)
{
    CBaseMenu::MoveKeyFocus(key);
    // The focused item previews its next stage; the others show theirs.
    const sObject* focused = keyFocus.Current(objects);
    // A point far off the items, so that focus on something else, or on nothing, clears the
    // preview and drops a press.
    int x = -10000, y = -10000;
    for (const ShopItem& item : items) {
        if (item.buttonSprite != nullptr && item.buttonSprite == focused) {
            x = item.buttonSprite->x + std::abs(item.buttonSprite->width) / 2;
            y = item.buttonSprite->y + std::abs(item.buttonSprite->height) / 2;
        }
    }
    UpdateShopHover(x, y);
}

void CShopMenu::KeyUp(int key)
{
    CBaseMenu::KeyUp(key);
    if (!releaseOfPressHere || !keyFocusOn || !IsFocusPressKey(key))
        return;
    const sObject* focused = keyFocus.Current(objects);
    for (int i = 0; i < kShopItems; ++i) {
        if (focused != nullptr && items[i].buttonSprite == focused && MayBuy(i)) {
            StartPurchase(i);
            return;
        }
    }
}

void CShopMenu::MouseUp(int x, int y, int clickCount)
{
    CBaseMenu::MouseUp(x, y, clickCount);
    if (purchaseState != SHOP_IDLE || pressedItem == kNoShopItem)
        return;
    if (FindShopItemAt(x, y) == pressedItem)
        StartPurchase(pressedItem);
    ReleaseShopButton(items[pressedItem]);
    pressedItem = kNoShopItem;
}

// Uses item.stage, which rises only in SetShopItemStage at the end, so until then repeated calls
// write the same result. The early save, the destructor and the last step all rely on this.
void CShopMenu::CompletePurchase(PlayerProfile& profile) const
{
    profile.score = uint32_t(endScore);
    profile.shopItemStages[purchaseItem] = int8_t(items[purchaseItem].stage + 1);
}

// The profile in memory follows the screen: its score counts down and the
// item's stage rises at the end. The file takes the whole purchase at once,
// so that a game that ends during it (killed, crashed) keeps it too.
void CShopMenu::SaveCompletedPurchase()
{
    // Needs a current profile, which StartPurchase has checked. With a score of 1000 and a price
    // of 300 the file gets 700, then memory goes back to 1000 and counts down from there.
    PlayerProfile& profile = *gCurrentProfile;
    const uint32_t score = profile.score;
    const int8_t stage = profile.shopItemStages[purchaseItem];
    CompletePurchase(profile);
    SaveProfiles();
    profile.score = score;
    profile.shopItemStages[purchaseItem] = stage;
}

void CShopMenu::StartPurchase(int index)
{
    ShopItem& item = items[index];
    const int64_t score = ProfileScore();
    const int price = NextPrice(item);
    if (gCurrentProfile == nullptr || item.stage >= kShopStages - 1 || price > score)
        return;
    purchaseItem = index;
    // Later stages take longer: 50 ticks for the first purchase, from stage -1, up to 250 from
    // stage 3.
    purchaseDuration = (item.stage + 2) * 50;
    startScore = score;
    endScore = score - price;
    coinDelay = 0;
    purchaseTicks = 0;
    purchaseState = SHOP_COUNTING;
    // purchaseItem and endScore must be set by now, as CompletePurchase reads both.
    SaveCompletedPurchase();

    // Drops the half-transparent preview so that the cross-fade begins with the current picture
    // fully shown.
    ClearShopItemHover(item);
    const Rect r = GetShopItemRect(item);
    cEmitterArea area;
    area.SetRect(float(r.mX), float(r.mY), float(r.mX + r.mWidth), float(r.mY + r.mHeight));
    cEmitterArea rising;
    rising.SetRing(0.0f, -1.0f, 0.5f, 0.0f, 1.0f, 1.0f);
    struct Sparkle {
        int preset;
        float rate;
        float red, green, blue;
    };
    const Sparkle kinds[6] = {{53, 30, 1, 0, 0},   {53, 30, 0, 1, 0},   {53, 30, 0, 0, 1},
                              {54, 100, 1, 0.9f, 0}, {54, 100, 0, 1, 0.9f}, {54, 100, 0.9f, 0, 1}};
    for (const Sparkle& kind : kinds) {
        cParticleEmitter* emitter = sparkles->FindFreeEmitter();
        // With no emitter free the remaining sparkles are left out; the purchase itself goes on.
        if (emitter == nullptr)
            break;
        emitter->Start(purchaseDuration * 10, area, rising, kind.rate, gBuiltinParticlePresets[kind.preset], 500,
                       700, 0);
        emitter->SetColorFactors(kind.red, kind.green, kind.blue);
    }
    RefreshShopButtons();
}

void CShopMenu::StepPurchase()
{
    // The buyer's profile went away meanwhile (its file holds the purchase).
    if (gCurrentProfile == nullptr) {
        purchaseState = SHOP_IDLE;
        return;
    }
    ShopItem& item = items[purchaseItem];
    const int t = purchaseTicks, d = purchaseDuration;
    // The fade spans both phases. With d = 50 it runs over 120 ticks: t = 50 gives 106, t = 60
    // gives 127 and t = 120 gives 255.
    const int b = t * 255 / (d + kFinishTicks);
    CrossfadeShopItem(item, 255 - b, b);
    if (purchaseState == SHOP_COUNTING && t < d) {
        if (coinDelay < 1) {
            cFlyingPickup coin;
            const sSprite* icon = item.iconSprite;
            const vec2 from = icon != nullptr ? vec2{float(icon->x + icon->width / 2), float(icon->y + icon->height / 2)}
                                              : vec2{0.0f, 0.0f};
            FillFlyingPickup(coin, vec2{kScoreCounterX, kScoreCounterY}, coinKind.animation, 0, 0u, 0xFFFFFFFFu, from, 0);
            flyingCoins->Add(coin);
            // The score moves only when a coin leaves. Going from 1000 to 700 over 50 ticks, tick
            // 6 shows 1000 - 300 * 6 / 50 = 964.
            gCurrentProfile->score = uint32_t(startScore + (endScore - startScore) * t / d);
            coinDelay = kCoinInterval;
            RefreshShopButtons();
        } else {
            coinDelay -= 1;
        }
    } else if (purchaseState == SHOP_COUNTING) {
        // The last coin leaves before tick d, so the exact end value has to be set here.
        gCurrentProfile->score = uint32_t(endScore);
        RefreshShopButtons();
        purchaseState = SHOP_FINISHING;
    } else if (t > d + kFinishTicks) {
        // This tick is one past the fade, where b exceeds 255 (257 for d = 50), so both pictures
        // get their exact end values here.
        if (item.stage >= 0)
            ShowSprite(item.stageSprites[item.stage], false, 0);
        if (item.stage < kShopStages - 1)
            ShowSprite(item.stageSprites[item.stage + 1], true, 255);
        // Comes before SetShopItemStage, which raises item.stage: the other way round the profile
        // would be given one stage too many.
        CompletePurchase(*gCurrentProfile);
        SetShopItemStage(item, item.stage + 1);
        RefreshShopButtons();
        purchaseState = SHOP_IDLE;
    }
    if (purchaseState != SHOP_IDLE)
        purchaseTicks += 1;
}

void CShopMenu::Update()
{
    CBaseMenu::Update();
    if (GetFadeState() == FADE_IDLE && gCurrentProfile != nullptr && gCurrentProfile->shopTutorialShown == 0) {
        if (TreeExists("dlgShopTutorial"))
            (new CBaseDialog("dlgShopTutorial", kShopTutorialDialogId, nullptr))->Show();
        // Set even when the tree is absent, so that the list of trees is searched once and not on
        // each update.
        gCurrentProfile->shopTutorialShown = 1;
    }
    if (purchaseState != SHOP_IDLE)
        StepPurchase();
    flyingCoins->Update();
    sparkles->Update();
}

void CShopMenu::Draw(Graphics* g)
{
    CBaseMenu::Draw(g);
    flyingCoins->Draw(*g);
    sparkles->Draw(*g);
}

void CShopMenu::OnButton(std::string name)
{
    if (name == "button_next") {
        RequestScreenChange(SCREEN_SHOP, SCREEN_WORLD_MAP);
    } else if (name == "button_menu") {
        if (!openedInGame)
            RequestScreenChange(SCREEN_SHOP, SCREEN_MAIN_MENU);
        else
            (new CDialogGameMenu("dlgGame", kGameMenuDialogId, this, SCREEN_SHOP))->Show();
    }
}

}  // namespace Orvo
