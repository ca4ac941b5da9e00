// A font of the system, found by face name through fontconfig (which
// substitutes what is installed for names such as "Tahoma" or "Arial") and
// rendered with FreeType. Text is 8-bit Windows-1252. Each draw renders the
// string's coverage into a temporary image, as alpha in the text colour, and
// draws that image through the drawing context.
#pragma once

#include <memory>
#include <string>

#include "framework/graphics/font.hpp"

namespace Orvo {

class OrvoAppBase;

// Character sets a caller may ask for; every face is read as Windows-1252.
constexpr int kAnsiCharSet = 0;
constexpr int kDefaultCharSet = 1;

class SysFont : public Font {
public:
    // Point sizes convert to pixels at 96 dots per inch. charSet is kept for
    // duplicates; the text is always read as Windows-1252.
    SysFont(const std::string& face, OrvoAppBase* app, int pointSize, int charSet);
    SysFont(const std::string& face, int pointSize, bool bold = false, bool italic = false, bool underline = false);
    SysFont(const SysFont&) = delete;
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    // The sum of the characters' advances; the shadow and simulated bold do
    // not change it.
    int TextWidth(const std::string& text) override;
    // Draws through g's DrawImage with the top of the text at y - ascent;
    // nothing when g draws into EmptyImage.
    void DrawText(Graphics* g, int x, int y, const std::string& text, const Color& color, const Rect& clip) override;
    // Same face, size and style; shadow and simulated bold start off.
    Font* Clone() override;

    // The font file fontconfig chose (empty when no face could be loaded).
    const std::string& GetFacePath() const;
    // The em size in pixels.
    int GetPixelSize() const;

    // A black copy of the text one pixel right and down, under the text.
    bool drawShadow = false;
    // The text (and its shadow) drawn a second time one pixel to the right.
    bool simulateBold = false;

    OrvoAppBase* app = nullptr;  // not owned

private:
    struct Request {
        std::string face;
        int pixelSize = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        int charSet = kAnsiCharSet;
    };
    struct Face;

    explicit SysFont(const Request& request);
    void Open(const Request& request);

    Request request;
    std::unique_ptr<Face> handle;
};

// Point size to pixels at a resolution, rounded to the nearest pixel (half
// away from zero).
int PointsToPixels(int pointSize, int dotsPerInch);

// The Unicode character of a Windows-1252 byte (0 where the code page has
// none).
unsigned Cp1252ToUnicode(unsigned char c);

}  // namespace Orvo
