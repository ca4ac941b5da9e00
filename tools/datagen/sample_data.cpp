/*
 * Generates the complete data set in memory and then writes it out as loose files and as one pak.
 * GenerateSampleData runs its steps in a fixed order on one shared GeneratorContext: they put
 * files into ctx.files, entries into ctx.manifest and failures into ctx.error, and the first step
 * to return false ends the run. The manifest's group stays open between steps, so an entry lands
 * in whichever group was begun last. Images are drawn here as rows of 0xAARRGGBB pixels and
 * encoded as PNG; the fonts take a detour through files in ctx.workFolder.
 */
#include "tools/datagen/sample_data.hpp"

#include <algorithm>
#include <cmath>

#include "game/effects/builtin_presets.hpp"
#include "game/world/res_ids.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/files.hpp"
#include "tools/datagen/content/dialog_data.hpp"
#include "tools/datagen/content/diamond_slides_data.hpp"
#include "tools/datagen/content/enemy_data.hpp"
#include "tools/datagen/content/front_end_data.hpp"
#include "tools/datagen/content/game_sounds_data.hpp"
#include "tools/datagen/content/ground_data.hpp"
#include "tools/datagen/content/hero_data.hpp"
#include "tools/datagen/content/level_objects_data.hpp"
#include "tools/datagen/content/music_data.hpp"
#include "tools/datagen/content/platforms_data.hpp"
#include "tools/datagen/content/play_screen_data.hpp"
#include "tools/datagen/content/rider_kinds_data.hpp"
#include "tools/datagen/content/rider_trap_data.hpp"
#include "tools/datagen/content/stair_data.hpp"
#include "tools/datagen/content/story_data.hpp"
#include "tools/datagen/content/synth.hpp"
#include "tools/datagen/content/ui_effects_data.hpp"
#include "tools/datagen/content/warrior_data.hpp"
#include "tools/datagen/content/world_map_data.hpp"
#include "tools/datagen/formats/dtm_writer.hpp"
#include "tools/datagen/formats/font_writer.hpp"
#include "tools/datagen/formats/ini_writer.hpp"
#include "tools/datagen/formats/ogg_writer.hpp"
#include "tools/datagen/formats/png_writer.hpp"
#include "tools/datagen/formats/wav_writer.hpp"
#include "tools/datagen/levels/composed_levels.hpp"
#include "tools/datagen/levels/decor_level.hpp"
#include "tools/datagen/levels/first_level.hpp"
#include "tools/datagen/levels/hazard_level.hpp"
#include "tools/datagen/levels/hero_levels.hpp"
#include "tools/datagen/levels/level_files.hpp"
#include "tools/datagen/levels/objects_level.hpp"
#include "tools/datagen/levels/platforms_level.hpp"
#include "tools/datagen/levels/rider_trap_level.hpp"
#include "tools/datagen/levels/rolling_level.hpp"
#include "tools/datagen/levels/stage_end_levels.hpp"
#include "tools/datagen/levels/stage_levels.hpp"
#include "tools/mapwriter/sample_level.hpp"

namespace DataGen {

namespace {

// Samples per second. Synthesis and both encoders must use the same rate, or the sounds would play
// at another pitch and length.
constexpr int kSoundRate = 22050;

// Reads a file from disk into the data set under the name `to`; the file on disk may be deleted
// afterwards.
bool TakeFile(GeneratorContext& ctx, const std::string& from, const std::string& to)
{
    Bytes bytes;
    if (!Platform::ReadWholeFile(from, bytes)) {
        ctx.error = "cannot read " + from;
        return false;
    }
    ctx.files.Add(to, std::move(bytes));
    return true;
}

// The cast matters for letters outside ASCII: char may be signed, and tolower is undefined for
// negative values other than EOF.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(tolower(static_cast<unsigned char>(c)));
    return text;
}

// Each id has to start with the five characters "FONT_", since AddLoadingFonts cuts that many off
// to make the file names.
struct FontStyle {
    const char* id;
    int pixelSize;
    bool shadowAndGlow;
};

const FontStyle kFonts[] = {
    {"FONT_GENERAL", 16, false},   {"FONT_STAGE", 28, true},     {"FONT_STAGE_NAME", 22, true},
    {"FONT_STAT_DARK", 14, false}, {"FONT_STAT_LIGHT", 14, true}, {"FONT_MESSAGE", 18, false},
    {"FONT_TUTORIAL", 15, false},  {"FONT_STORY", 17, false},
};

}  // namespace

