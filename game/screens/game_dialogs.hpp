// The dialogs that pause or leave the game and show the highscores: the
// in-game menu, the exit confirmation, the highscore table with its clear
// confirmation, and the confirmation for buying a bonus level on the world
// map.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/screens/base_dialog.hpp"

class sText;

namespace Orvo {

// The in-game menu ("dlgGame"): the game stays paused from its creation
// until its fade-out has ended.
class CDialogGameMenu : public CBaseDialog {
public:
    // The owner gets the focus back on close; fromScreen is the screen a
    // return to the main menu leaves.
    CDialogGameMenu(const std::string& uiName, int id, Widget* owner, int fromScreen);

    void OnButton(std::string name) override;
    void OnCloseRequest(std::string name) override;
    // Escape or the keyboard's back key, pressed here, is Continue.
    void KeyUp(int key) override;
    const char* FirstFocus() const override { return "btnContinue"; }

private:
    int fromScreen;
};

// The exit confirmation ("dlgExit"): "btnYes" ends the program.
class CDialogExit : public CBaseDialog {
public:
    CDialogExit(const std::string& uiName, int id) : CBaseDialog(uiName, id, nullptr) {}

    void OnCloseRequest(std::string name) override;
};

// The highscore table ("dlgScore"): one row of number, name and score per
// entry, copied from the three template texts of the tree.
class CDialogHighscore : public CBaseDialog {
public:
    static constexpr int kMaxRows = 10;

    // rank: the 1-based place of a newly entered score, 0 for none.
    CDialogHighscore(const std::string& uiName, int id, int rank);

    void Draw(Graphics* g) override;
    void OnButton(std::string name) override;

    // The rows from the highscore table: empty entries show the placeholder
    // name and "-".
    virtual void FillRows();
    // The rows a "_iNumScores" value asks for: 0 to 10, 10 when it is empty.
    static int HighscoreRowCount(const std::string& value);
    // The alpha a row's texts draw with.
    int RowAlpha(int row) const;
    // The rows other than the new entry's are dimmed (the table shown after
    // the game is won).
    bool Highlighted() const { return highlight; }
    void SetHighlight(bool on) { highlight = on; }

    // The table's rows as filled, for those who look: a column's texts
    // (number, name, score), the row count and pitch, the templates.
    const std::vector<std::unique_ptr<sText>>& Column(int column) const { return rows[column]; }
    int RowCount() const { return rowCount; }
    int RowPitch() const { return rowPitch; }
    const sText* Template(int column) const { return templates[column]; }
    const std::string& PlaceholderName() const { return placeholderName; }
    int HighlightRank() const { return highlightRank; }

private:
    sText* templates[3] = {};  // "txtNum", "txtName", "txtScore"; null where missing
    std::string placeholderName;
    int rowCount = 0;
    int rowPitch = 0;
    std::vector<std::unique_ptr<sText>> rows[3];  // per column, one per row
    bool highlight = false;
    int highlightRank = 0;
};

// The confirmation before the highscore table is cleared ("dlgClearScore").
class CDialogClearScore : public CBaseDialog {
public:
    CDialogClearScore(const std::string& uiName, int id, CDialogHighscore* owner) : CBaseDialog(uiName, id, owner) {}

    // "btnYes" empties the table in memory and the owner's rows.
    void OnCloseRequest(std::string name) override;
};

// What the bonus-level dialog needs of the world map screen, which
// implements it.
class CBuyLevelMap {
public:
    virtual ~CBuyLevelMap() = default;
    // The map as the widget that gets the focus back.
    virtual Widget* MapWidget() = 0;
    // Pays the stars of the purchase point and records the level as bought.
    virtual void BuyBonusLevel() = 0;
    virtual void ClearPurchasePoint() = 0;
    virtual int GetMapState() = 0;
    virtual void SetMapState(int state) = 0;
    virtual void ChooseCurrentPoint() = 0;
};

// The confirmation for buying a bonus level ("dlgBuyLevel").
class CDialogBuyLevel : public CBaseDialog {
public:
    static constexpr int kMapStateFree = 3;

    CDialogBuyLevel(const std::string& uiName, int id, CBuyLevelMap* map, int starCost);

    void OnCloseRequest(std::string name) override;
    void ForgetWidget(const Widget* gone) override;

    // The map the purchase is for; null once it is gone.
    CBuyLevelMap* Map() const { return map; }

private:
    CBuyLevelMap* map;  // not owned; cleared when it goes
    const Widget* mapWidget;  // the map as a widget, to recognise it
};

// The question of the bonus-level dialog: the two texts around the cost.
std::string BuyLevelMessage(const std::string& first, int starCost, const std::string& second);

}  // namespace Orvo
