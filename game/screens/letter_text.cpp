/*
 * Splits a string into letter records placed by the font's metrics and animates them with one
 * timer and state per letter. An effect is set up first, then the layout leaves the letters idle,
 * and a start call sets them waiting on negative timers. Each update moves the clocks on by 10 ms
 * and rebuilds the transform of a letter in motion from nothing. The outro begins by a call or by
 * the text's hold time. Targets are offsets from the anchor, which is added when drawing.
 */
#include "game/screens/letter_text.hpp"

#include <algorithm>
#include <cmath>

#include "framework/app/orvo_app_base.hpp"
#include "framework/fonts/image_font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"

namespace {

// The clocks count calls, not real time, so durations hold in milliseconds if the update runs 100
// times a second.
constexpr int kStepMs = 10;

// A letter's index is tested against the effect's sound step; a step below 1
// plays on every letter.
bool PlaysSound(const TextEffect& effect, int index)
{
    // Raising the step to 1 also keeps the modulo below from dividing by zero. With a step of 3,
    // letters 0, 3 and 6 pass.
    const int every = effect.soundEvery < 1 ? 1 : effect.soundEvery;
    return index % every == 0;
}

// (1 - t/d)^2 in single precision.
float EaseOut(float t, float d) { return std::pow(1.0f - t / d, 2.0f); }

}  // namespace

// Starts from the defaults, so a reused effect loses its sound, start delay and amplitudes; set
// those after this call.
void InitTextEffect(TextEffect& effect, uint8_t flags, float slideX, float slideY, int duration, int letterDelay)
{
    effect = TextEffect{};
    effect.flags = flags;
    effect.slideX = slideX;
    effect.slideY = slideY;
    effect.duration = duration;
    effect.letterDelay = letterDelay;
}

// Places one letter at the running pen and moves the pen on for the next. The glyph offsets go
// into the letter's own position alone, so they do not add up along the line. Without a font or an
// active layer the image stays null and the pen stays put.
void LayoutLetterGlyph(LetterGlyph& letter, int index, unsigned char c, unsigned char next, Orvo::ImageFont* font,
                       int& penX, int& penY, const TextEffect& intro, const TextEffect& outro)
{
    letter.character = c;
    letter.penX = penX;
    letter.penY = penY;
    letter.image = nullptr;
    letter.glyphRect = Orvo::Rect();
    if (font != nullptr) {
        font->EnsureActiveLayers();
        if (!font->mActiveLayerList.empty()) {
            Orvo::ActiveFontLayer& active = font->mActiveLayerList.front();
            const Orvo::GlyphLayer* layer = active.mBaseFontLayer;
            if (layer != nullptr) {
                const Orvo::GlyphRecord& glyph = layer->mCharData[c];
                letter.penX += glyph.mOffsetX + layer->mOffsetX;
                penX += glyph.mWidth;
                // The last letter gets next = 0 and adds neither kerning nor spacing, so the
                // line's width ends with its last glyph and centring is not pulled aside by a
                // trailing gap.
                if (next != 0)
                    penX += glyph.mKerningOffsets[next] + layer->mSpacing;
            }
            letter.image = active.mScaledImage;
            letter.glyphRect = active.mScaledCharImageRects[c];
        }
    }
    letter.targetX = letter.targetY = 0;
    letter.anchorX = letter.anchorY = 0;
    letter.index = index;
    letter.intro = intro;
    letter.outro = outro;
    letter.timer = 0;
    letter.state = LETTER_IDLE;
    letter.color = Orvo::Color(255, 255, 255, 255);
    letter.transform.Reset();
}

void LayoutLetterText(LetterText& text, const std::string& s, Orvo::ImageFont* font, int anchorX, int anchorY,
                      int holdTime, const TextEffect& intro, const TextEffect& outro)
{
    text.letters.reset();
    text.count = int(s.size());
    // An empty string ends here; the code below reads letters[0].
    if (text.count == 0)
        return;
    text.letters = std::make_unique<LetterGlyph[]>(size_t(text.count));
    int penX = 0, penY = 0;
    for (int i = 0; i < text.count; ++i) {
        const unsigned char next = i + 1 < text.count ? static_cast<unsigned char>(s[size_t(i + 1)]) : 0;
        LayoutLetterGlyph(text.letters[size_t(i)], i, static_cast<unsigned char>(s[size_t(i)]), next, font, penX,
                          penY, intro, outro);
    }
    // The width is known only after the first pass, hence the second loop. A pen of 101 gives a
    // half of 50, so a letter at pen 0 rests 50 left of the anchor. The first letter's height
    // serves the whole line, which shifts the letters up equally.
    const int halfWidth = penX / 2;
    const int halfHeight = text.letters[0].glyphRect.mHeight / 2;
    for (int i = 0; i < text.count; ++i) {
        LetterGlyph& letter = text.letters[size_t(i)];
        letter.targetX = float(letter.penX - halfWidth);
        letter.targetY = float(letter.penY - halfHeight);
        letter.anchorX = float(anchorX);
        letter.anchorY = float(anchorY);
    }
    text.holdTime = holdTime;
    text.timer = 0;
}

