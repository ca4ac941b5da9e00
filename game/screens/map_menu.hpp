// The world map Orvo::CMapMenu (screen 13): a screen of the UI tree
// "mnMapMenu" that holds the level context of the map world
// "DATA\MAPS\map.map". It decides from the current profile which level
// points are open, locked or bought, walks the hero's token to the current
// point, scrolls the map at the window's edges, sells bonus levels for stars
// and starts the chosen level.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/effects/flying_pickups.hpp"
#include "game/profile/player_profile.hpp"
#include "game/screens/base_menu.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/world/bonus_type.hpp"
#include "game/world/context.hpp"
#include "game/world/object_handle.hpp"

class cFolder;
class cMapHero;
class cMapPoint;
class sText;

namespace Orvo {

enum MapState : int {
    MAP_STATE_ENTERING = 0,
    MAP_STATE_OFFER = 1,      // a purchase is offered once the screen has faded in
    MAP_STATE_BUYING = 2,     // the purchase dialog is open
    MAP_STATE_FREE = 3,       // free interaction
};

constexpr const char* kWorldMapFile = "DATA\\MAPS\\map.map";
// Where the star counter stands, which the bought stars fly to.
constexpr float kStarCounterX = 713.0f, kStarCounterY = 16.0f;

class CMapMenu : public CBaseMenu, public CBuyLevelMap {
public:
    explicit CMapMenu(const std::string& uiName);
    ~CMapMenu() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void KeyUp(int key) override;
    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override;
    using CBaseMenu::MouseDown;
    using CBaseMenu::MouseUp;
    void MouseDown(int x, int y, int clickCount) override;
    void MouseUp(int x, int y, int clickCount) override;
    void OnButton(std::string name) override;
    const char* FirstFocus() const override { return "btnPlay"; }
    const char* BackButton() const override { return "btnMenu"; }
    // While the buttons' focus is hidden, left and right choose the level
    // and down shows the focus on the buttons; up hides it again.
    void MoveKeyFocus(int key) override;

    // --- for the purchase dialog -----------------------------------------
    Widget* MapWidget() override { return this; }
    // Takes the stars of the purchase point from the profile at once, marks
    // the level bought and sends the stars off.
    void BuyBonusLevel() override;
    void ClearPurchasePoint() override { purchasePoint = nullptr; }
    int GetMapState() override { return mapState; }
    void SetMapState(int state) override { mapState = state; }
    // The point of the profile's current level becomes the selection and the
    // token's goal; an unaffordable or declined bonus point gives way to the
    // next playable point.
    void ChooseCurrentPoint() override;

    // Locks, purchases and taken stars of every point from the profile; the
    // level line and name.
    void UpdateMapPointStates();
    void SelectMapPoint(cMapPoint* point);
    // The next open level that way (step -1 or 1) from the current one (or
    // the key's bonus level) becomes the current one and the token walks
    // there; an unbought bonus level that the stars pay for becomes the
    // key's bonus level instead, and the others are passed over.
    void StepMapPoint(int step);
    // What a click on the point does: an open level is played, a bonus
    // level that the stars pay for is offered for them.
    void ActOnMapPoint(cMapPoint* point);
    void UpdateHoveredPoint(int x, int y);
    cMapPoint* FindMapPointAt(int x, int y) const;
    // The token leaves; the level starts once it is gone.
    void StartMapPlay();
    // Fills the pending level from the current point and switches to the
    // level loading screen (the opening story before the very first level).
    void StartMapLevel();
    void ShowMapScore();
    void ShowMapStars(int count);
    void HideMapTips();

