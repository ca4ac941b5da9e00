// The player, settings, game-menu, exit, highscore and bonus-level dialogs on
// the sample data's trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "framework/app/key_names.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/profile/highscores.hpp"
#include "game/profile/player_profile.hpp"
#include "game/screens/base_menu.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/screens/player_dialogs.hpp"
#include "game/screens/settings_dialogs.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/edit_box.hpp"
#include "game/ui/list_box.hpp"
#include "game/ui/obj_button.hpp"
#include "game/ui/object_bar.hpp"
#include "game/ui/text.hpp"
#include "platform/files/files.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/ui_test_access.hpp"

namespace {

using namespace Orvo;
using ScreensTest::DataFolder;
using ScreensTest::TestGameApp;

// A fade-out takes 51 updates.
constexpr int kFadeOut = 52;

// Tests drive the dialogs by hand: Open shows one, Type and the key calls feed it input, and
// app.Tick moves time on. Dialogs are looked up by number through the app, and no test deletes a
// dialog it opened.
class DialogsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a test can take it for granted
    // that the app started without asking to exit.
    void SetUp() override
    {
        app.Init();
        ASSERT_TRUE(app.exitCodes.empty());
        app.TickUntilIdle();
        // The highscore table is a global that outlives each test, so entries written by one test
        // would otherwise show up as rows in a later one.
        std::fill(std::begin(gHighscores), std::end(gHighscores), HighscoreEntry{});
    }
    // Shows the dialog and runs one update, so it is already one fade step in when this returns.
    // Tests that count fade steps include that one. The pointer comes back with its own type, so a
    // test can call the methods of that dialog class.
    template <typename D>
    D* Open(D* dialog)
    {
        dialog->Show();
        app.Tick();
        return dialog;
    }
    // Sends characters only, with no key presses. A test that wants Enter sends key 13 through
    // KeyDown and KeyUp itself.
    void Type(CBaseDialog* dialog, const std::string& s)
    {
        for (char c : s)
            dialog->KeyChar(c);
    }
    // A dialog that is closing still counts as open until its fade-out has ended, so tests tick
    // kFadeOut before they expect false here.
    bool IsOpen(int id) { return app.GetDialog(id) != nullptr; }
    // The stored record of the profile file at that place.
    PlayerProfile StoredProfile(int index)
    {
        // Reads the file itself and not the profiles in memory, which is how tests tell a changed
        // setting from a written one. The records follow the header back to back: record 1 starts
        // one header and one record into the file.
        std::vector<uint8_t> bytes;
        PlayerProfile record;
        const size_t at = sizeof(ProfileFileHeader) + size_t(index) * sizeof(PlayerProfile);
        // The whole record must lie within the file before it is copied. If the file is absent or
        // too short, the default record is returned, so a failed read appears as default values
        // and not as an error.
        if (Platform::ReadWholeFile(folder.dir.File(kProfileFileName), bytes) && bytes.size() >= at + sizeof record)
            std::memcpy(&record, bytes.data() + at, sizeof record);
        return record;
    }

    // Declared before the app, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the folder exists for as long as the app does.
    DataFolder folder;
    TestGameApp app{folder};
};

TEST_F(DialogsTest, WithoutAPlayerOnlyCreatingLeadsOnAndTheNewPlayerShowsSelected)
{
    ScreensTest::DataFolder::ForgetProfiles();
    auto* player = Open(new CDialogPlayer("dlgPlayer", 106, nullptr));
    ASSERT_NE(player->ListPlayers(), nullptr);
    EXPECT_TRUE(player->ListPlayers()->Items().empty());
    // With nobody in the list these buttons have no player to act on: the dialog must neither
    // close nor open the delete question, dialog 104.
    for (const char* name : {"btnOk", "btnDelete", "btnUp"})
        player->OnButton(name);
    EXPECT_FALSE(player->Closing());
    EXPECT_FALSE(IsOpen(104));

    player->OnButton("btnCreate");
    auto* name = dynamic_cast<CDialogName*>(app.GetDialog(103));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(name->EditName(), nullptr);
    name->OnButton("btnOk");  // an empty name creates nobody
    EXPECT_FALSE(name->Closing());
    Type(name, "Mia");
    // Enter takes the press and the release together, and has the effect of the dialog's
    // confirming button.
    name->KeyDown(13);
    name->KeyUp(13);
    ASSERT_EQ(gProfiles.size(), 1u);
    EXPECT_STREQ(gCurrentProfile->name, "Mia");
    // The name dialog has to finish fading out before it is gone from the app; the player list is
    // then checked for the new name and its selection.
    app.Tick(kFadeOut);
    EXPECT_FALSE(IsOpen(103));
    EXPECT_EQ(player->ListPlayers()->Items(), std::vector<std::string>{"Mia"});
    EXPECT_EQ(player->ListPlayers()->GetSelectedText(), "Mia");

    // A taken name opens the notice and keeps the name dialog and its text.
    player->OnButton("btnCreate");
    // The cast gives null both when no dialog 103 is open and when it is of another class, so the
    // assertion after it covers both.
    name = dynamic_cast<CDialogName*>(app.GetDialog(103));
    ASSERT_NE(name, nullptr);
    Type(name, "Mia");
    name->OnButton("btnYes");
    EXPECT_TRUE(IsOpen(105));
    EXPECT_FALSE(name->Closing());
    EXPECT_EQ(name->EditName()->GetText(), "Mia");
    EXPECT_EQ(gProfiles.size(), 1u);
}

