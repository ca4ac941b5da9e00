// The level context of the play screen: the world and the counters of the
// level being played. It answers its objects' reports with the level's own
// rules (the hero's health and air, the music stopping at the gate, the
// points floating up) and passes on to the screen, through PlayReports,
// what only the screen knows or shows: the power-ups, the banners, the
// tutorial tips, the flying pickups and the story.
#pragma once

#include <cstdint>

#include "game/world/context.hpp"

namespace Orvo {

// What happened in the level that the play screen shows.
enum class LevelEvent { LifeLost, LevelWon, GameOver, TimeOut, ItemsGathered, SecretFound };

// The play screen's side of the level's reports.
class PlayReports {
public:
    virtual ~PlayReports() = default;
    // The level went back to the start of a life (after the context's own
    // reset).
    virtual void OnLevelReset() = 0;
    virtual void OnLevelEvent(LevelEvent event) = 0;
    // An item was taken and counted by the level.
    virtual void OnItemTaken(cInstance& item) = 0;
    virtual void RequestTutorialTip(const char* tipKey) = 0;
    virtual bool IsTutorialMessageShown() const = 0;
    // The play has ended: the level's objects stand still.
    virtual bool IsPlayStopped() const = 0;
    virtual bool IsStoryActive() const = 0;
    // The time a power-up of the slot (PowerUpSlot) has left, in ms; 0
    // when it is not running.
    virtual int32_t PowerUpTimeLeft(int slot) const = 0;
};

class cPlayLevel final : public cContext {
public:
    explicit cPlayLevel(PlayReports& screen) : mScreen(screen) {}

    // Health 4 of 5 and no air of 40 s, the context's reset, then the
    // screen's.
    void Reset() override;
    bool HasBoots() override;
    bool IsFreezeActive() override;
    bool IsSleepActive() override;
    // The gate also stops the music.
    void SetReachedExit(cInstance* gate) override;
    void OnLifeLost() override;
    void OnLevelWon() override;
    void OnGameOver() override;
    void OnTimeOut() override;
    void OnItemsGathered() override;
    void OnSecretFound() override;
    void RequestTutorialTip(const char* tipKey) override;
    bool IsTutorialMessageShown() override;
    void OnItemCollected(cInstance* item) override;
    bool IsPlayStopped() override;
    // Half-transparent text in the general font at the world point, moved
    // with the view as the layer the factor belongs to.
    void ShowFloatingText(const vec2& worldPosition, const char* text, const vec2& viewFactor) override;
    int32_t GetFreezeTime() override;
    int32_t GetSleepTime() override;
    bool IsStoryActive() override;

private:
    PlayReports& mScreen;
};

}  // namespace Orvo
