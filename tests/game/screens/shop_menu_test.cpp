// The shop on the sample data: four items of five stages priced 3000, 9000,
// 15000, 21000 and 27000.
#include "game/screens/shop_menu.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/graphics/image.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/profile/player_profile.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/sprite.hpp"
#include "game/ui/text.hpp"
#include "platform/files/files.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/screens_test_access.hpp"

namespace {

using namespace Orvo;

// Runs the shop screen inside a test game and checks offers, purchases, hover previews, leaving
// and key control. The fixture starts the game, adds a profile and opens the shop through a real
// screen switch; the tests then send it mouse, key and button events and advance it tick by tick.
// The current profile is shared state: the shop takes its stages from it when entered, so a test
// sets them before calling Open. A purchase is written to the profile file at once, while the
// profile in memory follows the animation.
constexpr int kHome = 0, kVeran = 3;

// Holds one running game per test. SetUp leaves a current profile with the tutorial marked as
// shown; Open then enters the shop as often as a test needs, and the other helpers work on the
// pointer it returns.
class ShopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the game must have started and come to rest without an exit code
        // before a profile is added, and gCurrentProfile is dereferenced right after that.
        app.Init();
        ASSERT_TRUE(app.exitCodes.empty());
        app.TickUntilIdle();
        ASSERT_TRUE(AddProfile("Buyer"));
        // Marked as seen so that the ticks of the other tests do not bring up the tutorial; the
        // tutorial's own test sets it back to 0.
        gCurrentProfile->shopTutorialShown = 1;
        // The flying coin's picture comes through the image cache.
        cache = std::make_unique<ScreensTest::InstalledImageCache>();
    }
    // Takes the image cache down while the game still exists, since the members themselves are
    // destroyed only after TearDown. If SetUp stopped early the pointer is empty and the reset
    // does nothing.
    void TearDown() override { cache.reset(); }
    // The shop entered from the given screen, with the overlay cleared.
    CShopMenu* Open(int score, int from = SCREEN_MAIN_MENU)
    {
        // Set before the switch, because the shop builds its score text and button faces from the
        // profile on entry. This changes the profile in memory only, so the file keeps its old
        // score until something saves it.
        gCurrentProfile->score = uint32_t(score);
        SwitchScreen(from, SCREEN_SHOP);
        ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
        // The cast gives null both for a missing screen and for one of another type. The
        // expectation does not stop the test, so a caller can still receive null.
        auto* shop = dynamic_cast<CShopMenu*>(app.Screen(SCREEN_SHOP));
        EXPECT_NE(shop, nullptr);
        return shop;
    }
    // A press and release on the item's buy button.
    static void Click(CShopMenu* shop, int item)
    {
        const sSprite* button = shop->Item(item).buttonSprite;
        // Read once, before the press shifts the button by 2 pixels. The release at the same place
        // is then still 8 pixels inside the pushed-in button and counts as a click.
        const int x = button->x + 10, y = button->y + 10;
        shop->MouseDown(x, y, 1);
        shop->MouseUp(x, y, 1);
    }
    static void Tick(CShopMenu* shop, int n)
    {
        for (int i = 0; i < n; ++i)
            shop->Update();
    }
    // The current player's record as the profile file holds it.
    static PlayerProfile Stored()
    {
        // Reads the file anew on each call, so it shows what has really been saved and not what
        // the profile in memory holds. The record is found by name, so the order of the profiles
        // does not matter.
        std::vector<uint8_t> bytes;
        PlayerProfile record;
        EXPECT_TRUE(Platform::ReadWholeFile(kProfileFileName, bytes));
        // The records follow the header without gaps. The bound is checked for a whole record, so
        // a cut-off record at the end is never copied.
        for (size_t at = sizeof(ProfileFileHeader); at + sizeof record <= bytes.size(); at += sizeof record) {
            std::memcpy(&record, bytes.data() + at, sizeof record);
            if (std::strcmp(record.name, gCurrentProfile->name) == 0)
                return record;
        }
        // Marks the test as failed but goes on; the returned record is then the last one read, or
        // a default one if there was none.
        ADD_FAILURE() << "no stored record of " << gCurrentProfile->name;
        return record;
    }

    // The game is built from the folder, so the folder has to be declared first; it is then also
    // destroyed after the game.
    ScreensTest::DataFolder folder;
    ScreensTest::TestGameApp app{folder};
    std::unique_ptr<ScreensTest::InstalledImageCache> cache;
};

