#include "framework/fonts/sys_font.hpp"

#ifndef ORVO_NO_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"

namespace Orvo {

namespace {

// Resolution of every point-size conversion.
constexpr int kDotsPerInch = 96;
// Larger em sizes are cut to this: a size read from a data file must not
// make the temporary images huge.
constexpr int kMaxPixelSize = 1024;
// The family of the last face tried when the one asked for cannot be read.
constexpr const char* kFallbackFamily = "sans-serif";
// Larger temporary images are not drawn.
constexpr int64_t kMaxTextPixels = int64_t(1) << 24;

// Windows-1252 bytes 0x80-0x9F; 0 marks the five unassigned codes.
constexpr unsigned kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

#ifndef ORVO_NO_FONTCONFIG
// The font configuration the faces are matched in, loaded once and owned
// here (released at exit), with a lock since fontconfig's matching is not
// guaranteed to be reentrant on every build.
struct Fontconfig {
    Fontconfig() : config(FcInitLoadConfigAndFonts()) {}
    ~Fontconfig() {
        if (config != nullptr)
            FcConfigDestroy(config);
    }
    FcConfig* config;
    std::mutex lock;
};

Fontconfig& GetFontconfig() {
    static Fontconfig fontconfig;
    return fontconfig;
}

#endif

// Scales a length in font units to whole pixels, rounded up.
int ScaleUp(int64_t units, int pixelSize, int unitsPerEm) {
    if (unitsPerEm <= 0 || units <= 0)
        return 0;
    return int((units * pixelSize + unitsPerEm - 1) / unitsPerEm);
}

#ifdef ORVO_NO_FONTCONFIG
// The browser build has no font configuration: its page carries the DejaVu
// faces of this system's fonts, the only ones the native build finds too. A
// family takes the monospaced face when its name says so (Courier, Mono,
// Console), the serif face for a serif name (Times, Serif, Georgia) and the
// sans face otherwise, in the weight and slant asked for.
bool MatchFace(const std::string& family, bool bold, bool italic, int, std::string& file, int& index) {
    std::string name;
    for (char c : family)
        name += char(std::tolower(static_cast<unsigned char>(c)));
    const auto has = [&name](const char* part) { return name.find(part) != std::string::npos; };
    const char* kind = "Sans";
    const char* slant = "Oblique";
    if (has("courier") || has("mono") || has("console")) {
        kind = "SansMono";
    } else if (has("times") || has("serif") || has("georgia")) {
        kind = "Serif";
        slant = "Italic";
    }
    file = std::string("/usr/share/fonts/truetype/dejavu/DejaVu") + kind;
    if (bold || italic)
        file += std::string("-") + (bold ? "Bold" : "") + (italic ? slant : "");
    file += ".ttf";
    index = 0;
    return true;
}
#else
// The file and face index fontconfig substitutes for the request.
bool MatchFace(const std::string& family, bool bold, bool italic, int pixelSize, std::string& file, int& index) {
    Fontconfig& fc = GetFontconfig();
    std::lock_guard<std::mutex> guard(fc.lock);
    if (fc.config == nullptr)
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    // The family is added as a value, never parsed as a pattern string, so
    // that characters such as ':' in a name from a data file stay a name.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, double(pixelSize));
    FcConfigSubstitute(fc.config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(fc.config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;
    FcChar8* path = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr;
    if (found) {
        file = reinterpret_cast<const char*>(path);
        index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
    }
    FcPatternDestroy(match);
    return found;
}
#endif

// Porter-Duff "over" of one premultiplied layer pixel onto another; the
// channels are 0-255 and stay premultiplied.
uint32_t Over(uint32_t dst, uint32_t src) {
    const uint32_t inv = 255 - (src >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t s = (src >> shift) & 0xFF;
        const uint32_t d = (dst >> shift) & 0xFF;
        out |= std::min<uint32_t>(255, s + (d * inv + 127) / 255) << shift;
    }
    return out;
}

// Back from premultiplied to plain ARGB. A pixel without coverage becomes
// fully transparent (and its alpha is never divided by).
uint32_t Unpremultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 0)
        return 0;
    uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (p >> shift) & 0xFF;
        out |= std::min<uint32_t>(255, (c * 255 + a / 2) / a) << shift;
    }
    return out;
}

int Clamp8(int v) { return std::clamp(v, 0, 255); }

}  // namespace

int PointsToPixels(int pointSize, int dotsPerInch) {
    const int64_t product = int64_t(pointSize) * dotsPerInch;
    return int(product >= 0 ? (product + 36) / 72 : (product - 36) / 72);
}