// Writes each font into ctx.workFolder, which must exist already, and reads its description and
// image back into the set. Only the description gets a manifest entry; the image lies beside it
// under the same name. Opens the group "Loading".
bool AddLoadingFonts(GeneratorContext& ctx)
{
    ctx.manifest.BeginGroup("Loading");
    ctx.manifest.AddEntry("SetDefaults", {{"path", "data/fonts"}, {"idprefix", ""}});
    for (const FontStyle& style : kFonts) {
        // "FONT_STAT_DARK" is written as "stat_dark.txt" and "stat_dark.png".
        std::string name = Lower(std::string(style.id).substr(5));
        // The options are made anew for every font, so the characters added for one do not carry
        // over to the next.
        DataGen::BitmapFontOptions options;
        options.pixelSize = style.pixelSize;
        // Integer arithmetic rounds down: 16 pixels give 12 points, 22 give 16.
        options.defaultPointSize = style.pixelSize * 3 / 4;
        options.shadowAndGlow = style.shadowAndGlow;
        // The fonts of typed names also hold the accented letters 192-255.
        if (std::string(style.id) == "FONT_GENERAL" || std::string(style.id) == "FONT_STAGE") {
            // Adds 32 to 126 and 192 to 255, that is 95 + 64 = 159 characters. The counter is an
            // int because a char could not reach the end value 256.
            for (int c = 32; c < 256; ++c)
                if (c < 127 || c >= 192)
                    options.characters += char(c);
        }
        DataGen::BitmapFont font;
        if (!DataGen::WriteBitmapFont(options, ctx.workFolder, name, &font, &ctx.error))
            return false;
        if (!TakeFile(ctx, font.descriptionPath, "data/fonts/" + name + ".txt") ||
            !TakeFile(ctx, font.imagePath, "data/fonts/" + name + ".png"))
            return false;
        ctx.manifest.AddEntry("Font", {{"id", style.id}, {"path", name + ".txt"}});
    }
    return true;
}

// Works in two passes: first one sound file for each effect, then one manifest entry for each
// sound id, with SoundEffectFor choosing the path. Several ids can therefore share a file. The
// group "Game" begun here is still open when AddSampleImages adds its entries.
bool AddGameSounds(GeneratorContext& ctx)
{
    for (const SoundEffect& file : SoundEffects()) {
        std::vector<float> samples = Synthesize(file.tone, kSoundRate);
        std::string path = std::string("data/sound/") + file.name;
        if (file.ogg) {
            Bytes ogg;
            // The samples are one channel of floats and go to the Vorbis encoder as they are; the
            // WAV branch below converts them to 16 bits first.
            if (!EncodeOggVorbis(samples, 1, kSoundRate, 0.3f, 0x4F52564F, ogg)) {
                ctx.error = "the Vorbis encoder refused " + path;
                return false;
            }
            ctx.files.Add(path + ".ogg", std::move(ogg));
        } else {
            ctx.files.Add(path + ".wav", EncodeWav(ToPcm16(samples), 1, kSoundRate));
        }
    }

    ctx.manifest.BeginGroup("Game");
    ctx.manifest.AddEntry("SetDefaults", {{"path", "data/sound"}, {"idprefix", ""}});
    int index = 0;
    // The sound ids run without a gap up to kResourceIdCount. index counts them from 0 and decides
    // which entries get extras, so inserting an id shifts the extras of all the later ones.
    for (int id = kFirstSoundResourceId; id < kResourceIdCount; ++id, ++index) {
        Attributes attributes = {{"id", GetResourceNameById(id)}, {"path", SoundEffectFor(GetResourceNameById(id))}};
        // A few entries carry a base volume and pan of their own.
        if (index % 7 == 3)
            attributes.push_back({"volume", "0.8"});
        // Picks index 5, 16, 27 and so on; odd ones get -500 and even ones 500, so 5 and 16
        // differ. An index such as 38 meets both tests (38 % 7 is 3, 38 % 11 is 5) and carries a
        // volume as well as a pan.
        if (index % 11 == 5)
            attributes.push_back({"pan", index % 2 ? "-500" : "500"});
        ctx.manifest.AddEntry("Sound", attributes);
    }
    return true;
}