TEST_F(ShopTest, AFreshProfileIsOfferedEveryFirstStageAtItsPrice)
{
    CShopMenu* shop = Open(3000);
    for (int i = 0; i < kShopItems; ++i) {
        const ShopItem& item = shop->Item(i);
        // A stage of -1 means nothing is bought. The offer is the entry at stage + 1 in the prices
        // and small pictures, here index 0, so 3000.
        EXPECT_EQ(item.stage, -1);
        EXPECT_EQ(item.prices[0], 3000);
        EXPECT_EQ(item.prices[4], 27000);
        EXPECT_EQ(item.iconSprite->GetImage(), item.smallImages[0]);
        EXPECT_NE(item.smallImages[0], nullptr);
        EXPECT_EQ(item.iconText->Text(), "3000");
        // A score equal to the price shows green (but does not buy).
        EXPECT_EQ(item.buttonSprite->GetImage(), item.greenImage);
        for (const sSprite* stage : item.stageSprites)
            EXPECT_FALSE(stage->IsVisible());
    }
    EXPECT_EQ(shop->ScoreText()->Text(), "0003000");
    // One point above the score is enough for red: green needs score >= price, and 3000 < 3001.
    shop->SetPrice(kVeran, 0, 3001);
    shop->RefreshShopButtons();
    EXPECT_EQ(shop->Item(kVeran).buttonSprite->GetImage(), shop->Item(kVeran).redImage);
}

// Before anything is bought each place shows what it is: its name and a
// picture where its stages will stand, inside its own card with its offer
// and its button; the buy button draws its face over exactly the place a
// click counts, in each of its three looks.
TEST_F(ShopTest, EachPlaceShowsItsNameAndPictureOnItsCardBeforeAnythingIsBought)
{
    CShopMenu* shop = Open(0);
    const char* const names[] = {"home", "land", "ship", "veran"};
    // Right edge of the card before, starting at the screen's left edge. The loop relies on the
    // items standing left to right in index order; cards that touch pass, cards that overlap fail.
    int previousRight = 0;
    for (int i = 0; i < kShopItems; ++i) {
        const std::string name = names[i];
        const ShopItem& item = shop->Item(i);
        const auto* card = dynamic_cast<const sSprite*>(shop->FindObject("spr_card_" + name));
        const auto* title = dynamic_cast<const sText*>(shop->FindObject("txt_name_" + name));
        const auto* plot = dynamic_cast<const sSprite*>(shop->FindObject("spr_plot_" + name));
        ASSERT_TRUE(card && title && plot) << name;
        // Compares all four edges, with equal edges allowed, so a part may fill its card up to the
        // border.
        auto inCard = [&](const sObject* o) {
            return o->x >= card->x && o->y >= card->y && o->x + o->width <= card->x + card->width &&
                   o->y + o->height <= card->y + card->height;
        };
        EXPECT_GE(card->x, previousRight) << name << ": cards overlap";
        previousRight = card->x + card->width;
        EXPECT_FALSE(title->Text().empty()) << name;
        EXPECT_TRUE(plot->IsVisible() && plot->GetImage() != nullptr) << name;
        // The casts give the list one element type; a braced list mixing text and sprite pointers
        // could not be deduced.
        for (const sObject* part : {static_cast<const sObject*>(title), static_cast<const sObject*>(plot),
                                    static_cast<const sObject*>(item.iconSprite),
                                    static_cast<const sObject*>(item.iconText),
                                    static_cast<const sObject*>(item.buttonSprite)})
            EXPECT_TRUE(inCard(part)) << name << " " << part->name;
        // The stages grow over the picture.
        for (const sSprite* stage : item.stageSprites) {
            // Equal position and size make a bought or previewed stage cover the plot picture
            // exactly, without a jump.
            EXPECT_EQ(stage->x, plot->x) << stage->name;
            EXPECT_EQ(stage->y, plot->y) << stage->name;
            EXPECT_EQ(stage->width, plot->width) << stage->name;
            EXPECT_EQ(stage->height, plot->height) << stage->name;
        }
        EXPECT_EQ(item.buttonSprite->GetImage(), item.redImage) << name;
        // A face of another size would draw the button larger or smaller than the area that takes
        // the click.
        for (const Image* face : {item.greenImage, item.redImage, item.grayImage}) {
            ASSERT_NE(face, nullptr) << name;
            EXPECT_EQ(face->width, item.buttonSprite->width) << name;
            EXPECT_EQ(face->height, item.buttonSprite->height) << name;
        }
    }
}

