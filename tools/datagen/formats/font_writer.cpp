/*
 * Renders the chosen characters of a system face into one image strip and writes the PNG and the
 * text description that maps it. WriteBitmapFont gets a file from FindFace, draws each glyph with
 * FreeType into memory, and composes the strip only afterwards, since its width is the sum of all
 * glyph widths. The BitmapFont passed in is reset at the start and carries glyph cells, kerning
 * and paths between the steps. The picture is saved before the description, so a failed picture
 * leaves no new description behind.
 */
#include "tools/datagen/formats/font_writer.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <sstream>

#include "framework/resources/image_lib.hpp"
#include "platform/files/atomic_file.hpp"

namespace DataGen {

namespace {

// The file of the face fontconfig chooses for a family.
bool FindFace(const std::string& family, std::string* file, int* index, std::string* found) {
    // This configuration belongs to the call, so it is handed to each fontconfig step and
    // destroyed on the way out, whether or not a match was found.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before FcFontMatch: they complete the pattern with the
    // configured aliases and default values that matching relies on.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    bool ok = false;
    if (match != nullptr) {
        FcChar8* path = nullptr;
        FcChar8* name = nullptr;
        // The strings returned here point into match, so they are copied before the pattern is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
            *file = reinterpret_cast<const char*>(path);
            *index = 0;
            FcPatternGetInteger(match, FC_INDEX, 0, index);
            // Fontconfig falls back to the closest face when the family is not installed, so the
            // name reported here can differ from the one requested.
            if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
                *found = reinterpret_cast<const char*>(name);
            ok = true;
        }
        FcPatternDestroy(match);
    }
    FcConfigDestroy(config);
    return ok;
}

// Owns the library and the face through every return of WriteBitmapFont. The face goes first
// because FT_Done_FreeType also destroys the faces of its library; the null checks cover a setup
// that stopped halfway.
struct FreeTypeFace {
    ~FreeTypeFace() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

std::string Join(const std::vector<std::string>& items) {
    std::string out = "(";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? " " : "") + items[i];
    return out + ")";
}

// Kerning pairs are written between plain single quotes without escaping, so a pair holding a
// quote or a backslash is left out of the kerning list.
bool CanQuotePair(char a, char b) {
    for (char c : {a, b})
        if (c == '\'' || c == '"' || c == '\\')
            return false;
    return true;
}

}  // namespace

// Picks the quoting by character: a single quote goes between double quotes, a backslash is
// doubled between single quotes, and anything else stands between single quotes as it is.
std::string QuoteCharacter(char c) {
    if (c == '\'')
        return "\"'\"";
    if (c == '\\')
        return "'\\\\'";
    return std::string("'") + c + "'";
}