// A name is taken without the blanks before and after it; one of blanks only
// is refused as an empty one is (no player, the dialog stays), and one that
// is a taken name with blanks round it is taken.
TEST_F(DialogsTest, ANameIsTrimmedAndANameOfBlanksIsRefusedAsAnEmptyOne)
{
    // Each case is one text entered while Mia already exists, with what must follow: the players
    // listed, whether the name dialog closes, and whether the notice opens.
    struct Case {
        const char* typed;
        std::vector<std::string> players;  // the list afterwards, in order
        bool closes;
        bool taken;  // the notice that the name is taken opens
    };
    // The blanks include the tab and the byte 0xA0, the no-break space of Latin-1. "  Mia " is cut
    // to "Mia", which is taken, so the notice opens and the list stays. "Ann Lee " loses only its
    // last blank; the one inside the name is kept.
    const Case cases[] = {
        {"", {"Mia"}, false, false},
        {" ", {"Mia"}, false, false},
        {"   ", {"Mia"}, false, false},
        {" \t \xA0", {"Mia"}, false, false},
        {"  Mia ", {"Mia"}, false, true},
        {"  Tom  ", {"Mia", "Tom"}, true, false},
        {"Ann Lee ", {"Mia", "Ann Lee"}, true, false},
    };
    for (const Case& c : cases) {
        // A save merges with its file: each case starts from Mia alone.
        ScreensTest::DataFolder::ForgetProfiles();
        std::remove(PlayerFilePath(kProfileFileName).c_str());
        ASSERT_TRUE(AddProfile("Mia"));
        auto* player = Open(new CDialogPlayer("dlgPlayer", 106, nullptr));
        player->OnButton("btnCreate");
        auto* name = dynamic_cast<CDialogName*>(app.GetDialog(103));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(name->EditName(), nullptr);
        // The text is set directly, so tabs and the 0xA0 byte reach the trimming whatever the box
        // would accept as typed characters.
        name->EditName()->SetText(c.typed);
        name->KeyDown(13);
        name->KeyUp(13);
        EXPECT_EQ(name->Closing(), c.closes) << '"' << c.typed << '"';
        EXPECT_EQ(IsOpen(105), c.taken) << '"' << c.typed << '"';
        // Runs in the refused cases too: there the list must be unchanged even after the time in
        // which a closing dialog would have gone.
        app.Tick(kFadeOut);
        EXPECT_EQ(player->ListPlayers()->Items(), c.players) << '"' << c.typed << '"';
        if (c.closes) {
            // A new player goes to the end of the list and is the one selected.
            EXPECT_EQ(player->ListPlayers()->GetSelectedText(), c.players.back()) << '"' << c.typed << '"';
        }
        // The next case opens the same dialog numbers again, so leftovers of this one must be gone
        // or the lookup of 103 could find the old dialog. The first entry is fetched anew each
        // round because killing a dialog takes it out of the map.
        while (!app.dialogs.empty())
            app.KillDialog(app.dialogs.begin()->first);
        app.ProcessDeferredDeletes();
    }
}

// With as many players as a start reads, the name dialog makes no more: a
// message box says why, and the dialog stays with its text.
TEST_F(DialogsTest, AFullPlayerListRefusesANewPlayerWithAMessage)
{
    // The list is filled in memory, without going through AddProfile. Each name is built from the
    // list size before the push, so the added names differ from one another, as in P7 followed by
    // P8.
    while (gProfiles.size() < kMaxProfiles) {
        auto profile = std::make_unique<PlayerProfile>();
        std::snprintf(profile->name, sizeof profile->name, "P%zu", gProfiles.size());
        gProfiles.push_back(std::move(profile));
    }
    auto* name = Open(new CDialogName("dlgName", 103, nullptr));
    Type(name, "New");
    // Counted beforehand, so that only a message box raised by this attempt is checked and not one
    // logged earlier.
    const size_t boxes = app.headless->MessageBoxLog().size();
    name->KeyDown(13);
    name->KeyUp(13);
    EXPECT_EQ(gProfiles.size(), size_t(kMaxProfiles));
    PlayerProfile* created = nullptr;
    EXPECT_FALSE(FindProfile("New", created));
    ASSERT_EQ(app.headless->MessageBoxLog().size(), boxes + 1);
    EXPECT_EQ(app.headless->MessageBoxLog().back().text,
              "No more players can be created: the game keeps at most 256. Delete a player to make room for a new "
              "one.");
    // Dialog 105 is the notice for a taken name. It must stay shut, since the refusal here has
    // another cause.
    EXPECT_FALSE(IsOpen(105));
    EXPECT_FALSE(name->Closing());
    EXPECT_EQ(name->EditName()->GetText(), "New");
}