// Draws one image for each way of giving transparency: a sheet whose cels share a small grid mask,
// and a picture with an alpha file of its own size.
bool AddSampleImages(GeneratorContext& ctx)
{
    // A 4 x 2 sheet of 32 x 32 cels, each a coloured disc with a growing
    // ring; one 32 x 32 grid mask (blue = alpha) rounds every cel.
    const int sheetW = 128, sheetH = 64, cel = 32;
    std::vector<uint32_t> sheet(size_t(sheetW * sheetH));
    for (int y = 0; y < sheetH; ++y) {
        for (int x = 0; x < sheetW; ++x) {
            // Numbers the cels 0 to 7 row by row: pixel (70, 40) is in column 2 of row 1, so its
            // index is 1 * 4 + 2 = 6.
            int index = (y / cel) * 4 + x / cel;
            // 15.5 is the middle of the pixels 0 to 31, which keeps the drawing symmetrical in its
            // cel.
            double dx = x % cel - 15.5, dy = y % cel - 15.5;
            double r = std::sqrt(dx * dx + dy * dy);
            // The ring is about 3 pixels wide, and its radius grows from 4 in the first cel to
            // 14.5 in the last, which still fits the cel.
            bool ring = std::fabs(r - (4 + index * 1.5)) < 1.5;
            // With index up to 7, red ends at 215 and green at 60. Both stay within 0 to 255; a
            // larger index would make a channel spill into its neighbour.
            uint32_t base = 0xFF000000u | uint32_t(40 + index * 25) << 16 | uint32_t(200 - index * 20) << 8 | 90;
            sheet[size_t(y * sheetW + x)] = ring ? 0xFFFFFFFFu : base;
        }
    }
    std::vector<uint32_t> grid(size_t(cel * cel));
    for (int y = 0; y < cel; ++y) {
        for (int x = 0; x < cel; ++x) {
            double dx = x - 15.5, dy = y - 15.5;
            double r = std::sqrt(dx * dx + dy * dy);
            // Full inside radius 14, then falling in a straight line to 0 at 16, which softens the
            // edge: at 15 it is 127. The value is written to all three colour channels of an
            // opaque pixel, because the mask is read from its colour and not from its own alpha.
            uint32_t a = r < 14.0 ? 255u : r < 16.0 ? uint32_t((16.0 - r) * 127.5) : 0u;
            grid[size_t(y * cel + x)] = 0xFF000000u | a << 16 | a << 8 | a;
        }
    }
    // A 64 x 48 horizontal colour ramp with a separate radial alpha file.
    const int glowW = 64, glowH = 48;
    std::vector<uint32_t> glow(size_t(glowW * glowH)), glowAlpha(size_t(glowW * glowH));
    for (int y = 0; y < glowH; ++y) {
        for (int x = 0; x < glowW; ++x) {
            // Dividing by glowW - 1 makes the last column reach 255 exactly. Green then ends at
            // 128 + 127 = 255 and stays within its byte.
            uint32_t t = uint32_t(x * 255 / (glowW - 1));
            glow[size_t(y * glowW + x)] = 0xFF000000u | 255u << 16 | (128 + t / 2) << 8 | t;
            double dx = (x - 31.5) / 32.0, dy = (y - 23.5) / 24.0;
            // The distances are scaled by half the width and half the height, so the glow is an
            // ellipse that fits the image. In the corners the sum is nearly 2; without the clamp
            // the negative result would wrap round when it is made unsigned.
            double fall = std::max(0.0, 1.0 - (dx * dx + dy * dy));
            uint32_t a = uint32_t(std::lround(fall * 255.0));
            glowAlpha[size_t(y * glowW + x)] = 0xFF000000u | a << 16 | a << 8 | a;
        }
    }
    ctx.files.Add("data/images/sample_sheet.png", EncodePng(sheetW, sheetH, sheet));
    ctx.files.Add("data/images/sample_sheet_grid.png", EncodePng(cel, cel, grid));
    ctx.files.Add("data/images/sample_glow.png", EncodePng(glowW, glowH, glow));
    ctx.files.Add("data/images/sample_glow_alpha.png", EncodePng(glowW, glowH, glowAlpha));

    // No group is begun here, so these entries join "Game". The new defaults replace the sounds'
    // path and empty prefix for the entries that follow.
    ctx.manifest.AddEntry("SetDefaults", {{"path", "data/images"}, {"idprefix", "IMAGE_"}});
    ctx.manifest.AddEntry("Image", {{"id", "SAMPLE_SHEET"},
                                    {"path", "sample_sheet.png"},
                                    {"alphagrid", "sample_sheet_grid.png"},
                                    {"cols", "4"},
                                    {"rows", "2"},
                                    {"anim", "loop"},
                                    {"framedelay", "8"}});
    ctx.manifest.AddEntry("Image",
                          {{"id", "SAMPLE_GLOW"}, {"path", "sample_glow.png"}, {"alphaimage", "sample_glow_alpha.png"}});
    return true;
}