namespace {

// Every letter waits its turn for the effect; an outro starts from the
// letter's resting place, fully visible.
void StartLetters(LetterText& text, bool outro)
{
    for (int i = 0; i < text.count; ++i) {
        LetterGlyph& letter = text.letters[size_t(i)];
        const TextEffect& effect = outro ? letter.outro : letter.intro;
        // Letter 3 with a delay of 50 and a start delay of 100 begins at -250, so its effect
        // starts 25 updates later.
        letter.timer = -(letter.index * effect.letterDelay) - effect.startDelay;
        letter.state = outro ? LETTER_OUTRO : LETTER_INTRO;
        letter.color = Orvo::Color(letter.color, outro ? 255 : 0);
        letter.transform.Reset();
        // A waiting letter is skipped by the update and drawn with this transform, so without the
        // move it would jump to the anchor until its turn to leave.
        if (outro)
            letter.transform.Translate(letter.targetX, letter.targetY);
    }
}

}  // namespace

void StartLetterTextIntro(LetterText& text) { StartLetters(text, false); }

void StartLetterTextOutro(LetterText& text) { StartLetters(text, true); }

// Hides the letters and stops their effects, but leaves the text's own hold timer as it is.
void ResetLetterText(LetterText& text)
{
    for (int i = 0; i < text.count; ++i) {
        LetterGlyph& letter = text.letters[size_t(i)];
        letter.timer = 0;
        letter.state = LETTER_IDLE;
        letter.color = Orvo::Color(letter.color, 0);
        letter.transform.Reset();
    }
}

// Adds scale and rotation before the moves; the order matters, since these transforms do not
// commute. At t = duration the letter stands at rest, which is why the outro can run the same
// formulas backwards.
void ApplyTextEffect(const TextEffect& effect, LetterGlyph& letter, int t)
{
    // UpdateLetterGlyph calls this only while 0 <= timer < duration, so the duration divided by
    // here is above zero.
    const float d = float(effect.duration);
    const float ft = float(t);
    const bool zoom = (effect.flags & TEXT_EFFECT_ZOOM) != 0;
    if (zoom && (effect.flags & TEXT_EFFECT_BOUNCE) != 0) {
        // The zoom ends bounceTime before the effect does. With a duration of 500 and the
        // defaults, the scale falls from 16 to 1 by 350 ms, swells along half a sine to 1.25 at
        // 425 and is back at 1 at 500.
        const float zoomEnd = float(effect.duration - effect.bounceTime);
        float scale;
        if (ft < zoomEnd)
            scale = 1.0f + effect.zoomAmplitude * EaseOut(ft, zoomEnd);
        else
            scale = 1.0f + effect.bounceAmplitude *
                               std::sin(float(M_PI) * (ft - zoomEnd) / float(effect.bounceTime));
        letter.transform.Scale(scale, scale);
    } else if (zoom) {
        const float scale = 1.0f + effect.zoomAmplitude * EaseOut(ft, d);
        letter.transform.Scale(scale, scale);
    }
    if ((effect.flags & TEXT_EFFECT_ROTATE) != 0)
        letter.transform.Rotate(effect.rotationAmplitude * std::pow((d - ft) / d, 2.0f));
    // Half way through a fade, 127.5 rounds to an alpha of 128.
    const int alpha = (effect.flags & TEXT_EFFECT_FADE) != 0 ? int(std::lround(ft / d * 255.0f)) : 255;
    letter.color = Orvo::Color(letter.color, alpha);
    if ((effect.flags & TEXT_EFFECT_SLIDE) != 0) {
        // The remaining slide shrinks with the square of the time left: half way through, a
        // quarter of the distance is still to go.
        const float ease = EaseOut(ft, d);
        letter.transform.Translate(ease * effect.slideX, ease * effect.slideY);
    }
    // A gathering letter moves from the anchor to its place at constant speed; otherwise the
    // resting place is added in full from the first step.
    if ((effect.flags & TEXT_EFFECT_GATHER) != 0)
        letter.transform.Translate(letter.targetX * ft / d, letter.targetY * ft / d);
    else
        letter.transform.Translate(letter.targetX, letter.targetY);
}