TEST_F(DialogsTest, TheFadeReachesTheListAndTheEditBox)
{
    auto* player = Open(new CDialogPlayer("dlgPlayer", 106, nullptr));
    ASSERT_NE(player->ListPlayers(), nullptr);
    // Open already ran one update, so nine more make ten. At 5 alpha an update that gives 50, and
    // the full 255 takes 51 updates, the same length as a fade-out.
    app.Tick(9);  // ten fade steps in: alpha 50
    MemoryImage image;
    image.Create(800, 600);
    Graphics g(&image);
    // The colours are read after a draw because it is drawing that hands the dialog's alpha on to
    // its controls.
    player->Draw(&g);
    sListBox& list = *player->ListPlayers();
    // The alpha must lie strictly between the ends: at 255 a list that ignored the fade would
    // still match, and the comparisons below would prove nothing.
    ASSERT_GT(player->Fade().objectAlpha, 0);
    ASSERT_LT(player->Fade().objectAlpha, 255);
    EXPECT_EQ(UiTestAccess::Of(list).itemColor.mAlpha, player->Fade().objectAlpha);
    EXPECT_EQ(UiTestAccess::Of(list).hoverColor.mAlpha, player->Fade().objectAlpha);
    EXPECT_EQ(UiTestAccess::Of(list).selectedColor.mAlpha, player->Fade().objectAlpha);
    auto* name = Open(new CDialogName("dlgName", 103, player));
    ASSERT_NE(name->EditName(), nullptr);
    app.Tick(9);
    name->Draw(&g);
    const int alpha = name->Fade().objectAlpha;
    ASSERT_GT(alpha, 0);
    ASSERT_LT(alpha, 255);
    // The edit box's text and caret share its colour.
    EXPECT_EQ(UiTestAccess::Of(*name->EditName()).color.mAlpha, alpha);
}

// A dialog under a later one (the credits over the options, "name taken"
// over the player choice) draws only its dimming, so that nothing of it
// shows round the upper one's edges; once that one is gone it draws in
// full again.
TEST_F(DialogsTest, ADialogUnderALaterOneDrawsOnlyItsDimming)
{
    auto* options = Open(new CDialogOptions("dlgOptions", 101));
    app.TickUntilIdle();
    // Sixty updates are more than the 51 a fade needs, so the dialog is drawn at full strength
    // when its colours are counted.
    app.Tick(60);
    MemoryImage image;
    image.Create(800, 600);
    Graphics g(&image);
    // Distinct colours drawn over a white page: the dialog's own pictures.
    const auto colours = [&](CBaseDialog* dialog) {
        // The page is reset for each count, or colours from the drawing before would be counted
        // again. The pixels are written behind the image's back, so BitsChanged has to follow.
        std::fill(image.GetBits(), image.GetBits() + 800 * 600, 0xFFFFFFFFu);
        image.BitsChanged();
        dialog->Draw(&g);
        std::set<uint32_t> seen(image.GetBits(), image.GetBits() + 800 * 600);
        return seen.size();
    };
    EXPECT_FALSE(options->CoveredByLaterDialog());
    EXPECT_GT(colours(options), 20u);
    auto* credits = Open(new CBaseDialog("dlgCredits", 111, nullptr));
    EXPECT_TRUE(options->CoveredByLaterDialog());
    EXPECT_FALSE(credits->CoveredByLaterDialog());
    // Dimming alters each pixel of a white page alike, which leaves a single colour. A picture of
    // the dialog still being drawn would add others.
    EXPECT_EQ(colours(options), 1u);
    credits->OnButton("btnOk");
    app.Tick(60);
    ASSERT_FALSE(IsOpen(111));
    EXPECT_FALSE(options->CoveredByLaterDialog());
    EXPECT_GT(colours(options), 20u);
}

