// Bitmap fonts of the sample data (the font tests make their fixtures with
// it too): renders characters of a system face (found through fontconfig,
// drawn by FreeType) side by side into one image strip, written as PNG, and
// writes a font description that maps the strip with the description
// commands.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace DataGen {

struct BitmapFontOptions {
    std::string family = "DejaVu Sans";
    int pixelSize = 16;
    // The characters to render; empty means the printable ASCII characters.
    std::string characters;
    int defaultPointSize = 12;
    // Adds a "Shadow" layer (black at half alpha, 2 pixels right and down,
    // drawn below) and a "Glow" layer (additive, drawn on top) made from the
    // main layer.
    bool shadowAndGlow = false;
};

// What was written, for the manifest and for the expectations of a test.
struct BitmapFont {
    struct Glyph {
        bool present = false;
        int cellX = 0;  // the cell's left edge in the strip
        int cellWidth = 0;
        int offsetX = 0;  // bitmap left of the origin
        int advance = 0;
    };

    std::string descriptionPath;
    std::string imagePath;
    int ascent = 0;
    int height = 0;  // of a line and of every cell
    Glyph glyphs[256];
    // Pairs written to the description with their kerning in pixels.
    std::vector<std::pair<std::string, int>> kerning;
    // The strip's pixels (0xAARRGGBB, white with the coverage as alpha).
    int stripWidth = 0;
    std::vector<uint32_t> strip;
    std::string familyFound;  // the family fontconfig chose
};

// Writes folder/<name>.png and folder/<name>.txt. False, with the reason in
// error, when no face can be found or a file cannot be written.
bool WriteBitmapFont(const BitmapFontOptions& options, const std::string& folder, const std::string& name,
                     BitmapFont* font, std::string* error);

// The description's notation for a one-character string.
std::string QuoteCharacter(char c);

}  // namespace DataGen