TEST_F(ShopTest, BuyingTheFirstStageCountsTheScoreDownAndRaisesTheStageAtTheEnd)
{
    // The sparkles' two built-in kinds.
    cParticlePreset spark;
    spark.Init(nullptr, 0, 0, kParticleInUse, 1.0f, 0.5f, 1);
    // Puts the test's preset into both global slots and restores the old pointers when the test
    // ends, also on an early return. It is declared after the preset, so the slots are restored
    // before the preset is destroyed.
    struct Installed {
        // The old pointers are saved in the initializer list, which runs before the body
        // overwrites the slots.
        explicit Installed(cParticlePreset* p) : was{gBuiltinParticlePresets[53], gBuiltinParticlePresets[54]}
        {
            gBuiltinParticlePresets[53] = gBuiltinParticlePresets[54] = p;
        }
        ~Installed()
        {
            gBuiltinParticlePresets[53] = was[0];
            gBuiltinParticlePresets[54] = was[1];
        }
        cParticlePreset* was[2];
    } installed(&spark);
    CShopMenu* shop = Open(5000);
    const ShopItem& home = shop->Item(kHome);
    const int buttonX = home.buttonSprite->x;
    shop->MouseDown(buttonX + 10, home.buttonSprite->y + 10, 1);
    EXPECT_EQ(home.buttonSprite->x, buttonX + 2);  // pushed in
    // The button now stands 2 pixels further on, so an offset of 8 is the same pointer position as
    // the press at 10.
    shop->MouseUp(home.buttonSprite->x + 8, home.buttonSprite->y + 8, 1);
    EXPECT_EQ(home.buttonSprite->x, buttonX);
    EXPECT_EQ(shop->PurchaseState(), SHOP_COUNTING);
    // Ticks for counting the score down: 50 for the first stage, against 250 for the fifth.
    EXPECT_EQ(shop->PurchaseDuration(), 50);
    // The file holds the whole purchase from the first moment; the profile
    // in memory counts down with the screen.
    EXPECT_EQ(Stored().score, 2000u);
    EXPECT_EQ(Stored().shopItemStages[kHome], 0);
    EXPECT_EQ(gCurrentProfile->score, 5000u);
    EXPECT_EQ(gCurrentProfile->shopItemStages[kHome], -1);
    EXPECT_EQ(shop->ScoreText()->Text(), "0005000");
    EXPECT_EQ(shop->Item(1).buttonSprite->GetImage(), shop->Item(1).greenImage);  // 3000 <= 5000 still

    Tick(shop, 1);
    EXPECT_EQ(shop->FlyingCoins()->Flying().size(), 1u);  // a coin every 6 ticks
    // The coin flies with the small coin's picture.
    EXPECT_NE(shop->FlyingCoins()->Flying().front()->Desc().image, nullptr);
    EXPECT_GT(shop->FlyingCoins()->Flying().front()->Desc().frames, 0);
    // Seven ticks have run by now, yet the score stands at count 6, because the first tick works
    // with count 0. The coins fit this: one at count 0, the next at count 6.
    Tick(shop, 6);
    EXPECT_EQ(shop->FlyingCoins()->Flying().size(), 2u);
    EXPECT_EQ(shop->ScoreText()->Text(), "0004640");  // 5000 - 3000 x 6 / 50
    EXPECT_EQ(gCurrentProfile->score, 4640u);
    EXPECT_GT(shop->Sparkles()->LiveCount(), 0);
    // Over the next stage's picture; a sparkle may have drifted a little past
    // either edge since it was born.
    for (cParticle* p = shop->Sparkles()->Head(); p != nullptr; p = p->next) {
        EXPECT_GE(p->x, float(home.stageSprites[0]->x) - 10.0f);
        EXPECT_LE(p->x, float(home.stageSprites[0]->x + home.stageSprites[0]->width) + 10.0f);
    }

    // Counting down for 50 ticks, cross-fading for 70, done once the tick
    // count has passed both.
    Tick(shop, 113);
    EXPECT_EQ(shop->PurchaseState(), SHOP_FINISHING);
    EXPECT_EQ(shop->ScoreText()->Text(), "0002000");
    EXPECT_EQ(gCurrentProfile->score, 2000u);
    EXPECT_EQ(shop->Item(1).buttonSprite->GetImage(), shop->Item(1).redImage);  // 3000 > 2000 now
    EXPECT_EQ(gCurrentProfile->shopItemStages[kHome], -1);  // until the pictures have changed
    Tick(shop, 2);
    EXPECT_EQ(shop->PurchaseState(), SHOP_IDLE);
    EXPECT_EQ(home.stage, 0);
    EXPECT_TRUE(home.stageSprites[0]->IsVisible());
    EXPECT_EQ(home.stageSprites[0]->GetColor().GetAlpha(), 255);
    EXPECT_FALSE(home.stageSprites[1]->IsVisible());
    // With stage 0 owned the offer moves to index 1, priced 9000; the remaining 2000 does not
    // reach it, so the button is red.
    EXPECT_EQ(home.iconSprite->GetImage(), home.smallImages[1]);
    EXPECT_EQ(home.iconText->Text(), "9000");
    EXPECT_EQ(home.buttonSprite->GetImage(), home.redImage);
    EXPECT_EQ(gCurrentProfile->score, 2000u);
    EXPECT_EQ(gCurrentProfile->shopItemStages[kHome], 0);
}