TEST_F(DialogsTest, ANameHoldsAtMostNineteenCharactersWhateverTheTreeAsks)
{
    // Not opened yet, so that the length of 40 is in place first. The check after Open then shows
    // that the dialog puts its own limit over the one from the tree.
    auto* name = new CDialogName("dlgName", 103, nullptr);
    name->FindObjectAs<sEditBox>("editName")->SetMaxLength(40);
    Open(name);
    EXPECT_EQ(name->EditName()->MaxLength(), kProfileNameSize - 1);
    Type(name, "abcdefghijklmnopqrstuvwxyz");
    // Of the 26 letters typed, a to s are kept, which is 19. The name field of a profile holds one
    // more byte, for the closing zero.
    EXPECT_EQ(name->EditName()->GetText(), "abcdefghijklmnopqrs");
}

// The first argument picks the object tree and the number is separate, so a dialog class can be
// opened on a tree that lacks its list, edit box or bars. Lookups then give null, and each handler
// called here has to cope with that.
TEST_F(DialogsTest, DialogsWhoseTreesLackTheirObjectsLoseOnlyThoseFeatures)
{
    // Trees of other dialogs: only a text and buttons.
    auto* name = Open(new CDialogName("dlgDublicate", 103, nullptr));
    EXPECT_EQ(name->EditName(), nullptr);
    Type(name, "Mia");
    name->KeyDown(13);
    name->KeyUp(13);
    PlayerProfile* created = nullptr;
    EXPECT_FALSE(FindProfile("Mia", created));
    name->OnButton("btnOk");
    EXPECT_TRUE(name->Closing());  // it can still be left

    auto* player = Open(new CDialogPlayer("dlgExit", 106, nullptr));
    EXPECT_EQ(player->ListPlayers(), nullptr);
    // These calls would use the list if there were one. Getting through them is the check, so no
    // expectation follows.
    player->OnButton("btnUp");
    player->OnListSelect("listPlayers", "nobody");
    player->FillPlayerList();

    auto* options = Open(new CDialogOptions("dlgDelete", 101));
    options->OnBarChanged("barMusic", 0.5f);
    options->OnCheckbox("btnChkScreen", true);
    auto* controls = Open(new CDialogControls("dlgClearScore", 114));
    controls->SetKeyBinding(65, 3);
    controls->SetKeyBinding(65, 9);  // no such binding
    // The key is still captured although this tree has no text to show it in: binding 2 starts at
    // key 38 and the dialog ends up holding 112.
    auto* change = Open(new CDialogKeyChange("dlgCredits", 115, 2, 38, controls));
    change->KeyDown(112);
    change->KeyUp(112);
    EXPECT_EQ(change->KeyCode(), 112);
    auto* scores = Open(new CDialogHighscore("dlgGame", 102, 0));
    // With no template texts in the tree there is nothing to build rows from, so the columns are
    // empty and the pitch is 0.
    EXPECT_EQ(scores->Column(0).size(), 0u);
    EXPECT_EQ(scores->RowPitch(), 0);
    app.Tick(kFadeOut);
}

TEST_F(DialogsTest, ChoosingAndDeletingPlayersThroughTheList)
{
    ScreensTest::DataFolder::ForgetProfiles();
    ASSERT_TRUE(AddProfile("Ann"));
    ASSERT_TRUE(AddProfile("Bob"));
    auto* player = Open(new CDialogPlayer("dlgPlayer", 106, nullptr));
    // The player added last is the current one, and the list opens with that one selected.
    EXPECT_EQ(player->ListPlayers()->GetSelectedText(), "Bob");
    // Choosing a row changes both the current profile and the name kept in the file header; the
    // two have to agree.
    player->OnListSelect("listPlayers", "Ann");
    EXPECT_STREQ(gCurrentProfile->name, "Ann");
    EXPECT_STREQ(gProfileHeader.currentName, "Ann");

    player->OnButton("btnDelete");
    auto* remove = dynamic_cast<CDialogDelete*>(app.GetDialog(104));
    ASSERT_NE(remove, nullptr);
    // Emptied by hand so that a refill can be seen. Otherwise the two rows would be there whether
    // or not answering No filled the list again.
    player->ListPlayers()->Clear();
    remove->OnButton("btnNo");
    app.Tick(kFadeOut);
    EXPECT_EQ(gProfiles.size(), 2u);
    EXPECT_EQ(player->ListPlayers()->Items().size(), 2u);  // refilled all the same

    player->OnButton("btnDelete");
    // A key with code 0 must not count as an answer: Yes pressed after it still deletes Ann.
    app.GetDialog(104)->KeyDown(0);
    app.GetDialog(104)->KeyUp(0);
    dynamic_cast<CDialogDelete*>(app.GetDialog(104))->OnButton("btnYes");
    app.Tick(kFadeOut);
    EXPECT_EQ(player->ListPlayers()->Items(), std::vector<std::string>{"Bob"});
    // Deleting the current player makes a remaining one current, so the pointer does not stay on
    // the deleted profile.
    EXPECT_STREQ(gCurrentProfile->name, "Bob");
}