// Writes one section for each sound id and then one for each group of variants. The settings
// depend on the id's place in the list alone: index 10 meets all three tests (10 % 5 is 0, 10 % 3
// is 1, 10 % 4 is 2), while index 3 meets none and gets no keys.
std::string BuildSoundTableIni()
{
    IniWriter ini;
    int index = 0;
    for (int id = kFirstSoundResourceId; id < kResourceIdCount; ++id, ++index) {
        // Cuts the first six characters off the resource name. A name shorter than that would make
        // substr throw.
        ini.Section(std::string(GetResourceNameById(id)).substr(6));
        // Menu and speech sounds play without position; the others fade
        // over a few screen widths, some louder, some wider.
        if (index % 5 == 0) {
            ini.Key("vol", "0.9");
            ini.Key("min_vol", "0");
        }
        if (index % 3 == 1) {
            ini.Key("rad_vol", "800");
            ini.Key("pan", "0.5");
            ini.Key("rad_pan", "600");
        }
        if (index % 4 == 2)
            ini.Key("y_param", "0.5");
    }
    // A section that lists other names instead of settings of its own.
    struct Group {
        const char* name;
        std::vector<const char*> links;
    };
    const Group groups[] = {
        {"BOMB_EXPLOSON_1", {"EXPLOSION0", "EXPLOSION1", "EXPLOSION2"}},
        {"HERO_RUN", {"HERO_RUN0", "HERO_RUN1", "HERO_RUN2"}},
        {"HERO_ROPE", {"HERO_ROPE0", "HERO_ROPE1", "HERO_ROPE2"}},
        {"HERO_STAIR", {"HERO_STAIR0", "HERO_STAIR1", "HERO_STAIR2"}},
        {"HERO_SWIM", {"HERO_SWIM0", "HERO_SWIM1", "HERO_SWIM2"}},
        {"HERO_CLIME", {"HERO_CLIME0", "HERO_CLIME1", "HERO_CLIME2"}},
        {"HERO_JUMP", {"HERO_JUMP0", "HERO_JUMP1", "HERO_JUMP2"}},
        {"HERO_DAMAGE", {"HERO_DAMAGE0", "HERO_DAMAGE1"}},
    };
    for (const Group& group : groups) {
        ini.Section(group.name);
        // The links are numbered from 0 without gaps, as many as the group has: HERO_DAMAGE gets
        // link0 and link1, the others also link2.
        for (size_t i = 0; i < group.links.size(); ++i)
            ini.Key("link" + std::to_string(i), group.links[i]);
    }
    return ini.Text();
}

bool AddSoundTable(GeneratorContext& ctx)
{
    const std::string text = BuildSoundTableIni();
    ctx.files.Add("data/sound/sound.ini", Bytes(text.begin(), text.end()));
    return true;
}

namespace {

// A w x h image of horizontal cells, each filled with its colour and framed
// in white.
std::vector<uint32_t> DrawCellStrip(int w, int h, const std::vector<uint32_t>& colors)
{
    // colors must not be empty, as its size is the divisor below, and w has to be at least the
    // number of cells for cellW not to be 0.
    const int cells = int(colors.size());
    const int cellW = w / cells;
    std::vector<uint32_t> pixels(size_t(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int cx = x % cellW;
            const bool frame = cx == 0 || cx == cellW - 1 || y == 0 || y == h - 1;
            // When w does not divide evenly, the columns left over belong to the last cell: with w
            // = 11 and three cells, cellW is 3 and x = 10 would give cell 3, one past the end,
            // without the min.
            pixels[size_t(y * w + x)] = frame ? 0xFFFFFFFFu : colors[size_t(std::min(x / cellW, cells - 1))];
        }
    }
    return pixels;
}

// A vertical ramp between two opaque colours.
std::vector<uint32_t> DrawRamp(int w, int h, uint32_t top, uint32_t bottom)
{
    std::vector<uint32_t> pixels(size_t(w * h));
    for (int y = 0; y < h; ++y) {
        // Starts opaque, and the loop fills only the three colour bytes, so callers can pass
        // colours without an alpha.
        uint32_t c = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            int a = int(top >> shift & 255), b = int(bottom >> shift & 255);
            // Signed ints, because a channel may fall as well as rise. Dividing by h - 1 makes the
            // last row exactly the bottom colour, and the max avoids a division by zero for a
            // single row. In the panel's ramp blue goes from 96 to 192 over 64 rows, so row 31 has
            // 96 + 96 * 31 / 63 = 143.
            c |= uint32_t(a + (b - a) * y / std::max(h - 1, 1)) << shift;
        }
        for (int x = 0; x < w; ++x)
            pixels[size_t(y * w + x)] = c;
    }
    return pixels;
}

