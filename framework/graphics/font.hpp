// The abstract font that all text drawing goes through: vertical metrics,
// widths with kerning and string drawing through a drawing context. Image
// fonts and system fonts derive from it.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/color.hpp"
#include "framework/base/rect.hpp"

namespace Orvo {

class Graphics;

class Font {
public:
    Font() = default;
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;
    virtual ~Font();

    // Pixels from the top of a line to the baseline.
    virtual int GetAscent() const { return ascent; }
    virtual int GetTopPadding() const { return ascentPadding; }
    virtual int GetDescent() const { return height - ascent; }
    virtual int GetHeight() const { return height; }
    virtual int GetLineSpacingExtra() const { return lineSpacingOffset; }
    virtual int GetLineSpacing() const { return height + lineSpacingOffset; }

    virtual int TextWidth(const std::string& text);
    // TextWidth of the one-character string.
    virtual int CharWidth(char c);
    // The advance of c when it follows previous (0 at the start of a line);
    // the base font ignores previous.
    virtual int KernedCharWidth(char c, char previous);
    // Draws text with its first character's left edge at x and its baseline
    // at y, in the coordinate space of g (each font applies g's translation
    // itself). The base font draws nothing.
    virtual void DrawText(Graphics* g, int x, int y, const std::string& text, const Color& color, const Rect& clip);
    // A number that stays the same while the font's widths and metrics do
    // and that no other measures of any font share, so that a layout made
    // with them may be kept; 0 (the base font) when the font cannot say.
    virtual uint64_t MeasureStamp() { return 0; }
    // A new font equal to this one, owned by the caller.
    virtual Font* Clone() = 0;

    int ascent = 0;
    int ascentPadding = 0;
    int height = 0;
    int lineSpacingOffset = 0;  // extra pixels between lines, may be negative
};

// A measure stamp not given out before (see Font::MeasureStamp).
uint64_t NewMeasureStamp();

}  // namespace Orvo
