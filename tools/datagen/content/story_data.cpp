/*
 * Builds the sample data of the story and the tutorial in memory: files go to ctx.files, while
 * texts, images and control trees go to the DtmWriter. AddStoryData drives it all; the INI
 * builders return plain text, and the pixel functions give one colour per coordinate. The INI
 * texts name pictures without extension, so each name has to match a file that AddStoryData adds,
 * and cel counts and sizes are repeated on both sides in the same way. One table of tips feeds
 * both AddStoryData and TipKeys, which keeps the keys in step.
 */
#include "tools/datagen/content/story_data.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "game/objects/tutorial.hpp"
#include "platform/files/files.hpp"
#include "tools/datagen/content/front_end_data.hpp"
#include "tools/datagen/content/story_art.hpp"
#include "tools/datagen/formats/ini_writer.hpp"
#include "tools/datagen/formats/png_writer.hpp"
#include "tools/datagen/formats/scene_writer.hpp"

namespace DataGen {

namespace {

// Clamps each channel before packing it as 0xAARRGGBB, so a value out of range cannot spill into
// the neighbouring channel: 300 becomes 255 and -5 becomes 0.
uint32_t Argb(int a, int r, int g, int b)
{
    const auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// An image held row by row from the top, one ARGB value per pixel. Callers fill it with braces, so
// the order of the fields matters, and pixels must hold width * height values.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Calls shade(x, y) once for each pixel, row by row. The shade decides everything about the
// picture; nothing is blended with what was there before.
template <typename Shade>
Picture Paint(int w, int h, Shade shade)
{
    Picture p{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.pixels[size_t(y) * size_t(w) + size_t(x)] = shade(x, y);
    return p;
}

// A plate with an opaque pale border and a dark blue inside of the given alpha, so what lies
// behind shows through the middle only.
Picture Panel(int w, int h, int alpha)
{
    return Paint(w, h, [&](int x, int y) {
        // The border is three pixels wide on each side: for w = 440 it takes columns 0 to 2 and
        // 437 to 439.
        const bool edge = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
        return edge ? Argb(255, 250, 240, 200) : Argb(alpha, 30, 40, 80);
    });
}

// The path comes without its extension, the same form in which the INI texts name the picture.
void AddPng(GeneratorContext& ctx, const std::string& path, const Picture& p)
{
    ctx.files.Add(path + ".png", EncodePng(p.width, p.height, p.pixels));
}

// The tips' pictures, 96 x 96 pictograms on a pale sky.
constexpr int kTipPictureSize = 96;

uint32_t TipSky() { return Argb(255, 150, 200, 240); }
uint32_t TipGround() { return Argb(255, 90, 150, 60); }
uint32_t TipMark() { return Argb(255, 240, 80, 40); }

// Tests a point against a radius that changes with the angle. The absolute cosine of 2.5 times the
// angle repeats every 72 degrees, which gives five points; the cube makes them slender. For r = 40
// the outline swings between 20 in the notches and 40 at the tips.
bool InStar(double x, double y, double cx, double cy, double r)
{
    const double dx = x - cx, dy = y - cy;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double a = std::atan2(dy, dx);
    return d < r * (0.5 + 0.5 * std::pow(std::fabs(std::cos(2.5 * a + 1.5708)), 3.0));
}

// A jump's path: a parabola from one edge of a gap to the other.
uint32_t JumpTipPixel(int x, int y)
{
    // Rows count downwards, so the smallest y is the top of the jump: row 30 at x 48, falling to
    // about row 64 at x 17. The difference below 3 gives the curve its thickness.
    if (x > 16 && x < 80 && std::abs(y - (30 + 0.035 * (x - 48) * (x - 48))) < 3)
        return TipMark();
    // The gap is columns 30 to 66, narrower than the curve above it, so the jump starts and lands
    // over ground.
    return y > 70 && (x < 30 || x > 66) ? TipGround() : TipSky();
}

// Running: speed lines behind an arrow pointing right, over the ground.
uint32_t RunTipPixel(int x, int y)
{
    if (y > 70)
        return TipGround();
    // The head tapers to the right: its half height is 12 rows at x 60 and 0 at x 83. The shaft
    // ends where the head begins.
    const bool head = x >= 60 && x < 84 && std::abs(y - 45) <= (84 - x) / 2;
    const bool shaft = x >= 36 && x < 60 && std::abs(y - 45) <= 4;
    const bool lines = x >= 10 && x < 30 && (std::abs(y - 33) <= 1 || std::abs(y - 57) <= 1);
    return head || shaft || lines ? TipMark() : TipSky();
}

// A lucky star.
uint32_t StarTipPixel(int x, int y)
{
    // Two stars with one centre: the larger, radius 40, shows as a dark outline wherever the
    // smaller one, radius 32, does not cover it. The added 0.5 samples the middle of the pixel.
    if (InStar(x + 0.5, y + 0.5, 48, 48, 40))
        return InStar(x + 0.5, y + 0.5, 48, 48, 32) ? Argb(255, 255, 224, 64) : Argb(255, 200, 140, 20);
    return TipSky();
}

// Stomping: an arrow coming down onto a round enemy.
uint32_t StompTipPixel(int x, int y)
{
    if (y > 80)
        return TipGround();
    const double dx = x + 0.5 - 48, dy = y + 0.5 - 80;
    // The circle's centre lies on row 80 and the ground has already taken the rows below, so only
    // a dome is left, its top near row 58.
    if (dx * dx + dy * dy < 22 * 22)
        return Argb(255, 120, 80, 50);
    const bool shaft = std::abs(x - 48) <= 4 && y >= 8 && y < 34;
    // The half width shrinks from 15 at row 34 to 0 at row 53, so the arrow's tip stops a few rows
    // above the dome.
    const bool head = y >= 34 && y < 54 && std::abs(x - 48) <= (54 - y) * 3 / 4;
    return shaft || head ? TipMark() : TipSky();
}

// A checkpoint: a flag on a pole.
uint32_t CheckpointTipPixel(int x, int y)
{
    if (y > 80)
        return TipGround();
    if (x >= 30 && x < 35 && y >= 14)
        return Argb(255, 90, 60, 30);
    // The upper edge is level while the lower one rises a row every three columns, from 40 at the
    // pole to 28 at x 71, so the flag narrows outwards.
    if (x >= 35 && x < 72 && y >= 14 && y < 40 - (x - 35) / 3)
        return TipMark();
    return TipSky();
}

// Swimming: rising bubbles in water under the surface line.
uint32_t SwimTipPixel(int x, int y)
{
    if (y < 20)
        return TipSky();
    if (y < 24)
        return Argb(255, 230, 245, 255);
    // Each bubble is centre x, centre y and radius. They shrink from 9 to 4 towards the surface
    // and do not overlap, so the order of the tests does not matter.
    for (const auto& [cx, cy, r] : {std::tuple{40.0, 70.0, 9.0}, std::tuple{56.0, 46.0, 6.0}, std::tuple{46.0, 32.0, 4.0}}) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        // Squares are compared to avoid a root. The outer two pixels are the pale rim: for r = 9
        // it starts beyond a distance of 7.
        if (dx * dx + dy * dy < r * r)
            return dx * dx + dy * dy > (r - 2) * (r - 2) ? Argb(255, 235, 250, 255) : Argb(255, 90, 160, 220);
    }
    return Argb(255, 40, 110, 190);
}

// One tip. The key serves twice, as the key of the text in the database and as the picture's file
// name, so it must be unique and fit for a file name.
struct LoadingTip {
    const char* key;
    const char* text;
    uint32_t (*pixel)(int x, int y);
};

// What the tips say holds for the default keys; the controls dialog can
// bind others.
const LoadingTip kLoadingTips[] = {
    {"tu_jump",
     "Press Space to jump over gaps and onto ledges. Press it again while the cat is still rising for a second "
     "jump that carries it higher.",
     JumpTipPixel},
    {"tu_run",
     "Hold Left or Right to run; hold Shift as well to walk. Hold Ctrl to crouch: moving while crouched, the cat "
     "creeps along slowly.",
     RunTipPixel},
    {"tu_stars", "Lucky stars hide in the levels. Collect them: on the world map the bonus levels open for stars.",
     StarTipPixel},
    {"tu_stomp",
     "Jump onto an enemy from above to stomp it; the cat bounces off. Beware of armoured ones: landing on them "
     "hurts, as running into most enemies does.",
     StompTipPixel},
    {"tu_checkpoint",
     "Touch the sleeping checkpoint creature to wake it: after losing a life, the cat starts again beside it.",
     CheckpointTipPixel},
    {"tu_swim", "In the water Space swims upwards. Watch the air meter and come up for air in time.", SwimTipPixel},
};

// Writes a tip's picture as JPEG.
bool AddTipPicture(GeneratorContext& ctx, const LoadingTip& tip)
{
    // The picture takes a detour over the disk: it is saved as JPEG into the work folder, read
    // back as bytes and added to the file set.
    const int size = kTipPictureSize;
    ImageLib::Image* picture = ImageLib::AllocateImage(size, size);
    if (picture == nullptr) {
        ctx.error = "cannot make the tip picture";
        return false;
    }
    // Fills the image as rows of `size` pixels without padding, the layout the index relies on.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            picture->GetBits()[size_t(y * size + x)] = tip.pixel(x, y);
    const std::string work = ctx.workFolder + "/" + tip.key + ".jpg";
    std::vector<uint8_t> bytes;
    // The file is read only when saving succeeded. The result is kept in `ok` so that the image is
    // deleted once, on success and on failure alike.
    const bool ok = ImageLib::SaveJpeg(work, *picture) && Platform::ReadWholeFile(work, bytes);
    delete picture;
    if (!ok) {
        ctx.error = std::string("cannot write the tip picture ") + tip.key;
        return false;
    }
    ctx.files.Add(std::string("data/tutorial/") + tip.key + ".jpg", std::move(bytes));
    return true;
}

// The text goes in byte for byte: no terminator is added and line ends stay as they are.
void AddFile(GeneratorContext& ctx, const std::string& path, const std::string& text)
{
    ctx.files.Add(path, Bytes(text.begin(), text.end()));
}

// A scene of the opening or the final show: its place, the cat walking
// across it, the owl flying in at the upper right, the text. The final
// show's scenes stand still at their start while the epilogue is told, so
// they are seen from the start: no fade in.
std::string SceneIni(const char* back, int duration, int nextSceneTime, const char* textKey, bool fadeIn, bool owlFlies)
{
    // Elements are written in the order back, cat, owl. The cat's span runs from 300 to duration -
    // 300 and the owl's from 800 to duration, so a duration has to stay well above 800; the scenes
    // here use 3000 to 5000.
    IniWriter ini;
    WriteSceneMain(ini, nextSceneTime);
    WriteSceneCamera(ini, duration / 2, 1.05, fadeIn ? 0 : 255);
    // The place stands still: the camera's pan alone moves it, as far as
    // the picture reaches.
    WriteSceneElement(ini, {"back", back, 1, 0, duration, 0, 0, 0, 0, 1, 1, 255, 255, 0, 0, "linear"});
    // The cel count 4 must match the cat_walk strip. The height 330 puts the feet on the ground
    // line of the places: 94% of a 96 pixel cel is 90, and 330 + 90 = 420.
    WriteSceneElement(ini,
                      {"cat", "cat_walk", 4, 300, duration - 300, 80, 330, 520, 330, 1, 1, 255, 255, 0, 8, "linear"});
    // The owl settles whole below the top bar, ears and all.
    WriteSceneElement(
        ini, {"owl", "owl", 1, 800, duration, 620, 140, 600, 162, 0.5, 1, 0, 255, 10, 0, owlFlies ? "sin" : "cos"});
    WriteSceneText(ini, "title", textKey, 0, duration);
    return ini.Text();
}

// Numbers the sections from 0 in the order of the lines, which makes that order the order of the
// dialogue. The first of each pair has to be a name that StoryCastIni gives to a speaker.
std::string ScriptIni(std::initializer_list<std::pair<const char*, const char*>> lines)
{
    IniWriter ini;
    int i = 0;
    for (const auto& [who, key] : lines)
        IniSection(ini, std::to_string(i++), {{"char", who}, {"text", key}});
    return ini.Text();
}

}  // namespace

// Each speaker has three placings: intro, show and outro. Intro and outro are equal and have alpha
// 0, so a speaker leaves to the side it came from.
std::string StoryCastIni()
{
    IniWriter ini;
    IniSection(ini, "main", {{"baloon", "DATA\\STORY\\balloon"}, {"font", "FONT_STORY"}});
    IniSection(ini, "change", {{"time", "500"}});
    IniSection(ini, "char0",
               {{"name", "cat"}, {"image", "DATA\\STORY\\cat"}, {"ballon_x", "10"}, {"ballon_y", "0"},
                {"text_x", "10"}, {"text_y", "20"}, {"text_sx", "320"}, {"text_sy", "100"}, {"align", "0"},
                {"intro_x", "-80"}, {"intro_y", "300"}, {"intro_alpha", "0"}, {"show_x", "140"}, {"show_y", "300"},
                {"show_alpha", "255"}, {"outro_x", "-80"}, {"outro_y", "300"}, {"outro_alpha", "0"}});
    // The owl mirrors the cat on a screen 800 wide: 660 is 800 - 140, and 880 lies as far beyond
    // the right edge as -80 beyond the left.
    IniSection(ini, "char1",
               {{"name", "owl"}, {"image", "DATA\\STORY\\owl"}, {"ballon_x", "10"}, {"ballon_y", "0"},
                {"text_x", "-70"}, {"text_y", "20"}, {"text_sx", "260"}, {"text_sy", "100"}, {"align", "1"},
                {"intro_x", "880"}, {"intro_y", "300"}, {"intro_alpha", "0"}, {"show_x", "660"}, {"show_y", "300"},
                {"show_alpha", "255"}, {"outro_x", "880"}, {"outro_y", "300"}, {"outro_alpha", "0"}});
    return ini.Text();
}

// Both sections share one layout and differ in height only: 440 for "main", 10 for "tips". The x
// of 180 centres the 440 wide plate on 800, and the text box ends at 420 by 110, inside the 440 x
// 120 plate.
std::string TutorialPlatesIni()
{
    IniWriter ini;
    for (const auto& [section, y] : {std::pair{"main", 440}, std::pair{"tips", 10}})
        IniSection(ini, section,
                   {{"plate_x", "180"}, {"plate_y", IniNumber(y)}, {"plate_image", "IMG_TUTORIAL_PLATE"},
                    {"text_x", "120"}, {"text_y", "10"}, {"text_size_x", "300"}, {"text_size_y", "100"},
                    {"image_x", "60"}, {"image_y", "60"}, {"font", "FONT_TUTORIAL"}});
    return ini.Text();
}

std::string TutorialGuideIni()
{
    IniWriter ini;
    // The position in this list picks the strip and the time below, so a new section has to go in
    // among its own kind, and the loop's bound has to follow.
    const char* sections[] = {"idle",   "speak0", "speak1",      "speak2",       "speak3",
                              "speak4", "speak5", "direct_left", "direct_right", "direct_up"};
    // Ten sections share three strips: entry 0 takes "idle", 1 to 6 take "speak" and 7 to 9 take
    // "point". The time is 1200 for idle and otherwise grows with the index, from 650 for speak0
    // to 1050 for direct_up.
    for (int i = 0; i < 10; ++i) {
        const char* image = i == 0 ? "idle" : i < 7 ? "speak" : "point";
        IniSection(ini, sections[i],
                   {{"name", std::string("data\\objects\\tutorial\\") + image}, {"frames", "4"},
                    {"time", IniNumber(i == 0 ? 1200 : 600 + 50 * i)}, {"bbx", "0"}, {"bby", "0"}, {"bbxs", "64"},
                    {"bbys", "64"}, {"sprx", "0"}, {"spry", "0"}, {"reverse", "0"}});
    }
    IniSection(ini, "snd_talk", {{"name", "TUTORIAL_SPEECH1"}, {"period", "3000"}, {"offset", "500"}});
    return ini.Text();
}

// Database entries come first, then the files. Only a tip's picture can make it return false, and
// what was added up to then stays in place.
bool AddStoryData(GeneratorContext& ctx, DtmWriter& writer)
{
    const std::pair<const char*, const char*> texts[] = {
        {"STORY1_1_0", "Where has the fish gone?"},
        {"STORY1_1_1", "Follow the river down to the sea, little cat."},
        {"EPILOG_0", "The sea at last!"},
        {"EPILOG_1", "And all the fish came back."},
        {"EPILOG_2", "Home again, with a full belly."},
        {"SCENE_0", "Once upon a time..."},
        {"SCENE_1", "...the river ran dry."},
        {"FINAL_0", "The journey ends"},
        {"FINAL_1", "Friends meet again"},
        {"FINAL_2", "The end"},
        {"TXT_WIN_TITLE", "Well done!"},
        {"TXT_CONTINUE", "Continue"},
    };
    for (const auto& [key, text] : texts)
        writer.AddText(key, text);

    AddUiImage(ctx, writer, {"IMG_TUTORIAL_PLATE", "tutorial_plate", 1, 440, 120, Panel(440, 120, 200).pixels});
    // A small white image is enough, as sprAddPlane spreads it over the whole screen; 256 is its
    // 16 x 16 pixels.
    AddUiImage(ctx, writer, {"IMG_WIN_FLASH", "win_flash", 1, 16, 16, std::vector<uint32_t>(256, 0xFFFFFFFFu)});
    // Drawn once and used twice: as the back of the win screen in the database and as the file
    // scene_night further down.
    const std::vector<uint32_t> night = DrawStoryPlace(StoryPlace::kNight);
    AddUiImage(ctx, writer, {"IMG_WIN_BACK", "win_back", 1, kStoryWidth, kStoryHeight, night});

    DtmNode slide = Node("mnSlide", 1, 0, {});
    slide.children.push_back(Button("btnSkip", 680, 556, 100, "TXT_SKIP"));
    slide.children.push_back(Button("btnMenu", 20, 556, 100, "TXT_MENU"));
    writer.AddTree(std::move(slide));
    DtmNode final = Node("mnFinal", 1, 0, {});
    final.children.push_back(Button("btnSkip", 680, 556, 100, "TXT_SKIP"));
    writer.AddTree(std::move(final));
    DtmNode win = Node("mnWin", 1, 0, {});
    win.children.push_back(Node("sprBack", 3, 0, With(Rect(0, 0, 800, 600), {{"_keyImg", "IMG_WIN_BACK"}})));
    win.children.push_back(Node("firework", 3, 6, With(Rect(0, 0, 0, 0), {{"_intMaxParticles", "8000"},
                                                                          {"_intMaxEmitters", "240"}})));
    win.children.push_back(Node("sprAddPlane", 3, 0,
                                With(Rect(0, 0, 800, 600), {{"_keyImg", "IMG_WIN_FLASH"}, {"_strModeDraw", "ADD"},
                                                            {"_colorItem", "5263440"}})));
    win.children.push_back(Text("txtWin", 0, 60, 800, 60, "TXT_WIN_TITLE", "FONT_STAGE", kCream));
    win.children.push_back(Button("btnContinue", 300, 520, 200, "TXT_CONTINUE"));
    writer.AddTree(std::move(win));

    const std::string story = "data/story/";
    AddFile(ctx, story + "char.ini", StoryCastIni());
    AddFile(ctx, story + "story1-1.ini", ScriptIni({{"cat", "STORY1_1_0"}, {"owl", "STORY1_1_1"}}));
    AddFile(ctx, story + "epilog0.ini", ScriptIni({{"cat", "EPILOG_0"}}));
    AddFile(ctx, story + "epilog1.ini", ScriptIni({{"owl", "EPILOG_1"}}));
    // The owl's line is the one from the second epilogue, used again.
    AddFile(ctx, story + "epilog2.ini", ScriptIni({{"cat", "EPILOG_2"}, {"owl", "EPILOG_1"}}));
    // The opening: the valley, then the river run dry; the final show: the
    // sea at the journey's end, the friends' tree at sunset, home at night.
    AddFile(ctx, story + "scene_0.ini", SceneIni("scene_valley", 5000, 1000, "SCENE_0", true, true));
    AddFile(ctx, story + "scene_1.ini", SceneIni("scene_dry_valley", 3000, 0, "SCENE_1", true, true));
    const char* const finals[3][2] = {{"scene_seaside", "FINAL_0"}, {"scene_meadow_dusk", "FINAL_1"},
                                      {"scene_night", "FINAL_2"}};
    // The file number is the index into `finals`, so the rows' order is the order of the show.
    // Only the last scene passes false for owlFlies.
    for (int i = 0; i < 3; ++i)
        AddFile(ctx, story + "final_" + std::to_string(i) + ".ini", SceneIni(finals[i][0], 4000, 0, finals[i][1], false, i != 2));
    // The names are those passed to SceneIni above. The night place is left out because its pixels
    // exist already and are added after the loop.
    const std::pair<const char*, StoryPlace> places[] = {{"scene_valley", StoryPlace::kValley},
                                                         {"scene_dry_valley", StoryPlace::kDryValley},
                                                         {"scene_seaside", StoryPlace::kSeaside},
                                                         {"scene_meadow_dusk", StoryPlace::kMeadowDusk}};
    for (const auto& [name, place] : places)
        AddPng(ctx, story + name, {kStoryWidth, kStoryHeight, DrawStoryPlace(place)});
    AddPng(ctx, story + "scene_night", {kStoryWidth, kStoryHeight, night});
    AddPng(ctx, story + "cat", {96, 96, DrawCatPortrait(96)});
    AddPng(ctx, story + "owl", {96, 96, DrawOwl(96)});
    // Four cels of 96 x 96 stacked make a picture 384 high; SceneIni names the same count.
    AddPng(ctx, story + "cat_walk", {96, 96 * 4, DrawWalkingCat(96, 4)});
    AddPng(ctx, story + "balloon", Panel(200, 100, 230));

    AddFile(ctx, "data/tutorial/tutorial.ini", TutorialPlatesIni());
    // Text and picture of a tip are added together under one key.
    for (const LoadingTip& tip : kLoadingTips) {
        writer.AddText(tip.key, tip.text);
        if (!AddTipPicture(ctx, tip))
            return false;
    }
    // The same folder that TutorialGuideIni writes with backslashes. Its three strips have 4 cels
    // of 64 x 64, as the frames and box entries there say.
    const std::string guide = "data/objects/tutorial/";
    AddFile(ctx, guide + "tutorial.ini", TutorialGuideIni());
    // The guide is the owl.
    AddPng(ctx, guide + "idle", {64, 64 * 4, DrawOwlStrip(64, 4, OwlPose::kIdle)});
    AddPng(ctx, guide + "speak", {64, 64 * 4, DrawOwlStrip(64, 4, OwlPose::kSpeaking)});
    AddPng(ctx, guide + "point", {64, 64 * 4, DrawOwlStrip(64, 4, OwlPose::kPointing)});
    return true;
}

// Keeps the order of the table.
std::vector<std::string> TipKeys()
{
    std::vector<std::string> keys;
    for (const LoadingTip& tip : kLoadingTips)
        keys.push_back(tip.key);
    return keys;
}

// The prototype carries just the two flags, while the tip's key is a property of the placed
// object. The 64 x 64 size agrees with the box in TutorialGuideIni.
void AddTutorialGuide(MapWriter::Map& level, int32_t layer, float x, float y, const char* tipKey)
{
    const uint16_t proto = MapWriter::AddProto(
        level, kTypeTutorial, {MapWriter::Byte(PROP_DYNAMIC, 1), MapWriter::Byte(PROP_UPDATED, 1)});
    MapWriter::AddObject(level, proto, layer, x, y, 64, 64, {MapWriter::String(PROP_TUTORIAL_TIP_KEY, tipKey)});
}

}  // namespace DataGen