// A soft round dot: opaque white in the middle, fading to clear at the rim.
std::vector<uint32_t> DrawSoftDot(int size)
{
    std::vector<uint32_t> pixels(size_t(size * size));
    const float r = float(size) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The half pixel measures from the middle of each pixel, which keeps the dot
            // symmetrical for even sizes.
            const float dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
            const float t = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / r);
            // Squaring t makes the dot fade faster towards the rim: halfway out t is 0.5 and the
            // alpha 64 instead of 128. Clear pixels keep white as their colour, so smoothing
            // between pixels does not bring in a dark edge.
            pixels[size_t(y * size + x)] = uint32_t(std::lround(255.0f * t * t)) << 24 | 0xFFFFFFu;
        }
    }
    return pixels;
}

// A small opaque chip (a splinter or a stone) in one colour with a darker
// rim, on a clear background.
std::vector<uint32_t> DrawChip(int size, uint32_t rgb)
{
    // The pixels start as 0, fully clear, and the loops leave out the outermost ones. At size 12
    // the chip is therefore 10 x 10 with a clear border.
    std::vector<uint32_t> pixels(size_t(size * size));
    for (int y = 1; y < size - 1; ++y)
        for (int x = 1; x < size - 1; ++x) {
            const bool rim = x == 1 || y == 1 || x == size - 2 || y == size - 2;
            // Halves all three channels in one shift; the mask drops the bit that slides from one
            // channel into the top of the next. 0x807870 becomes 0x403C38.
            pixels[size_t(y * size + x)] = 0xFF000000u | (rim ? (rgb >> 1) & 0x7F7F7Fu : rgb);
        }
    return pixels;
}

// The node comes back without children; a caller that wants some appends them before handing the
// tree to the writer.
DtmNode UiNode(const std::string& name, uint32_t kind, uint32_t subtype, DtmProperties properties)
{
    DtmNode node;
    node.name = name;
    node.kind = kind;
    node.subtype = subtype;
    node.properties = std::move(properties);
    return node;
}

}  // namespace

