/*
 * Runs the firework of the win screen and leads on to the highscore dialog. Each update counts
 * down to the next launch, lets the flash fade and looks for rockets that have begun to fall. A
 * launch starts three trail emitters per rocket and notes them in the rockets list; the update
 * takes them out again, and the first trail sets off the burst, which in turn raises the flash.
 * The emitters come from the particle system of the "firework" object; without it launches do
 * nothing, while the timer keeps running.
 */
#include "game/screens/win_menu.hpp"

#include <algorithm>
#include <cmath>

#include "framework/app/rand.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/effects/emitter_area.hpp"
#include "game/effects/particle_system.hpp"
#include "game/profile/highscores.hpp"
#include "game/screens/game_dialogs.hpp"
#include "game/ui/particle_interface.hpp"
#include "game/ui/sprite.hpp"
#include "game/world/math_helpers.hpp"

namespace Orvo {

// LaunchRockets picks an index with Rand() % 6, so that number has to follow the size of this
// table.
const Color gFireworkColors[6] = {Color(255, 100, 100, 255), Color(100, 255, 100, 255), Color(100, 100, 255, 255),
                                  Color(255, 200, 0, 255),   Color(100, 200, 255, 255), Color(200, 100, 255, 255)};

namespace {

constexpr float kWinPi = 3.1415927f;
constexpr int kHighscoreDialogId = 102;
constexpr float kLaunchX = 450.0f, kLaunchY = 350.0f;
// Rockets start with a negative vertical velocity and are accelerated by a positive one, so
// exceeding this value means that a rocket is past its peak and coming down.
constexpr float kFallingSpeed = 1.5f;
// The built-in presets of the win screen: the rocket trail, the burst
// sparks, the burst flash and the glow.
constexpr int kPresetFallStar = 52;
constexpr int kPresetRocketSpark = 57;
constexpr int kPresetFireworkSpark = 58;
constexpr int kPresetGlowSpot = 59;

const cParticlePreset* Preset(int slot) { return gBuiltinParticlePresets[slot]; }

// Scales the 0-255 channels to factors of 0 to 1: the first colour, 255, 100, 100, becomes 1.0,
// 0.39, 0.39.
void SetColorFactors(cParticleEmitter& emitter, int colorIndex)
{
    const Color& c = gFireworkColors[colorIndex];
    emitter.SetColorFactors(float(c.GetRed()) / 255.0f, float(c.GetGreen()) / 255.0f, float(c.GetBlue()) / 255.0f);
}

cEmitterArea RingArea(float cx, float cy, float radius)
{
    cEmitterArea area;
    area.SetRing(cx, cy, 0.0f, radius, 1.0f, 1.0f);
    return area;
}

cEmitterArea PointArea(float x, float y)
{
    cEmitterArea area;
    area.SetPoint(x, y);
    return area;
}

}  // namespace

CWinMenu::CWinMenu(const std::string& uiName) : CBaseMenu(uiName)
{
    if (auto* firework = dynamic_cast<cParticleInterface*>(FindObject("firework")))
        fireworks = &firework->system;
    flashSprite = dynamic_cast<sSprite*>(FindObject("sprAddPlane"));
    if (flashSprite != nullptr) {
        EnableSpriteTint(flashSprite);
        flashSprite->SetAlpha(0);
    }
}

void CWinMenu::Update()
{
    // The timer starts at 0, so the first update launches at once unless SetLaunchTimer has set a
    // delay.
    if (launchTimer > 0) {
        launchTimer -= 1;
    } else {
        // The integer division gives 0 for v below 16384 and 1 from there on, so two or three
        // rockets go up.
        const int v = NextRandom(gRandomState, 32768);
        LaunchRockets(2 + 2 * v / 32768);
        launchTimer = kRocketLaunchPeriod;
    }
    if (flash > 0)
        flash -= 1;
    if (flashSprite != nullptr)
        flashSprite->SetAlpha(flash * 255 / kMaxFlash);
    // The index moves on only past a rocket that stays, because erasing shifts the next one into
    // the same place. ExplodeRocket leaves the list alone, so the reference holds until the erase.
    for (size_t i = 0; i < rockets.size();) {
        RocketTrail& rocket = rockets[i];
        if (!(rocket.emitter->VelocityY() > kFallingSpeed)) {
            ++i;
            continue;
        }
        if (rocket.trail == 0)
            ExplodeRocket(rocket.colorIndex, rocket.emitter->PositionArea().X(), rocket.emitter->PositionArea().Y());
        rocket.emitter->Stop();
        rockets.erase(rockets.begin() + std::ptrdiff_t(i));
    }
    CBaseMenu::Update();
    MarkDirty();
}

void CWinMenu::LaunchRockets(int count)
{
    if (fireworks == nullptr || count < 1)
        return;
    // The angle off the vertical shrinks from 18 degrees with each rocket. Three rockets leave at
    // 18 left, 12 right and 6 left, with delays of 0, 166 and 332; the early return above keeps
    // count from being zero in these divisions.
    const float step = (kWinPi / 10.0f) / float(count);
    const int delayStep = 500 / count;
    float a = kWinPi / 10.0f;
    for (int i = 0; i < count; ++i) {
        const float angle = i % 2 == 0 ? -kWinPi / 2.0f - a : a - kWinPi / 2.0f;
        LaunchRocket(kLaunchX, kLaunchY, int(Rand() % 6), angle, i * delayStep);
        a -= step;
    }
}

void CWinMenu::LaunchRocket(float x, float y, int colorIndex, float angle, int delay)
{
    // The three trails fan out by about -0.0118, -0.0039 and +0.0039 radians around the given
    // angle, each with its own speed between 5.0 and 5.2. When the system runs out of emitters,
    // the trails already started fly on.
    float trailAngle = angle - 0.0117809735f;
    for (int n = 0; n < 3; ++n, trailAngle += 0.007853982f) {
        const float speed = 5.0f + 0.2f * (float(NextRandom(gRandomState, 32768)) / 32767.0f);
        cParticleEmitter* emitter = fireworks->FindFreeEmitter();
        if (emitter == nullptr)
            return;
        cEmitterArea trail;
        trail.SetTrail(x, y);
        emitter->Start(-1, trail, RingArea(0.0f, 0.0f, 0.5f), 50.0f, Preset(kPresetFallStar), 500, 500, delay);
        emitter->SetParticleRotation(0.0f, 2.0f * kWinPi);
        emitter->SetVelocity(std::cos(trailAngle) * speed, std::sin(trailAngle) * speed);
        emitter->SetDamping(1.0f);
        emitter->SetAcceleration(0.0f, 0.05f);
        emitter->SetInheritFactor(0.7f);
        SetColorFactors(*emitter, colorIndex);
        emitter->SetColorRanges(-0.3f, -0.3f, -0.3f);
        rockets.push_back({colorIndex, n, emitter});
    }
}

void CWinMenu::ExplodeRocket(int colorIndex, float px, float py)
{
    if (fireworks == nullptr)
        return;
    // A random turn for the whole ring, so that bursts differ; the 16 sparks then sit 22.5 degrees
    // apart, 8 units from the centre, and fly straight outwards.
    const float a = 2.0f * kWinPi * float(Rand() % 10000) / 10000.0f;
    float qx = px, qy = py;
    for (int k = 0; k < 16; ++k) {
        cParticleEmitter* burst = fireworks->FindFreeEmitter();
        if (burst == nullptr)
            return;
        const float c = std::cos(a + float(k) * kWinPi / 8.0f), s = std::sin(a + float(k) * kWinPi / 8.0f);
        // qx and qy outlive the loop: the two emitters after it are placed at the position of the
        // last spark, not at the centre.
        qx = px + 8.0f * c;
        qy = py + 8.0f * s;
        burst->Start(300, RingArea(qx, qy, 1.0f), RingArea(0.0f, -1.0f, 0.7f), 50.0f, Preset(kPresetFireworkSpark),
                     700, 200, 0);
        burst->SetVelocity(5.0f * c, 5.0f * s);
        burst->SetDamping(1.0f);
        burst->SetAcceleration(0.0f, 0.0f);
        SetColorFactors(*burst, colorIndex);
    }
    if (cParticleEmitter* spark = fireworks->FindFreeEmitter()) {
        cEmitterArea sector;
        sector.SetSector(qx, qy, 1.0f, 0.0f, 0.2f, 1.0f, 0.0f, 6.28f);
        spark->Start(300, sector, PointArea(0.0f, -1.0f), 200.0f, Preset(kPresetRocketSpark), 700, 200, 0);
        SetColorFactors(*spark, colorIndex);
    }
    if (cParticleEmitter* glow = fireworks->FindFreeEmitter()) {
        glow->Start(0, PointArea(qx, qy), PointArea(0.0f, 0.0f), 1.0f, Preset(kPresetGlowSpot), 150, 0, 0);
        SetColorFactors(*glow, colorIndex);
    }
    // Bursts in quick succession add up to the cap: 20, 40, then 50. Update turns 20 into an alpha
    // of 20 * 255 / 50 = 102. A ring cut short for lack of emitters returns before this and adds
    // no flash.
    flash = std::min(flash + 20, kMaxFlash);
}

void CWinMenu::OnButton(std::string name)
{
    if (name != "btnContinue")
        return;
    // The score is entered before the dialog is made, because the dialog needs the resulting rank.
    const int rank = AddHighscore();
    auto* dialog = new CDialogHighscore("dlgScore", kHighscoreDialogId, rank);
    dialog->SetHighlight(true);
    dialog->Show();
}

}  // namespace Orvo