    // The level points of the folder, in folder order.
    cMapPoint* PointAt(uint32_t index) const;
    uint32_t PointSlots() const;
    // The first point of the profile's current level, else the last point;
    // null without points. `fallback` tells which.
    cMapPoint* CurrentPoint(bool* fallback = nullptr) const;
    // The point's screen position, as the world draw maps it.
    vec2 PointOnScreen(const cMapPoint* point) const;
    // A point's entry of the profile's progress table; null outside it.
    LevelProgress* ProgressOf(const cMapPoint* point) const;
    bool IsBought(const cMapPoint* point) const;
    bool IsBeyondFurthest(const cMapPoint* point) const;
    // The camera goal held inside the map.
    float ClampGoalX(float x) const;
    // While the token walks to its point, the camera's goal keeps it in the
    // view: once it comes near a side, the map pans after it (the pointer
    // at an edge of the screen still scrolls the map its own way).
    void FollowWalkingToken();
    // The tooltip of a point: its text and rectangle relative to the point.
    std::string TooltipText(const cMapPoint* point, int& dx, int& dy, int& w, int& h) const;
    cMapHero* Token() const;
    PlayerProfile& Profile();
    const PlayerProfile& Profile() const;
    // The map's world, its camera and view.
    cContext& Level() { return mLevel; }
    const cContext& Level() const { return mLevel; }

    // What the world map shows and where it stands, for those who look.
    cMapPoint* SelectedPoint() const { return selectedPoint; }
    cMapPoint* HoveredPoint() const { return hoveredPoint; }
    cMapPoint* KeyPoint() const { return keyPoint; }
    cMapPoint* PurchasePoint() const { return purchasePoint; }
    cFolder* PointFolder() const { return pointFolder; }
    const sText* LevelText() const { return levelText; }
    const sText* LevelNameText() const { return levelNameText; }
    const sText* ScoreText() const { return scoreText; }
    const sText* StarsText() const { return starsText; }
    // The camera's pan: its speed (stopped by a test between cases) and the
    // point it heads for.
    float CameraVelocity() const { return cameraVelocity; }
    void StopCamera() { cameraVelocity = 0.0f; }
    const vec2& CameraTarget() const { return cameraTarget; }
    bool StartAfterPurchase() const { return startAfterPurchase != 0; }
    int StarsToFly() const { return starsToFly; }
    bool StarFlightActive() const { return starFlightActive != 0; }
    bool StartRequested() const { return startRequested != 0; }
    int StartTimer() const { return startTimer; }
    bool PlayDisabled() const { return playDisabled; }

private:
    // First of the members, so that the world outlives the others.
    cContext mLevel;

    cMapPoint* selectedPoint = nullptr;
    cMapPoint* hoveredPoint = nullptr;
    cMapPoint* pressedPoint = nullptr;
    // An affordable bonus level the arrows stopped on: lit as under the
    // pointer, bought by Enter (it is not the current level, which is one
    // to play); null once the pointer moves.
    cMapPoint* keyPoint = nullptr;
    cObjectHandle heroToken;  // the world's; reads null once it is gone
    cFolder* pointFolder = nullptr;  // the world's
    sText* levelText = nullptr;      // "txtLevel0"
    sText* levelNameText = nullptr;  // "txtLevel1"
    sText* scoreText = nullptr;      // "txt_scores"
    sText* starsText = nullptr;      // "txt_stars"
    float cameraVelocity = 0.0f;
    vec2 cameraTarget;
    float cameraGoalX = 0.0f;
    uint8_t cameraSettled = 1;
    uint8_t autoPan = 0;
    uint8_t startAfterPurchase = 0;
    int mapState = MAP_STATE_ENTERING;
    int mouseX = 400, mouseY = 300;
    std::unique_ptr<cFlyingPickups> flyingStars;
    cBonusType luckyStarKind;
    cMapPoint* purchasePoint = nullptr;
    int starDelay = 0;
    int starsToFly = 0;
    uint8_t starFlightActive = 0;
    uint8_t tipsShown = 0;
    int tipsTimer = 0;
    uint8_t startRequested = 0;
    int startTimer = 0;  // ms
    // The map has no level points (or none inside a folder): it is shown,
    // but nothing can be played from it.
    bool playDisabled = false;

    PlayerProfile mTemporaryProfile;
};

}  // namespace Orvo
