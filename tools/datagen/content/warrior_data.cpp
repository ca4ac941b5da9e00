// The warrior and hazard sample data.
#include "tools/datagen/content/warrior_data.hpp"

#include <cmath>
#include <functional>
#include <utility>

#include "tools/datagen/formats/ini_writer.hpp"
#include "tools/datagen/formats/tga_writer.hpp"

namespace DataGen {

namespace {

using MapWriter::Byte;
using MapWriter::I16;
using MapWriter::Property;
using MapWriter::String;
using MapWriter::U16;
using MapWriter::U32;

using KeyList = std::vector<std::pair<const char*, const char*>>;

// Writes the pairs in list order and leaves the section open, so an ini.Key call made right after
// this one still lands in the same section.
void Keys(IniWriter& ini, const char* section, const KeyList& keys)
{
    ini.Section(section);
    for (const auto& [name, value] : keys)
        ini.Key(name, value);
}

// One animation section: the strip, its cel count and one pass in ms.
void Animation(IniWriter& ini, const char* section, const std::string& strip, int frames, int time)
{
    // The section stays open on return. BuildKindIni relies on this to add "reverse", and
    // BuildMineIni to add the mine's geometry, so neither may open another section in between.
    ini.Section(section);
    ini.Key("name", strip);
    ini.Key("frames", std::to_string(frames));
    ini.Key("time", std::to_string(time));
}

// The geometry every animation of a warrior shares: a 48 x 48 sprite
// standing on the position, a box of 36 x 36 above it.
void WarriorGeometry(IniWriter& ini)
{
    // The offsets follow from the sizes: -24 is half of the 48 wide cel and -48 its full height,
    // which puts the bottom edge on the position. The box is centred the same way, -18 being half
    // of 36. A change of kCel needs new numbers here.
    Keys(ini, "default", {{"sprx", "-24"}, {"spry", "-48"}, {"bbx", "-18"}, {"bby", "-36"}, {"bbxs", "36"},
                          {"bbys", "36"}});
}

// Side of a square warrior cel in pixels. The painters below place their shapes by fixed
// coordinates such as 24, 27 and 46 that suit this size, so it cannot be changed alone.
constexpr int kCel = 48;
// Alpha and colour are both zero. Black from Opaque is 0xFF000000, so a black pixel stays distinct
// from an empty one.
constexpr uint32_t kTransparent = 0;

// Colours travel as 0xRRGGBB without alpha until a pixel is decided; this sets the top byte to
// full.
uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

// Halves each of the three channels. The top byte comes back clear, so the result has to go
// through Opaque before it is used as a pixel.
uint32_t Darker(uint32_t rgb)
{
    // The mask drops the bit that the shift pushes from one channel into the next: 0xB59B6A shifts
    // to 0x5ACDB5 and is masked to 0x5A4D35, which is each channel halved and rounded down.
    return ((rgb >> 1) & 0x7F7F7Fu);
}

// The poses of a warrior strip.
enum Pose { POSE_IDLE, POSE_WALK, POSE_ATTACK, POSE_THROW, POSE_SLEEP, POSE_EAT, POSE_BALL, POSE_POUNCE };

// True on the edge as well as inside. The radii are divided by, so neither may be zero; callers
// that shrink a radius for an inner ellipse need to start from more than they take off.
bool InEllipse(float x, float y, float cx, float cy, float rx, float ry)
{
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

// What sets one animal apart; the defaults draw a plain four-legged one.
struct AnimalLook {
    // Both colours are 0xRRGGBB. A look that leaves mark at 0 is fine as long as it turns on no
    // feature drawn in that colour, as the dog and the archer do.
    uint32_t body = 0;
    uint32_t mark = 0;           // ears, eye patches, legs, spots, teeth
    float bodyRx = 15.0f, bodyRy = 9.5f;
    float headRx = 7.5f, headRy = 7.0f;
    // Round ears are small discs at the top rear of the head, pointed ones triangles; both use the
    // mark colour and are drawn over the head.
    enum Ears { EARS_NONE, EARS_ROUND, EARS_POINTED } ears = EARS_NONE;
    // Zero means no snout. The length is measured from the centre of the head to the centre of the
    // snout, not from the head's edge.
    float snout = 0;             // snout length ahead of the head
    bool eyePatch = false;       // a dark patch round the eye, dark legs
    bool spots = false;          // rosettes over the body
    bool mane = false;           // a dark ridge along the back
    // Takes the place of the body branch in PaintAnimal, so spots and mane have no effect on a
    // look with a shell.
    bool shell = false;          // a domed shell in place of the body
    bool spines = false;         // spines over the back
    bool flatTail = false;       // a broad flat tail and front teeth
    bool longTail = false;       // a thin tail curling up
    // Read in the throwing pose alone, so it matters just for looks that have such a strip.
    bool bow = true;             // throws with a bow, else lifts a stone
};

// Colour of the pixel if it lies on one of four upright legs, else transparent. PaintAnimal calls
// it last, so the legs show only where no other part was hit.
uint32_t PaintLegs(float x, float y, float bodyY, float phase, Pose pose, float spread, uint32_t rgb)
{
    // Legs start 6 below the body's centre and stop at 46, which leaves the last two pixel rows of
    // the cel empty. With the body at 28 they cover 34 to 46.
    if (y <= bodyY + 6.0f || y >= 46.0f)
        return kTransparent;
    // Over the four walking cels the phase gives a swing of 0, 3, 0 and -3 pixels. A pounce holds
    // the legs at a fixed 5, and the other poses keep them still.
    const float swing = pose == POSE_WALK ? 3.0f * std::sin(phase) : pose == POSE_POUNCE ? 5.0f : 0.0f;
    // Neighbouring legs swing against each other. With a spread of 10 they stand at 17, 23, 31 and
    // 37; a swing of 3 brings them to 20, 20, 34 and 34, so each pair meets, and -3 moves the
    // pairs apart to 14, 26, 28 and 40.
    const float legs[4] = {27.0f - spread + swing, 27.0f - spread + 6.0f - swing, 27.0f + spread - 6.0f + swing,
                           27.0f + spread - swing};
    for (float leg : legs)
        if (std::fabs(x - leg) < 1.8f)
            return Opaque(rgb);
    return kTransparent;
}

// A rolled-up hedgehog: a ball of spines round a lighter face, the spines'
// tips shifting round by the cel so that a roll shows even unturned.
uint32_t PaintBall(float x, float y, int cel, const AnimalLook& look)
{
    // The ball is built of rings about (24, 35): face to radius 6, body to 10, spine tips to 12.5.
    // The lowest tip thus reaches 47.5, just inside the cel.
    const float dx = x - 24.0f, dy = y - 35.0f, r = std::hypot(dx, dy);
    if (r < 6.0f)
        return Opaque(look.mark);
    if (r < 10.0f)
        return Opaque(look.body);
    // The angle is counted in twelfths of a turn, one unit per spine, so the distance to the
    // nearest whole number is the distance to a spine's axis. Each cel adds a quarter unit: after
    // four cels the pattern has moved by one whole spine and the roll loops without a jump.
    const float angle = std::atan2(dy, dx) * 12.0f / 6.2831853f + float(cel) * 0.25f;
    const float toSpine = std::fabs(angle - std::round(angle));
    // The allowed distance shrinks outwards, which makes the spines taper: 0.35 of a unit at
    // radius 10, 0.175 at 11.25 and nothing at 12.5.
    return r < 12.5f && toSpine < 0.35f * (12.5f - r) / 2.5f ? Opaque(Darker(look.body)) : kTransparent;
}

// One cel of an animal facing left: body, head with an eye, four legs and
// the look's features; the pose moves them by the cel number.
uint32_t PaintAnimal(float x, float y, int cel, Pose pose, const AnimalLook& look)
{
    // The ball has its own centre and rings, so none of the body, head and leg positions below
    // apply to it.
    if (pose == POSE_BALL)
        return PaintBall(x, y, cel, look);
    const uint32_t rgb = look.body;
    // A quarter turn per cel, so the sine runs 0, 1, 0, -1 over a strip of four and the fifth step
    // would equal the first. Strips of another length that use the phase would jump when they
    // loop.
    const float phase = float(cel) * 1.5707963f;
    const float bob = pose == POSE_IDLE || pose == POSE_EAT ? std::sin(phase) : 0.0f;
    // Pixels the head moves forward, to the left. An attack pushes it out by 0, 1.5, 3 and 4.5
    // over its cels, and the same strip played in reverse draws it back.
    const float lunge = pose == POSE_ATTACK ? 1.5f * float(cel) : pose == POSE_POUNCE ? 4.0f : 0.0f;
    const bool lying = pose == POSE_SLEEP;
    // Negative because y grows downwards: the leaping body and head sit 4 pixels higher.
    const float lift = pose == POSE_POUNCE ? -4.0f : 0.0f;
    // Asleep, the body sinks by 10 and gets 2.5 flatter. With the default height radius of 9.5 it
    // then ends at 38 + 7 = 45, close to where the feet stand when awake.
    const float bodyY = (lying ? 38.0f : 28.0f + bob) + lift;
    const float bodyRy = lying ? look.bodyRy - 2.5f : look.bodyRy;
    // A sleeping turtle has drawn head and legs into its shell.
    const bool tucked = lying && look.shell;
    // The head hangs on the front end of the body, one pixel further out, so a longer body moves
    // it left. The default look puts its centre at 27 - 15 - 1 = 11, and its radius of 7.5
    // overlaps the body enough to leave no gap.
    const float headX = 27.0f - look.bodyRx - 1.0f - lunge, headY = (lying ? 39.0f : 21.0f + bob) + lift;
    const float eyeX = headX - 3.0f, eyeY = headY - 1.0f;
    if (!tucked) {
        // The eye: a dot awake, a line asleep.
        if (lying ? (std::fabs(y - headY) < 0.7f && x > headX - 5.0f && x < headX - 1.0f)
                  : InEllipse(x, y, eyeX, eyeY, 1.5f, 1.5f))
            return Opaque(look.eyePatch ? 0xF0F0F0 : 0x101010);
        // Comes after the eye, so the light eye stays visible on top of its dark patch.
        if (look.eyePatch && InEllipse(x, y, eyeX, eyeY, 3.0f, 2.5f))
            return Opaque(look.mark);
        // Placed by the front of the snout and tested ahead of it, or the snout would cover the
        // upper part of the teeth. For the beaver at rest they span 8 to 11 across and 24 to 28
        // down.
        if (look.flatTail && !lying && x > headX - look.snout - 2.0f && x < headX - look.snout + 1.0f &&
            y > headY + 3.0f && y < headY + 7.0f)
            return Opaque(0xF4F0D8);  // the front teeth
        // The snout is one ellipse with a small black nose inside its front end, 3 pixels ahead of
        // the snout's centre.
        if (look.snout > 0.0f && InEllipse(x, y, headX - look.snout, headY + 2.0f, 4.0f, 3.0f))
            return Opaque(InEllipse(x, y, headX - look.snout - 3.0f, headY + 1.0f, 1.0f, 1.0f) ? 0x101010
                                                                                            : Darker(rgb));
        if (look.ears == AnimalLook::EARS_ROUND && InEllipse(x, y, headX + 3.0f, headY - look.headRy + 1.0f, 3.0f, 3.0f))
            return Opaque(look.mark);
        // The ear starts 5 above the top of the head and ends 3 below it, widening from nothing at
        // the tip to 2.8 on either side. The overlap joins it to the head.
        const float earTip = headY - look.headRy - 5.0f;
        if (look.ears == AnimalLook::EARS_POINTED && y > earTip && y < earTip + 8.0f &&
            std::fabs(x - headX - 2.0f) < (y - earTip) * 0.35f)
            return Opaque(look.mark);
        // The inner ellipse is 1.5 smaller, which leaves a darker outline of that width round the
        // head. The body below gets its outline in the same way.
        if (InEllipse(x, y, headX, headY, look.headRx, look.headRy))
            return Opaque(InEllipse(x, y, headX, headY, look.headRx - 1.5f, look.headRy - 1.5f) ? rgb : Darker(rgb));
    }
    // Rear end of the body. Both tails are fixed to it and the standing spines are bounded by it,
    // so these follow a change of the body's length.
    const float backX = 27.0f + look.bodyRx;
    if (look.flatTail && InEllipse(x, y, backX + 2.0f, bodyY + 5.0f, 5.0f, 2.5f))
        return Opaque(look.mark);
    // The tail rises with the square of the distance behind the back: 0.08 * 8 * 8 is about 5
    // pixels at its far end. bodyY already holds the bob, so taking the bob off again keeps the
    // tail still while an idle body moves up and down.
    if (look.longTail && x > backX - 2.0f && x < backX + 8.0f &&
        std::fabs(y - (bodyY - 2.0f - 0.08f * (x - backX) * (x - backX) - bob)) < 1.2f)
        return Opaque(look.mark);
    // The dome is an ellipse centred 3 below the body's centre and cut off flat there. Its height
    // radius is larger by the same 3, so its top stays where the top of an upright body would be.
    if (look.shell) {
        // A domed shell with a lighter rim and a pattern of plates.
        if (y < bodyY + 3.0f && InEllipse(x, y, 27.0f, bodyY + 3.0f, look.bodyRx, look.bodyRy + 3.0f)) {
            // Upright seams lie 7 pixels apart, and one level seam runs 4 above the body's centre.
            // For the turtle the upright ones fall at 15.5, 22.5, 29.5 and 36.5, each one pixel
            // column wide.
            const bool seam = std::fabs(std::fmod(x + 100.0f, 7.0f) - 3.5f) < 0.6f || std::fabs(y - bodyY + 4.0f) < 0.6f;
            return Opaque(y > bodyY + 0.5f ? look.mark : seam ? Darker(rgb) : rgb);
        }
    } else if (InEllipse(x, y, 27.0f, bodyY, look.bodyRx, bodyRy)) {
        const bool inner = InEllipse(x, y, 27.0f, bodyY, look.bodyRx - 1.5f, bodyRy - 1.5f);
        // Spines cover the upper part of the body behind x = 22; the front stays plain next to the
        // head. Adding part of y to x slants the stripes, of which 1.2 in every 3 pixels are dark.
        if (look.spines && y < bodyY + 1.0f && x > 22.0f) {
            const float t = std::fmod(x + y * 0.6f + 100.0f, 3.0f);
            return Opaque(t < 1.2f ? Darker(rgb) : 0xE8DCC0);
        }
        // A band along the top 3 pixels of the body. It is tested before the spots, so the ridge
        // is not broken by them.
        if (look.mane && y < bodyY - bodyRy + 3.0f)
            return Opaque(look.mark);
        // A spot appears where an upright stripe and a diagonal one cross, both repeating every 6
        // pixels. Asking for the inner ellipse keeps the outline free of spots.
        if (look.spots && inner && std::fabs(std::fmod(x + 100.0f, 6.0f) - 3.0f) < 1.2f &&
            std::fabs(std::fmod(y + 1.0f * x + 100.0f, 6.0f) - 3.0f) < 1.2f)
            return Opaque(look.mark);
        return Opaque(inner ? rgb : Darker(rgb));
    }
    // The body branch has already returned for pixels within the body, so this fills just the ring
    // outside it, up to 3 pixels further back and 3.5 higher, with one pixel column in three. A
    // sleeping animal shows none.
    if (look.spines && !lying && y < bodyY && x > 20.0f && x < backX + 2.0f) {
        // Spines standing out of the back.
        const float reach = look.bodyRy + 3.5f;
        if (InEllipse(x, y, 27.0f, bodyY, look.bodyRx + 3.0f, reach) && std::fmod(x + 100.0f, 3.0f) < 1.0f)
            return Opaque(Darker(rgb));
    }
    // A bow held up while throwing, or a stone lifted over the head.
    if (pose == POSE_THROW) {
        // The left half of a ring of radius 9 about (18, 16), two pixels thick. Head and body were
        // tested earlier and cover the part of the bow that lies behind them.
        if (look.bow && std::fabs(std::hypot(x - 18.0f, y - 16.0f) - 9.0f) < 1.0f && x < 18.0f)
            return Opaque(0x6B3E1A);
        // The stone moves 2 pixels forward and 1 down with each cel and is gone on the fourth, as
        // if let go. For the hippo its centre goes from (11, 10) through (9, 11) to (7, 12).
        if (!look.bow && cel < 3 && InEllipse(x, y, headX + 2.0f - 2.0f * float(cel), headY - 11.0f + float(cel), 4.0f, 3.5f))
            return Opaque(0x8A8A8A);
    }
    // A stalk of bamboo held to the mouth while eating.
    if (pose == POSE_EAT && std::fabs((x - headX + 4.0f) + 0.5f * (y - headY)) < 1.2f && y > headY - 8.0f &&
        y < headY + 10.0f)
        return Opaque(std::fmod(y + 100.0f, 5.0f) < 0.8f ? 0x3E6B20 : 0x6CB040);
    // A sleeping animal lies on the ground, so it gets no legs.
    if (lying || tucked)
        return kTransparent;
    // Keeps the outer legs 5 pixels inside the ends of the body, whatever its length: the
    // hedgehog's 12 gives legs at 20, 26, 28 and 34, the hippo's 17 gives 15, 21, 33 and 39.
    const float spread = look.bodyRx - 5.0f;
    return PaintLegs(x, y, bodyY, phase, pose, spread, look.eyePatch ? look.mark : Darker(rgb));
}

// An image of `frames` cels of width x height stacked vertically, each
// pixel painted at its centre.
EnemySprite Paint(const std::string& path, int width, int height,
                  const std::function<uint32_t(float x, float y, int cel)>& paint, int frames = 1)
{
    // The height stored is that of the whole stack, not of one cel, as the encoder needs it to
    // match the pixel count.
    EnemySprite image{path, width, height * frames, std::vector<uint32_t>(size_t(width) * size_t(height * frames))};
    // Each cel starts height rows below the one before. Row 5 of cel 2 in a warrior strip is row 2
    // * 48 + 5 = 101 of the image. The painter sees coordinates local to its cel, plus half a
    // pixel.
    for (int cel = 0; cel < frames; ++cel)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.pixels[size_t(cel * height + y) * size_t(width) + size_t(x)] =
                    paint(float(x) + 0.5f, float(y) + 0.5f, cel);
    return image;
}

EnemySprite Strip(const std::string& path, int frames, Pose pose, const AnimalLook& look)
{
    return Paint(
        path, kCel, kCel, [pose, look](float x, float y, int cel) { return PaintAnimal(x, y, cel, pose, look); },
        frames);
}

// For animals without features of their own: the default look in the given colour, with no ears,
// snout or tail, throwing with a bow.
EnemySprite Strip(const std::string& path, int frames, Pose pose, uint32_t rgb)
{
    AnimalLook look;
    look.body = rgb;
    return Strip(path, frames, pose, look);
}

constexpr uint32_t kDogColour = 0xB07840;
constexpr uint32_t kArcherColour = 0x6E8C3A;

// The game names of the strips ("data\objects\...") and their files.
std::string GameName(const std::string& file)
{
    // Cuts the last four characters without looking at them, so the path has to end in a
    // three-letter extension. "data/objects/dog/dog_idle.tga" becomes "data\objects\dog\dog_idle".
    std::string name = file.substr(0, file.size() - 4);  // without ".tga"
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

// These paths serve twice: as the file written by DrawWarriorImages and, through GameName, as the
// strip name in the INI text. Sharing one constant keeps the two in step.
const std::string kDogIdle = "data/objects/dog/dog_idle.tga";
const std::string kDogMove = "data/objects/dog/dog_move.tga";
const std::string kDogBite = "data/objects/dog/dog_bite.tga";
const std::string kArcherIdle = "data/objects/archer/archer_idle.tga";
const std::string kArcherMove = "data/objects/archer/archer_move.tga";
const std::string kArcherAttack = "data/objects/archer/archer_attack.tga";
const std::string kArcherThrow = "data/objects/archer/archer_throw.tga";
const std::string kArcherSleep = "data/objects/archer/archer_sleep.tga";
const std::string kMineStrip = "data/objects/mine/mine.tga";

// ---- the other seven kinds, each described by a table row: its look, its
// strips (one pose each) and the animations cut from them, its tuning and
// sounds.

struct KindStrip {
    // Also the key by which an animation finds its strip, so it has to be unique within a kind.
    const char* suffix;  // file "<kind>_<suffix>.tga"
    Pose pose;
    int frames;
};

struct KindAnimation {
    const char* section;
    // Compared by text with the suffixes above. A name that matches none would give the animation
    // a frame count of 0 and the path of an image that is not drawn.
    const char* strip;  // a suffix of the kind's strips
    int time;           // ms
    // Plays a strip backwards, so that one drawing can serve a move and its return, such as the
    // hedgehog's curling and uncurling.
    bool reverse = false;
};

// Rows in OtherKinds fill the fields by position, so a new field or a changed order here means
// going through every row.
struct KindSpec {
    const char* name;    // the folder and the strips' prefix
    // Null when the two agree. The jaguar's "bars" gives data/objects/bars/jaguar_idle.tga for an
    // image and data/objects/bars/bars.ini for its settings.
    const char* folder;  // when the INI file's folder differs from the name
    AnimalLook look;
    std::vector<KindStrip> strips;
    std::vector<KindAnimation> animations;
    // Written out as the sections "param", "sound", "snd_step" and "snd_run", in that order. An
    // empty run list leaves out its section.
    KeyList params, sounds, step, run;
    // Kept as text because it goes into the INI unchanged, like the two drop values below.
    const char* collDamage;
    const char* dropMin;
    const char* dropDelta;
};

std::string KindFolder(const KindSpec& kind)
{
    return std::string("data/objects/") + (kind.folder != nullptr ? kind.folder : kind.name) + "/";
}

// Used for both the image file and, after GameName, the INI entry, so the two cannot disagree. The
// folder and the file prefix may differ, as for the jaguar.
std::string KindStripFile(const KindSpec& kind, const char* suffix)
{
    return KindFolder(kind) + kind.name + "_" + suffix + ".tga";
}

// Starts from the defaults and lets the callback change what differs, so a table row names just
// its own features. The callback runs after the colours are set.
AnimalLook Look(uint32_t body, uint32_t mark, const std::function<void(AnimalLook&)>& features)
{
    AnimalLook look;
    look.body = body;
    look.mark = mark;
    features(look);
    return look;
}

// Keys every kind shares: its fall, its damping while standing.
const KeyList kCommonParams = {{"gravity", "0.5"}, {"damp", "0.9"}, {"idle_damp", "0.8"}};

const std::vector<KindSpec>& OtherKinds()
{
    // Built on the first call and kept until the program ends, so the reference stays valid and
    // later calls cost nothing. The order of the rows is the order in which images and INI files
    // are added.
    static const std::vector<KindSpec> kinds = {
        // A panda: slow, sleeps until the hero comes near, chews bamboo
        // while idle and slaps with a pause between slaps.
        {"panda", nullptr, Look(0xF2F2EE, 0x1C1C1C, [](AnimalLook& l) {
             l.ears = AnimalLook::EARS_ROUND;
             // Besides the patch this gives a light eye and paints the legs in the mark colour
             // instead of a darker body colour.
             l.eyePatch = true;
             l.bodyRx = 16.0f;
             l.bodyRy = 10.5f;
             l.headRx = 8.0f;
             l.headRy = 7.5f;
         }),
         {{"idle", POSE_IDLE, 4}, {"eat", POSE_EAT, 4}, {"move", POSE_WALK, 4}, {"slap", POSE_ATTACK, 4},
          {"sleep", POSE_SLEEP, 2}},
         {{"idle0", "idle", 900}, {"idle1", "eat", 1200}, {"move", "move", 700}, {"attack_intro", "slap", 300},
          {"hit_start", "slap", 200}, {"hit_delay", "idle", 400}, {"attack_outro", "slap", 300, true},
          {"sleep", "sleep", 1800}, {"sleep_out", "sleep", 400}},
         {{"accel", "0.2"}, {"max_velocity", "0.9"}, {"attack_dist", "28"}, {"attack_delta", "10"},
          {"attack_damp", "0.8"}, {"damage_power", "1"}, {"hit_dist", "24"}, {"hit_delay", "500"},
          {"watch_dist", "180"}},
         {{"stun", "PANDA_STUN"}, {"attack", "PANDA_ATTACK"}, {"sleep", "DOG_SLEEP"}},
         {{"name", "MEDIUM_MONSTER_STEP"}, {"period", "450"}, {"offset", "0"}},
         {},
         "1", "2", "3"},
        // A hyena: spotted, a dark mane; runs after the hero and bites with
        // a lunge.
        {"hiena", nullptr, Look(0xB59B6A, 0x4A3A28, [](AnimalLook& l) {
             l.ears = AnimalLook::EARS_POINTED;
             l.spots = true;
             l.mane = true;
             // With the head's centre at 11 the snout's centre is at 5 and its front at 1, so at
             // rest there is hardly room for a longer one in the cel.
             l.snout = 6.0f;
             l.headRx = 6.5f;
             l.headRy = 6.0f;
         }),
         {{"idle", POSE_IDLE, 4}, {"move", POSE_WALK, 4}, {"bite", POSE_ATTACK, 4}},
         {{"idle0", "idle", 700}, {"idle1", "idle", 1100}, {"move", "move", 450}, {"run", "move", 250},
          {"hit_prefix", "bite", 150}, {"hit_start", "bite", 200}, {"hit_delay", "idle", 300}},
         {{"accel", "0.3"}, {"max_velocity", "1.4"}, {"run_dist", "200"}, {"run_accel", "0.5"},
          {"max_run_velocity", "3.2"}, {"run_damp", "0.9"}, {"attack_dist", "30"}, {"attack_delta", "10"},
          {"attack_accel", "0.5"}, {"max_attack_velocity", "3"}, {"attack_damp", "0.85"}, {"attack_imp_x", "1.5"},
          {"attack_imp_time", "150"}, {"damage_power", "1"}, {"hit_dist", "22"}, {"hit_delay", "300"}},
         {{"stun", "HIENNA_STUN"}, {"attack", "HIENNA_ATTACK"}},
         {{"name", "SMALL_MONSTER_STEP"}, {"period", "300"}, {"offset", "0"}},
         {{"name", "SMALL_MONSTER_STEP"}, {"period", "200"}, {"offset", "50"}},
         "1", "2", "2"},
        // A hippo: broad and slow, lobs stones at the hero from afar and
        // butts when near.
        {"hippo", nullptr, Look(0x8C8CA8, 0x5A5A70, [](AnimalLook& l) {
             l.ears = AnimalLook::EARS_ROUND;
             l.bow = false;
             l.snout = 5.0f;
             // The widest body of the table. It moves the head's centre to 27 - 17 - 1 = 9, where
             // the snout just touches the left edge of the cel at rest.
             l.bodyRx = 17.0f;
             l.bodyRy = 12.0f;
             l.headRx = 8.5f;
             l.headRy = 8.0f;
         }),
         {{"idle", POSE_IDLE, 4}, {"move", POSE_WALK, 4}, {"butt", POSE_ATTACK, 4}, {"throw", POSE_THROW, 4}},
         {{"idle0", "idle", 1000}, {"idle1", "idle", 1400}, {"move", "move", 800}, {"attack_intro", "butt", 300},
          {"hit_start", "butt", 250}, {"attack_outro", "butt", 300, true}, {"throw_in", "throw", 500},
          {"throw_out", "throw", 300, true}, {"throw_delay", "idle", 900}},
         {{"accel", "0.15"}, {"max_velocity", "0.8"}, {"attack_dist", "30"}, {"attack_delta", "12"},
          {"attack_accel", "0.2"}, {"max_attack_velocity", "1.5"}, {"attack_damp", "0.85"}, {"attack_imp_x", "0.8"},
          {"attack_imp_time", "200"}, {"damage_power", "1"}, {"hit_dist", "26"}, {"throw_id", "1"},
          {"throw_dist", "260"}, {"throw_delay", "900"}},
         {{"stun", "HIPPO_STUN"}, {"attack", "HIPPO_ATTACK"}, {"fire", "HIPPO_FIRE"}},
         {{"name", "LARGE_MONSTER_STEP"}, {"period", "500"}, {"offset", "0"}},
         {},
         "1", "3", "3"},
        // A beaver: a flat tail and front teeth; at the end of each idle it
        // throws a burst of three stones ahead, and gnaws when near.
        {"beaver", nullptr, Look(0x7A4A26, 0x3E2814, [](AnimalLook& l) {
             l.ears = AnimalLook::EARS_ROUND;
             // One switch for both the tail and the front teeth; the teeth are placed by the snout
             // length set below.
             l.flatTail = true;
             l.bow = false;
             l.snout = 3.0f;
             l.bodyRx = 13.0f;
             l.bodyRy = 10.0f;
         }),
         {{"idle", POSE_IDLE, 4}, {"move", POSE_WALK, 4}, {"gnaw", POSE_ATTACK, 4}, {"throw", POSE_THROW, 4}},
         {{"idle0", "idle", 800}, {"move", "move", 500}, {"hit_start", "gnaw", 300}, {"hit_delay", "idle", 400},
          {"throw_in", "throw", 250}, {"throw_out", "throw", 150, true}},
         {{"accel", "0.25"}, {"max_velocity", "1.1"}, {"attack_dist", "24"}, {"attack_delta", "8"},
          {"attack_damp", "0.8"}, {"damage_power", "1"}, {"hit_dist", "20"}, {"hit_delay", "400"},
          {"throw_id", "1"}, {"throw_dist", "220"}, {"throw_rapid", "3"}},
         {{"stun", "BEAVER_STUN"}, {"attack", "BEAVER_ATTACK"}, {"fire", "BEAVER_ATTACK"}},
         {{"name", "SMALL_MONSTER_STEP"}, {"period", "300"}, {"offset", "0"}},
         {},
         "1", "1", "2"},
        // A hedgehog: curls into a spiny ball, rolls at the hero spinning
        // (its touch hurts while rolled up), then uncurls.
        {"hedgehog", nullptr, Look(0x6E5A44, 0xD8C4A0, [](AnimalLook& l) {
             // This look has no ears, patches or spots, so its mark colour shows up just as the
             // face of the rolled-up ball.
             l.spines = true;
             l.snout = 4.0f;
             l.bodyRx = 12.0f;
             l.bodyRy = 8.5f;
             l.headRx = 6.0f;
             l.headRy = 5.5f;
         }),
         {{"idle", POSE_IDLE, 4}, {"move", POSE_WALK, 4}, {"curl", POSE_BALL, 2}, {"roll", POSE_BALL, 4}},
         {{"idle0", "idle", 800}, {"move", "move", 500}, {"attack_intro", "curl", 200}, {"hit_start", "roll", 300},
          {"hit_process", "roll", 300}, {"hit_delay", "roll", 400}, {"attack_outro", "curl", 200, true}},
         {{"accel", "0.2"}, {"max_velocity", "1"}, {"attack_dist", "120"}, {"attack_delta", "10"},
          {"attack_accel", "0.4"}, {"max_attack_velocity", "4"}, {"attack_damp", "0.97"}, {"attack_rotate", "720"},
          {"damage_power", "1"}, {"hit_dist", "20"},
          {"hit_delay", "400"}, {"damage_on_attack", "1"}},
         {{"stun", "HEDGEHOG_STUN"}, {"attack", "HEDGEHOG_ATTACK"}},
         {{"name", "SMALL_MONSTER_STEP"}, {"period", "300"}, {"offset", "0"}},
         {{"name", "STONE_MOVE"}, {"period", "0"}, {"offset", "0"}},
         "1", "1", "2"},
        // A turtle: very slow, sleeps drawn into its shell until the hero
        // comes near, and bites after a long wind-up.
        {"turtle", nullptr, Look(0x4E8A3C, 0xC8B070, [](AnimalLook& l) {
             // The mark colour becomes the shell's lower rim. Asleep, head and legs are skipped
             // and the shell alone is drawn.
             l.shell = true;
             l.bodyRx = 15.0f;
             l.bodyRy = 10.0f;
             l.headRx = 5.5f;
             l.headRy = 5.0f;
         }),
         {{"idle", POSE_IDLE, 4}, {"move", POSE_WALK, 4}, {"bite", POSE_ATTACK, 4}, {"sleep", POSE_SLEEP, 2}},
         {{"idle0", "idle", 1200}, {"move", "move", 900}, {"hit_prefix", "bite", 400}, {"hit_start", "bite", 200},
          {"hit_delay", "idle", 600}, {"sleep", "sleep", 2000}, {"sleep_out", "sleep", 600}},
         {{"accel", "0.1"}, {"max_velocity", "0.6"}, {"attack_dist", "22"}, {"attack_delta", "8"},
          {"attack_damp", "0.8"}, {"damage_power", "1"}, {"hit_dist", "18"}, {"hit_delay", "600"},
          {"watch_dist", "150"}},
         {{"stun", "TURTLE_STUN"}, {"sleep", "DOG_SLEEP"}},
         {{"name", "SMALL_MONSTER_STEP"}, {"period", "600"}, {"offset", "0"}},
         {},
         "1", "1", "1"},
        // A jaguar: spotted, a long tail, four idles; runs fast after the
        // hero and pounces with a leap.
        {"jaguar", "bars", Look(0xD8A040, 0x3A2A14, [](AnimalLook& l) {
             l.ears = AnimalLook::EARS_ROUND;
             l.spots = true;
             // The tail starts near x = 40 and is limited by the right edge of the cel, which is
             // nearer than the 8 pixels the painter allows it behind the back.
             l.longTail = true;
             l.snout = 3.0f;
             l.headRx = 7.0f;
             l.headRy = 6.5f;
         }),
         {{"idle", POSE_IDLE, 4}, {"move", POSE_WALK, 4}, {"crouch", POSE_ATTACK, 4}, {"pounce", POSE_POUNCE, 2}},
         {{"idle0", "idle", 800}, {"idle1", "idle", 1100}, {"idle2", "idle", 600}, {"idle3", "idle", 1400},
          {"move", "move", 450}, {"run", "move", 220}, {"hit_prefix", "crouch", 300}, {"hit_start", "pounce", 200},
          {"hit_postfix", "crouch", 200, true}, {"attack_outro", "idle", 300}},
         {{"accel", "0.35"}, {"max_velocity", "1.6"}, {"run_dist", "260"}, {"run_accel", "0.6"},
          {"max_run_velocity", "4"}, {"run_damp", "0.9"}, {"attack_dist", "60"}, {"attack_delta", "12"},
          {"attack_accel", "0.5"}, {"max_attack_velocity", "4"}, {"attack_damp", "0.85"}, {"attack_imp_x", "1.2"},
          {"attack_imp_y", "-1.5"}, {"attack_imp_time", "200"}, {"damage_power", "1"}, {"hit_dist", "24"},
          {"hit_delay", "300"}},
         {{"stun", "BARS_STUN"}, {"attack", "BARS_ATTACK"}},
         {{"name", "MEDIUM_MONSTER_STEP"}, {"period", "350"}, {"offset", "0"}},
         {{"name", "MEDIUM_MONSTER_STEP"}, {"period", "200"}, {"offset", "80"}},
         "1", "2", "3"},
    };
    return kinds;
}

// Turns one table row into INI text: geometry first, then a section for each animation, then
// tuning, sounds, damage and drops.
std::string BuildKindIni(const KindSpec& kind)
{
    IniWriter ini;
    WarriorGeometry(ini);
    for (const KindAnimation& a : kind.animations) {
        // The frame count is the strip's, so every animation cut from one
        // strip agrees on it.
        int frames = 0;
        // Searches all the strips by suffix; the count stays 0 if none matches.
        for (const KindStrip& strip : kind.strips)
            if (std::string(strip.suffix) == a.strip)
                frames = strip.frames;
        Animation(ini, a.section, GameName(KindStripFile(kind, a.strip)), frames, a.time);
        // Goes into the animation's section, which is still open at this point.
        if (a.reverse)
            ini.Key("reverse", "1");
    }
    // A copy, so that adding the kind's own keys leaves the shared list as it was for the next
    // kind.
    KeyList params = kCommonParams;
    params.insert(params.end(), kind.params.begin(), kind.params.end());
    Keys(ini, "param", params);
    Keys(ini, "sound", kind.sounds);
    Keys(ini, "snd_step", kind.step);
    // The panda, hippo, beaver and turtle have no running sound and get no such section.
    if (!kind.run.empty())
        Keys(ini, "snd_run", kind.run);
    // The knock-back numbers are the same for all warriors, the dog and the archer included; just
    // the first key comes from the row.
    Keys(ini, "damage",
         {{"coll_damage", kind.collDamage}, {"impulse_vel", "6"}, {"impulse_time", "200"}, {"damage_vel_x", "5"},
          {"damage_vel_y", "5"}});
    Keys(ini, "drop_item", {{"min", kind.dropMin}, {"delta", kind.dropDelta}, {"a0", "30"}, {"a1", "150"}});
    return ini.Text();
}

}  // namespace

std::string BuildDogIni()
{
    IniWriter ini;
    WarriorGeometry(ini);
    // The frame counts here are typed in, not looked up as for the table kinds, so they must be
    // kept equal to those passed to Strip in DrawWarriorImages.
    Animation(ini, "idle0", GameName(kDogIdle), 4, 800);
    Animation(ini, "move", GameName(kDogMove), 4, 400);
    Animation(ini, "hit_start", GameName(kDogBite), 4, 300);
    Keys(ini, "param",
         {{"gravity", "0.5"}, {"accel", "0.3"}, {"max_velocity", "1.5"}, {"damp", "0.9"}, {"idle_damp", "0.8"},
          {"attack_dist", "30"}, {"attack_delta", "10"}, {"attack_accel", "0.6"}, {"max_attack_velocity", "3"},
          {"attack_damp", "0.9"}, {"attack_imp_x", "2"}, {"attack_imp_y", "0"}, {"attack_imp_time", "100"},
          {"damage_power", "1"}, {"hit_dist", "20"}, {"hit_delay", "300"}});
    Keys(ini, "sound", {{"stun", "DOG_STUN"}, {"attack", "DOG_ATTACK"}});
    Keys(ini, "snd_step", {{"name", "SMALL_MONSTER_STEP"}, {"period", "350"}, {"offset", "0"}});
    Keys(ini, "damage",
         {{"coll_damage", "1"}, {"impulse_vel", "6"}, {"impulse_time", "200"}, {"damage_vel_x", "5"},
          {"damage_vel_y", "5"}});
    Keys(ini, "drop_item", {{"min", "2"}, {"delta", "3"}, {"a0", "30"}, {"a1", "150"}});
    return ini.Text();
}

std::string BuildArcherIni()
{
    IniWriter ini;
    WarriorGeometry(ini);
    const std::string idle = GameName(kArcherIdle), move = GameName(kArcherMove);
    const std::string attack = GameName(kArcherAttack), shoot = GameName(kArcherThrow);
    const std::string sleep = GameName(kArcherSleep);
    // The rows hold references to the strings declared just above, so these have to stay alive
    // until the loop below is done. Five strips serve all the sections, which differ in their
    // timing.
    const struct {
        const char* section;
        const std::string& strip;
        int frames, time;
    } animations[] = {
        {"idle0", idle, 4, 800},         {"idle1", idle, 4, 1200},        {"idle2", idle, 4, 600},
        {"idle3", idle, 4, 1000},        {"move", move, 4, 500},          {"run", move, 4, 300},
        {"attack_intro", attack, 4, 200}, {"hit_prefix", attack, 4, 150}, {"hit_start", attack, 4, 200},
        {"hit_process", attack, 4, 200}, {"hit_postfix", attack, 4, 150}, {"hit_delay", attack, 4, 200},
        {"attack_outro", attack, 4, 200}, {"throw_in", shoot, 4, 400},    {"throw_out", shoot, 4, 200},
        {"throw_delay", shoot, 4, 300},  {"sleep", sleep, 2, 1600},       {"sleep_out", sleep, 2, 400},
    };
    for (const auto& a : animations)
        Animation(ini, a.section, a.strip, a.frames, a.time);
    Keys(ini, "param",
         {{"gravity", "0.5"}, {"accel", "0.25"}, {"max_velocity", "1.2"}, {"damp", "0.9"}, {"idle_damp", "0.8"},
          {"run_dist", "120"}, {"run_accel", "0.4"}, {"max_run_velocity", "2.5"}, {"run_damp", "0.9"},
          {"attack_dist", "25"}, {"attack_delta", "10"}, {"attack_accel", "0.3"}, {"max_attack_velocity", "1"},
          {"attack_damp", "0.9"}, {"damage_power", "1"}, {"hit_dist", "20"}, {"hit_delay", "400"},
          {"throw_id", "2"}, {"throw_dist", "300"}, {"throw_delay", "600"}, {"watch_dist", "250"}});
    Keys(ini, "sound", {{"stun", "ARCHER_STUN"}, {"fire", "ARCHER_FIRE"}, {"sleep", "DOG_SLEEP"}});
    Keys(ini, "snd_step", {{"name", "MEDIUM_MONSTER_STEP"}, {"period", "400"}, {"offset", "0"}});
    Keys(ini, "snd_run", {{"name", "MEDIUM_MONSTER_STEP"}, {"period", "250"}, {"offset", "100"}});
    Keys(ini, "damage",
         {{"coll_damage", "1"}, {"impulse_vel", "6"}, {"impulse_time", "200"}, {"damage_vel_x", "5"},
          {"damage_vel_y", "5"}});
    Keys(ini, "drop_item", {{"min", "1"}, {"delta", "2"}, {"a0", "45"}, {"a1", "135"}});
    return ini.Text();
}

std::string BuildMineIni()
{
    IniWriter ini;
    // The mine has no "default" section: its geometry follows in the same section as the
    // animation. The 32 pixel sprite and the 24 pixel box are both centred on the position, hence
    // -16 and -12.
    Animation(ini, "idle", GameName(kMineStrip), 4, 600);
    ini.Key("sprx", "-16");
    ini.Key("spry", "-16");
    ini.Key("bbx", "-12");
    ini.Key("bby", "-12");
    ini.Key("bbxs", "24");
    ini.Key("bbys", "24");
    return ini.Text();
}

std::vector<EnemySprite> DrawWarriorImages()
{
    std::vector<EnemySprite> images;
    // Each count sets the height of the image and has to match the INI text: four cels make a
    // strip 48 wide and 192 high, the archer's two sleeping cels one of 96.
    images.push_back(Strip(kDogIdle, 4, POSE_IDLE, kDogColour));
    images.push_back(Strip(kDogMove, 4, POSE_WALK, kDogColour));
    images.push_back(Strip(kDogBite, 4, POSE_ATTACK, kDogColour));
    images.push_back(Strip(kArcherIdle, 4, POSE_IDLE, kArcherColour));
    images.push_back(Strip(kArcherMove, 4, POSE_WALK, kArcherColour));
    images.push_back(Strip(kArcherAttack, 4, POSE_ATTACK, kArcherColour));
    images.push_back(Strip(kArcherThrow, 4, POSE_THROW, kArcherColour));
    images.push_back(Strip(kArcherSleep, 2, POSE_SLEEP, kArcherColour));
    for (const KindSpec& kind : OtherKinds())
        for (const KindStrip& strip : kind.strips)
            images.push_back(Strip(KindStripFile(kind, strip.suffix), strip.frames, strip.pose, kind.look));
    // The mine: a dark ball with eight spikes and a light that blinks on
    // the first two cels.
    images.push_back(Paint(kMineStrip, 32, 32, [](float x, float y, int cel) -> uint32_t {
        // Rings from the centre outwards: the light to radius 3, the ball to 10 with a darker rim
        // from 8.5, the spikes to 15, one pixel short of the edge of the 32 pixel cel. With the
        // light off, the ball's own colour fills the middle.
        const float dx = x - 16.0f, dy = y - 16.0f, r = std::hypot(dx, dy);
        if (r < 3.0f && cel < 2)
            return Opaque(0xFF3020);
        if (r < 10.0f)
            return Opaque(r < 8.5f ? 0x3A3F48 : 0x1E2228);
        // Counts the angle in eighths of a turn, so each whole number is the axis of a spike. The
        // limit below falls from 0.12 at radius 10 to 0 at 15, which brings the spike to a point.
        const float angle = std::atan2(dy, dx) * 8.0f / 6.2831853f;
        const float toSpike = std::fabs(angle - std::round(angle));
        return r < 15.0f && toSpike < 0.12f * (15.0f - r) / 5.0f ? Opaque(0x5A606A) : kTransparent;
    }, 4));
    // The crusher: a steel block with four bolts and a toothed bottom edge.
    images.push_back(Paint(kPressImage, 64, 64, [](float x, float y, int) -> uint32_t {
        // The remainders repeat one bolt centre over the block: 8 and 56 across, 10 and 50 down,
        // which makes four bolts of radius 3.
        const float bx = std::fmod(x, 48.0f) - 8.0f, by = std::fmod(y, 40.0f) - 10.0f;
        // Below 56 the block ends in eight teeth, each 8 wide. Their half width falls from 3.75 in
        // the first row to 0.25 in the last, so they point down.
        if (y > 56.0f)
            return std::fabs(std::fmod(x, 8.0f) - 4.0f) < (64.0f - y) / 2.0f ? Opaque(0x505860) : kTransparent;
        if (bx * bx + by * by < 9.0f)
            return Opaque(0x30343A);
        // Left, top and right edges are lighter by a 2 pixel border; the bottom has none because
        // the teeth follow there.
        return Opaque(x < 2.0f || y < 2.0f || x > 62.0f ? 0x9098A0 : 0x70787F);
    }));
    // The spikes: a row of eight grey points on a dark base.
    images.push_back(Paint(kSpikeImage, 64, 16, [](float x, float y, int) -> uint32_t {
        if (y > 13.0f)
            return Opaque(0x403830);
        // Distance from the axis of the nearest point, one every 8 pixels. The limit grows with y,
        // so the points face up. Pixel centres are at least 0.5 from an axis, so the first row to
        // show anything is the third, where 2.5 / 3.5 is about 0.71. The middle two columns are
        // lighter.
        const float half = std::fabs(std::fmod(x, 8.0f) - 4.0f);
        return half < y / 3.5f ? Opaque(half < 1.0f ? 0xD0D4D8 : 0x8C9096) : kTransparent;
    }));
    return images;
}

// Adds the images under the same paths that the INI texts name without extension, then the INI
// files. No step here reports a failure, so the result is true.
bool AddWarriorData(GeneratorContext& ctx)
{
    for (const EnemySprite& image : DrawWarriorImages())
        ctx.files.Add(image.path, EncodeTga(image.width, image.height, image.pixels));
    ctx.files.Add(kDogIniPath, BuildDogIni());
    ctx.files.Add(kArcherIniPath, BuildArcherIni());
    ctx.files.Add(kMineIniFile, BuildMineIni());
    // The INI file is named after the folder, not the kind, which gives bars.ini for the jaguar
    // and panda.ini for the panda.
    for (const KindSpec& kind : OtherKinds())
        ctx.files.Add(KindFolder(kind) + (kind.folder != nullptr ? kind.folder : kind.name) + ".ini",
                      BuildKindIni(kind));
    return true;
}

}  // namespace DataGen