TEST_F(ShopTest, LeavingDuringAPurchaseKeepsBothTheScoreAndTheStage)
{
    CShopMenu* shop = Open(30000);
    Click(shop, kHome);
    // Stops within the 50 ticks of counting, when the score in memory is only partly paid and the
    // stage is not yet raised.
    Tick(shop, 20);
    // Leaving has to complete the purchase in memory: 30000 - 3000 = 27000 and stage 0, the same
    // as the file already holds. The old shop pointer must not be used after this, so the test
    // takes a new one from Open.
    SwitchScreen(SCREEN_SHOP, SCREEN_MAIN_MENU);
    EXPECT_EQ(app.Screen(SCREEN_SHOP), nullptr);
    EXPECT_EQ(gCurrentProfile->score, 27000u);
    EXPECT_EQ(gCurrentProfile->shopItemStages[kHome], 0);
    EXPECT_TRUE(ScreensTest::ProfilesOnDiskMatchMemory());
    // Back in the shop, the item shows its new stage.
    shop = Open(27000);
    EXPECT_EQ(shop->Item(kHome).stage, 0);
    EXPECT_EQ(shop->Item(kHome).iconText->Text(), "9000");
}

TEST_F(ShopTest, TooLittleScoreOrAReleaseElsewhereBuysNothing)
{
    // One point below the first price, the highest score that still shows red.
    CShopMenu* shop = Open(2999);
    Click(shop, kHome);
    EXPECT_EQ(shop->PurchaseState(), SHOP_IDLE);
    EXPECT_EQ(shop->PressedItem(), kNoShopItem);
    EXPECT_EQ(gCurrentProfile->score, 2999u);

    // A score equal to the price: the button is green but a press does
    // nothing.
    gCurrentProfile->score = 3000;
    // The score was changed behind the shop's back, so the button faces have to be worked out
    // again. Buying needs score > price while green needs only score >= price, which is why 3000
    // gives a green button that does nothing.
    shop->RefreshShopButtons();
    EXPECT_EQ(shop->Item(kHome).buttonSprite->GetImage(), shop->Item(kHome).greenImage);
    Click(shop, kHome);
    EXPECT_EQ(shop->PurchaseState(), SHOP_IDLE);
    EXPECT_EQ(gCurrentProfile->score, 3000u);
    EXPECT_EQ(Stored().score, 0u);  // nothing written either

    // The lowest score that can buy the first stage, so what stops the purchase now is the place
    // of the release, not the price.
    gCurrentProfile->score = 3001;
    const sSprite* button = shop->Item(kHome).buttonSprite;
    shop->MouseDown(button->x + 5, button->y + 5, 1);
    EXPECT_EQ(shop->PressedItem(), kHome);
    // A release away from the button still ends the press: the pressed item is cleared, and no
    // purchase starts.
    shop->MouseUp(700, 590, 1);
    EXPECT_EQ(shop->PurchaseState(), SHOP_IDLE);
    EXPECT_EQ(shop->PressedItem(), kNoShopItem);
    EXPECT_EQ(shop->Item(kHome).buttonSprite->x, button->x);
    EXPECT_FALSE(shop->Item(kHome).pressed);
}

