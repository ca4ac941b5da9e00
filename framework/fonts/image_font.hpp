// The bitmap font: chooses the layers of its font data that apply to its
// point size, scale and style tags, prepares one glyph image per chosen layer
// (scaled when the size asks for it), measures text with kerning and spacing
// and draws a string with the glyphs of all chosen layers sorted by order.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "framework/fonts/font_data.hpp"
#include "framework/graphics/font.hpp"

namespace Orvo {

class MemoryImage;
class OrvoAppBase;

// A layer chosen for the font's current settings, with its glyph image.
class ActiveFontLayer {
public:
    ActiveFontLayer() = default;
    // Copies an owned glyph image through the application's image copy.
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer();

    GlyphLayer* mBaseFontLayer = nullptr;  // borrowed from the font data
    MemoryImage* mScaledImage = nullptr;   // the glyph image
    bool mOwnsImage = false;  // made for this font's size (else the layer's own)
    Rect mScaledCharImageRects[256];  // each character's cell in the glyph image
};

class ImageFont : public Font {
public:
    // Loads a font description; whether it loaded is the font data's
    // initialized flag.
    ImageFont(OrvoAppBase* app, const std::string& descriptionPath);
    // An image (not owned) with a plain widths file.
    ImageFont(MemoryImage* image, const std::string& widthsPath);
    // Shares the font data; active layers are copied only when valid.
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int TextWidth(const std::string& text) override;
    int CharWidth(char c) override;
    // The advance of c after previous, the pair's kerning and the layer
    // spacing included (none when previous is 0): the largest over the
    // active layers.
    int KernedCharWidth(char c, char previous) override;
    void DrawText(Graphics* g, int x, int y, const std::string& text, const Color& color, const Rect& clip) override;
    // Renewed each time the active layers are chosen again.
    uint64_t MeasureStamp() override;
    Font* Clone() override;

    // Chooses the active layers and their glyph images and sets the metrics.
    virtual void BuildActiveLayers();
    // Draws text with its baseline at y through g (its clip applies; the
    // clip argument is not used). glyphRects, when given, receives the
    // rectangle of every glyph drawn and width the advance of the text.
    virtual void DrawTextLayered(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                 const Rect& clip, std::list<Rect>* glyphRects, int* width);
    // The setters take effect at the next EnsureActiveLayers.
    virtual void SetPointSize(int pointSize);
    virtual int GetPointSize() const { return mPointSize; }
    virtual void SetScale(double scale);
    virtual int GetDefaultPointSize() const;
    // Tags match whatever their case.
    virtual bool AddTag(const std::string& tag);
    virtual bool RemoveTag(const std::string& tag);
    virtual bool HasTag(const std::string& tag) const;
    // The text of the font description's define of that name, or "".
    virtual std::string FindDefine(const std::string& name);
    virtual void EnsureActiveLayers();

    // The scale factor of a layer for the current point size and scale.
    double LayerScale(const GlyphLayer& layer) const;

    FontData* mFontData = nullptr;  // shared, one reference held
    int mPointSize = 0;
    std::vector<std::string> mTagVector;  // upper-cased
    bool mActiveListValid = false;
    std::list<ActiveFontLayer> mActiveLayerList;  // in the font data's layer order
    double mScale = 1.0;
    uint64_t mMeasureStamp = 0;  // of the active layers chosen last
};

// Glyph placements one DrawTextLayered call can hold.
constexpr int kImageFontPoolSize = 4096;

// Glyphs are placed within this distance of the origin, either sign: a
// position far off any picture stays exact as a float and leaves room for
// the graphics' translation.
constexpr int kImageFontMaxPosition = 1 << 24;

}  // namespace Orvo
