/*
 * Turns dialog buttons into screen changes, score clearing and bonus-level purchases, and draws
 * the highscore table. OnButton handles a press while a box is open, and OnCloseRequest acts on
 * the name that closes it and then calls Close. The table's rows are copies of hidden template
 * texts, filled from gHighscores and filled again once the clear confirmation has emptied it. The
 * purchase box works on the world map through an interface and lets go of it when told that the
 * map's widget is gone.
 */
#include "game/screens/game_dialogs.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/graphics/graphics.hpp"
#include "game/profile/highscores.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"
#include "game/screens/settings_dialogs.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/object_factory.hpp"
#include "game/ui/text.hpp"
#include "platform/window/keys.hpp"

namespace Orvo {

namespace {

enum GameDialogId : int {
    DIALOG_OPTIONS = 101,
    DIALOG_CLEAR_SCORES = 113,
};

// These values index kColumnTemplates, templates and rows alike, so the order of the names must
// follow them.
enum HighscoreColumn : int { COLUMN_NUMBER = 0, COLUMN_NAME = 1, COLUMN_SCORE = 2 };
constexpr const char* kColumnTemplates[3] = {"txtNum", "txtName", "txtScore"};

// A new text with everything of the template.
std::unique_ptr<sText> CopyText(const sText& from)
{
    // The fields are copied one by one. A field that is neither listed here nor set by CopyTextOf
    // keeps its default in the row.
    auto copy = std::make_unique<sText>();
    copy->name = from.name;
    copy->x = from.x;
    copy->y = from.y;
    copy->width = from.width;
    copy->height = from.height;
    copy->properties = from.properties;
    copy->kind = from.kind;
    copy->subtype = from.subtype;
    copy->CopyTextOf(from);
    return copy;
}

}  // namespace

CDialogGameMenu::CDialogGameMenu(const std::string& uiName, int id, Widget* owner, int fromScreen)
    : CBaseDialog(uiName, id, nullptr), fromScreen(fromScreen)
{
    focusOnClose = owner;
    // In this class only OnCloseRequest clears the pause again, whichever button closed the menu.
    gGamePaused = 1;
}

void CDialogGameMenu::OnButton(std::string name)
{
    // A second press during the fade-out would otherwise restart the music and request the screen
    // change again.
    if (Closing())
        return;
    if (name == "btnMenu") {
        PlayMusicTrack(0);
        // The switch deletes the screen under the menu before the menu's
        // fade-out ends; the menu is told and gives the focus to no one.
        RequestScreenChange(fromScreen, SCREEN_MAIN_MENU);
        CBaseDialog::OnButton(name);
    } else if (name == "btnRestart") {
        // The menu stays open and the game paused.
    } else if (name == "btnOptions") {
        (new CDialogOptions("dlgOptions", DIALOG_OPTIONS))->Show();
    } else {
        CBaseDialog::OnButton(name);
    }
}

void CDialogGameMenu::KeyUp(int key)
{
    CBaseDialog::KeyUp(key);
    // The Escape that opened the box is let go here with nothing.
    if ((key == Platform::Vk::Escape || key == Platform::Vk::BrowserBack) && releaseOfPressHere)
        OnButton("btnContinue");
}

void CDialogGameMenu::OnCloseRequest(std::string name)
{
    (void)name;
    gGamePaused = 0;
    Close();
}

void CDialogExit::OnCloseRequest(std::string name)
{
    if (name == "btnYes")
        RequestScreenChange(SCREEN_MAIN_MENU, SCREEN_QUIT);
    Close();
}

CDialogHighscore::CDialogHighscore(const std::string& uiName, int id, int rank)
    : CBaseDialog(uiName, id, nullptr), highlightRank(rank)
{
    for (int c = 0; c < 3; ++c)
        templates[c] = FindObjectAs<sText>(kColumnTemplates[c]);
    // Read before FillRows, which writes this text into the rows of empty entries.
    if (templates[COLUMN_NAME] != nullptr)
        placeholderName = templates[COLUMN_NAME]->Text();
    // The table's settings are properties of the first object of the tree. With no objects, the
    // empty string gives ten rows and the gap is 0.
    rowCount = HighscoreRowCount(objects.empty() ? std::string() : GetPropertyValue("_iNumScores", objects[0].get()));
    const int gap = objects.empty() ? 0 : PropertyCoordinate(GetPropertyValue("_iGapY", objects[0].get()));
    // With a gap of 4 and a number text 20 high the pitch is 24, so the third row lies 48 below
    // the template.
    rowPitch = gap + (templates[COLUMN_NUMBER] != nullptr ? templates[COLUMN_NUMBER]->height : 0);
    // Called from the constructor, this runs the version of this class even if a derived class
    // overrides FillRows.
    FillRows();
}

// A value of 25 gives 10 and -3 gives 0. The limit also bounds the index FillRows uses in
// gHighscores.
int CDialogHighscore::HighscoreRowCount(const std::string& value)
{
    // A negative count shows no rows.
    return value.empty() ? kMaxRows : std::clamp(PropertyInt(value), 0, kMaxRows);
}

void CDialogHighscore::FillRows()
{
    for (int c = 0; c < 3; ++c) {
        // Dropping the old rows first lets the table be filled again after a clear.
        rows[c].clear();
        if (templates[c] == nullptr)
            continue;
        // The first row's copy lies exactly on the template, so the template must be hidden and
        // the copy shown.
        templates[c]->SetVisible(false);
        for (int i = 0; i < rowCount; ++i) {
            std::unique_ptr<sText> text = CopyText(*templates[c]);
            text->SetVisible(true);
            text->y += i * rowPitch;
            const HighscoreEntry& entry = gHighscores[i];
            if (c == COLUMN_NUMBER) {
                text->SetText(std::to_string(i + 1) + ".");
            } else if (c == COLUMN_NAME) {
                // A score of 0 marks an empty entry. The name may fill its whole array without a
                // terminator, so its length is bounded by the array size.
                text->SetText(entry.score != 0 ? std::string(entry.name, strnlen(entry.name, sizeof entry.name))
                                               : placeholderName);
            } else {
                char score[kScoreTextSize];
                FormatScore(entry.score, score);
                text->SetText(entry.score != 0 ? std::string(score) : std::string("-"));
            }
            rows[c].push_back(std::move(text));
        }
    }
}

int CDialogHighscore::RowAlpha(int row) const
{
    // Rows count from 0 and ranks from 1. With the highlight on and rank 0, no row matches and all
    // are dimmed.
    const bool dimmed = highlight && row + 1 != highlightRank;
    // During a fade the dimming scales the fade's alpha: at 100 a dimmed row gets 100 * 128 / 255
    // = 50.
    if (fade.direction != 0)
        return dimmed ? fade.objectAlpha * 128 / 255 : fade.objectAlpha;
    return dimmed ? 128 : 255;
}

void CDialogHighscore::Draw(Graphics* g)
{
    CBaseDialog::Draw(g);
    for (int i = 0; i < rowCount; ++i) {
        const int alpha = RowAlpha(i);
        // A column whose template is missing has no texts and is skipped, while the others still
        // draw.
        for (auto& column : rows) {
            if (size_t(i) >= column.size())
                continue;
            sText& text = *column[size_t(i)];
            text.SetAlpha(alpha);
            text.Draw(g);
        }
    }
}

void CDialogHighscore::OnButton(std::string name)
{
    if (Closing())
        return;
    if (name == "btnOk") {
        PlayMusicTrack(0);
        // Only the highlighted table, shown after a win, has a screen to leave; otherwise the box
        // just closes.
        if (highlight)
            RequestScreenChange(SCREEN_WIN, SCREEN_MAIN_MENU);
        CBaseDialog::OnButton(name);
    } else if (name == "btnClear") {
        (new CDialogClearScore("dlgClearScore", DIALOG_CLEAR_SCORES, this))->Show();
    }
}

void CDialogClearScore::OnCloseRequest(std::string name)
{
    if (name == "btnYes") {
        // The table must be emptied before FillRows, which reads gHighscores.
        ClearHighscores();
        if (auto* owner = dynamic_cast<CDialogHighscore*>(focusOnClose))
            owner->FillRows();
    }
    Close();
}

std::string BuyLevelMessage(const std::string& first, int starCost, const std::string& second)
{
    // A longer message is cut to 255 characters. The texts "Buy for" and "stars?" with a cost of 5
    // give "Buy for 5 stars?".
    char text[256];
    std::snprintf(text, sizeof text, "%s %d %s", first.c_str(), starCost, second.c_str());
    return text;
}

// The map's widget goes to the base as the focus target, and mapWidget then keeps that address for
// ForgetWidget.
CDialogBuyLevel::CDialogBuyLevel(const std::string& uiName, int id, CBuyLevelMap* map, int starCost)
    : CBaseDialog(uiName, id, map != nullptr ? map->MapWidget() : nullptr), map(map), mapWidget(focusOnClose)
{
    if (auto* text = FindObjectAs<sText>("txtDlg"))
        text->SetText(BuyLevelMessage(GetDtmText("txtBuyLevelMsg0"), starCost, GetDtmText("txtBuyLevelMsg1")));
}

void CDialogBuyLevel::OnCloseRequest(std::string name)
{
    if (map != nullptr) {
        if (name == "btnYes") {
            map->BuyBonusLevel();
        } else if (name == "btnNo") {
            map->ClearPurchasePoint();
            // The state is tested before it is set to free below; the other order would never
            // choose the current point.
            if (map->GetMapState() != kMapStateFree)
                map->ChooseCurrentPoint();
            map->SetMapState(kMapStateFree);
        }
    }
    Close();
}

void CDialogBuyLevel::ForgetWidget(const Widget* gone)
{
    CBaseDialog::ForgetWidget(gone);
    // The map is told while it is being destroyed: only the widget address
    // taken at construction is compared.
    if (mapWidget == gone) {
        // With map null, OnCloseRequest makes no call on the map and just closes the box.
        map = nullptr;
        mapWidget = nullptr;
    }
}

}  // namespace Orvo