TEST_F(DialogsTest, OptionsChangeAtOnceAndAreWrittenWhenTheDialogCloses)
{
    ScreensTest::DataFolder::ForgetProfiles();
    ASSERT_TRUE(AddProfile("Mia"));
    // The two volumes differ, so a dialog that mixed up its two bars would fail the checks on
    // their targets.
    gCurrentProfile->musicVolume = 0.5f;
    gCurrentProfile->soundVolume = 0.25f;
    gOptionFullScreen = 1;
    auto* options = Open(new CDialogOptions("dlgOptions", 101));
    ASSERT_NE(options->MusicBar(), nullptr);
    EXPECT_TRUE(options->MusicBar()->IsInteractive());
    EXPECT_FLOAT_EQ(options->MusicBar()->Target(), 0.5f);
    EXPECT_FLOAT_EQ(options->SoundBar()->Target(), 0.25f);
    // The box works the other way round from the option: full screen on means unticked. The cursor
    // box below is inverted too, as ticking it sets the custom cursor to 0.
    EXPECT_FALSE(options->FindObjectAs<sObjCheckbox>("btnChkScreen")->IsChecked());

    options->MusicBar()->JumpTo(0.75f);
    // The handler is called directly with the value the bar was moved to, standing in for the
    // bar's own report of a change.
    options->OnBarChanged("barMusic", 0.75f);
    EXPECT_FLOAT_EQ(gCurrentProfile->musicVolume, 0.75f);
    options->OnCheckbox("btnChkCursor", true);
    EXPECT_EQ(gOptionCustomCursor, 0);
    EXPECT_EQ(gCurrentProfile->customCursor, 0);
    EXPECT_FLOAT_EQ(StoredProfile(0).musicVolume, 0.5f);  // not yet written

    options->OnButton("btnOk");
    app.Tick(kFadeOut);
    EXPECT_FALSE(IsOpen(101));
    EXPECT_FLOAT_EQ(StoredProfile(0).musicVolume, 0.75f);
    EXPECT_EQ(StoredProfile(0).customCursor, 0);
}

// The options dialog as drawn: a click on a slider's track sets the value of
// the place clicked, measured along the track as drawn (the groove, whole,
// at the bar's corner), and the fill then covers that part of it; sliders
// and check boxes lie inside the dialog's panel, and a check box draws one
// whole cell of its own size for each state.
TEST_F(DialogsTest, OptionsSlidersAndCheckBoxesAnswerOverWhatTheyDraw)
{
    ScreensTest::DataFolder::ForgetProfiles();
    ASSERT_TRUE(AddProfile("Mia"));
    auto* options = Open(new CDialogOptions("dlgOptions", 101));
    app.Tick(kFadeOut);
    MemoryImage image;
    image.Create(800, 600);
    Graphics g(&image);
    auto* panel = options->FindObjectAs<sSprite>("sprPanel");
    ASSERT_NE(panel, nullptr);
    // Edges may coincide: an object that ends exactly at the panel's right or bottom edge still
    // counts as inside.
    auto insidePanel = [&](int x, int y, int w, int h) {
        return x >= panel->x && y >= panel->y && x + w <= panel->x + panel->width &&
               y + h <= panel->y + panel->height;
    };

    for (sObjectBar* bar : {options->SoundBar(), options->MusicBar()}) {
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->BackImage(), nullptr) << bar->name;
        const int trackLeft = bar->x, trackWidth = bar->BackImage()->width, middle = bar->y + bar->height / 2;
        EXPECT_TRUE(insidePanel(trackLeft, bar->y, trackWidth, bar->BackImage()->height)) << bar->name;
        const struct {
            float along;  // of the drawn track, from its left end
            // From the second click on, each value differs from the one before, so a click that
            // had no effect would leave the bar at a wrong value.
            float value;
        } clicks[] = {{0.0f, 0.0f}, {0.25f, 0.25f}, {0.7f, 0.7f}, {1.0f, 1.0f}, {0.5f, 0.5f}};
        for (const auto& click : clicks) {
            // The last pixel of the track lies at its width minus one, and adding 0.5 rounds to
            // the nearest pixel. On a track 200 wide, 0.25 gives 49.75 + 0.5, cut to 50. The
            // tolerance below is one and a half pixels expressed as a value, 0.0075 for that
            // width.
            const int px = trackLeft + int(click.along * float(trackWidth - 1) + 0.5f);
            options->MouseMove(px, middle);
            options->MouseDown(px, middle, 1);
            options->MouseUp(px, middle, 1);
            EXPECT_NEAR(bar->GetValue(), click.value, 1.5f / float(trackWidth)) << bar->name << " at " << px;
            app.Tick();
            options->Draw(&g);
            // The fill shows the same share of the drawn track, and the knob
            // sits at the fill's end, on the track.
            EXPECT_NEAR(float(bar->Fill().mWidth), click.value * float(trackWidth), 1.5f) << bar->name;
            EXPECT_NEAR(float(bar->KnobX() + bar->KnobWidth() / 2), float(trackLeft + bar->Fill().mWidth), 1.0f);
            EXPECT_TRUE(insidePanel(bar->KnobX(), bar->KnobY(), bar->KnobWidth(), bar->KnobHeight())) << bar->name;
        }
    }
    // The handler is not called by hand in this test, so the match shows that real clicks on the
    // bar reach the profile.
    EXPECT_FLOAT_EQ(gCurrentProfile->musicVolume, options->MusicBar()->GetValue());

    for (const char* name : {"btnChkScreen", "btnChkCursor"}) {
        auto* box = options->FindObjectAs<sObjCheckbox>(name);
        ASSERT_NE(box, nullptr) << name;
        ASSERT_NE(UiTestAccess::Of(*box).image, nullptr) << name;
        EXPECT_TRUE(insidePanel(box->x, box->y, box->width, box->height)) << name;
        // Unticked and ticked: two cells side by side, each the box's size.
        EXPECT_EQ(UiTestAccess::Of(*box).image->width, 2 * box->width) << name;
        EXPECT_EQ(UiTestAccess::Of(*box).image->height, box->height) << name;
        EXPECT_EQ(UiTestAccess::Of(*box).cells[1], Orvo::Rect(0, 0, box->width, box->height)) << name;
        EXPECT_EQ(UiTestAccess::Of(*box).cells[2], Orvo::Rect(box->width, 0, box->width, box->height)) << name;
    }
}

