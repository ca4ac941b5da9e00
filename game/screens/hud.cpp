/*
 * Reads the HUD's layout from an ini file and draws one frame of it. ReadHudLayout fills the two
 * layout structures through small helpers that turn a missing key into 0 or null, and the drawing
 * helpers skip null images and fonts, so an incomplete file still gives a partial HUD. DrawHud
 * sets the graphics state, draws the counters, then calls the helpers for air, power-ups and
 * hearts, and ends with either the bonus plates or the stars. Helpers that switch tinting on
 * switch it off again, because what follows relies on untinted drawing.
 */
#include "game/screens/hud.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "framework/base/rect.hpp"
#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/text.hpp"
#include "game/world/ini_reader.hpp"

namespace Orvo {

namespace {

// A missing key gives an empty string, which the callers take as "not there".
std::string IniText(const std::string& file, const char* section, const char* key)
{
    char text[260] = {};
    // The reader writes max + 1 bytes.
    if (!IniGetString(file, section, key, text, int(sizeof text) - 1))
        return {};
    return text;
}

// An empty name is never looked up in the UI database.
Image* IniImage(const std::string& file, const char* section, const char* key)
{
    const std::string name = IniText(file, section, key);
    return name.empty() ? nullptr : GetDtmImage(name);
}

Font* IniFont(const std::string& file, const char* section, const char* key)
{
    return FontByResourceName(IniText(file, section, key), nullptr);
}

void DrawLeft(Graphics& g, Font* font, const std::string& text, int x, int y)
{
    if (font == nullptr)
        return;
    g.SetFont(font);
    g.DrawString(text, x, y);
}

// Here x is the right edge: a text 50 wide at x = 780 starts at 730, so a growing number extends
// to the left.
void DrawRight(Graphics& g, Font* font, const std::string& text, int x, int y)
{
    if (font == nullptr)
        return;
    g.SetFont(font);
    g.DrawString(text, x - font->TextWidth(text), y);
}

void DrawImageAt(Graphics& g, Image* image, int x, int y)
{
    if (image != nullptr)
        g.DrawImage(image, x, y);
}

// The air gauge fades in and out with the hero's time in water; its bar is
// cut to the share of air left.
void DrawAirGauge(Graphics& g, const HudLayout& hud, const HudView& view)
{
    if (view.oxygenFade <= 0)
        return;
    g.SetTintImages(true);
    // The fade runs from 0 to 20, so 10 gives 10 * 255 / 20 = 127. A value above 20 would exceed
    // the alpha range.
    g.SetColor(Color(255, 255, 255, view.oxygenFade * 255 / 20));
    DrawImageAt(g, hud.oxygenBack, hud.oxygenBackX, hud.oxygenBackY);
    // The last test keeps the share below from dividing by zero; with almost no air just the back
    // image is drawn.
    if (view.air > 0.001f && hud.oxygenBar != nullptr && view.maxAir > 0.0f) {
        // The bar is cut, not squeezed: 2.5 of 10 air on an image 120 wide shows its left 30
        // pixels.
        const int w = int(std::lround(float(hud.oxygenBar->GetWidth()) * view.air / view.maxAir));
        g.DrawImagePart(hud.oxygenBar, hud.oxygenBarX, hud.oxygenBarY, Rect(0, 0, w, hud.oxygenBar->GetHeight()));
    }
    // White and untinted again, as DrawHud set them for the parts drawn after the gauge.
    g.SetColor(Color(255, 255, 255, 255));
    g.SetTintImages(false);
}

// The power-up plates one under the other: each fades in over its first
// 200 ms and blinks through its last second.
void DrawPowerUpPlates(Graphics& g, const BonusLayout& bonus, const HudView& view)
{
    char text[64];
    int plateY = bonus.y;
    for (int i = 0; i < view.powerUpCount; ++i) {
        const PowerUpPlate& plate = *view.powerUps[i];
        // A plate with no total time draws nothing, yet the step after this block still leaves its
        // place empty.
        if (plate.totalTime > 0) {
            const int elapsed = plate.totalTime - plate.timeLeft;
            int alpha = 255;
            // The fade-in comes first, so a new power-up shorter than a second fades in before it
            // blinks. At 100 ms the alpha is 127. In the last second the plate flips every 80 ms:
            // 999 / 80 = 12 is even and shown, 900 / 80 = 11 is odd and hidden.
            if (elapsed < 200)
                alpha = elapsed * 255 / 200;
            else if (plate.timeLeft <= 999)
                alpha = (plate.timeLeft / 80) % 2 == 0 ? 255 : 0;
            const cAnimatedSprite& icon = plate.icon;
            const int plateX = bonus.x;
            g.SetTintImages(true);
            g.SetColor(Color(255, 255, 255, alpha));
            // The icon gives the places of plate, text and picture, all relative to this slot's
            // corner.
            DrawImageAt(g, icon.GetPlate(), plateX + icon.GetPlateX(), plateY + icon.GetPlateY());
            // Part seconds are dropped: 125400 ms reads "2:05", and the whole blinking second
            // reads "0:00".
            std::snprintf(text, sizeof text, "%d:%02d", plate.timeLeft / 1000 / 60, (plate.timeLeft / 1000) % 60);
            DrawLeft(g, icon.GetFont(), text, plateX + icon.GetTextX(), plateY + icon.GetTextY());
            // The sprite takes its colour as an argument, with the alpha in the top byte over
            // white. The cast to unsigned keeps the shift out of the sign bit.
            DrawAnimatedSpriteIcon(icon, float(plateX), float(plateY), uint32_t(alpha) << 24 | 0xffffffu);
            g.SetTintImages(false);
            g.SetColor(Color(255, 255, 255, 255));
        }
        plateY += bonus.step;
    }
}

// One heart per whole point of health, the last one cut to its share.
void DrawHearts(Graphics& g, const HudLayout& hud, float health)
{
    if (hud.heart == nullptr)
        return;
    // Health 2.5 with a heart 32 wide draws two whole hearts and then a part 16 wide.
    const int whole = int(std::floor(health));
    const int width = hud.heart->GetWidth();
    int x = hud.heartX;
    for (int i = 0; i < whole; ++i, x += width + hud.heartSpace)
        g.DrawImage(hud.heart, x, hud.heartY);
    // The loop has left x at the next free place. A share that rounds to 0 pixels draws nothing.
    const int part = int(std::lround((health - float(whole)) * float(width)));
    if (part > 0)
        g.DrawImagePart(hud.heart, x, hud.heartY, Rect(0, 0, part, hud.heart->GetHeight()));
}

// A bonus level's time left and items taken: the time plate alone, the
// item plate alone, or both at their own places when the level has both.
void DrawBonusPlates(Graphics& g, const HudLayout& hud, const HudView& view)
{
    const int limit = view.timeLimitSeconds;
    // Either flag brings up the item plate, but only itemsGoal adds the total to its text.
    const bool goal = view.itemsGoal || view.coinRain;
    const int remaining = view.timeLeftMs;
    char timeText[32];
    // Time below zero shows as "00:00"; 61500 ms shows as "01:01".
    std::snprintf(timeText, sizeof timeText, "%02d:%02d", remaining > 0 ? remaining / 1000 / 60 : 0,
                  remaining > 0 ? (remaining / 1000) % 60 : 0);
    char itemText[32];
    if (view.itemsGoal)
        std::snprintf(itemText, sizeof itemText, "%02d/%02d", view.coinsTaken, view.coinsTotal);
    else
        std::snprintf(itemText, sizeof itemText, "%02d", view.coinsTaken);
    const int px = int(std::lround(hud.plateX)), py = int(std::lround(hud.plateY));
    // A lone plate uses the shared plate and text places, and two plates use their own. With
    // neither a limit nor a goal nothing is drawn.
    if (limit > 0 && !goal) {
        DrawImageAt(g, hud.timePlate, px, py);
        DrawLeft(g, hud.conditionFont, timeText, hud.conditionTextX, hud.conditionTextY);
    } else if (limit > 0) {
        DrawImageAt(g, hud.timePlate, hud.timePlateX, hud.timePlateY);
        DrawImageAt(g, hud.itemPlate, hud.itemPlateX, hud.itemPlateY);
        DrawLeft(g, hud.conditionFont, timeText, hud.timeTextX, hud.timeTextY);
        DrawLeft(g, hud.conditionFont, itemText, hud.itemTextX, hud.itemTextY);
    } else if (goal) {
        DrawImageAt(g, hud.itemPlate, px, py);
        DrawLeft(g, hud.conditionFont, itemText, hud.conditionTextX, hud.conditionTextY);
    }
}

}  // namespace

void ReadHudLayout(const std::string& iniPath, HudLayout& h, BonusLayout& b)
{
    // A value that does not start with a number also reads as 0, because atoi finds no digits.
    auto num = [&](const char* section, const char* key) {
        const std::string text = IniText(iniPath, section, key);
        return text.empty() ? 0 : std::atoi(text.c_str());
    };
    const std::string& f = iniPath;
    h.conditionTextX = num("condition", "text_x");
    h.conditionTextY = num("condition", "text_y");
    h.timeTextX = num("condition", "time_x");
    h.timeTextY = num("condition", "time_y");
    h.itemTextX = num("condition", "item_x");
    h.itemTextY = num("condition", "item_y");
    h.conditionFont = IniFont(f, "condition", "text_font");
    h.timePlateX = num("condition", "time_plate_x");
    h.timePlateY = num("condition", "time_plate_y");
    h.itemPlateX = num("condition", "item_plate_x");
    h.itemPlateY = num("condition", "item_plate_y");
    h.plateX = float(num("condition", "plate_x"));
    h.plateY = float(num("condition", "plate_y"));
    h.timePlate = IniImage(f, "condition", "time_plate");
    h.itemPlate = IniImage(f, "condition", "item_plate");
    h.starPlateX = num("star", "plate_x");
    h.starPlateY = num("star", "plate_y");
    h.starPlate = IniImage(f, "star", "plate");
    h.starFont = IniFont(f, "star", "font");
    h.starTextX = num("star", "text_x");
    h.starTextY = num("star", "text_y");
    // Lives, score and level have the same keys in different sections, so one reader serves all
    // three.
    auto counter = [&](const char* section, HudCounter& c) {
        c.iconX = num(section, "icon_x");
        c.iconY = num(section, "icon_y");
        c.icon = IniImage(f, section, "icon_image");
        c.textX = num(section, "text_x");
        c.textY = num(section, "text_y");
        c.font = IniFont(f, section, "text_font");
    };
    counter("life", h.life);
    counter("scores", h.score);
    // The health hearts are configured in the section "hit".
    h.heartX = num("hit", "x");
    h.heartY = num("hit", "y");
    h.heartSpace = num("hit", "space");
    h.heart = IniImage(f, "hit", "image");
    counter("level", h.level);
    h.oxygenBarX = num("oxygen", "bar_x");
    h.oxygenBarY = num("oxygen", "bar_y");
    h.oxygenBar = IniImage(f, "oxygen", "bar_image");
    h.oxygenBackX = num("oxygen", "back_x");
    h.oxygenBackY = num("oxygen", "back_y");
    h.oxygenBack = IniImage(f, "oxygen", "back_image");
    b.x = num("bonus", "x");
    b.y = num("bonus", "y");
    b.step = num("bonus", "step");
    b.plateX = num("bonus", "plate_x");
    b.plateY = num("bonus", "plate_y");
    b.plateImage = IniImage(f, "bonus", "plate_image");
    b.fontX = num("bonus", "font_x");
    b.fontY = num("bonus", "font_y");
    b.font = IniFont(f, "bonus", "font");
    b.iconX = num("bonus", "icon_x");
    b.iconY = num("bonus", "icon_y");
    b.iconSizeX = num("bonus", "icon_sx");
    b.iconSizeY = num("bonus", "icon_sy");
}

void DrawHud(Graphics& g, const HudLayout& hud, const BonusLayout& bonus, const HudView& view)
{
    g.SetTintImages(false);
    g.SetDrawMode(0);
    g.SetColor(Color(255, 255, 255, 255));
    // One buffer serves every counter, so each text must be drawn before the next is formatted.
    char text[64];

    DrawImageAt(g, hud.score.icon, hud.score.iconX, hud.score.iconY);
    // Padded with zeros to seven digits: 12345 shows as "0012345", and a longer score is shown in
    // full.
    std::snprintf(text, sizeof text, "%07d", int(view.score));
    DrawLeft(g, hud.score.font, text, hud.score.textX, hud.score.textY);
    DrawImageAt(g, hud.level.icon, hud.level.iconX, hud.level.iconY);
    // Stage and level count from 0, so stage 0, level 4 shows as "1-5".
    std::snprintf(text, sizeof text, "%u-%u", view.stage + 1u, view.level + 1u);
    DrawRight(g, hud.level.font, text, hud.level.textX, hud.level.textY);
    DrawImageAt(g, hud.life.icon, hud.life.iconX, hud.life.iconY);
    std::snprintf(text, sizeof text, "x %d", view.lives);
    DrawLeft(g, hud.life.font, text, hud.life.textX, hud.life.textY);

    DrawAirGauge(g, hud, view);
    DrawPowerUpPlates(g, bonus, view);
    DrawHearts(g, hud, view.health);

    // The star counter is for regular levels; a bonus level has its time and item plates instead.
    if (view.bonusLevel) {
        DrawBonusPlates(g, hud, view);
    } else {
        DrawImageAt(g, hud.starPlate, hud.starPlateX, hud.starPlateY);
        std::snprintf(text, sizeof text, "%d", view.stars);
        DrawRight(g, hud.starFont, text, hud.starTextX, hud.starTextY);
    }
}

}  // namespace Orvo