// Fills the writer with images, then texts, then trees of nodes, and puts the image files into
// ctx.files on the way. Nodes name their images and texts by key, so a key changed in one place
// has to change in the other. On false the writer is only partly filled, and AddUiDatabase drops
// it.
bool BuildUiDatabase(GeneratorContext& ctx, DtmWriter& writer)
{
    // pixels must hold width * height values, and columns has to equal the number of cells drawn
    // into them, since that count is what the database records.
    struct UiImage {
        const char* key;
        const char* file;
        const char* preload;
        int columns;
        int width, height;
        std::vector<uint32_t> pixels;
    };
    // The cell sizes match the nodes below that show them: 240 / 3 = 80 by 40 for ButtonOk, 72 / 3
    // = 24 by 24 for SoundCheck.
    const UiImage images[] = {
        {"IMG_PANEL", "panel", "1", 1, 64, 64, DrawRamp(64, 64, 0x203060, 0x6080C0)},
        {"IMG_BUTTON", "button", "0", 3, 240, 40, DrawCellStrip(240, 40, {0xFF3060C0, 0xFF5090F0, 0xFF183070})},
        {"IMG_CHECKBOX", "checkbox", "0", 3, 72, 24, DrawCellStrip(72, 24, {0xFF404040, 0xFF30C050, 0xFF808080})},
        {"IMG_BAR_BACK", "bar_back", "0", 1, 200, 16, DrawRamp(200, 16, 0x202020, 0x404040)},
        {"IMG_BAR_FILL", "bar_fill", "0", 1, 200, 16, DrawRamp(200, 16, 0xF0C040, 0xC07010)},
        {"IMG_BAR_KNOB", "bar_knob", "0", 1, 12, 24, DrawCellStrip(12, 24, {0xFFE0E0E0})},
    };
    for (const UiImage& image : images) {
        const std::string path = std::string("data/ui/") + image.file + ".png";
        ctx.files.Add(path, EncodePng(image.width, image.height, image.pixels));
        // The database spells the path with backslashes, while the same file is stored in the set
        // with forward slashes.
        writer.AddImage({{"key", image.key},
                         {"path", std::string("data\\ui\\") + image.file + ".png"},
                         {"preload", image.preload},
                         {"column", std::to_string(image.columns)},
                         {"row", "1"}});
    }
    // The particle images the built-in presets take by key: chips for the
    // rocks and wood splinters, soft dots for everything else.
    for (const char* key : kBuiltinPresetImageKeys) {
        const std::string name = key;
        // rfind with position 0 can match only at the very start, so this tests for a prefix
        // without searching the rest of the name.
        const bool rock = name.rfind("rocks", 0) == 0, wood = name.rfind("wood", 0) == 0;
        const int size = rock || wood ? 12 : 32;
        const std::vector<uint32_t> pixels =
            rock ? DrawChip(size, 0x807870) : wood ? DrawChip(size, 0xA0703C) : DrawSoftDot(size);
        ctx.files.Add("data/ui/particles/" + name + ".png", EncodePng(size, size, pixels));
        writer.AddImage({{"key", name},
                         {"path", "data\\ui\\particles\\" + name + ".png"},
                         {"preload", "0"},
                         {"column", "1"},
                         {"row", "1"}});
    }
    writer.AddText("TXT_TITLE", "Sample screen");
    writer.AddText("TXT_OK", "OK");
    writer.AddText("TXT_SOUND", "Sound");

    writer.AddTree(UiNode("Quoril", 0, 0,
                          {{"_strNameGame", "Orvo Cat"},
                           {"_strCompany", "Orvo"},
                           {"_strVersion", "1.0.0"},
                           {"_intXResolution", "800"},
                           {"_intYResolution", "600"}}));
    // The properties are all strings, numbers included, and colours are decimal: 16777215 is
    // 0xFFFFFF, white. Positions are laid out for the 800 x 600 given above; Title, ButtonOk,
    // VolumeBar and Glow are centred on x = 400, as in 360 + 80 / 2.
    DtmNode screen = UiNode("TestScreen", 1, 0, {});
    screen.children.push_back(UiNode("Background", 3, 0,
                                     {{"_intX", "0"}, {"_intY", "0"}, {"_intWidth", "800"}, {"_intHeight", "600"},
                                      {"_keyImg", "IMG_PANEL"}}));
    screen.children.push_back(UiNode("Title", 4, 0,
                                     {{"_intX", "200"}, {"_intY", "40"}, {"_intWidth", "400"}, {"_intHeight", "40"},
                                      {"_keyText", "TXT_TITLE"}, {"_intAlign", "0"}, {"_strFontName", "FONT_GENERAL"},
                                      {"_intLineSpacing", "-1"}, {"_colorItem", "16777215"}}));
    screen.children.push_back(UiNode("ButtonOk", 5, 0,
                                     {{"_intX", "360"}, {"_intY", "500"}, {"_intWidth", "80"}, {"_intHeight", "40"},
                                      {"_keyImg", "IMG_BUTTON"}, {"_keyText", "TXT_OK"}, {"_intDeltaX", "0"},
                                      {"_intDeltaY", "0"}, {"_strFontName", "FONT_GENERAL"},
                                      {"_colorItem", "16777215"}}));
    // Has the same kind as ButtonOk; the subtype 1 is what tells the two apart.
    screen.children.push_back(UiNode("SoundCheck", 5, 1,
                                     {{"_intX", "300"}, {"_intY", "300"}, {"_intWidth", "24"}, {"_intHeight", "24"},
                                      {"_keyImg", "IMG_CHECKBOX"}}));
    // Shares its kind with Background but has subtype 1, and takes three images: the fill, the
    // back and the knob. Fill and back are drawn at 200 x 16, the size of the node.
    screen.children.push_back(UiNode("VolumeBar", 3, 1,
                                     {{"_intX", "300"}, {"_intY", "360"}, {"_intWidth", "200"}, {"_intHeight", "16"},
                                      {"_keyImg", "IMG_BAR_FILL"}, {"_keyImgBackBar", "IMG_BAR_BACK"},
                                      {"_keyImgCenterBar", "IMG_BAR_KNOB"}, {"_strTypeBar", "HOR_LEFT"},
                                      {"_floatDelta", "0.05"}}));
    // Shows the 64 x 64 panel image again, at twice its size.
    screen.children.push_back(UiNode("Glow", 3, 0,
                                     {{"_intX", "336"}, {"_intY", "120"}, {"_intWidth", "128"}, {"_intHeight", "128"},
                                      {"_keyImg", "IMG_PANEL"}, {"_intAlphaSpr", "128"}, {"_strModeDraw", "ADD"}}));
    // Done only after the last child is in place, because the tree is moved into the writer and
    // screen must not be used afterwards.
    writer.AddTree(std::move(screen));
    if (!AddFrontEndScreens(ctx, writer))
        return false;
    AddDialogTrees(ctx, writer);
    AddPlayScreenData(ctx, writer);
    if (!AddWorldMapData(ctx, writer))
        return false;
    AddDiamondSlides(ctx, writer);
    if (!AddStoryData(ctx, writer))
        return false;
    return AddUiEffectsAndShop(ctx, writer);
}