// The Controls dialog names each action by the game's own name for it, as
// the README's "How to play" does (Ctrl is "slink").
TEST_F(DialogsTest, TheControlsDialogNamesTheActionsAsTheGameDoes)
{
    ScreensTest::DataFolder::ForgetProfiles();
    ASSERT_TRUE(AddProfile("Mia"));
    auto* controls = Open(new CDialogControls("dlgControls", 114));
    // The labels are compared with fixed words and not with texts looked up in the data, so a
    // changed wording in the data is noticed here.
    const std::pair<const char*, const char*> labels[] = {{"txtLeft", "Left"}, {"txtRight", "Right"},
                                                          {"txtUp", "Up"},     {"txtDown", "Down"},
                                                          {"txtJump", "Jump"}, {"txtSlink", "Slink"},
                                                          {"txtWalk", "Walk"}};
    for (const auto& [name, label] : labels) {
        auto* text = controls->FindObjectAs<sText>(name);
        ASSERT_NE(text, nullptr) << name;
        EXPECT_EQ(text->Text(), label);
    }
}

TEST_F(DialogsTest, AKeyChangeConfirmedUpdatesTheBindingAndItsButton)
{
    ScreensTest::DataFolder::ForgetProfiles();
    ASSERT_TRUE(AddProfile("Mia"));
    auto* controls = Open(new CDialogControls("dlgControls", 114));
    ASSERT_NE(controls->BindingButton(4), nullptr);
    // Binding 4 is the jump key, and a new player starts with key 32, the space bar.
    EXPECT_EQ(controls->BindingButton(4)->Caption(), BindingCaption(32));
    controls->OnButton("btnJump");
    auto* change = dynamic_cast<CDialogKeyChange*>(app.GetDialog(115));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->BindingIndex(), 4);
    auto* shown = change->FindObjectAs<sText>("txtKey");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Text(), GetDtmText("txtCurrKey") + " < " + GetKeyNameFromCode(32) + " > ");
    change->KeyDown(112);
    change->KeyUp(112);
    EXPECT_EQ(change->KeyCode(), 112);
    EXPECT_EQ(shown->Text(), GetDtmText("txtCurrKey") + " < " + GetKeyNameFromCode(112) + " > ");
    change->OnButton("btnYes");
    // Confirming changes the profile in memory and the caption in the controls dialog at once,
    // before the capture dialog has faded out.
    EXPECT_EQ(gCurrentProfile->keys[4], 112u);
    EXPECT_EQ(controls->BindingButton(4)->Caption(), "< " + GetKeyNameFromCode(112) + " >");
    app.Tick(kFadeOut);
    EXPECT_FALSE(IsOpen(115));
    EXPECT_TRUE(IsOpen(114));

    // Another capture left by Escape, which cannot be bound, presses
    // "btnNo" and changes nothing.
    controls->OnButton("btnLeft");
    change = dynamic_cast<CDialogKeyChange*>(app.GetDialog(115));
    // Key 65 is captured first, so there is a pending change for Escape to drop. Escape leaves 65
    // as the captured key, yet the left binding keeps its 37.
    change->KeyDown(65);
    change->KeyUp(65);
    change->KeyDown(27);
    change->KeyUp(27);
    EXPECT_EQ(change->KeyCode(), 65);
    EXPECT_EQ(change->PressedButton(), "btnNo");
    EXPECT_EQ(gCurrentProfile->keys[0], 37u);
    EXPECT_EQ(StoredProfile(0).keys[4], 32u);  // written when the controls close
    controls->OnButton("btnOk");
    app.Tick(kFadeOut);
    EXPECT_EQ(StoredProfile(0).keys[4], 112u);
}

