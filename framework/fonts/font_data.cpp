// Font descriptions: the command language that builds a font's layers, the
// error messages with file and line, and the older image-with-widths fonts.
#include "framework/fonts/font_data.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <memory>

#include "framework/base/common.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/graphics/shared_image_loader.hpp"
#include "framework/resources/pak_interface.hpp"
#include "platform/system/debug_output.hpp"
#include "platform/files/files.hpp"

namespace Orvo {

namespace {

// The services used until others are set: messages go to the debug output, and images come from
// the shared loader on the registry that is current at the time of each call.
FontAppServices DefaultServices() {
    FontAppServices services;
    services.popup = [](OrvoAppBase*, const std::string& text) { Platform::DebugOutput(text + "\n"); };
    services.getSharedImage = [](OrvoAppBase*, const std::string& path, const std::string& variant, bool* created) {
        return SharedImageLoader(ImageRegistry::Current()).Load(path, variant, created);
    };
    // The copy comes from new and is handed over as a plain pointer, so whoever asks for it must
    // delete it. Null in gives null out.
    services.copyImage = [](OrvoAppBase*, MemoryImage* image) -> MemoryImage* {
        return image ? new MemoryImage(*image) : nullptr;
    };
    return services;
}

// Numbers of a description converted to int without overflow.
int ClampToInt(int64_t value) { return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

// Keeps widths and offsets within the same distance on both sides of zero, so a huge number in a
// font file cannot reach the glyph records.
int BoundMetric(int value) { return std::clamp(value, -kMaxGlyphMetric, kMaxGlyphMetric); }

// Reads the widths file's integers as the C runtime's "%d" would (leading
// blanks skipped, optional sign, decimal digits), saturating instead of
// overflowing.
class WidthsReader {
public:
    // Only a reference is kept, so the bytes must outlive the reader.
    explicit WidthsReader(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}

    bool AtEnd() const { return mPos >= mBytes.size(); }

    void SkipBlanks() {
        while (mPos < mBytes.size() && std::isspace(mBytes[mPos]))
            ++mPos;
    }

    // Moves past the blanks in any case, but past a sign or digits only on success. After a
    // failure the same character is still there for ReadChar, which the widths loader relies on
    // when a number is absent.
    bool ReadInt(int* value) {
        SkipBlanks();
        size_t pos = mPos;
        bool negative = false;
        if (pos < mBytes.size() && (mBytes[pos] == '-' || mBytes[pos] == '+'))
            negative = mBytes[pos++] == '-';
        if (pos >= mBytes.size() || !std::isdigit(mBytes[pos]))
            return false;
        int64_t v = 0;
        while (pos < mBytes.size() && std::isdigit(mBytes[pos])) {
            // Stops at INT_MAX + 1 rather than INT_MAX, so that -2147483648 can still be reached
            // after the sign is applied; ClampToInt brings the positive case down to INT_MAX. The
            // cap also keeps v * 10 far inside 64 bits.
            v = std::min<int64_t>(v * 10 + (mBytes[pos] - '0'), int64_t(INT_MAX) + 1);
            ++pos;
        }
        mPos = pos;
        *value = ClampToInt(negative ? -v : v);
        return true;
    }

    // One non-blank character ("%1s").
    bool ReadChar(uint8_t* c) {
        SkipBlanks();
        if (AtEnd())
            return false;
        *c = mBytes[mPos++];
        return true;
    }

private:
    const std::vector<uint8_t>& mBytes;
    size_t mPos = 0;
};

}  // namespace

// One table for the whole program, created on first use. It is returned by reference, so a change
// made through it applies to every font from then on.
FontAppServices& GetFontAppServices() {
    static FontAppServices services = DefaultServices();
    return services;
}

void ResetFontAppServices() { GetFontAppServices() = DefaultServices(); }

bool GetCharCode(const std::string& text, uint8_t* code) {
    // A character is exactly one byte here; empty text and multi-byte UTF-8 characters are
    // refused.
    if (text.size() != 1)
        return false;
    *code = static_cast<uint8_t>(text[0]);
    return true;
}

FontData::FontData() {
    // Each character stands for itself until SetCharMap or a widths file redirects it.
    for (int i = 0; i < 256; ++i)
        mCharMap[i] = uint8_t(i);
}

// The defines are deleted by the parser's destructor, the layers with the
// list.
FontData::~FontData() = default;

void FontData::AddRef() { ++mRefCount; }

void FontData::Release() {
    // The object deletes itself with its last reference, so it must have been created with new,
    // and the caller must not touch it after this call.
    if (--mRefCount == 0)
        delete this;
}

bool FontData::LoadDescription(OrvoAppBase* app, const std::string& path) {
    // A font loads once. After a successful load, from a description or a widths file, further
    // calls are refused.
    if (mInitialized)
        return false;
    mApp = app;
    mCurrentStatement.clear();
    mReportedErrors.clear();
    // The header and the source path must be set before the load: ReportError puts the header
    // before each message, and LayerSetImage resolves image names against the directory of the
    // source file.
    mFontErrorHeader = "Font Descriptor Error in " + path + "\r\n";
    mSourceFile = path;
    // The load's own result: a description that failed is not reported as
    // loaded.
    mInitialized = LoadDescriptionFile(path);
    return mInitialized;
}

bool FontData::ReportError(const std::string& text) {
    std::string message = mFontErrorHeader + text;
    if (!mCurrentStatement.empty())
        message += " on Line " + std::to_string(mCurrentLine) + ":\r\n\r\n" + mCurrentStatement;
    mError = message;
    mReportedErrors.push_back(message);
    if (mApp != nullptr && GetFontAppServices().popup)
        GetFontAppServices().popup(mApp, message);
    return false;
}

bool FontData::FindLayerByName(DataElement* parameter, GlyphLayer** layer) {
    if (parameter->mIsList)
        return false;
    // Layer names are matched in upper case, just as AddLayer stores them.
    auto it = mFontLayerMap.find(StringToUpper(static_cast<SingleDataElement*>(parameter)->mString));
    if (it == mFontLayerMap.end())
        return ReportError("Undefined Layer");
    *layer = it->second;
    return true;
}

// Accepts a list of four numbers, where 0 to 1 covers a channel's range, or one packed integer.
// The list may use defines; the single word is read directly as a number. The colour is written
// only on success.
bool FontData::ValueToColor(DataElement* parameter, Color* color) {
    if (parameter->mIsList) {
        std::vector<double> values;
        if (!ValueToDoubles(parameter, &values) || values.size() != 4)
            return false;
        int channels[4];
        for (int i = 0; i < 4; ++i) {
            // Truncated toward zero; values far outside 0-1 are bounded so
            // the conversion stays defined.
            channels[i] = int(std::clamp(values[size_t(i)] * 255.0, -1e9, 1e9));
        }
        *color = Color(channels[0], channels[1], channels[2], channels[3]);
        return true;
    }
    int packed = 0;
    if (!StringToInt(static_cast<SingleDataElement*>(parameter)->mString, packed))
        return false;
    *color = Color(packed);
    return true;
}

// Finds the command in the table by its upper-cased word, checks the number of parameters and
// calls the handler. ParseStatementText has already made sure that the first child exists and is a
// word, which makes the cast below valid.
bool FontData::ExecuteStatement(ListDataElement* statement) {
    using Handler = bool (FontData::*)(Params);
    // paramCount leaves out the command word. Handlers index their parameters without checking, so
    // this number must cover the highest index they read.
    struct Command {
        const char* name;
        size_t paramCount;
        Handler handler;
    };
    // The names must be written in upper case, since the statement's word is converted before the
    // comparison.
    static const Command kCommands[] = {
        {"DEFINE", 2, &FontData::CmdDefine},
        {"CREATEHORZSPANRECTLIST", 3, &FontData::CmdCreateHorzSpanRectList},
        {"SETDEFAULTPOINTSIZE", 1, &FontData::CmdSetDefaultPointSize},
        {"SETCHARMAP", 2, &FontData::CmdSetCharMap},
        {"CREATELAYER", 1, &FontData::CmdCreateLayer},
        {"CREATELAYERFROM", 2, &FontData::CmdCreateLayerFrom},
        {"LAYERREQUIRETAGS", 2, &FontData::CmdLayerRequireTags},
        {"LAYEREXCLUDETAGS", 2, &FontData::CmdLayerExcludeTags},
        {"LAYERPOINTRANGE", 3, &FontData::CmdLayerPointRange},
        {"LAYERSETPOINTSIZE", 2, &FontData::CmdLayerSetPointSize},
        {"LAYERSETHEIGHT", 2, &FontData::CmdLayerSetHeight},
        {"LAYERSETIMAGE", 2, &FontData::CmdLayerSetImage},
        {"LAYERSETDRAWMODE", 2, &FontData::CmdLayerSetDrawMode},
        {"LAYERSETCOLORMULT", 2, &FontData::CmdLayerSetColorMult},
        {"LAYERSETCOLORADD", 2, &FontData::CmdLayerSetColorAdd},
        {"LAYERSETASCENT", 2, &FontData::CmdLayerSetAscent},
        {"LAYERSETASCENTPADDING", 2, &FontData::CmdLayerSetAscentPadding},
        {"LAYERSETLINESPACINGOFFSET", 2, &FontData::CmdLayerSetLineSpacingOffset},
        {"LAYERSETOFFSET", 2, &FontData::CmdLayerSetOffset},
        {"LAYERSETCHARWIDTHS", 3, &FontData::CmdLayerSetCharWidths},
        {"LAYERSETSPACING", 2, &FontData::CmdLayerSetSpacing},
        {"LAYERSETIMAGEMAP", 3, &FontData::CmdLayerSetImageMap},
        {"LAYERSETCHAROFFSETS", 3, &FontData::CmdLayerSetCharOffsets},
        {"LAYERSETKERNINGPAIRS", 3, &FontData::CmdLayerSetKerningPairs},
        {"LAYERSETBASEORDER", 2, &FontData::CmdLayerSetBaseOrder},
        {"LAYERSETCHARORDERS", 3, &FontData::CmdLayerSetCharOrders},
    };

    const auto& params = statement->mElementVector;
    const std::string word = StringToUpper(static_cast<SingleDataElement*>(params[0])->mString);
    for (const Command& command : kCommands) {
        if (word != command.name)
            continue;
        // The command word itself is params[0], hence the extra one; handlers find their first
        // parameter at params[1].
        if (params.size() != command.paramCount + 1)
            return ReportError("Invalid Number of Parameters");
        return (this->*command.handler)(params);
    }
    return ReportError("Unknown Command");
}

// ------------------------------------------------------------ shared steps

bool FontData::GetWord(DataElement* parameter, std::string* word) {
    // The word is returned as written, with its quotes and without a look at the defines.
    if (parameter->mIsList)
        return false;
    *word = static_cast<SingleDataElement*>(parameter)->mString;
    return true;
}

bool FontData::GetNumber(DataElement* parameter, int* value) {
    std::string word;
    // Since GetWord does not resolve defines, a number parameter has to be written out in the
    // statement.
    return GetWord(parameter, &word) && StringToInt(word, *value);
}

bool FontData::GetLayer(DataElement* parameter, GlyphLayer** layer) {
    return FindLayerByName(parameter, layer);
}

// Shared body of the commands that set one integer of a layer; the member pointer selects which.
// The number is read into a local first, so a faulty statement leaves the layer unchanged.
bool FontData::SetLayerNumber(Params params, int GlyphLayer::*field) {
    GlyphLayer* layer = nullptr;
    int value = 0;
    if (!GetLayer(params[1], &layer) || !GetNumber(params[2], &value))
        return BadParameter();
    layer->*field = value;
    return true;
}

bool FontData::AppendTags(Params params, std::vector<std::string> GlyphLayer::*tags) {
    GlyphLayer* layer = nullptr;
    std::vector<std::string> names;
    if (!GetLayer(params[1], &layer) || !ValueToStrings(params[2], &names))
        return BadParameter();
    // Tags are added to those already there, so repeating the command extends the list. They are
    // stored in upper case.
    for (const std::string& name : names)
        (layer->*tags).push_back(StringToUpper(name));
    return true;
}

// Pairs the two lists by position and calls fn for each pair: ('A', 'B') with (5, 6) gives A the 5
// and B the 6. An entry that is not a single character is skipped and the rest still applied, but
// the statement then counts as failed.
bool FontData::ApplyCharInts(Params params, const std::function<void(GlyphLayer*, uint8_t, int)>& fn) {
    GlyphLayer* layer = nullptr;
    std::vector<std::string> chars;
    std::vector<int> values;
    if (!GetLayer(params[1], &layer) || !ValueToStrings(params[2], &chars) || !ValueToInts(params[3], &values))
        return BadParameter();
    // Compared before anything is applied, so lists of different length change nothing.
    if (chars.size() != values.size())
        return ReportError("List Size Mismatch");
    bool allGood = true;
    for (size_t i = 0; i < chars.size(); ++i) {
        uint8_t code = 0;
        if (!GetCharCode(chars[i], &code)) {
            allGood = false;
            continue;
        }
        fn(layer, code, values[i]);
    }
    return allGood || BadParameter();
}

// Appends a new layer, either empty or copied from source, and registers it under its upper-cased
// name. The map holds plain pointers to the list's elements, so the container has to keep them in
// place as it grows.
GlyphLayer* FontData::AddLayer(const std::string& name, const GlyphLayer* source) {
    if (source != nullptr)
        mFontLayerList.push_back(*source);
    else
        mFontLayerList.emplace_back(this);
    GlyphLayer* layer = &mFontLayerList.back();
    auto [it, inserted] = mFontLayerMap.try_emplace(StringToUpper(name), layer);
    // A taken name keeps naming the first layer; the new one is still drawn.
    if (!inserted)
        ReportError("Layer Already Exists");
    return layer;
}

// ------------------------------------------------------------ commands

bool FontData::CmdDefine(Params params) {
    std::string name;
    // A name that looks like a literal is refused because ExpandDefines would take it as text or a
    // number and never look it up.
    if (!GetWord(params[1], &name) || IsLiteral(name))
        return BadParameter();
    DataElement* value = params[2];
    if (value->mIsList) {
        // Lists are expanded now, so redefining a name later does not alter lists already built
        // from it. The unique_ptr frees a partly built list when expansion fails; release hands a
        // complete one to the define table.
        auto expanded = std::make_unique<ListDataElement>();
        if (!ExpandDefines(*static_cast<ListDataElement*>(value), expanded.get()))
            return false;
        SetDefine(name, expanded.release());
        return true;
    }
    // A word that names a define takes a copy of its value; another word is stored as it stands.
    // The clone exists before SetDefine deletes the former value, so defining a name as itself
    // works.
    if (DataElement* defined = FindDefine(static_cast<SingleDataElement*>(value)->mString))
        SetDefine(name, defined->Clone());
    else
        SetDefine(name, value->Clone());
    return true;
}

bool FontData::CmdCreateHorzSpanRectList(Params params) {
    std::string name;
    std::vector<int> rect, widths;
    if (!GetWord(params[1], &name) || !ValueToInts(params[2], &rect) || rect.size() != 4 ||
        !ValueToInts(params[3], &widths))
        return BadParameter();
    // Cuts a strip into neighbouring rectangles, one for each width, and stores them as a define
    // that LayerSetImageMap can use. The rectangle (10, 0, 100, 20) with widths (5, 7) gives (10,
    // 0, 5, 20) and (15, 0, 7, 20).
    auto list = std::make_unique<ListDataElement>();
    // The running position has 64 bits, so adding up large widths does not overflow an int.
    int64_t x = rect[0];
    for (int width : widths) {
        auto* entry = new ListDataElement();
        list->mElementVector.push_back(entry);
        // Values in the tree are text, so the numbers are written out here and parsed again when
        // the define is used.
        for (int64_t v : {x, int64_t(rect[1]), int64_t(width), int64_t(rect[3])})
            entry->mElementVector.push_back(new SingleDataElement(std::to_string(v)));
        x += width;
    }
    SetDefine(name, list.release());
    return true;
}

bool FontData::CmdSetDefaultPointSize(Params params) {
    if (!GetNumber(params[1], &mDefaultPointSize))
        return BadParameter();
    return true;
}

bool FontData::CmdSetCharMap(Params params) {
    std::vector<std::string> from, to;
    if (!ValueToStrings(params[1], &from) || !ValueToStrings(params[2], &to))
        return BadParameter();
    if (from.size() != to.size())
        return ReportError("List Size Mismatch");
    bool allGood = true;
    for (size_t i = 0; i < from.size(); ++i) {
        uint8_t a = 0, b = 0;
        if (!GetCharCode(from[i], &a) || !GetCharCode(to[i], &b)) {
            allGood = false;
            continue;
        }
        // Sets one entry and follows no chain: mapping a to A changes what a stands for and leaves
        // the entry of A alone.
        mCharMap[a] = b;
    }
    return allGood || BadParameter();
}

bool FontData::CmdCreateLayer(Params params) {
    std::string name;
    if (!GetWord(params[1], &name))
        return BadParameter();
    // A name already in use is reported, but the statement still succeeds and the load goes on.
    AddLayer(name, nullptr);
    return true;
}

bool FontData::CmdCreateLayerFrom(Params params) {
    std::string name;
    GlyphLayer* source = nullptr;
    // The source must already exist. It is copied as it is when this statement runs, so the order
    // of statements in the description matters.
    if (!GetWord(params[1], &name) || !GetLayer(params[2], &source))
        return BadParameter();
    AddLayer(name, source);
    return true;
}

bool FontData::CmdLayerRequireTags(Params params) { return AppendTags(params, &GlyphLayer::mRequiredTags); }

bool FontData::CmdLayerExcludeTags(Params params) { return AppendTags(params, &GlyphLayer::mExcludedTags); }

bool FontData::CmdLayerPointRange(Params params) {
    GlyphLayer* layer = nullptr;
    int minimum = 0, maximum = 0;
    // Both limits are read before either is stored, so a bad second number does not leave half a
    // range.
    if (!GetLayer(params[1], &layer) || !GetNumber(params[2], &minimum) || !GetNumber(params[3], &maximum))
        return BadParameter();
    layer->mMinPointSize = minimum;
    layer->mMaxPointSize = maximum;
    return true;
}

bool FontData::CmdLayerSetPointSize(Params params) { return SetLayerNumber(params, &GlyphLayer::mPointSize); }

bool FontData::CmdLayerSetHeight(Params params) { return SetLayerNumber(params, &GlyphLayer::mHeight); }

bool FontData::CmdLayerSetImage(Params params) {
    GlyphLayer* layer = nullptr;
    std::string file;
    if (!GetLayer(params[1], &layer) || !ValueToString(params[2], &file))
        return BadParameter();
    // An image name is taken relative to the directory of the description, not to the program's
    // working directory.
    const std::string path = GetPathFrom(file, GetFileDir(mSourceFile));
    bool created = false;
    SharedImageHandle image;
    if (GetFontAppServices().getSharedImage)
        image = GetFontAppServices().getSharedImage(mApp, path, "", &created);
    // A load service that is not set leaves the handle empty and ends in the same error as an
    // image that failed to load.
    if (image.Get() == nullptr)
        return ReportError("Failed to Load Image");
    // The image may be shared with other users, so it is converted only by the call that created
    // it.
    if (created)
        image->Palettize();
    layer->mImage = image;
    return true;
}

bool FontData::CmdLayerSetDrawMode(Params params) {
    GlyphLayer* layer = nullptr;
    int mode = 0;
    if (!GetLayer(params[1], &layer) || !GetNumber(params[2], &mode) || (mode != 0 && mode != 1))
        return BadParameter();
    layer->mDrawMode = mode;
    return true;
}

bool FontData::CmdLayerSetColorMult(Params params) {
    GlyphLayer* layer = nullptr;
    // The colour goes straight into the layer, which works because ValueToColor leaves its target
    // alone on failure.
    if (!GetLayer(params[1], &layer) || !ValueToColor(params[2], &layer->mColorMult))
        return BadParameter();
    return true;
}

bool FontData::CmdLayerSetColorAdd(Params params) {
    GlyphLayer* layer = nullptr;
    if (!GetLayer(params[1], &layer) || !ValueToColor(params[2], &layer->mColorAdd))
        return BadParameter();
    return true;
}

bool FontData::CmdLayerSetAscent(Params params) { return SetLayerNumber(params, &GlyphLayer::mAscent); }

bool FontData::CmdLayerSetAscentPadding(Params params) {
    return SetLayerNumber(params, &GlyphLayer::mAscentPadding);
}

bool FontData::CmdLayerSetLineSpacingOffset(Params params) {
    return SetLayerNumber(params, &GlyphLayer::mLineSpacingOffset);
}

bool FontData::CmdLayerSetOffset(Params params) {
    GlyphLayer* layer = nullptr;
    std::vector<int> offset;
    if (!GetLayer(params[1], &layer) || !ValueToInts(params[2], &offset) || offset.size() != 2)
        return BadParameter();
    // The layer's offset has the same bounds as those of single glyphs.
    layer->mOffsetX = BoundMetric(offset[0]);
    layer->mOffsetY = BoundMetric(offset[1]);
    return true;
}

bool FontData::CmdLayerSetCharWidths(Params params) {
    // Widths are bounded on their way into the glyph record; list checks and error handling are
    // those of ApplyCharInts.
    return ApplyCharInts(params, [](GlyphLayer* layer, uint8_t c, int width) {
        layer->mCharData[c].mWidth = BoundMetric(width);
    });
}

bool FontData::CmdLayerSetSpacing(Params params) { return SetLayerNumber(params, &GlyphLayer::mSpacing); }

// Gives each listed character its rectangle (x, y, width, height) in the layer's image. The
// rectangles may be written in place or come from a define.
bool FontData::CmdLayerSetImageMap(Params params) {
    GlyphLayer* layer = nullptr;
    std::vector<std::string> chars;
    ListDataElement rects;
    if (!GetLayer(params[1], &layer) || !ValueToStrings(params[2], &chars) || !ValueToList(params[3], &rects))
        return BadParameter();
    if (chars.size() != rects.mElementVector.size())
        return ReportError("List Size Mismatch");
    // LayerSetImage must come before this command, because the rectangles are checked against the
    // image's size.
    MemoryImage* image = layer->mImage.Get();
    if (image == nullptr)
        return ReportError("Layer image not set");
    bool allGood = true;
    for (size_t i = 0; i < chars.size(); ++i) {
        uint8_t code = 0;
        std::vector<int> r;
        // A malformed entry is skipped and the others still count, while a rectangle outside the
        // image, below, ends the statement at once; entries set before it stay set.
        if (!GetCharCode(chars[i], &code) || !ValueToInts(rects.mElementVector[i], &r) || r.size() != 4) {
            allGood = false;
            continue;
        }
        // A rectangle of negative size is refused like one outside the
        // image: drawing it would read outside the glyph's cell.
        if (r[0] < 0 || r[1] < 0 || r[2] < 0 || r[3] < 0 || int64_t(r[0]) + r[2] > image->GetWidth() ||
            int64_t(r[1]) + r[3] > image->GetHeight())
            return ReportError("Image rectangle out of bounds");
        layer->mCharData[code].mImageRect = Rect(r[0], r[1], r[2], r[3]);
    }
    // The layer's default height is the lowest edge any glyph reaches: a height of 20 with a y
    // offset of 3 counts as 23. Starting from 0 keeps it from going negative. Offsets are taken as
    // they are now, so LayerSetCharOffsets has to come earlier to be counted.
    int64_t defaultHeight = 0;
    for (const GlyphRecord& glyph : layer->mCharData)
        defaultHeight = std::max(defaultHeight, int64_t(glyph.mImageRect.mHeight) + glyph.mOffsetY);
    layer->mDefaultHeight = ClampToInt(defaultHeight);
    return allGood || BadParameter();
}

bool FontData::CmdLayerSetCharOffsets(Params params) {
    GlyphLayer* layer = nullptr;
    std::vector<std::string> chars;
    ListDataElement offsets;
    if (!GetLayer(params[1], &layer) || !ValueToStrings(params[2], &chars) || !ValueToList(params[3], &offsets))
        return BadParameter();
    if (chars.size() != offsets.mElementVector.size())
        return ReportError("List Size Mismatch");
    bool allGood = true;
    // Entry i of the offsets belongs to character i and must hold exactly two numbers, x and y;
    // other entries are skipped and make the statement fail at the end.
    for (size_t i = 0; i < chars.size(); ++i) {
        uint8_t code = 0;
        std::vector<int> offset;
        if (!GetCharCode(chars[i], &code) || !ValueToInts(offsets.mElementVector[i], &offset) ||
            offset.size() != 2) {
            allGood = false;
            continue;
        }
        layer->mCharData[code].mOffsetX = BoundMetric(offset[0]);
        layer->mCharData[code].mOffsetY = BoundMetric(offset[1]);
    }
    return allGood || BadParameter();
}

bool FontData::CmdLayerSetKerningPairs(Params params) {
    GlyphLayer* layer = nullptr;
    std::vector<std::string> pairs;
    std::vector<int> offsets;
    if (!GetLayer(params[1], &layer) || !ValueToStrings(params[2], &pairs) || !ValueToInts(params[3], &offsets))
        return BadParameter();
    if (pairs.size() != offsets.size())
        return ReportError("List Size Mismatch");
    bool allGood = true;
    for (size_t i = 0; i < pairs.size(); ++i) {
        // A pair is written as one word of two single-byte characters, such as 'AV'.
        if (pairs[i].size() != 2) {
            allGood = false;
            continue;
        }
        // The offset is stored with the first character and indexed by the second, so AV and VA
        // are separate entries. The unsigned casts keep characters above 127 from becoming
        // negative indices.
        const uint8_t first = static_cast<uint8_t>(pairs[i][0]);
        const uint8_t second = static_cast<uint8_t>(pairs[i][1]);
        // Kerning is 8-bit: the low byte as a signed value.
        layer->mCharData[first].mKerningOffsets[second] = static_cast<int8_t>(uint8_t(offsets[i] & 0xFF));
    }
    return allGood || BadParameter();
}

bool FontData::CmdLayerSetBaseOrder(Params params) { return SetLayerNumber(params, &GlyphLayer::mBaseOrder); }

bool FontData::CmdLayerSetCharOrders(Params params) {
    // The order is stored as given, without the bounds that widths and offsets have.
    return ApplyCharInts(params, [](GlyphLayer* layer, uint8_t c, int order) { layer->mCharData[c].mOrder = order; });
}

// ------------------------------------------------------------ widths files

bool FontData::LoadImageWithWidths(MemoryImage* image, const std::string& widthsPath) {
    // Builds a font without a description: one layer with an empty name, filled from a text of the
    // space's width, the ascent and then pairs of a character and its width.
    if (mInitialized)
        return false;
    GlyphLayer* layer = AddLayer("", nullptr);
    layer->mImage = image;
    const int imageWidth = image ? image->GetWidth() : 0;
    const int imageHeight = image ? image->GetHeight() : 0;
    // The image's height serves as the ascent unless the file gives one.
    layer->mAscent = imageHeight;
    layer->mDefaultHeight = imageHeight;

    std::vector<uint8_t> bytes;
    if (!Platform::ReadWholeFile(widthsPath, bytes))
        return false;
    mSourceFile = widthsPath;

    WidthsReader reader(bytes);
    int spaceWidth = 0, ascent = 0;
    // Both leading numbers are optional. If one is absent, ReadInt leaves the character it met in
    // place and the pairs below start there: "8 A 10" sets the space to 8, keeps the default
    // ascent and gives A the width 10.
    if (reader.ReadInt(&spaceWidth)) {
        layer->mCharData[uint8_t(' ')].mWidth = BoundMetric(spaceWidth);
        if (reader.ReadInt(&ascent))
            layer->mAscent = ascent;
    }

    // Glyphs stand side by side from the image's left edge in file order. A
    // glyph that does not lie wholly inside the image keeps its width but
    // gets no cell, so nothing outside the image is ever drawn.
    int64_t x = 0;
    uint8_t c = 0;
    int width = 0;
    // Stops at the end of the file or at the first character without a number. With an image 100
    // wide, "A 10 B 12" puts A at x 0 and B at x 10. ReadChar skips blanks, so the space cannot
    // appear as a pair and has its own number at the front.
    while (reader.ReadChar(&c) && reader.ReadInt(&width)) {
        width = BoundMetric(width);
        GlyphRecord& glyph = layer->mCharData[c];
        glyph.mWidth = width;
        if (width >= 0 && x >= 0 && x + width <= imageWidth)
            glyph.mImageRect = Rect(int(x), 0, width, imageHeight);
        // The position advances even when the glyph got no cell, so the following glyphs keep
        // their places. A negative width moves it to the left.
        x += width;
    }

    // When only one case of a letter has a width, the other is mapped to it: a file that lists A
    // but not a shows a as A. Letters with both widths or neither keep their mapping.
    for (int upper = 'A'; upper <= 'Z'; ++upper) {
        const int lower = upper - 'A' + 'a';
        if (layer->mCharData[upper].mWidth == 0 && layer->mCharData[lower].mWidth != 0)
            mCharMap[upper] = uint8_t(lower);
        else if (layer->mCharData[lower].mWidth == 0 && layer->mCharData[upper].mWidth != 0)
            mCharMap[lower] = uint8_t(upper);
    }
    // Set last, once the widths are in; from here on both load methods refuse to run again.
    mInitialized = true;
    return true;
}

}  // namespace Orvo