TEST_F(ShopTest, HoveringPreviewsTheNextStageAtHalfAlpha)
{
    // Stage 1 is owned, so the preview has to be stage 2. The score of 100 cannot pay for it,
    // which shows that the preview does not depend on the price.
    gCurrentProfile->shopItemStages[kHome] = 1;
    CShopMenu* shop = Open(100);
    const ShopItem& home = shop->Item(kHome);
    const sSprite* icon = home.iconSprite;
    shop->MouseMove(icon->x + 1, icon->y + 1);
    EXPECT_TRUE(home.hovered);
    EXPECT_FALSE(home.stageSprites[1]->IsVisible());
    EXPECT_TRUE(home.stageSprites[2]->IsVisible());
    EXPECT_EQ(home.stageSprites[2]->GetColor().GetAlpha(), 128);
    // The right edge is outside.
    shop->MouseMove(icon->x + icon->width, icon->y + 1);
    EXPECT_FALSE(home.hovered);
    EXPECT_TRUE(home.stageSprites[1]->IsVisible());
    EXPECT_FALSE(home.stageSprites[2]->IsVisible());
    EXPECT_EQ(home.stageSprites[2]->GetColor().GetAlpha(), 255);
}

TEST_F(ShopTest, TheFifthStageCompletesTheItem)
{
    // Four stages are owned, so the next price is prices[4], 27000, and a score of 27001 leaves 1.
    gCurrentProfile->shopItemStages[kVeran] = 3;
    CShopMenu* shop = Open(27001);
    Click(shop, kVeran);
    EXPECT_EQ(shop->PurchaseDuration(), 250);
    // 250 ticks of counting, 70 of cross-fading and 2 to get past both, as 50 + 70 + 2 = 122 for
    // the first stage.
    Tick(shop, 322);
    EXPECT_EQ(shop->PurchaseState(), SHOP_IDLE);
    const ShopItem& veran = shop->Item(kVeran);
    EXPECT_EQ(veran.stage, 4);
    EXPECT_EQ(veran.iconText->Text(), GetDtmText("shop_complete"));
    EXPECT_EQ(veran.buttonSprite->GetImage(), veran.grayImage);
    EXPECT_EQ(gCurrentProfile->score, 1u);
    EXPECT_EQ(gCurrentProfile->shopItemStages[kVeran], 4);
    // Stage 4 is the last index, so there is no next picture to preview and hovering must not
    // reach for a sixth.
    shop->MouseMove(veran.iconSprite->x + 1, veran.iconSprite->y + 1);
    EXPECT_FALSE(veran.hovered);
    Click(shop, kVeran);
    EXPECT_EQ(shop->PurchaseState(), SHOP_IDLE);
}

TEST_F(ShopTest, StageBytesOutsideTheirRangeAreHeldToIt)
{
    // Stages are used as indexes into five prices and pictures, so 9 is held to 4 and -7 to -1,
    // the value for nothing bought.
    gCurrentProfile->shopItemStages[kHome] = 9;
    gCurrentProfile->shopItemStages[kVeran] = -7;
    CShopMenu* shop = Open(100000);
    EXPECT_EQ(shop->Item(kHome).stage, 4);
    EXPECT_EQ(shop->Item(kVeran).stage, -1);
    // The score of 100000 is above all the prices, so the click fails because the item is complete
    // and not for lack of score.
    Click(shop, kHome);
    EXPECT_EQ(shop->PurchaseState(), SHOP_IDLE);
}

TEST_F(ShopTest, MenuButtonReturnsToTheMainMenuOnlyWhenEnteredFromIt)
{
    CShopMenu* shop = Open(0, SCREEN_MAIN_MENU);
    EXPECT_FALSE(shop->OpenedInGame());
    shop->OnButton("button_menu");
    EXPECT_EQ(app.Fade()->To(), SCREEN_MAIN_MENU);
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    shop->OnButton("button_next");
    EXPECT_EQ(app.Fade()->To(), SCREEN_WORLD_MAP);
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);

    // Leaves the shop without entering another screen, so that the next Open builds it again with
    // another origin.
    SwitchScreen(SCREEN_SHOP, -1);
    shop = Open(0, SCREEN_WORLD_MAP);
    EXPECT_TRUE(shop->OpenedInGame());
    // The earlier button left the world map as the target. With -1 put there, an unchanged value
    // proves that the Menu button starts no fade this time.
    ScreensTestAccess::SetFadeTo(*app.Fade(), -1);
    shop->OnButton("button_menu");
    EXPECT_EQ(app.Fade()->To(), -1);  // the in-game menu instead
    EXPECT_NE(dynamic_cast<CDialogGameMenu*>(app.GetDialog(107)), nullptr);
}