TEST_F(DialogsTest, HighscoreRowsCountPlaceholdersAndHighlight)
{
    struct Case {
        const char* value;
        int rows;
    };
    // The row count comes from a text: "25" is capped at 10, an empty text gives the full 10, and
    // a negative number gives no rows.
    for (const Case& c : {Case{"3", 3}, Case{"25", 10}, Case{"", 10}, Case{"-4", 0}, Case{"10", 10}})
        EXPECT_EQ(CDialogHighscore::HighscoreRowCount(c.value), c.rows) << c.value;

    std::strcpy(gHighscores[0].name, "Ann");
    gHighscores[0].score = 1234567;
    std::strcpy(gHighscores[1].name, "Bob");
    gHighscores[1].score = 90;
    // The last argument is a place counted from 1: place 4 is row index 3, the row that keeps its
    // full alpha once highlighting is on.
    auto* scores = Open(new CDialogHighscore("dlgScore", 102, 4));
    ASSERT_EQ(scores->RowCount(), 10);
    ASSERT_EQ(scores->Column(1).size(), 10u);
    // The template text is hidden and serves only as a pattern. Row n sits n pitches below it:
    // with a height of 20 the pitch is 24, and the tenth row is 216 lower.
    const sText* numTemplate = scores->Template(0);
    EXPECT_FALSE(numTemplate->IsVisible());
    EXPECT_EQ(scores->RowPitch(), 4 + numTemplate->height);
    EXPECT_EQ(scores->Column(0)[9]->Text(), "10.");
    EXPECT_EQ(scores->Column(0)[9]->y, numTemplate->y + 9 * scores->RowPitch());
    EXPECT_EQ(scores->Column(1)[0]->Text(), "Ann");
    EXPECT_EQ(scores->Column(2)[0]->Text(), "1,234,567");
    EXPECT_EQ(scores->Column(2)[1]->Text(), "90");
    // Only rows 0 and 1 were filled, so row 2 is the first to show the placeholder name and a dash
    // for its score.
    EXPECT_EQ(scores->Column(1)[2]->Text(), scores->PlaceholderName());
    EXPECT_EQ(scores->Column(2)[2]->Text(), "-");

    app.Tick(60);  // faded in
    EXPECT_EQ(scores->RowAlpha(3), 255);
    scores->SetHighlight(true);
    EXPECT_EQ(scores->RowAlpha(3), 255);
    EXPECT_EQ(scores->RowAlpha(0), 128);
    EXPECT_EQ(scores->RowAlpha(9), 128);
    scores->SetFading(1, 200);
    EXPECT_EQ(scores->RowAlpha(3), 200);
    // The dimming of the other rows multiplies with the fade: 200 * 128 / 255 is 100 in whole
    // numbers, while the highlighted row follows the fade alone at 200.
    EXPECT_EQ(scores->RowAlpha(4), 200 * 128 / 255);
    scores->SetFading(0, 200);

    scores->OnButton("btnClear");
    auto* clear = dynamic_cast<CDialogClearScore*>(app.GetDialog(113));
    ASSERT_NE(clear, nullptr);
    clear->OnButton("btnYes");
    app.Tick(kFadeOut);
    EXPECT_EQ(gHighscores[0].score, 0u);
    // The open score dialog has to rebuild its texts after the clearing, since its rows were
    // filled from the table when it opened.
    EXPECT_EQ(scores->Column(1)[0]->Text(), scores->PlaceholderName());
    EXPECT_EQ(scores->Column(2)[0]->Text(), "-");
    EXPECT_TRUE(IsOpen(102));
}