unsigned Cp1252ToUnicode(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F)
        return kCp1252High[c - 0x80];
    return c;
}

// The FreeType face with everything measured once at creation.
struct SysFont::Face {
    ~Face() {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }

    // Loads the glyph of a byte into the slot with the synthesised styles
    // applied; false for bytes without a glyph to draw.
    bool LoadGlyph(unsigned char c) {
        const unsigned code = Cp1252ToUnicode(c);
        if (code < 0x20)
            return false;
        const FT_UInt index = FT_Get_Char_Index(face, code);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
            return false;
        if (emboldenGlyphs)
            FT_GlyphSlot_Embolden(face->glyph);
        if (slantGlyphs)
            FT_GlyphSlot_Oblique(face->glyph);
        return true;
    }

    // Coverage of the text with its left edge at column 0 and its baseline
    // at row `baseline`, into a w x h mask.
    void RenderCoverage(const std::string& text, int baseline, int w, int h, std::vector<uint8_t>& mask) {
        int pen = 0;
        for (char ch : text) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (LoadGlyph(c) && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0)
                AddBitmap(face->glyph, pen, baseline, w, h, mask);
            pen += advances[c];
        }
        if (underlineThickness > 0) {
            const int top = std::max(0, underlineTop);
            const int bottom = std::min(h, underlineTop + underlineThickness);
            const int right = std::min(w, pen);
            for (int row = top; row < bottom; ++row)
                std::fill(mask.begin() + ptrdiff_t(row) * w, mask.begin() + ptrdiff_t(row) * w + right, 255);
        }
    }

    static void AddBitmap(FT_GlyphSlot slot, int pen, int baseline, int w, int h, std::vector<uint8_t>& mask) {
        const FT_Bitmap& bm = slot->bitmap;
        const int left = pen + slot->bitmap_left;
        const int top = baseline - slot->bitmap_top;
        for (int row = 0; row < int(bm.rows); ++row) {
            const int y = top + row;
            if (y < 0 || y >= h)
                continue;
            const unsigned char* src = bm.buffer + ptrdiff_t(row) * bm.pitch;
            for (int col = 0; col < int(bm.width); ++col) {
                const int x = left + col;
                if (x < 0 || x >= w)
                    continue;
                uint32_t cov;
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    cov = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
                else
                    cov = src[col];
                uint8_t& m = mask[size_t(y) * size_t(w) + size_t(x)];
                m = uint8_t(m + (cov * (255 - m) + 127) / 255);
            }
        }
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string path;
    bool emboldenGlyphs = false;
    bool slantGlyphs = false;
    int advances[256] = {};
    int underlineTop = 0;
    int underlineThickness = 0;
};

SysFont::SysFont(const std::string& face, OrvoAppBase* application, int pointSize, int charSet) {
    Request r;
    r.face = face;
    r.pixelSize = PointsToPixels(pointSize, kDotsPerInch);
    r.charSet = charSet;
    Open(r);
    app = application;
}

SysFont::SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline) {
    Request r;
    r.face = face;
    r.pixelSize = PointsToPixels(pointSize, kDotsPerInch);
    r.bold = bold;
    r.italic = italic;
    r.underline = underline;
    Open(r);
}

SysFont::SysFont(const Request& r) { Open(r); }

SysFont::~SysFont() = default;