void UpdateLetterGlyph(LetterGlyph& letter)
{
    const int previous = letter.timer;
    letter.timer += kStepMs;
    // The timer has already moved on, which is how a waiting letter reaches its turn; its
    // transform and colour stay as the start call set them.
    if (letter.timer < 0 || letter.state == LETTER_IDLE || letter.state == LETTER_DONE)
        return;
    letter.transform.Reset();
    if (letter.state == LETTER_INTRO) {
        // A negative previous value marks the one step at which the wait ends, so the sound is not
        // repeated on later steps.
        if (letter.intro.sound != 0 && previous < 0 && PlaysSound(letter.intro, letter.index) &&
            Orvo::gAppBase != nullptr)
            Orvo::gAppBase->PlaySample(letter.intro.sound);
        if (letter.timer < letter.intro.duration) {
            ApplyTextEffect(letter.intro, letter, letter.timer);
            return;
        }
        // Falls into the shown branch below, so the letter is put exactly at rest in this same
        // step.
        letter.state = LETTER_SHOWN;
    }
    if (letter.state == LETTER_SHOWN) {
        letter.transform.Translate(letter.targetX, letter.targetY);
        letter.color = Orvo::Color(letter.color, 255);
    } else if (letter.state == LETTER_OUTRO) {
        if (letter.timer < letter.outro.duration) {
            // Time runs backwards: 100 ms into an outro of 300, the effect is taken at t = 200.
            ApplyTextEffect(letter.outro, letter, letter.outro.duration - letter.timer);
        } else {
            letter.state = LETTER_DONE;
            letter.color = Orvo::Color(letter.color, 0);
        }
    }
}

void UpdateLetterText(LetterText& text)
{
    const int previous = text.timer;
    text.timer += kStepMs;
    // The step covers [previous, previous + 10), and these windows do not overlap, so the outro
    // starts once: a hold time of 1005 is met in the step from 1000 to 1010. Starting it before
    // the loop gives the letters their first outro step in this call.
    if (text.holdTime >= 0 && previous <= text.holdTime && text.holdTime < previous + kStepMs)
        StartLetterTextOutro(text);
    for (int i = 0; i < text.count; ++i)
        UpdateLetterGlyph(text.letters[size_t(i)]);
}

namespace {

// A text without letters passes any test, so it counts as both shown and done.
template <typename Test>
bool AllLetters(const LetterText& text, Test test)
{
    for (int i = 0; i < text.count; ++i) {
        if (!test(text.letters[size_t(i)]))
            return false;
    }
    return true;
}

}  // namespace

bool IsLetterTextShown(const LetterText& text)
{
    return AllLetters(text, [](const LetterGlyph& letter) { return letter.state == LETTER_SHOWN; });
}

bool IsLetterTextDone(const LetterText& text)
{
    return AllLetters(text, [](const LetterGlyph& letter) { return letter.state == LETTER_DONE; });
}

// Widens the caller's box and alpha rather than setting them, so they must hold starting values,
// and several texts can be joined by repeated calls. The resting places are used, so the box keeps
// still while letters fly. Letters still waiting for their intro count too, with an alpha of 0.
bool JoinVisibleLetterBounds(const LetterText& text, int& left, int& top, int& right, int& bottom, int& alpha)
{
    bool any = false;
    for (int i = 0; i < text.count; ++i) {
        const LetterGlyph& letter = text.letters[size_t(i)];
        if (letter.state != LETTER_INTRO && letter.state != LETTER_SHOWN && letter.state != LETTER_OUTRO)
            continue;
        if (letter.image == nullptr || letter.glyphRect.mWidth <= 0 || letter.glyphRect.mHeight <= 0)
            continue;
        const int x = int(std::floor(letter.anchorX + letter.targetX));
        const int y = int(std::floor(letter.anchorY + letter.targetY));
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + letter.glyphRect.mWidth);
        bottom = std::max(bottom, y + letter.glyphRect.mHeight);
        alpha = std::max(alpha, int(letter.color.mAlpha));
        any = true;
    }
    return any;
}

void DrawLetterText(Orvo::Graphics* g, LetterText& text)
{
    g->SetTintImages(true);
    for (int i = 0; i < text.count; ++i) {
        LetterGlyph& letter = text.letters[size_t(i)];
        if (letter.state != LETTER_INTRO && letter.state != LETTER_SHOWN && letter.state != LETTER_OUTRO)
            continue;
        // A letter of a font without layers has nothing to draw.
        if (letter.image == nullptr)
            continue;
        g->SetColor(letter.color);
        // The transform works about the glyph's centre, so half the size is added; at rest the top
        // left corner then falls on anchor + target, as the joined bounds assume.
        g->DrawImagePartTransformF(letter.image, letter.transform, letter.glyphRect,
                                   letter.anchorX + 0.5f * float(letter.glyphRect.mWidth),
                                   letter.anchorY + 0.5f * float(letter.glyphRect.mHeight));
    }
    g->SetTintImages(false);
}
