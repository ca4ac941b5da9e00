/*
 * Runs the world map, where the player picks a level point, buys bonus points with stars and sends
 * a token off to start play. Mouse and keys lead to ActOnMapPoint, StepMapPoint or StartMapPlay;
 * the first two change the profile's current stage and level, and ChooseCurrentPoint then brings
 * selection, token and camera goal into line with it. Update does what takes time: the pending
 * offer, camera panning, the flight of paid stars, and the level start once the token has left.
 * Points live in one folder of the loaded level, so pointers to them must be dropped before that
 * level is.
 */
#include "game/screens/map_menu.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/base/debug_printf.hpp"
#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/objects/map_hero.hpp"
#include "game/objects/map_point.hpp"
#include "game/screens/base_dialog.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"
#include "game/screens/pending_level.hpp"
#include "game/screens/play_screen.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/text.hpp"
#include "game/world/folder.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/layer.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/world.hpp"
#include "platform/window/window.hpp"

namespace Orvo {

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeySpace = 32;
constexpr int kBuyLevelDialogId = 109;
constexpr int kNotStarDialogId = 110;
constexpr int kTickMs = 10;
constexpr int kEdgeLeft = 50, kEdgeRight = 750;
// Speeds are in world units per update: from rest, the full speed of 3 takes 60 steps of 0.05, and
// a settled camera keeps 95 percent of its speed each step.
constexpr float kPanAcceleration = 0.05f, kPanCoast = 0.95f, kPanMaxSpeed = 3.0f;
// A walking token that comes this close to a side of the view makes the
// camera pan after it; the pan lags a walking token by less than this.
constexpr float kTokenViewMargin = 160.0f;
constexpr int kStarInterval = 10;     // steps between two flying stars, besides the one that sends
constexpr int kStartDelayMs = 2000;   // the token's departure before a level starts
constexpr int kShopTipSteps = 300;
constexpr int kShopStagePrices[5] = {3000, 9000, 15000, 21000, 27000};

std::string Formatted(const char* format, auto... args)
{
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

void SetText(sText* text, const std::string& value)
{
    if (text != nullptr)
        text->SetText(value);
}

void SetObjectVisible(sObject* object, bool on)
{
    if (object != nullptr)
        object->SetVisible(on);
}

}  // namespace

// Loads the map, finds the folder of points, places the token one normal point behind the current
// one and sets up counters and tips. When no usable points are found, playDisabled is set and the
// menu still opens.
CMapMenu::CMapMenu(const std::string& uiName) : CBaseMenu(uiName)
{
    ClearBonusType(luckyStarKind);
    mLevel.ResetLevel();
    std::string error;
    if (!mLevel.LoadLevel(kWorldMapFile, &error)) {
        // The player is told; the menu stays, without levels to start, and
        // its buttons lead back.
        OutputDebugPrintf("the world map %s did not load: %s\n", kWorldMapFile, error.c_str());
        if (gGameApp != nullptr)
            gGameApp->MsgBox("The world map could not be loaded: " + error + "\nNo level can be started from it.",
                             gGameApp->title, int(Platform::MsgBox::Ok | Platform::MsgBox::IconWarning));
    }

    // The world is centred on x 0, so half the level width to the left is its left edge: a width
    // of 2000 gives -1000.
    InitCamera(vec2{float(-(mLevel.GetWorld()->GetLevelWidth() / 2)), 0.0f}, &mLevel, &mLevel.GetCamera());
    mLevel.GetCamera().SetSnap(true);
    mLevel.StartCount(0);
    mLevel.UpdateLevel();

    levelText = dynamic_cast<sText*>(FindObject("txtLevel0"));
    levelNameText = dynamic_cast<sText*>(FindObject("txtLevel1"));
    scoreText = dynamic_cast<sText*>(FindObject("txt_scores"));
    starsText = dynamic_cast<sText*>(FindObject("txt_stars"));

    // The first map point that has a folder as parent decides pointFolder; points in another
    // folder are not seen by PointAt.
    for (uint32_t i = 0; i < mLevel.GetWorld()->GetObjectList().count && pointFolder == nullptr; ++i) {
        auto* object = mLevel.GetWorld()->GetObjectList().At<cInstance>(i);
        if (object != nullptr && dynamic_cast<cMapPoint*>(object) != nullptr && object->GetParent() != nullptr)
            pointFolder = object->GetParent()->AsFolder();
    }
    cMapPoint* previous = nullptr;
    if (pointFolder == nullptr || PointSlots() == 0 || CurrentPoint() == nullptr) {
        // Nothing to choose or to walk to: the map is only shown.
        playDisabled = true;
        pointFolder = nullptr;
        OutputDebugPrintf("the world map %s holds no level points inside a folder: nothing can be played\n",
                          kWorldMapFile);
    } else {
        PlayerProfile& p = Profile();
        // The nearest normal point before the current one: the token appears
        // there and walks on.
        uint32_t current = PointSlots();
        for (uint32_t i = 0; i < PointSlots() && current == PointSlots(); ++i)
            if (cMapPoint* point = PointAt(i); point != nullptr && point->Stage() == p.currentStage &&
                                               point->Level() == p.currentLevel)
                current = i;
        // The test runs before the decrement, so the unsigned index cannot wrap: from slot 3 it
        // visits 2, 1 and 0. Bonus points, which have a star cost, are skipped.
        for (uint32_t i = current; i-- > 0 && current != PointSlots();) {
            cMapPoint* point = PointAt(i);
            if (point != nullptr && point->StarCost() == 0) {
                previous = point;
                break;
            }
        }
        // After a bonus level the next normal point is open.
        if (current != PointSlots() && PointAt(current)->StarCost() > 0) {
            for (uint32_t i = current + 1; i < PointSlots(); ++i) {
                cMapPoint* point = PointAt(i);
                if (point == nullptr || point->StarCost() != 0)
                    continue;
                // The furthest mark only moves forward here, so a player back on an old bonus
                // level keeps later progress.
                if (IsBeyondFurthest(point)) {
                    p.furthestStage = point->Stage();
                    p.furthestLevel = point->Level();
                }
                break;
            }
        }
    }

    cameraSettled = 1;
    autoPan = 0;
    purchasePoint = nullptr;
    starsToFly = starDelay = 0;
    starFlightActive = 0;

    if (!playDisabled) {
        cInstance* spawned = SpawnObject(kTypeMapHero, mLevel.GetWorld());
        spawned->SetDrawLayer(FindPlayerLayer(mLevel.GetWorld()));
        if (spawned->GetDrawLayer() == nullptr)
            OutputDebugPrintf("the world map has no layer \"player\": the token is not drawn\n");
        heroToken.Set(spawned);
    }
    // In the free state this gives the token its walk goal; the position set below is where that
    // walk begins.
    ChooseCurrentPoint();
    cMapHero* token = Token();
    cMapPoint* start = previous != nullptr ? previous : selectedPoint;
    if (token != nullptr && start != nullptr)
        token->SetPosition(start->GetX(), start->GetY());
    const vec2 tokenAt = token != nullptr ? vec2{token->GetX(), token->GetY()} : vec2{0.0f, 0.0f};
    UpdateCameraAndView(&mLevel.GetCamera(), tokenAt);
    cameraTarget = tokenAt;
    cameraVelocity = 0.0f;
    // A pointer position between the two edge zones, so the map does not scroll before the first
    // real mouse event.
    mouseX = 400;
    mouseY = 300;
    // Replaces the goal that ChooseCurrentPoint set: the first idle update finds no distance to
    // cover, and the camera rests until the token nears a side of the view.
    cameraGoalX = tokenAt.x;

    flyingStars = std::make_unique<cFlyingPickups>();
    flyingStars->Reset();
    LoadBonusType(BONUS_LUCKY_STAR, "lucky_star", luckyStarKind);

    ShowMapScore();
    ShowMapStars(Profile().stars);
    if (Profile().shopOfferState == 2) {
        tipsShown = 1;
        tipsTimer = kShopTipSteps;
        SetObjectVisible(FindObject("txtTips"), true);
        SetObjectVisible(FindObject("sprTips"), true);
        Profile().shopOfferState = 3;
    } else {
        HideMapTips();
    }
    startRequested = 0;
    startTimer = 0;
    startAfterPurchase = 0;

    // Starts at the top stage, 4, and takes the lowest found; the price looked up is that of the
    // stage after it. A lowest of 0 asks for 9000, while a lowest of 4 gives index 5, past the
    // table, so the glow is hidden.
    int cheapest = 4;
    for (int8_t stage : Profile().shopItemStages)
        cheapest = std::min(cheapest, int(stage));
    const bool affordable = cheapest + 1 < 5 && cheapest + 1 >= 0 &&
                            int64_t(Profile().score) >= kShopStagePrices[cheapest + 1];
    if (!affordable) {
        SetObjectVisible(FindObject("shopGlow0"), false);
        SetObjectVisible(FindObject("shopGlow1"), false);
    }
}

// Handles and raw pointers into the level are cleared before DropLevel, so none outlives its
// object. Images are purged last, once the level and the flying stars are gone.
CMapMenu::~CMapMenu()
{
    ClearPresetList(mLevel.GetPresets());
    heroToken.Clear();
    selectedPoint = hoveredPoint = pressedPoint = purchasePoint = keyPoint = nullptr;
    pointFolder = nullptr;
    mLevel.DropLevel();
    flyingStars.reset();
    PurgeUnlockedImages();
}

// Without a current profile the reads and writes go to mTemporaryProfile, so callers can use the
// reference without a null check.
PlayerProfile& CMapMenu::Profile() { return gCurrentProfile != nullptr ? *gCurrentProfile : mTemporaryProfile; }
const PlayerProfile& CMapMenu::Profile() const
{
    return gCurrentProfile != nullptr ? *gCurrentProfile : mTemporaryProfile;
}

cMapHero* CMapMenu::Token() const { return dynamic_cast<cMapHero*>(heroToken.Get()); }

// Counts the folder's children of whatever kind, so an index below this may still hold no map
// point and PointAt's result needs a null check.
uint32_t CMapMenu::PointSlots() const { return pointFolder != nullptr ? pointFolder->GetChildren().count : 0; }

cMapPoint* CMapMenu::PointAt(uint32_t index) const
{
    if (index >= PointSlots())
        return nullptr;
    auto* object = pointFolder->GetChildren().At<cInstance>(index);
    if (object == nullptr || object->GetProto() == nullptr || object->GetProto()->type != kTypeMapPoint)
        return nullptr;
    return dynamic_cast<cMapPoint*>(object);
}

// Finds the point of the profile's stage and level. Without a match the last point in the folder
// stands in and fallback is set to true; null means the folder has no points.
cMapPoint* CMapMenu::CurrentPoint(bool* fallback) const
{
    const PlayerProfile& p = Profile();
    cMapPoint* last = nullptr;
    for (uint32_t i = 0; i < PointSlots(); ++i) {
        cMapPoint* point = PointAt(i);
        if (point == nullptr)
            continue;
        if (point->Stage() == p.currentStage && point->Level() == p.currentLevel) {
            if (fallback != nullptr)
                *fallback = false;
            return point;
        }
        last = point;
    }
    if (fallback != nullptr)
        *fallback = true;
    return last;
}

// Const for its readers, yet the entry is writable: BuyBonusLevel marks a purchase through it. The
// cast removes a const that comes from the const overload of Profile.
LevelProgress* CMapMenu::ProgressOf(const cMapPoint* point) const
{
    // Points outside the profile's table have no progress to read or keep.
    if (point == nullptr || point->Stage() >= kStageCount || point->Level() >= kLevelsPerStage)
        return nullptr;
    return &const_cast<PlayerProfile&>(Profile()).levels[point->Stage()][point->Level()];
}

bool CMapMenu::IsBought(const cMapPoint* point) const
{
    const LevelProgress* progress = ProgressOf(point);
    return progress != nullptr && progress->bought != 0;
}

// Stage counts before level: with the furthest at stage 1 level 4, both 2/0 and 1/5 lie beyond,
// 0/7 does not. The point must not be null.
bool CMapMenu::IsBeyondFurthest(const cMapPoint* point) const
{
    const PlayerProfile& p = Profile();
    return point->Stage() > p.furthestStage || (point->Stage() == p.furthestStage && point->Level() > p.furthestLevel);
}

// Keeps the view inside the level. A level 2000 wide seen through 800 gives -600 to 600; Update
// passes huge values of either sign to get the two ends.
float CMapMenu::ClampGoalX(float x) const
{
    if (mLevel.GetWorld() == nullptr)
        return x;
    const float low = float(mLevel.GetWorld()->GetViewWidth() / 2 - mLevel.GetWorld()->GetLevelWidth() / 2);
    const float high = float(mLevel.GetWorld()->GetLevelWidth() / 2 - mLevel.GetWorld()->GetViewWidth() / 2);
    // A map narrower than the view has its middle as the only goal.
    if (low > high)
        return 0.0f;
    return std::clamp(x, low, high);
}

void CMapMenu::UpdateMapPointStates()
{
    const PlayerProfile& p = Profile();
    for (uint32_t i = 0; i < PointSlots(); ++i) {
        cMapPoint* point = PointAt(i);
        if (point == nullptr)
            continue;
        const LevelProgress* progress = ProgressOf(point);
        point->SetProgress(uint8_t(progress != nullptr ? CountLevelStars(progress->starMask) : 0),
                           progress != nullptr && progress->bought != 0);
        bool locked = IsBeyondFurthest(point);
        // A reached bonus point is locked when its price exceeds the stars held, so spending stars
        // can lock others again.
        if (!locked)
            locked = int32_t(point->StarCost()) > p.stars && !point->IsBought();
        point->SetLocked(locked);
    }
    SetText(levelText, Formatted("%s %d %s %d", GetDtmText("map_stage").c_str(), int(p.currentStage) + 1,
                                 GetDtmText("map_level").c_str(), int(p.currentLevel) + 1));
    // Profile stages and levels count from 0, keys from 1: stage 0 level 2 looks up map1-3. The
    // key itself is shown when the lookup gives an empty name.
    const std::string key = Formatted("map%d-%d", int(p.currentStage) + 1, int(p.currentLevel) + 1);
    const std::string name = GetDtmText(key);
    SetText(levelNameText, name.empty() ? key : name);
}

// Settles on the point to play from the profile. A free or bought point is taken as it is; an
// unbought bonus becomes an offer while the map is being entered, if the stars suffice; otherwise
// a playable neighbour, if there is one, replaces it in the profile.
void CMapMenu::ChooseCurrentPoint()
{
    if (PointSlots() == 0)
        return;
    PlayerProfile& p = Profile();
    cMapPoint* P = CurrentPoint();
    if (P == nullptr)
        return;
    if (P->StarCost() == 0 || IsBought(P)) {
        mapState = MAP_STATE_FREE;
    } else if (mapState == MAP_STATE_ENTERING && int32_t(P->StarCost()) <= p.stars) {
        purchasePoint = P;
        mapState = MAP_STATE_OFFER;
    } else {
        mapState = MAP_STATE_FREE;
        // The next playable point, else the nearest earlier one.
        uint32_t at = 0;
        while (at < PointSlots() && PointAt(at) != P)
            ++at;
        auto playable = [this](const cMapPoint* point) {
            return point != nullptr && (point->StarCost() == 0 || IsBought(point));
        };
        cMapPoint* neighbour = nullptr;
        for (uint32_t i = at + 1; i < PointSlots() && neighbour == nullptr; ++i)
            if (playable(PointAt(i)))
                neighbour = PointAt(i);
        for (uint32_t i = at; i-- > 0 && neighbour == nullptr;)
            if (playable(PointAt(i)))
                neighbour = PointAt(i);
        if (neighbour != nullptr) {
            p.currentStage = neighbour->Stage();
            p.currentLevel = neighbour->Level();
            if (IsBeyondFurthest(neighbour)) {
                p.furthestStage = neighbour->Stage();
                p.furthestLevel = neighbour->Level();
            }
            // SelectMapPoint returns early when this point is already selected and then refreshes
            // no locks, so the lock is lifted here.
            neighbour->SetLocked(false);
            P = neighbour;
        } else {
            OutputDebugPrintf("the world map has no playable point for stage %u level %u\n",
                              unsigned(p.currentStage) + 1, unsigned(p.currentLevel) + 1);
        }
    }
    // Comes after the profile changes, since the selection refreshes labels and locks from the
    // profile.
    SelectMapPoint(P);
    cMapHero* token = Token();
    if (mapState == MAP_STATE_FREE && token != nullptr) {
        token->WalkTo(vec2{P->GetX(), P->GetY()});
    }
    // Overrides the goal SelectMapPoint may have taken from the token before it was sent to the
    // new point.
    cameraGoalX = ClampGoalX(P->GetX());
}

// Null clears the selection. Selecting the same point again does nothing, not even a refresh of
// the states, so a caller that changed stars or purchases must call UpdateMapPointStates itself.
void CMapMenu::SelectMapPoint(cMapPoint* point)
{
    if (point != nullptr && point == selectedPoint)
        return;
    if (selectedPoint != nullptr)
        selectedPoint->SetSelected(false);
    selectedPoint = point;
    if (point == nullptr)
        return;
    point->SetSelected(true);
    if (cameraSettled) {
        autoPan = 1;
        cameraSettled = 0;
        cMapHero* token = Token();
        cameraGoalX = ClampGoalX(token != nullptr ? token->Target().x : point->GetX());
    }
    UpdateMapPointStates();
}

// Moves the camera goal by as much as the token has passed the margin. With a view 800 wide the
// reach is 240, so a token 300 right of the middle puts the goal 60 to the right of the camera
// target, within the level's ends.
void CMapMenu::FollowWalkingToken()
{
    cMapHero* token = Token();
    if (token == nullptr || token->Mode() != MAP_HERO_WALKING || token->Arrived())
        return;
    const float parallax = token->GetDrawLayer() != nullptr ? token->GetDrawLayer()->GetParallaxX() : 1.0f;
    const float reach = float(mLevel.GetWorld()->GetViewWidth()) * 0.5f - kTokenViewMargin;
    // The token's place against the view's middle, in screen units.
    const float offset = token->GetX() - parallax * mLevel.GetWorld()->GetViewCenterX();
    if (std::fabs(offset) <= reach)
        return;
    cameraGoalX = ClampGoalX(cameraTarget.x + offset - reach * SignF(offset));
    autoPan = 1;
    cameraSettled = 0;
}

// Undoes the camera shift, scaled by the layer's parallax, and puts the view's middle at half its
// size: x 500 with the centre at 300, parallax 1 and a view 800 wide lands at 600.
vec2 CMapMenu::PointOnScreen(const cMapPoint* point) const
{
    const float px = point->GetDrawLayer() != nullptr ? point->GetDrawLayer()->GetParallaxX() : 1.0f;
    const float py = point->GetDrawLayer() != nullptr ? point->GetDrawLayer()->GetParallaxY() : 1.0f;
    return vec2{point->GetX() - px * mLevel.GetWorld()->GetViewCenterX() + float(mLevel.GetWorld()->GetViewWidth()) * 0.5f,
                point->GetY() - py * mLevel.GetWorld()->GetViewCenterY() + float(mLevel.GetWorld()->GetViewHeight()) * 0.5f};
}

// Returns the first hit in folder order, so of two overlapping points the earlier slot wins. Right
// and bottom edges are excluded, which keeps a border shared by neighbours from belonging to both.
cMapPoint* CMapMenu::FindMapPointAt(int x, int y) const
{
    for (uint32_t i = 0; i < PointSlots(); ++i) {
        cMapPoint* point = PointAt(i);
        if (point == nullptr)
            continue;
        const vec2 at = PointOnScreen(point);
        const long left = std::lround(at.x + point->GetOffsetX()), top = std::lround(at.y + point->GetOffsetY());
        const long right = std::lround(at.x + point->GetOffsetX() + point->GetWidth());
        const long bottom = std::lround(at.y + point->GetOffsetY() + point->GetHeight());
        if (x >= left && x < right && y >= top && y < bottom)
            return point;
    }
    return nullptr;
}

void CMapMenu::UpdateHoveredPoint(int x, int y)
{
    // Pointer movement takes over from the arrow keys, so Enter goes back to acting as the play
    // button.
    keyPoint = nullptr;
    cMapPoint* under = FindMapPointAt(x, y);
    // Leaving a pressed point cancels the press; coming back with the button held and releasing
    // there does nothing.
    if (pressedPoint != nullptr && pressedPoint != under) {
        pressedPoint->SetPressed(false);
        pressedPoint = nullptr;
    }
    if (under != hoveredPoint) {
        if (hoveredPoint != nullptr)
            hoveredPoint->SetHovered(false);
        hoveredPoint = under;
        if (under != nullptr)
            under->SetHovered(true);
    }
    mouseX = x;
    mouseY = y;
}

void CMapMenu::MouseMove(int x, int y)
{
    CBaseMenu::MouseMove(x, y);
    UpdateHoveredPoint(x, y);
}

void CMapMenu::MouseDrag(int x, int y)
{
    CBaseMenu::MouseDrag(x, y);
    UpdateHoveredPoint(x, y);
}

void CMapMenu::MouseDown(int x, int y, int clickCount)
{
    CBaseMenu::MouseDown(x, y, clickCount);
    if (mapState != MAP_STATE_FREE)
        return;
    cMapPoint* point = FindMapPointAt(x, y);
    if (point == nullptr)
        return;
    if (pressedPoint != nullptr)
        pressedPoint->SetPressed(false);
    pressedPoint = nullptr;
    if (!point->IsLocked()) {
        pressedPoint = point;
        point->SetPressed(true);
    } else if (point->IsBonus() &&
               (point->Stage() < Profile().furthestStage || point->Level() <= Profile().furthestLevel)) {
        (new CBaseDialog("dlgNotStar", kNotStarDialogId, nullptr))->Show();
    }
}

void CMapMenu::MouseUp(int x, int y, int clickCount)
{
    CBaseMenu::MouseUp(x, y, clickCount);
    if (mapState != MAP_STATE_FREE || pressedPoint == nullptr)
        return;
    cMapPoint* point = FindMapPointAt(x, y);
    if (point == nullptr)
        return;
    if (point == pressedPoint)
        ActOnMapPoint(point);
    pressedPoint->SetPressed(false);
    pressedPoint = nullptr;
}

// Plays a free or bought point at once, or offers an unbought one the stars can pay for; too few
// stars, or a purchase already pending, leave the map as it is.
void CMapMenu::ActOnMapPoint(cMapPoint* point)
{
    if (purchasePoint != nullptr)
        return;
    PlayerProfile& p = Profile();
    if (point->StarCost() == 0 || IsBought(point)) {
        p.currentStage = point->Stage();
        p.currentLevel = point->Level();
        ChooseCurrentPoint();
        StartMapPlay();
    } else if (p.stars >= int32_t(point->StarCost())) {
        purchasePoint = point;
        (new CDialogBuyLevel("dlgBuyLevel", kBuyLevelDialogId, this, point->StarCost()))->Show();
        // Tells Update to start the level when the paid stars have flown; the offer made on
        // entering does not set it, so that purchase by itself starts nothing.
        startAfterPurchase = 1;
    }
}

void CMapMenu::KeyUp(int key)
{
    CBaseMenu::KeyUp(key);
    if ((key != kKeyEnter && key != kKeySpace) || !releaseOfPressHere)
        return;
    if (keyPoint != nullptr) {
        cMapPoint* point = keyPoint;
        keyPoint = nullptr;
        if (mapState == MAP_STATE_FREE && !startRequested && !point->IsLocked())
            ActOnMapPoint(point);
    } else {
        OnButton("btnPlay");
    }
}

// Left and right step through map points while the button focus is hidden. A downward arrow goes
// to the base class, and an upward one hides a focus that is shown.
void CMapMenu::MoveKeyFocus(int key)
{
    int dx = 0, dy = 0;
    if (!ArrowDirection(key, dx, dy))
        return;
    if (keyFocus.Shown() && dy < 0)
        keyFocus.Hide();
    else if (keyFocus.Shown() || dy > 0)
        CBaseMenu::MoveKeyFocus(key);
    else if (dx != 0)
        StepMapPoint(dx);
}

// Walks the folder in the direction of step from the lit or current point, skipping empty slots
// and locked points. A free or bought point becomes current and the token is sent to it, but no
// level starts. Reaching either end without a hit changes nothing.
void CMapMenu::StepMapPoint(int step)
{
    if (mapState != MAP_STATE_FREE || startRequested || purchasePoint != nullptr)
        return;
    const cMapPoint* from = keyPoint != nullptr ? keyPoint : CurrentPoint();
    uint32_t at = 0;
    while (at < PointSlots() && PointAt(at) != from)
        ++at;
    if (at == PointSlots())
        return;
    // Signed and 64 bits wide, so that stepping back from slot 0 gives -1 and ends the loop
    // instead of wrapping.
    for (int64_t i = int64_t(at) + step; i >= 0 && i < int64_t(PointSlots()); i += step) {
        cMapPoint* point = PointAt(uint32_t(i));
        if (point == nullptr || point->IsLocked())
            continue;
        if (hoveredPoint != nullptr)
            hoveredPoint->SetHovered(false);
        hoveredPoint = nullptr;
        keyPoint = nullptr;
        if (point->StarCost() > 0 && !IsBought(point)) {
            // Not locked: the stars pay for it. Lit with its price, as under
            // the pointer.
            keyPoint = hoveredPoint = point;
            point->SetHovered(true);
            cameraGoalX = ClampGoalX(point->GetX());
            autoPan = 1;
            cameraSettled = 0;
            return;
        }
        Profile().currentStage = point->Stage();
        Profile().currentLevel = point->Level();
        ChooseCurrentPoint();
        return;
    }
}

void CMapMenu::OnButton(std::string name)
{
    if (name == "btnPlay") {
        StartMapPlay();
    } else if (name == "btnMenu") {
        RequestScreenChange(SCREEN_WORLD_MAP, SCREEN_MAIN_MENU);
    } else if (name == "btnTrophy") {
        HideMapTips();
        RequestScreenChange(SCREEN_WORLD_MAP, SCREEN_SHOP);
    }
}

// Begins the departure and no more: the token is told to leave, and Update calls StartMapLevel
// once it is gone or out of view.
void CMapMenu::StartMapPlay()
{
    if (playDisabled) {
        OutputDebugPrintf("the world map has no level to start\n");
        return;
    }
    // A map whose only points left are unbought bonus levels offers nothing
    // that may be played for free.
    const cMapPoint* current = CurrentPoint();
    if (current == nullptr || (current->StarCost() > 0 && !IsBought(current))) {
        OutputDebugPrintf("the current point of the world map is an unbought bonus level: it is not started\n");
        return;
    }
    startRequested = 1;
    if (cMapHero* token = Token())
        token->Leave();
}

// Fills the gPending values for the chosen level and asks for the screen change. Stage 0 level 0
// goes by way of the story; the rest go to the loading screen.
void CMapMenu::StartMapLevel()
{
    bool fallback = false;
    cMapPoint* P = CurrentPoint(&fallback);
    if (P == nullptr)
        return;
    cMapPoint* next = nullptr;
    if (!fallback) {
        uint32_t at = 0;
        while (at < PointSlots() && PointAt(at) != P)
            ++at;
        for (uint32_t i = at + 1; i < PointSlots() && next == nullptr; ++i)
            next = PointAt(i);
    }
    gPendingMapFile = Formatted("DATA\\MAPS\\map%d-%d.map", int(P->Stage()) + 1, int(P->Level()) + 1);
    gPendingTipName = P->TipName();
    gPendingBonusLevel = P->IsBonus() ? 1 : 0;
    // Judged by the next point in the folder: a point of stage 0 followed by one of stage 1 is
    // last of its stage but not of the map. With no next point, as for a fallback, both flags are
    // 1.
    gPendingLastOfMap = next == nullptr ? 1 : 0;
    gPendingLastOfStage = next == nullptr || next->Stage() != P->Stage() ? 1 : 0;
    const PlayerProfile& p = Profile();
    RequestScreenChange(SCREEN_WORLD_MAP, p.currentStage == 0 && p.currentLevel == 0 ? SCREEN_STORY
                                                                                   : SCREEN_LOAD_LEVEL);
}

// Takes the price from the profile and records the purchase at once; the flight after it replays
// the payment on the counter. purchasePoint stays set until the flight ends, which blocks other
// choices and holds the camera.
void CMapMenu::BuyBonusLevel()
{
    if (purchasePoint == nullptr)
        return;
    starFlightActive = 1;
    starsToFly = purchasePoint->StarCost();
    Profile().stars -= int32_t(purchasePoint->StarCost());
    if (LevelProgress* progress = ProgressOf(purchasePoint))
        progress->bought = 1;
    else
        OutputDebugPrintf("bonus level %d-%d lies outside the progress table: its purchase is not kept\n",
                          int(purchasePoint->Stage()) + 1, int(purchasePoint->Level()) + 1);
    mapState = MAP_STATE_FREE;
}

void CMapMenu::ShowMapScore() { SetText(scoreText, Formatted("%07d", int(Profile().score))); }
void CMapMenu::ShowMapStars(int count) { SetText(starsText, Formatted("%d", count)); }

void CMapMenu::HideMapTips()
{
    tipsTimer = 0;
    tipsShown = 0;
    SetObjectVisible(FindObject("txtTips"), false);
    SetObjectVisible(FindObject("sprTips"), false);
}

void CMapMenu::Update()
{
    if (GetFadeState() == FADE_IDLE) {
        // An offer made by ChooseCurrentPoint waits here until the fade is over, then opens its
        // dialog once, as the state moves on to buying.
        if (mapState == MAP_STATE_OFFER && purchasePoint != nullptr) {
            (new CDialogBuyLevel("dlgBuyLevel", kBuyLevelDialogId, this, purchasePoint->StarCost()))->Show();
            mapState = MAP_STATE_BUYING;
        }

        const float low = ClampGoalX(-1e30f), high = ClampGoalX(1e30f);
        // A pointer near a side overrides the token: the goal becomes that end of the map, and the
        // token is not followed meanwhile.
        const bool edgeScrolling = mouseX < kEdgeLeft || mouseX > kEdgeRight;
        if (!edgeScrolling)
            FollowWalkingToken();
        if (edgeScrolling) {
            cameraGoalX = mouseX < kEdgeLeft ? low : high;
            cameraSettled = 0;
            autoPan = 0;
        } else if (!autoPan) {
            cameraSettled = 1;
        }

        const float d = cameraGoalX - cameraTarget.x;
        if (std::fabs(d) > 0.1f && !cameraSettled) {
            cameraVelocity += kPanAcceleration * SignF(d);
        } else {
            cameraSettled = 1;
            autoPan = 0;
        }
        if (cameraSettled)
            cameraVelocity *= kPanCoast;
        cameraVelocity = std::clamp(cameraVelocity, -kPanMaxSpeed, kPanMaxSpeed);
        if (cameraVelocity > std::fabs(d)) {
            cameraTarget.x = cameraGoalX;
            cameraVelocity = 0.0f;
        } else if (SignF(d) == SignF(cameraVelocity) && std::fabs(d) < 100.0f) {
            const float r = std::fabs(d) / 100.0f;
            const float cap = kPanMaxSpeed * r * r;
            if (std::fabs(cameraVelocity) > cap)
                cameraVelocity = cap * SignF(d);
        }
        // The map's target stands still during a purchase, so the stars leave from a point that
        // does not slide away.
        if (!starFlightActive && purchasePoint == nullptr)
            cameraTarget.x += cameraVelocity;
        const vec2 view = UpdateCamera(&mLevel.GetCamera(), cameraTarget);
        SetViewCenter(view.x, view.y, mLevel.GetWorld());

        if (starFlightActive) {
            if (starDelay > 0) {
                starDelay -= 1;
            } else {
                // The price is already deducted, so the stars still to fly are added back. Buying
                // for 3 out of 12 leaves 9, and the counter reads 12, 11, 10 and at last 9.
                ShowMapStars(Profile().stars + starsToFly);
                if (starsToFly > 0) {
                    starDelay = kStarInterval;
                    starsToFly -= 1;
                    cFlyingPickup star;
                    const vec2 from = purchasePoint != nullptr ? PointOnScreen(purchasePoint) : vec2{0.0f, 0.0f};
                    FillFlyingPickup(star, vec2{kStarCounterX, kStarCounterY}, luckyStarKind.animation, 0, 0,
                                     0xFFFFFFFFu, from, 1);
                    flyingStars->Add(star);
                } else {
                    // The bought point becomes current before ChooseCurrentPoint runs, which then
                    // finds it bought, if it lies in the progress table, and sends the token to
                    // it.
                    if (purchasePoint != nullptr) {
                        Profile().currentStage = purchasePoint->Stage();
                        Profile().currentLevel = purchasePoint->Level();
                    }
                    ChooseCurrentPoint();
                    purchasePoint = nullptr;
                    starFlightActive = 0;
                    // Needed even after ChooseCurrentPoint, which skips the refresh if the point
                    // was selected already, while fewer stars may have locked other bonus points.
                    UpdateMapPointStates();
                    if (startAfterPurchase)
                        StartMapPlay();
                    startAfterPurchase = 0;
                }
            }
        }

        // The level starts when the token's box has left the view, or when more than 2000 ms have
        // been counted, 201 steps of 10, and the token's mode is MAP_HERO_GONE. Without a token it
        // starts at once.
        if (startRequested) {
            startTimer += kTickMs;
            cMapHero* token = Token();
            bool offView = token == nullptr;
            if (token != nullptr) {
                const vec2 min{token->GetX() + token->GetOffsetX(), token->GetY() + token->GetOffsetY()};
                const vec2 max{min.x + token->GetWidth(), min.y + token->GetHeight()};
                offView = !RectIntersectsView(mLevel.GetWorld(), min, max);
            }
            if ((startTimer > kStartDelayMs && token != nullptr && token->Mode() == MAP_HERO_GONE) || offView)
                StartMapLevel();
        }
        flyingStars->Update();
        mLevel.UpdateLevel();
    }
    // Outside the fade check, so the tip also runs down while a fade is on.
    if (tipsShown) {
        tipsTimer -= 1;
        if (tipsTimer <= 0)
            HideMapTips();
    }
    CBaseMenu::Update();
    MarkDirty();
}

// Gives the tooltip's text and its box, whose dx and dy are measured from the point's place on
// screen. The order of the checks matters: not reached yet, bought, bonus with its price, then
// normal, so an unreached point reads as unavailable whatever its price.
std::string CMapMenu::TooltipText(const cMapPoint* point, int& dx, int& dy, int& w, int& h) const
{
    dx = -60;
    dy = -60;
    w = 120;
    h = 60;
    const std::string bonusLevel = GetDtmText("map_bonus_level");
    const std::string play = GetDtmText("map_click_for_play");
    const std::string stageKey = GetDtmText("map_stage"), levelKey = GetDtmText("map_level");
    const int stage = int(point->Stage()) + 1, level = int(point->Level()) + 1;
    if (IsBeyondFurthest(point)) {
        if (point->IsBonus())
            return Formatted("%s\n^ff0000 %s", bonusLevel.c_str(), GetDtmText("map_not_available").c_str());
        return Formatted("%s %d %s %d \n^ff0000 %s", stageKey.c_str(), stage, levelKey.c_str(), level,
                         GetDtmText("map_not_available").c_str());
    }
    if (IsBought(point))
        return Formatted("%s\n%s", bonusLevel.c_str(), play.c_str());
    if (point->IsBonus()) {
        // The price adds a line, so the box is twice as high and begins higher up, which keeps its
        // lower edge level with the point.
        dy = -120;
        h = 120;
        const int cost = point->StarCost();
        if (cost > 0 && Profile().stars >= cost)
            return Formatted("%s\n%s %d %s\n%s", bonusLevel.c_str(), GetDtmText("map_bonus_cost1").c_str(), cost,
                             GetDtmText("map_bonus_cost2").c_str(), play.c_str());
        if (cost > 0)
            return Formatted("%s\n%s %d %s\n^ff0000 %s", bonusLevel.c_str(), GetDtmText("map_bonus_cost1").c_str(),
                             cost, GetDtmText("map_bonus_cost2").c_str(), GetDtmText("map_not_enought").c_str());
        return Formatted("%s\n%s", bonusLevel.c_str(), play.c_str());
    }
    return Formatted("%s %d %s %d \n%s", stageKey.c_str(), stage, levelKey.c_str(), level, play.c_str());
}

// Paints from back to front: black, the world, the tooltip, the menu's objects and last the flying
// stars, which thus pass over the star counter.
void CMapMenu::Draw(Graphics* g)
{
    g->SetColor(Color(0, 0, 0, 255));
    g->FillRect(0, 0, mWidth, mHeight);
    gCurrentGraphics = g;
    if (mLevel.GetWorld() != nullptr)
        DrawWorld(0, 0, mLevel.GetWorld());
    if (hoveredPoint != nullptr && FONT_STAT_LIGHT != nullptr) {
        int dx, dy, w, h;
        const std::string text = TooltipText(hoveredPoint, dx, dy, w, h);
        const vec2 at = PointOnScreen(hoveredPoint);
        const int px = int(std::lround(at.x)), py = int(std::lround(at.y));
        g->SetTintImages(false);
        g->SetDrawMode(0);
        g->SetFont(FONT_STAT_LIGHT);
        // A dark plate under the lines keeps them readable on any ground
        // (the red warning on the map's grass above all).
        const int spacing = FONT_STAT_LIGHT->GetLineSpacing();
        // The plate follows the measured text and not h, with 8 units of room at each side: a
        // width of 120 gives a plate 136 wide.
        const int textHeight = g->GetWordWrappedHeight(w, text, spacing);
        const Rect plate(px + dx - 8, py + dy - 2, w + 16, textHeight + 8);
        g->SetColor(Color(16, 24, 48, 190));
        g->FillRect(plate.mX, plate.mY, plate.mWidth, plate.mHeight);
        g->SetColor(Color(240, 240, 240, 255));
        g->DrawRect(plate.mX, plate.mY, plate.mWidth - 1, plate.mHeight - 1);
        g->SetColor(Color(255, 255, 255, 255));
        g->WriteWordWrapped(Rect(px + dx, py + dy, w, h), text, spacing, 0);
    }
    CBaseMenu::Draw(g);
    flyingStars->Draw(*g);
}

}  // namespace Orvo