void SysFont::Open(const Request& r) {
    request = r;
    request.pixelSize = std::min(std::abs(r.pixelSize), kMaxPixelSize);
    const int size = request.pixelSize;
    if (size <= 0)
        return;

    auto f = std::make_unique<Face>();
    if (FT_Init_FreeType(&f->library) != 0) {
        f->library = nullptr;
        return;
    }
    // The face matched for the request; where its file cannot be read (in
    // the browser, a face its page does not carry), the family's plain face
    // and then the plain sans face, with the style synthesised below, rather
    // than no text at all.
    const struct {
        std::string family;
        bool bold, italic;
    } tries[] = {{request.face, request.bold, request.italic}, {request.face, false, false},
                 {kFallbackFamily, false, false}};
    for (const auto& t : tries) {
        int index = 0;
        if (MatchFace(t.family, t.bold, t.italic, size, f->path, index) &&
            FT_New_Face(f->library, f->path.c_str(), index, &f->face) == 0)
            break;
        f->face = nullptr;
    }
    if (f->face == nullptr)
        return;
    if (!FT_IS_SCALABLE(f->face) || FT_Set_Pixel_Sizes(f->face, 0, FT_UInt(size)) != 0)
        return;
    // Styles the chosen face lacks are synthesised.
    f->emboldenGlyphs = request.bold && !(f->face->style_flags & FT_STYLE_FLAG_BOLD);
    f->slantGlyphs = request.italic && !(f->face->style_flags & FT_STYLE_FLAG_ITALIC);

    // Vertical metrics from the face's Windows ascent and descent when it has
    // them (the extent a line of text is given), else the scaled ones.
    const int upem = f->face->units_per_EM;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f->face, FT_SFNT_OS2));
    int asc, desc;
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        asc = ScaleUp(os2->usWinAscent, size, upem);
        desc = ScaleUp(os2->usWinDescent, size, upem);
    } else {
        asc = int((f->face->size->metrics.ascender + 63) >> 6);
        desc = int((-f->face->size->metrics.descender + 63) >> 6);
    }
    ascent = asc;
    height = asc + desc;

    for (int c = 0; c < 256; ++c)
        if (f->LoadGlyph(static_cast<unsigned char>(c)))
            f->advances[c] = int((f->face->glyph->advance.x + 32) >> 6);

    if (request.underline) {
        f->underlineThickness = std::max(1, ScaleUp(f->face->underline_thickness, size, upem));
        const int below = int((int64_t(-f->face->underline_position) * size + upem / 2) / upem);
        f->underlineTop = asc + below - f->underlineThickness / 2;
    }
    handle = std::move(f);
}

const std::string& SysFont::GetFacePath() const {
    static const std::string none;
    return handle ? handle->path : none;
}

int SysFont::GetPixelSize() const { return request.pixelSize; }

int SysFont::TextWidth(const std::string& text) {
    if (!handle)
        return 0;
    int64_t width = 0;
    for (char c : text)
        width += handle->advances[static_cast<unsigned char>(c)];
    return int(std::min<int64_t>(width, INT_MAX));
}

void SysFont::DrawText(Graphics* g, int x, int y, const std::string& text, const Color& color, const Rect&) {
    if (g == nullptr || g->destImage == &EmptyImage || !handle)
        return;
    const int textWidth = TextWidth(text);
    if (textWidth <= 0 || height <= 0)
        return;
    // The temporary image is widened by the shadow and bold offsets so that
    // their last column and row are kept.
    const int w = textWidth + (drawShadow ? 1 : 0) + (simulateBold ? 1 : 0);
    const int h = height + (drawShadow ? 1 : 0);
    if (int64_t(w) * h > kMaxTextPixels)
        return;

    std::vector<uint8_t> mask(size_t(w) * size_t(h), 0);
    handle->RenderCoverage(text, ascent, w, h, mask);

    // Layers from the bottom: the black shadow, then the text in the
    // colour's red, green and blue; coverage is the alpha.
    struct Layer {
        int dx, dy;
        uint32_t rgb;
    };
    const uint32_t rgb = (uint32_t(Clamp8(color.GetRed())) << 16) | (uint32_t(Clamp8(color.GetGreen())) << 8) |
                         uint32_t(Clamp8(color.GetBlue()));
    std::vector<Layer> layers;
    if (drawShadow) {
        layers.push_back({1, 1, 0});
        if (simulateBold)
            layers.push_back({2, 1, 0});
    }
    layers.push_back({0, 0, rgb});
    if (simulateBold)
        layers.push_back({1, 0, rgb});

    std::vector<uint32_t> premultiplied(size_t(w) * size_t(h), 0);
    for (const Layer& layer : layers) {
        for (int row = 0; row + layer.dy < h; ++row) {
            for (int col = 0; col + layer.dx < w; ++col) {
                const uint32_t cov = mask[size_t(row) * size_t(w) + size_t(col)];
                if (cov == 0)
                    continue;
                uint32_t src = cov << 24;
                for (int shift = 0; shift < 24; shift += 8)
                    src |= ((((layer.rgb >> shift) & 0xFF) * cov + 127) / 255) << shift;
                uint32_t& dst = premultiplied[size_t(row + layer.dy) * size_t(w) + size_t(col + layer.dx)];
                dst = Over(dst, src);
            }
        }
    }

    MemoryImage image;
    image.Create(w, h);
    uint32_t* bits = image.GetBits();
    for (size_t i = 0; i < premultiplied.size(); ++i)
        bits[i] = Unpremultiply(premultiplied[i]);
    image.BitsChanged();
    g->DrawImage(&image, x, y - ascent);
}

Font* SysFont::Clone() {
    SysFont* copy = new SysFont(request);
    copy->app = app;
    copy->height = height;
    copy->ascent = ascent;
    return copy;
}

}  // namespace Orvo