bool WriteBitmapFont(const BitmapFontOptions& options, const std::string& folder, const std::string& name,
                     BitmapFont* font, std::string* error) {
    *font = BitmapFont();
    std::string file;
    int index = 0;
    if (!FindFace(options.family, &file, &index, &font->familyFound)) {
        *error = "no face for " + options.family;
        return false;
    }
    FreeTypeFace ft;
    // The calls run left to right and stop at the first failure, so the face is opened only with a
    // live library. A width of 0 tells FreeType to use the height for both.
    if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, file.c_str(), index, &ft.face) != 0 ||
        FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(options.pixelSize)) != 0) {
        *error = "FreeType cannot open " + file;
        return false;
    }
    std::string chars = options.characters;
    if (chars.empty())
        for (char c = 32; c < 127; ++c)
            chars += c;

    const FT_Size_Metrics& metrics = ft.face->size->metrics;
    // FreeType gives these metrics in 1/64 pixel, and adding 63 before the shift rounds up so that
    // no partial row is lost. The descender is negative below the baseline: ascender 950 and
    // descender -241 give 15 and 4, a height of 19.
    font->ascent = int((metrics.ascender + 63) >> 6);
    font->height = font->ascent + int((-metrics.descender + 63) >> 6);
    const int h = font->height;

    // Render each glyph once; cells stand side by side in character order.
    struct Rendered {
        char c;
        int width, rows, top;
        std::vector<uint8_t> coverage;
    };
    std::vector<Rendered> rendered;
    for (char c : chars) {
        // The unsigned value keeps characters above 127 at indexes 128 to 255 instead of negative
        // ones; the same value is the character code FreeType looks up.
        const unsigned char code = static_cast<unsigned char>(c);
        // A repeated character keeps the cell of its first occurrence. One that FreeType fails to
        // load is skipped without an error and stays not present.
        if (font->glyphs[code].present)
            continue;
        if (FT_Load_Char(ft.face, code, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = ft.face->glyph;
        Rendered r{c, int(slot->bitmap.width), int(slot->bitmap.rows), slot->bitmap_top, {}};
        r.coverage.resize(size_t(r.width) * size_t(r.rows));
        // The next FT_Load_Char overwrites the slot, so the coverage is copied now. Source rows
        // lie pitch bytes apart, which can be more than the width; the copy is packed.
        for (int y = 0; y < r.rows; ++y)
            for (int x = 0; x < r.width; ++x)
                r.coverage[size_t(y) * size_t(r.width) + size_t(x)] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
        BitmapFont::Glyph& glyph = font->glyphs[code];
        glyph.present = true;
        // Each cell starts where the previous one ended: widths 5, 7 and 6 give left edges 0, 5
        // and 12 and a strip width of 18.
        glyph.cellX = font->stripWidth;
        glyph.cellWidth = r.width;
        glyph.offsetX = slot->bitmap_left;
        // The advance is also in 1/64 pixel and is rounded to the nearest pixel: 614 becomes 10.
        glyph.advance = int((slot->advance.x + 32) >> 6);
        font->stripWidth += r.width;
        rendered.push_back(std::move(r));
    }

    // Starts as transparent white. The width is at least 1 so that the image is not empty when no
    // glyph has pixels, as with a lone space.
    font->strip.assign(size_t(std::max(font->stripWidth, 1)) * size_t(h), 0x00FFFFFF);
    for (const Rendered& r : rendered) {
        const BitmapFont::Glyph& glyph = font->glyphs[static_cast<unsigned char>(r.c)];
        for (int y = 0; y < r.rows; ++y) {
            // The top is measured upwards from the baseline, which lies ascent rows down the cell:
            // ascent 15 and top 12 put the first row at 3. Rows outside the cell are cut off.
            const int row = font->ascent - r.top + y;
            if (row < 0 || row >= h)
                continue;
            for (int x = 0; x < r.width; ++x) {
                const uint32_t cov = r.coverage[size_t(y) * size_t(r.width) + size_t(x)];
                font->strip[size_t(row) * size_t(font->stripWidth) + size_t(glyph.cellX + x)] = (cov << 24) | 0xFFFFFF;
            }
        }
    }

    // Kerning of the pairs the face's kerning table knows.
    if (FT_HAS_KERNING(ft.face)) {
        for (const Rendered& a : rendered) {
            for (const Rendered& b : rendered) {
                FT_Vector delta{};
                const FT_UInt ia = FT_Get_Char_Index(ft.face, static_cast<unsigned char>(a.c));
                const FT_UInt ib = FT_Get_Char_Index(ft.face, static_cast<unsigned char>(b.c));
                if (FT_Get_Kerning(ft.face, ia, ib, FT_KERNING_DEFAULT, &delta) != 0)
                    continue;
                // Rounds the magnitude and then restores the sign, so that -32 gives -1 just as 32
                // gives 1. Pairs that round to 0 are not listed.
                const int px = int(delta.x >= 0 ? (delta.x + 32) >> 6 : -((-delta.x + 32) >> 6));
                if (px != 0 && CanQuotePair(a.c, b.c))
                    font->kerning.push_back({std::string{a.c, b.c}, px});
            }
        }
    }

    // The image strip.
    font->imagePath = folder + "/" + name + ".png";
    // The size must equal that of the strip, minimum width included, because the copy below fills
    // the image in one run.
    std::unique_ptr<ImageLib::Image> image(ImageLib::AllocateImage(std::max(font->stripWidth, 1), h));
    if (!image) {
        *error = "cannot allocate the strip";
        return false;
    }
    std::copy(font->strip.begin(), font->strip.end(), image->GetBits());
    if (!ImageLib::SavePng(font->imagePath, *image)) {
        *error = "cannot write " + font->imagePath;
        return false;
    }

    // The description.
    std::vector<std::string> quoted, widths, advances, offsets, pairs, pairValues;
    // All four lists follow the order of the rendered glyphs, so entries at the same position
    // describe the same character. The vertical offset is 0 because the strip already places each
    // glyph against the baseline.
    for (const Rendered& r : rendered) {
        const BitmapFont::Glyph& glyph = font->glyphs[static_cast<unsigned char>(r.c)];
        quoted.push_back(QuoteCharacter(r.c));
        widths.push_back(std::to_string(glyph.cellWidth));
        advances.push_back(std::to_string(glyph.advance));
        offsets.push_back("(" + std::to_string(glyph.offsetX) + " 0)");
    }
    for (const auto& [pair, value] : font->kerning) {
        pairs.push_back("'" + pair + "'");
        pairValues.push_back(std::to_string(value));
    }
    std::ostringstream d;
    d << "# Bitmap font rendered from " << font->familyFound << " at " << options.pixelSize << " pixels.\n";
    d << "SetDefaultPointSize " << options.defaultPointSize << ";\n";
    d << "Define Chars " << Join(quoted) << ";\n";
    d << "CreateHorzSpanRectList Cells (0 0 0 " << h << ") " << Join(widths) << ";\n";
    d << "CreateLayer Main;\n";
    d << "LayerSetImage Main '" << name << ".png';\n";
    d << "LayerSetAscent Main " << font->ascent << ";\n";
    d << "LayerSetHeight Main " << h << ";\n";
    d << "LayerSetImageMap Main Chars Cells;\n";
    d << "LayerSetCharWidths Main Chars " << Join(advances) << ";\n";
    d << "LayerSetCharOffsets Main Chars " << Join(offsets) << ";\n";
    d << "LayerSetKerningPairs Main " << Join(pairs) << " " << Join(pairValues) << ";\n";
    if (options.shadowAndGlow) {
        d << "CreateLayerFrom Shadow Main;\n";
        d << "LayerSetOffset Shadow (2 2);\n";
        d << "LayerSetColorMult Shadow (0 0 0 0.5);\n";
        d << "LayerSetBaseOrder Shadow -1;\n";
        d << "CreateLayerFrom Glow Main;\n";
        d << "LayerSetDrawMode Glow 1;\n";
        d << "LayerSetColorMult Glow (0.25 0.25 0.25 1);\n";
        d << "LayerSetBaseOrder Glow 1;\n";
    }
    font->descriptionPath = folder + "/" + name + ".txt";
    const std::string text = d.str();
    if (!Platform::WriteFileAtomically(font->descriptionPath, text.data(), text.size())) {
        *error = "cannot write " + font->descriptionPath;
        return false;
    }
    return true;
}

}  // namespace DataGen
