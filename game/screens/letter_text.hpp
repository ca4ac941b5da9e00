// LetterText: one line of a bitmap font broken into letters that fly, zoom,
// spin, bounce or fade into place one after the other, stay, and leave by an
// outro effect played backwards in time; the play screen's banners.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/base/color.hpp"
#include "framework/base/rect.hpp"
#include "framework/graphics/transform.hpp"

namespace Orvo {
class Graphics;
class ImageFont;
class MemoryImage;
}  // namespace Orvo

enum TextEffectFlag : uint8_t {
    TEXT_EFFECT_ROTATE = 1,
    TEXT_EFFECT_ZOOM = 2,
    TEXT_EFFECT_BOUNCE = 4,  // only with the zoom
    TEXT_EFFECT_FADE = 8,
    TEXT_EFFECT_SLIDE = 16,
    TEXT_EFFECT_GATHER = 32,
};

// How the letters of a text enter or leave; copied into every letter.
struct TextEffect {
    uint8_t flags = 0;
    int letterDelay = 0;  // ms each following letter starts later
    int duration = 0;     // ms of one letter's effect
    float slideX = 0;
    float slideY = 0;
    int startDelay = 0;  // ms before the first letter
    float bounceAmplitude = 0.25f;
    int bounceTime = 150;
    float zoomAmplitude = 15.0f;  // a zooming letter starts 16 times its size
    float rotationAmplitude = 6.2831855f;
    int sound = 0;       // sound id; 0 none
    int soundEvery = 1;  // letters whose index is a multiple of it play the sound
};

enum LetterState : int {
    LETTER_IDLE = 0,
    LETTER_INTRO = 1,
    LETTER_SHOWN = 2,
    LETTER_OUTRO = 3,
    LETTER_DONE = 4,
};

struct LetterGlyph {
    Orvo::MemoryImage* image = nullptr;  // the font's, not owned
    int character = 0;
    int penX = 0;
    int penY = 0;
    int index = 0;
    Orvo::Color color{0, 0, 0, 255};
    Orvo::Transform2D transform;
    float targetX = 0;
    float targetY = 0;
    float anchorX = 0;
    float anchorY = 0;
    Orvo::Rect glyphRect;
    TextEffect intro;
    TextEffect outro;
    int timer = 0;  // ms; negative while the letter waits for its turn
    int state = LETTER_IDLE;
};

struct LetterText {
    int count = 0;
    std::unique_ptr<LetterGlyph[]> letters;
    int holdTime = -1;  // ms after the layout at which the outro starts; -1 never
    int timer = 0;
};

// Every field but these from the defaults.
void InitTextEffect(TextEffect& effect, uint8_t flags, float slideX, float slideY, int duration, int letterDelay);

// Lays the string out byte by byte from the font's first active layer,
// centred on the anchor; every letter ends idle.
void LayoutLetterText(LetterText& text, const std::string& s, Orvo::ImageFont* font, int anchorX, int anchorY,
                      int holdTime, const TextEffect& intro, const TextEffect& outro);
void LayoutLetterGlyph(LetterGlyph& letter, int index, unsigned char c, unsigned char next, Orvo::ImageFont* font,
                       int& penX, int& penY, const TextEffect& intro, const TextEffect& outro);
void StartLetterTextIntro(LetterText& text);
void StartLetterTextOutro(LetterText& text);
void ResetLetterText(LetterText& text);
// One 10 ms step: the hold timer, then every letter in order.
void UpdateLetterText(LetterText& text);
void UpdateLetterGlyph(LetterGlyph& letter);
// The effect at t ms of its duration on a freshly reset transform.
void ApplyTextEffect(const TextEffect& effect, LetterGlyph& letter, int t);
bool IsLetterTextShown(const LetterText& text);
bool IsLetterTextDone(const LetterText& text);
// Joins the resting rectangles of the letters on screen (coming, shown or
// leaving) into the box [left, right) x [top, bottom) and their highest
// opacity into alpha; false when no letter of the text is on screen.
bool JoinVisibleLetterBounds(const LetterText& text, int& left, int& top, int& right, int& bottom, int& alpha);
void DrawLetterText(Orvo::Graphics* g, LetterText& text);
