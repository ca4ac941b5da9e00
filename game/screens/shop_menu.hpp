// The shop Orvo::CShopMenu (screen 12): the player spends the score on the
// next stage of four items ("home", "land", "ship", "veran"), five stages
// each. A purchase takes the score and raises the item's stage in the
// profile at once; the screen then counts the shown score down while coins
// fly to the counter and sparkles rise, and cross-fades the item's picture
// to its new stage.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/base/rect.hpp"
#include "game/effects/flying_pickups.hpp"
#include "game/effects/particle_system.hpp"
#include "game/screens/base_menu.hpp"
#include "game/world/bonus_type.hpp"

class sSprite;
class sText;
struct PlayerProfile;

namespace Orvo {

class Image;

constexpr int kShopItems = 4;
constexpr int kShopStages = 5;
constexpr int kNoShopItem = kShopItems;  // no item under the pointer or pressed

struct ShopItem {
    sSprite* stageSprites[kShopStages] = {};  // the item at stages 0 to 4
    sSprite* iconSprite = nullptr;   // the small picture of the stage on offer
    Image* smallImages[kShopStages] = {};
    sText* iconText = nullptr;       // the price on offer
    Image* greenImage = nullptr;     // affordable
    Image* redImage = nullptr;       // too expensive
    Image* grayImage = nullptr;      // complete
    sSprite* buttonSprite = nullptr;
    int prices[kShopStages] = {};
    int stage = -1;  // the stage shown: -1 to 4
    int hovered = 0;  // the next stage is previewed
    int pressed = 0;  // the button is pushed in
};

enum ShopPurchaseState : int {
    SHOP_IDLE = 0,
    SHOP_COUNTING = 1,   // the shown score counts down, coins fly
    SHOP_FINISHING = 2,  // the pictures cross-fade
};

class CShopMenu : public CBaseMenu {
public:
    CShopMenu(const std::string& uiName, bool openedInGame);
    ~CShopMenu() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void MouseMove(int x, int y) override;
    using CBaseMenu::MouseDown;
    using CBaseMenu::MouseUp;
    void MouseDown(int x, int y, int clickCount) override;
    void MouseUp(int x, int y, int clickCount) override;
    void OnButton(std::string name) override;
    const char* BackButton() const override { return "button_menu"; }
    // The items' price buttons take the key focus too: on one its item's
    // next stage shows as under the pointer, and Enter or the pad's A buys
    // it as a click does.
    void KeyUp(int key) override;
    void MoveKeyFocus(int key) override;

    void LoadShopItem(ShopItem& item, const std::string& name);
    void SetShopItemStage(ShopItem& item, int stage);
    void ShowShopItemOffer(ShopItem& item, int stage);
    void CrossfadeShopItem(ShopItem& item, int oldAlpha, int newAlpha);
    void ClearShopItemHover(ShopItem& item);
    Rect GetShopItemRect(const ShopItem& item) const;
    void RefreshShopButtons();
    // 0 to 3 for the first item whose button or icon holds the point, else
    // kNoShopItem.
    int FindShopItemAt(int x, int y) const;
    void UpdateShopHover(int x, int y);
    // A click or a key on the item's button buys: nothing else is bought,
    // and only a score above the price buys, although the button is green
    // when they are equal.
    bool MayBuy(int index) const;

    // The profile's stage of an item, held to -1..4; -1 without a profile.
    static int ProfileStage(int item);
    // The profile's score; 0 without a profile.
    static int64_t ProfileScore();
    // The price of the stage after the shown one; 0 when complete.
    static int NextPrice(const ShopItem& item);

    // What the shop shows and where a purchase stands, for those who look.
    const sText* ScoreText() const { return scoreText; }
    const ShopItem& Item(int index) const { return items[index]; }
    // A stage's price; a test makes one dearer than the player's score.
    void SetPrice(int index, int stage, int price) { items[index].prices[stage] = price; }
    int PressedItem() const { return pressedItem; }
    int PurchaseState() const { return purchaseState; }
    int PurchaseItem() const { return purchaseItem; }
    int PurchaseDuration() const { return purchaseDuration; }
    const cFlyingPickups* FlyingCoins() const { return flyingCoins.get(); }
    const cParticleSystem* Sparkles() const { return sparkles.get(); }
    // The shop was opened from the play (it goes back there).
    bool OpenedInGame() const { return openedInGame; }

private:
    sText* scoreText = nullptr;
    ShopItem items[kShopItems];
    int pressedItem = kNoShopItem;
    std::unique_ptr<cFlyingPickups> flyingCoins;
    cBonusType coinKind;  // the small coin: its animation is the flying coin's
    int purchaseState = SHOP_IDLE;
    int purchaseItem = 0;
    int64_t startScore = 0;
    int64_t endScore = 0;
    int purchaseTicks = 0;
    int purchaseDuration = 0;  // ticks
    int coinDelay = 0;         // ticks
    std::unique_ptr<cParticleSystem> sparkles;
    bool openedInGame = false;

    void ReleaseShopButton(ShopItem& item);
    void StartPurchase(int index);
    // The purchase's end in the profile: the end score and the next stage.
    void CompletePurchase(PlayerProfile& profile) const;
    void SaveCompletedPurchase();
    void StepPurchase();
};

}  // namespace Orvo
