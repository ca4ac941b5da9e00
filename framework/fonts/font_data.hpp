// The parsed form of one bitmap font: a character map, a default point size
// and an ordered set of glyph layers, filled from a font description file or
// from an image with a plain widths file. Shared by reference count between
// the image fonts made from it.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "framework/base/color.hpp"
#include "framework/base/rect.hpp"
#include "framework/fonts/desc_parser.hpp"
#include "framework/graphics/shared_image.hpp"

namespace Orvo {

class FontData;
class MemoryImage;
class OrvoAppBase;

// What fonts need of the application: showing an error, loading images
// shared by path and copying images. The application installs its own
// operations at start-up; until then (tools, tests) errors go to the debug
// output, shared images are loaded into the current image registry through
// the image file library, and copies are plain software images.
struct FontAppServices {
    std::function<void(OrvoAppBase* app, const std::string& text)> popup;
    // The image shared under (path, variant), loaded when this call created
    // its record (created tells). The handle holds no image when loading
    // failed.
    std::function<SharedImageHandle(OrvoAppBase* app, const std::string& path, const std::string& variant,
                                    bool* created)>
        getSharedImage;
    // A new image with a copy of the pixels, owned by the caller.
    std::function<MemoryImage*(OrvoAppBase* app, MemoryImage* image)> copyImage;
};

// The services in force (the defaults until the application replaces them).
FontAppServices& GetFontAppServices();
// Puts the default services back.
void ResetFontAppServices();

// Largest advance or offset of a glyph, either sign: larger values read from
// a font file are bounded to it, so that no sum of metrics leaves int.
constexpr int kMaxGlyphMetric = 1 << 16;

// One character of a layer.
struct GlyphRecord {
    Rect mImageRect;  // the character's cell in the layer image
    int mOffsetX = 0;  // added to the drawing position
    int mOffsetY = 0;
    // Added to the advance when the character code of the index follows.
    int8_t mKerningOffsets[256] = {};
    int mWidth = 0;  // advance
    int mOrder = 0;  // draw order within the layer
};

// One bitmap of a font with everything needed to place its glyphs.
class GlyphLayer {
public:
    explicit GlyphLayer(FontData* owner) : mFontData(owner) {}
    // Copies every field; the copy shares the image.
    GlyphLayer(const GlyphLayer&) = default;
    GlyphLayer& operator=(const GlyphLayer&) = default;

    FontData* mFontData;
    std::vector<std::string> mRequiredTags;  // upper-cased
    std::vector<std::string> mExcludedTags;  // upper-cased
    GlyphRecord mCharData[256];
    Color mColorMult{255, 255, 255, 255};
    Color mColorAdd{0, 0, 0, 0};
    SharedImageHandle mImage;
    int mDrawMode = -1;  // -1 leaves the drawing context's mode alone
    int mOffsetX = 0;
    int mOffsetY = 0;
    int mSpacing = 0;  // added between consecutive characters
    int mMinPointSize = -1;
    int mMaxPointSize = -1;  // -1: no upper limit
    int mPointSize = 0;      // 0: not scaled by point size
    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;
    int mDefaultHeight = 0;
    int mLineSpacingOffset = 0;
    int mBaseOrder = 0;
};

class FontData : public DescParser {
public:
    FontData();
    ~FontData() override;

    void AddRef();
    // Deletes the font data when the last reference goes.
    void Release();

    // Loads a font description. False when already initialized or when the
    // load failed; the initialized flag tells the same.
    bool LoadDescription(OrvoAppBase* app, const std::string& path);
    // Makes one layer of an image (not owned) whose glyphs stand side by side
    // as a plain widths file lists them.
    bool LoadImageWithWidths(MemoryImage* image, const std::string& widthsPath);

    bool ExecuteStatement(ListDataElement* statement) override;
    // Shows the message, with the file, line and statement in hand, through
    // the application (nothing without one); records it; always false.
    bool ReportError(const std::string& text) override;

    bool FindLayerByName(DataElement* parameter, GlyphLayer** layer);
    // A list of four numbers on a 0-1 scale (red, green, blue, alpha) or a
    // packed ARGB number (alpha 0 counts as opaque).
    bool ValueToColor(DataElement* parameter, Color* color);

    // Every message reported since the last load began, in order.
    const std::vector<std::string>& GetReportedErrors() const { return mReportedErrors; }

    bool mInitialized = false;
    int mRefCount = 0;
    OrvoAppBase* mApp = nullptr;  // not owned
    int mDefaultPointSize = 0;
    uint8_t mCharMap[256];
    std::list<GlyphLayer> mFontLayerList;  // creation order; elements never move
    std::map<std::string, GlyphLayer*> mFontLayerMap;  // by upper-cased name
    std::string mSourceFile;
    std::string mFontErrorHeader;

private:
    using Params = const std::vector<DataElement*>&;

    // Command handlers; params[0] is the command word.
    bool CmdDefine(Params params);
    bool CmdCreateHorzSpanRectList(Params params);
    bool CmdSetDefaultPointSize(Params params);
    bool CmdSetCharMap(Params params);
    bool CmdCreateLayer(Params params);
    bool CmdCreateLayerFrom(Params params);
    bool CmdLayerRequireTags(Params params);
    bool CmdLayerExcludeTags(Params params);
    bool CmdLayerPointRange(Params params);
    bool CmdLayerSetPointSize(Params params);
    bool CmdLayerSetHeight(Params params);
    bool CmdLayerSetImage(Params params);
    bool CmdLayerSetDrawMode(Params params);
    bool CmdLayerSetColorMult(Params params);
    bool CmdLayerSetColorAdd(Params params);
    bool CmdLayerSetAscent(Params params);
    bool CmdLayerSetAscentPadding(Params params);
    bool CmdLayerSetLineSpacingOffset(Params params);
    bool CmdLayerSetOffset(Params params);
    bool CmdLayerSetCharWidths(Params params);
    bool CmdLayerSetSpacing(Params params);
    bool CmdLayerSetImageMap(Params params);
    bool CmdLayerSetCharOffsets(Params params);
    bool CmdLayerSetKerningPairs(Params params);
    bool CmdLayerSetBaseOrder(Params params);
    bool CmdLayerSetCharOrders(Params params);

    // Shared steps of the handlers.
    bool BadParameter() { return ReportError("Invalid Paramater Type"); }
    bool GetWord(DataElement* parameter, std::string* word);
    bool GetNumber(DataElement* parameter, int* value);
    bool GetLayer(DataElement* parameter, GlyphLayer** layer);
    // A layer and one number word, stored into the layer's field.
    bool SetLayerNumber(Params params, int GlyphLayer::*field);
    bool AppendTags(Params params, std::vector<std::string> GlyphLayer::*tags);
    // Characters paired with ints: fn is called for each valid pair.
    bool ApplyCharInts(Params params, const std::function<void(GlyphLayer*, uint8_t, int)>& fn);
    GlyphLayer* AddLayer(const std::string& name, const GlyphLayer* source);

    std::vector<std::string> mReportedErrors;
};

// The code of a character parameter: true for a string of exactly one
// character.
bool GetCharCode(const std::string& text, uint8_t* code);

}  // namespace Orvo
