// The level results dialog Orvo::CLevelUp: reveals a won level's results
// one line after another with a sound and a small burst, counts a bonus
// level's stars up as a row of star images, and offers the replay, the next
// level or the in-game menu.
#pragma once

#include <memory>
#include <string>

#include "game/effects/particle_system.hpp"
#include "game/screens/base_dialog.hpp"

struct PlayerProfile;

namespace Orvo {

class Image;

// The screen after a won level, chosen from the profile that has already
// moved on to the next level: a diamond slide show after the last level of
// stages 1 to 5, the shop when its first offer is due and affordable, else
// the world map. Steps the profile's shop offer state as it goes.
int ResultsNextScreen(PlayerProfile& profile);

class CLevelUp : public CBaseDialog {
public:
    // The reveal step once every result line is shown.
    static constexpr int kRevealDone = 6;

    // The level's figures; the time in whole seconds. Starts the menu music,
    // fills and hides the result lines and fetches the star image.
    CLevelUp(const std::string& uiName, int id, int starsTotal, int starsCollected, int monstersTotal,
             int monstersDefeated, int secretsTotal, int secretsFound, int timeSeconds, bool bonus);
    ~CLevelUp() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void KeyDown(int key) override;
    void KeyUp(int key) override;
    // Shown unasked (the pad or the arrows last used), the focus is on Next,
    // where Enter with no focus goes too.
    const char* FirstFocus() const override { return "btnNextLevel"; }
    void OnButton(std::string name) override;
    void OnCloseRequest(std::string name) override;
    void ForgetWidget(const Widget* gone) override;

    // Shows one hidden result line with a sound and a burst at its centre.
    void RevealResult(const std::string& objectName);
    // Three emitters: a glow, then sparks of two kinds around the point.
    void StartBurst(int cx, int cy);
    // Moves the profile on through the play screen, at most once for this
    // dialog whatever buttons lead there.
    void AdvanceOnce();

    // How far the results have come in, for those who look.
    int RevealStep() const { return revealStep; }
    bool IsBonus() const { return bonus; }
    int StarsCounted() const { return starsCounted; }
    int StarsCollected() const { return starsCollected; }
    int StarsTotal() const { return starsTotal; }
    const cParticleSystem& Particles() const { return particles; }

private:
    cParticleSystem particles;
    int timer = 0;  // ms
    bool fast = false;
    int revealStep = 1;
    bool bonus = false;
    int starsCounted = 0;
    int starsCollected = 0;
    int starsTotal = 0;
    Image* starImage = nullptr;  // "stats-star", given back on destruction
    bool advanced = false;
    // The play screen the results belong to; when it goes (the game menu
    // left for the main menu), the dialog closes at its next update.
    const Widget* playScreen = nullptr;
    bool playScreenGone = false;
};

}  // namespace Orvo