TEST_F(DialogsTest, TheGameMenuKeepsTheGamePausedAndForgetsAScreenDeletedUnderIt)
{
    auto* screen = new CBaseMenu("mnGameOver");
    app.widgetManager->AddWidget(screen);
    auto* menu = Open(new CDialogGameMenu("dlgGame", 107, screen, SCREEN_GAME_OVER));
    EXPECT_EQ(gGamePaused, 1);
    menu->OnButton("btnRestart");
    // Restart does not close the menu by itself, so Continue can still be pressed afterwards.
    EXPECT_FALSE(menu->Closing());
    menu->OnButton("btnContinue");
    // Twenty updates are well short of the 51 a fade-out takes, so the menu is closing but still
    // there, and the game must not run on behind it.
    app.Tick(20);
    EXPECT_EQ(gGamePaused, 1);  // paused while fading out
    // The screen is taken out of the manager before it is deleted. The menu was given this screen
    // to return the focus to, and must drop the pointer or it would use a deleted object when it
    // closes.
    app.widgetManager->RemoveWidget(screen);
    delete screen;
    EXPECT_EQ(menu->FocusOnClose(), nullptr);
    app.Tick(kFadeOut);
    EXPECT_FALSE(IsOpen(107));
    EXPECT_EQ(gGamePaused, 0);
}

TEST_F(DialogsTest, ConfirmingTheExitDialogAsksForTheQuitScreen)
{
    auto* exit = Open(new CDialogExit("dlgExit", 100));
    exit->OnButton("btnYes");
    app.Tick(kFadeOut);
    EXPECT_FALSE(IsOpen(100));
    // This is the app's own fade between screens, not the dialog's. It is still darkening here, so
    // the change to the quit screen has been asked for but not finished.
    EXPECT_EQ(app.Fade()->State(), FADE_DARKENING);
    EXPECT_EQ(app.Fade()->From(), SCREEN_MAIN_MENU);
    EXPECT_EQ(app.Fade()->To(), SCREEN_QUIT);
}

// Records what the bonus-level dialog asks of the map.
class FakeMap : public CBaseMenu, public CBuyLevelMap {
public:
    // The dialog needs only some widget as its map, so a tree from the sample data will do.
    FakeMap() : CBaseMenu("mnGameOver") {}
    // The fake is both the map interface and the widget behind it, so it returns itself.
    Widget* MapWidget() override { return this; }
    void BuyBonusLevel() override { calls.push_back("buy"); }
    void ClearPurchasePoint() override { calls.push_back("clear"); }
    int GetMapState() override { return state; }
    void SetMapState(int s) override { state = s; }
    void ChooseCurrentPoint() override { calls.push_back("choose"); }
    // Kept in the order of the calls, because the test compares the order too. State changes are
    // not listed here; they show in the state field.
    std::vector<std::string> calls;
    int state = 2;
};

TEST_F(DialogsTest, TheBonusLevelDialogAsksTheMapToBuyOrToGoOn)
{
    EXPECT_EQ(BuyLevelMessage("Open for", 30, "stars?"), "Open for 30 stars?");
    // The message is cut at 255 characters, however long its parts are.
    EXPECT_EQ(BuyLevelMessage(std::string(300, 'a'), 1, "b").size(), 255u);

    FakeMap map;
    auto* buy = Open(new CDialogBuyLevel("dlgBuyLevel", 109, &map, 30));
    EXPECT_EQ(buy->FindObjectAs<sText>("txtDlg")->Text(),
              GetDtmText("txtBuyLevelMsg0") + " 30 " + GetDtmText("txtBuyLevelMsg1"));
    buy->OnButton("btnNo");
    app.Tick(kFadeOut);
    // Answering No first clears the purchase point and then chooses the current point, and sets
    // the map to its free state.
    EXPECT_EQ(map.calls, (std::vector<std::string>{"clear", "choose"}));
    EXPECT_EQ(map.state, CDialogBuyLevel::kMapStateFree);

    // The same map serves the second dialog, so the calls from the first must go before Yes is
    // checked to cause the purchase and nothing else.
    map.calls.clear();
    buy = Open(new CDialogBuyLevel("dlgBuyLevel", 109, &map, 5));
    buy->OnButton("btnYes");
    app.Tick(kFadeOut);
    EXPECT_EQ(map.calls, std::vector<std::string>{"buy"});

    // A map that goes while the dialog is open is not called.
    auto* gone = new FakeMap;
    buy = Open(new CDialogBuyLevel("dlgBuyLevel", 109, gone, 5));
    // Deleting the map makes the open dialog forget it. Answering No afterwards must still close
    // the dialog, without the calls seen above.
    delete gone;
    EXPECT_EQ(buy->Map(), nullptr);
    buy->OnButton("btnNo");
    app.Tick(kFadeOut);
    EXPECT_FALSE(IsOpen(109));
}

}  // namespace
