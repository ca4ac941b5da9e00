// The text box sText of the UI database: a text from the text table drawn
// word-wrapped into its rectangle in a named font.
#pragma once

#include <string>

#include "framework/base/color.hpp"
#include "game/ui/object.hpp"

namespace Orvo {
class Font;
}

struct ObjectKeys;
struct UiTestAccess;

class sText : public sObject {
public:
    // Resolves the font name.
    void ReadOwnProperties() override;
    // Only when visible, with text and a font.
    void Draw(Orvo::Graphics* g) override;
    virtual void SetFont(Orvo::Font* f) { font = f; }

    const std::string& Text() const { return text; }
    void SetText(const std::string& s) { text = s; }
    // The colour keeps its hue and takes the alpha (a dialog fading in).
    void SetAlpha(int alpha);
    // The text, font, alignment, spacing and colour of another text box.
    void CopyTextOf(const sText& from);

private:
    friend struct ObjectKeys;
    friend struct UiTestAccess;

    std::string text;
    std::string fontName;
    int justification = -1;  // 0 centred, 1 right, any other left
    int lineSpacing = -1;    // -1: the font's own
    Orvo::Color color;
    Orvo::Font* font = nullptr;  // not owned
};

// The font of a "FONT_" resource name; for any other name the fallback.
Orvo::Font* FontByResourceName(const std::string& name, Orvo::Font* fallback);