// Stores resources.dtm only when the database was built and written in full, so a failure never
// leaves a partial one in the set.
bool AddUiDatabase(GeneratorContext& ctx)
{
    DtmWriter writer;
    if (!BuildUiDatabase(ctx, writer))
        return false;
    Bytes dtm;
    if (!writer.Write(dtm, &ctx.error))
        return false;
    ctx.files.Add("data/resources.dtm", std::move(dtm));
    return true;
}

// ctx.workFolder must exist before the call, as the fonts come first. The || chains stop at the
// first failing step, so nothing after it runs, and the files added before it stay in ctx.
bool GenerateSampleData(GeneratorContext& ctx)
{
    if (!AddLoadingFonts(ctx) || !AddGameSounds(ctx) || !AddSoundTable(ctx) || !AddSampleImages(ctx) || !AddGroundImages(ctx) ||
        !AddUiDatabase(ctx) || !AddSplashData(ctx) || !AddHeroData(ctx) || !AddLevelObjectData(ctx) ||
        !AddEnemyData(ctx) || !AddStairData(ctx) || !AddPlatformsData(ctx) || !AddRiderTrapData(ctx) ||
        !AddWarriorData(ctx))
        return false;
    if (!AddDecorTestLevel(ctx) || !AddHeroLevels(ctx) || !AddRollingLevel(ctx) || !AddPlatformsLevel(ctx) ||
        !AddRiderTrapLevel(ctx) || !AddHazardLevel(ctx) || !AddFirstLevel(ctx) || !AddObjectsLevel(ctx) ||
        !AddCoastTestLevel(ctx) || !AddStageEndImages(ctx))
        return false;
    // The world map's levels: from their editor maps, or made by code where
    // none are given.
    if (!ctx.levelsFolder.empty()) {
        // Exactly one of the two sources is used. A failure with editor maps ends the run and does
        // not fall back on the composed levels.
        if (!AddEditorLevels(ctx))
            return false;
    } else if (!AddComposedLevels(ctx)) {
        return false;
    }
    if (!AddRiderKindsData(ctx))
        return false;
    if (!AddMusic(ctx))
        return false;
    // Has to stay after every step that adds entries: Text() gives the manifest as it is at this
    // moment, and later entries would not reach data.xml.
    ctx.files.Add("data/data.xml", ctx.manifest.Text());
    return true;
}

// Writes the same set twice, first as loose files in the folder and then packed into main.pak. The
// pak is built from ctx.files and not from the folder, so other files lying there do not get into
// it.
bool WriteSampleData(const GeneratorContext& ctx, const std::string& folder, std::string* error)
{
    if (!ctx.files.WriteFolder(folder, error))
        return false;
    Bytes pak;
    if (!ctx.files.BuildPak(pak)) {
        *error = "a file does not fit the pak format";
        return false;
    }
    std::string pakPath = folder + "/main.pak";
    // No error pointer is passed here, so the message is made from the path alone.
    if (!Platform::WriteFileAtomically(pakPath, pak.data(), pak.size())) {
        *error = "cannot write " + pakPath;
        return false;
    }
    return true;
}

}  // namespace DataGen
