// The sample data of the game's front end: the screens' UI trees (splash,
// loading, main menu, game over) with their images and texts, the image
// cursor, and the intro splash's settings and pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/formats/dtm_writer.hpp"
#include "tools/datagen/sample_data.hpp"

namespace DataGen {

// Adds the trees "mnSplash", "mnLoading", "mnMainMenu" (the title screen)
// and "mnGameOver", the "cursor" image and what they draw to the database;
// the images go to "data/ui". False with ctx.error when the title's
// lettering cannot be made.
bool AddFrontEndScreens(GeneratorContext& ctx, DtmWriter& writer);

// "data/splash/param.ini" and the pictures "dev.jpg" and "splash00.jpg".
bool AddSplashData(GeneratorContext& ctx);

// Pieces of the UI trees, shared by the front end's generators: a record, a
// rectangle, two property lists joined, a text box and a push button with the
// menu button faces.
constexpr const char* kWhite = "16777215";
constexpr const char* kCream = "12646655";  // red 255, green 248, blue 192
DtmNode Node(const std::string& name, uint32_t kind, uint32_t subtype, DtmProperties properties);
DtmProperties Rect(int x, int y, int w, int h);
DtmProperties With(DtmProperties a, const DtmProperties& b);
DtmNode Text(const std::string& name, int x, int y, int w, int h, const std::string& key, const char* font,
             const char* color);
DtmNode Button(const std::string& name, int x, int y, int w, const std::string& textKey);

// A UI image drawn by code: its database key, its file name under "data/ui"
// (without ".png"), the cells across it, its size and pixels.
struct UiImage {
    const char* key;
    const char* file;
    int columns;
    int width, height;
    std::vector<uint32_t> pixels;
};
// Writes the image as PNG and enters it into the database's image table.
void AddUiImage(GeneratorContext& ctx, DtmWriter& writer, const UiImage& image);

// A line of text drawn by a system face for lettering baked into a picture:
// its coverage (0-255) per pixel.
struct Lettering {
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;
};
// Draws the text at the pixel size; false with ctx.error when no face can
// be found. Works in ctx.workFolder (or the system's temporary folder).
bool Letter(GeneratorContext& ctx, const std::string& text, int pixelSize, Lettering& out);
// Stamps lettering into a w x h picture, centred on (cx, cy), in the colour.
void StampLettering(std::vector<uint32_t>& pixels, int w, int h, const Lettering& text, int cx, int cy, uint32_t rgb);

// The settings file's text.
std::string SplashParamIni(int showTime, int fadeTime, uint32_t backRgb);

}  // namespace DataGen