TEST_F(ShopTest, TheTutorialShowsOncePerProfileWhenTheFadeIsIdle)
{
    gCurrentProfile->shopTutorialShown = 0;
    CShopMenu* shop = Open(0);
    // While the fade runs, an update must leave the flag alone; otherwise the profile would count
    // the tutorial as seen without the player having seen it.
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_DARKENING);
    shop->Update();
    EXPECT_EQ(gCurrentProfile->shopTutorialShown, 0);
    ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    shop->Update();
    EXPECT_EQ(gCurrentProfile->shopTutorialShown, 1);
}

// The items' buy buttons take the key focus (the pad's d-pad): the first
// arrow shows it on the first item, whose next stage shows as under the
// pointer; Enter or Space (the pad's A) buys the focused item with the
// checks of a click.
TEST_F(ShopTest, TheKeysReachTheBuyButtonsAndBuyAsAClickDoes)
{
    // In the key lists 0 means a pointer move instead of a key. The others are key codes: 39
    // right, 40 down, 13 Enter and 32 Space.
    constexpr int kPointer = 0, kNone = -1;
    struct Case {
        const char* what;
        int score;
        std::vector<int> keys;
        int bought;   // the item a purchase runs for
        int focused;  // the item whose button has the focus at the end
    };
    // In the third case the first of six arrows shows the focus on item 0, three move it to item 3
    // and the last two leave it there, so the row does not wrap round. A score of 3001 is the
    // lowest that buys, and 100000 makes sure that a second purchase is not refused for its price.
    const Case cases[] = {
        {"the first arrow shows the focus on the first item", 3001, {39}, kNone, kHome},
        {"Enter buys it", 3001, {39, 13}, kHome, kHome},
        {"right along the row to the last; Space buys it", 3001, {39, 39, 39, 39, 39, 39, 32}, kVeran, kVeran},
        {"a score equal to the price buys nothing", 3000, {39, 13}, kNone, kHome},
        {"during a purchase nothing else is bought", 100000, {39, 13, 39, 13}, kHome, 1},
        {"down to the Menu button buys nothing", 3001, {39, 40, 13}, kNone, kNone},
        {"a moved pointer hides the focus: Enter buys nothing", 3001, {39, kPointer, 13}, kNone, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one profile, and a purchase left running is completed on leaving, so the
        // items bought in earlier cases are set back.
        gCurrentProfile->shopItemStages[0] = gCurrentProfile->shopItemStages[3] = -1;
        CShopMenu* shop = Open(c.score);
        ASSERT_NE(shop, nullptr);
        app.widgetManager->SetFocus(shop);
        for (int key : c.keys) {
            if (key == kPointer) {
                // Two different positions, so the second is a real move wherever the pointer was
                // before.
                shop->MouseMove(700, 100);
                shop->MouseMove(705, 100);
            } else {
                shop->KeyDown(key);
                shop->KeyUp(key);
            }
            // Two ticks a key keep a purchase running until the checks: in the longest case 6
            // ticks follow the buying Enter, out of 50.
            Tick(shop, 2);
        }
        EXPECT_EQ(shop->PurchaseState() != SHOP_IDLE ? shop->PurchaseItem() : kNone, c.bought);
        const sObject* focused = shop->FocusedObject();
        int at = kNone;
        // The focus may also be on something else, such as the Menu button; the index then stays
        // at kNone.
        for (int i = 0; i < kShopItems; ++i)
            if (focused != nullptr && focused == shop->Item(i).buttonSprite)
                at = i;
        EXPECT_EQ(at, c.focused);
        if (c.bought == kNone && at != kNone) {
            EXPECT_EQ(shop->Item(at).hovered, 1) << "its next stage previewed";
        }
        // Removes the shop, which also completes a running purchase, so the next case starts from
        // a new screen with the fade at rest.
        SwitchScreen(SCREEN_SHOP, -1);
        ScreensTestAccess::SetFadeState(*app.Fade(), FADE_IDLE);
    }
}

}  // namespace
