/*
 * Turns the questions and reports of the level's objects into calls on the play screen, which
 * holds the power-up times, banners, tips and story. Where the base context has its own
 * bookkeeping, that runs first and the screen hears afterwards. Floating text alone is drawn here
 * directly.
 */
#include "game/screens/play_level.hpp"

#include <cmath>

#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/screens/game_app.hpp"
#include "game/screens/hud.hpp"
#include "game/ui/text.hpp"
#include "game/world/world.hpp"

namespace Orvo {

void cPlayLevel::Reset()
{
    health = 4.0f;
    maxHealth = 5.0f;
    air = 0.0f;
    maxAir = 40000.0f;
    // The screen comes last: it clears the end state, so play resumes, and zeroes the boots' time,
    // while freeze and sleep run on.
    cContext::Reset();
    mScreen.OnLevelReset();
}

bool cPlayLevel::HasBoots()
{
    return mScreen.PowerUpTimeLeft(POWER_LAVA_BOOTS) > 0 || mScreen.PowerUpTimeLeft(POWER_ICE_BOOTS) > 0;
}

bool cPlayLevel::IsFreezeActive() { return mScreen.PowerUpTimeLeft(POWER_FREEZE) > 0; }
bool cPlayLevel::IsSleepActive() { return mScreen.PowerUpTimeLeft(POWER_SLEEP) > 0; }
int32_t cPlayLevel::GetFreezeTime() { return mScreen.PowerUpTimeLeft(POWER_FREEZE); }
int32_t cPlayLevel::GetSleepTime() { return mScreen.PowerUpTimeLeft(POWER_SLEEP); }

void cPlayLevel::SetReachedExit(cInstance* gate)
{
    cContext::SetReachedExit(gate);
    StopMusic();
}

// These five reports make the screen set an end state, so IsPlayStopped answers true until a
// reset; a found secret does not.
void cPlayLevel::OnLifeLost() { mScreen.OnLevelEvent(LevelEvent::LifeLost); }
void cPlayLevel::OnLevelWon() { mScreen.OnLevelEvent(LevelEvent::LevelWon); }
void cPlayLevel::OnGameOver() { mScreen.OnLevelEvent(LevelEvent::GameOver); }
void cPlayLevel::OnTimeOut() { mScreen.OnLevelEvent(LevelEvent::TimeOut); }
void cPlayLevel::OnItemsGathered() { mScreen.OnLevelEvent(LevelEvent::ItemsGathered); }

void cPlayLevel::OnSecretFound()
{
    cContext::OnSecretFound();
    mScreen.OnLevelEvent(LevelEvent::SecretFound);
}

void cPlayLevel::RequestTutorialTip(const char* tipKey) { mScreen.RequestTutorialTip(tipKey); }
bool cPlayLevel::IsTutorialMessageShown() { return mScreen.IsTutorialMessageShown(); }

void cPlayLevel::OnItemCollected(cInstance* item)
{
    cContext::OnItemCollected(item);
    // The screen takes a reference, so a null item stops here.
    if (item != nullptr)
        mScreen.OnItemTaken(*item);
}

bool cPlayLevel::IsPlayStopped() { return mScreen.IsPlayStopped(); }
bool cPlayLevel::IsStoryActive() { return mScreen.IsStoryActive(); }

void cPlayLevel::ShowFloatingText(const vec2& worldPosition, const char* text, const vec2& viewFactor)
{
    Graphics* g = gCurrentGraphics;
    Font* font = FontByResourceName("FONT_GENERAL", nullptr);
    // The text is drawn at once, so it needs the graphics that the screen sets while drawing.
    if (g == nullptr || font == nullptr || text == nullptr)
        return;
    g->SetColor(Color(255, 255, 255, 128));
    // With x 500, view centre 450 and half width 400, factor 1 gives 450 and factor 0.5 gives 675.
    const int x = int(std::lround(worldPosition.x - gViewCenterX * viewFactor.x + gViewHalfWidth));
    const int y = int(std::lround(worldPosition.y - gViewCenterY * viewFactor.y + gViewHalfHeight));
    g->SetFont(font);
    g->DrawString(text, x, y);
}

}  // namespace Orvo
