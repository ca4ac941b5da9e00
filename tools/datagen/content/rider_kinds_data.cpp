// The bird, fish and shark riders and the shark and flying bird swimmers.
#include "tools/datagen/content/rider_kinds_data.hpp"

#include <cmath>

#include "tools/datagen/content/rider_art.hpp"

namespace DataGen {

using namespace RiderArt;

namespace {

// Builds the preset INI texts of three riders and two swimmers and paints the sprite strips those
// texts name. The riders share one builder, RideIni, while the swimmers start from the common fish
// tuning and then add or replace entries. AddRiderKindsData drives it all, putting first the texts
// and then the strips into the generator context. The painters keep no state between pixels: each
// answers for one point, and the first shape that matches wins, so shapes tested earlier lie on
// top. Image names, cel sizes and cel counts appear both in the texts and in the AddStrip calls,
// and the two must agree.
constexpr uint32_t kBirdBody = 0x8A5A30, kBirdWing = 0x5A3A18;
constexpr uint32_t kRideFishBody = 0x50B070;
constexpr uint32_t kSwimBirdBody = 0x4060A0, kSwimBirdWing = 0x283C70;
constexpr uint32_t kSharkBody = 0x708090;

// Inside the ellipse of centre (cx, cy) and radii (rx, ry).
bool InEllipse(float x, float y, float cx, float cy, float rx, float ry)
{
    // Dividing by the radii maps the ellipse onto a unit circle, so neither radius may be zero.
    // Points exactly on the rim count as outside.
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy < 1.0f;
}

// A flyer with its wing held still and its eye shut: asleep on the wing.
CelPainter Dozing(uint32_t body, uint32_t wing)
{
    const CelPainter awake = Flyer(body, wing, false);
    return [=](int, float x, float y) -> uint32_t {
        // Pixel centres lie at .5, so this patch holds columns 10.5 and 11.5 and rows 19.5 and
        // 20.5. Only row 20.5 passes the 0.6 test and turns dark; row 19.5 is 1.0 away and takes
        // the body colour.
        if (std::fabs(x - 11.0f) < 1.5f && std::fabs(y - 20.0f) < 1.5f)
            return Opaque(std::fabs(y - 20.5f) < 0.6f ? 0x101010 : body);
        // The strip's own cel number is ignored and cel 1 is asked for instead, which holds the
        // wing still through the whole strip.
        return awake(1, x, y);
    };
}

// A fish holding a bomb under its belly.
CelPainter FishWithBomb(uint32_t body)
{
    const CelPainter fish = Fish(body, false, false);
    return [=](int f, float x, float y) -> uint32_t {
        // Tested before the fish so that the bomb covers whatever the fish paints there. It spans
        // y 25 to 32, just reaching the bottom of the 32-pixel cel.
        if (InEllipse(x, y, 22.0f, 28.5f, 3.5f, 3.5f))
            return Opaque(0x202020);
        return fish(f, x, y);
    };
}

// A 64 x 40 shark facing left: a long grey body with a pale belly, a
// dorsal fin, a tail that swings over the frames and an eye (shut when
// asleep); biting shows its open jaw with teeth; carrying holds a bomb.
CelPainter Shark(bool biting, bool sleeping, bool carriesBomb)
{
    return [=](int f, float x, float y) -> uint32_t {
        // A quarter turn per cel: the offset is 0, 3, 0 and -3 pixels over four cels, so the strip
        // loops smoothly. A two-cel strip shows only 0 and 3.
        const float swing = 3.0f * std::sin(float(f) * kPi / 2.0f);
        if (carriesBomb && InEllipse(x, y, 30.0f, 34.5f, 4.0f, 4.0f))
            return Opaque(0x202020);
        if (std::fabs(x - 12.0f) < 1.5f && std::fabs(y - 19.0f) < (sleeping ? 0.5f : 1.5f))
            return Opaque(0x101010);
        // The jaw is a wedge opening to the left, 3 pixels to each side of y 23 at x 5 and closed
        // at x 14. It has to come before the body test, since its clear pixels are cut out of the
        // body.
        if (biting && x < 14.0f && std::fabs(y - 23.0f) < (14.0f - x) / 3.0f)
            return std::fmod(x, 3.0f) < 1.5f && std::fabs(y - 23.0f) > (14.0f - x) / 3.0f - 1.2f
                       ? Opaque(0xF8F8F0)  // the teeth along the jaw
                       : 0u;
        const bool body = InEllipse(x, y, 28.0f, 22.0f, 24.0f, 8.0f);
        // Upright in front at x 24 and slanting behind; its foot runs into the body, whose top is
        // at y 14.
        const bool fin = y < 16.0f && y > 5.0f && x > 24.0f && x < 24.0f + (y - 5.0f) * 1.1f;
        // Starts at x 48, inside the body's right end at x 52, so no gap opens between them while
        // the tail swings.
        const bool tail = x > 48.0f && std::fabs(y - 22.0f - swing) < (x - 46.0f) * 0.9f;
        if (body)
            return Opaque(y > 24.0f ? 0xE0E4E8 : kSharkBody);
        return fin || tail ? Opaque(kSharkBody) : 0u;
    };
}

// Writes the sections the three riders have in common; size, box, speed and sounds come from the
// caller. Each image must be a strip of w x h cels, four for flying and two for sleeping.
std::string RideIni(const std::string& empty, const std::string& bomb, const std::string& sleep, int w, int h,
                    int boxW, int boxH, const char* velocity, std::vector<std::pair<const char*, const char*>> sounds)
{
    IniWriter ini;
    Damage(ini, "1", 2, 2);
    Anim(ini, "fly_empty", empty, 4, 400, w, h, boxW, boxH);
    Anim(ini, "fly_bomb", bomb, 4, 400, w, h, boxW, boxH);
    // An empty name leaves the whole section out instead of writing one without an image.
    if (!sleep.empty())
        Anim(ini, "sleep", sleep, 2, 1200, w, h, boxW, boxH);
    // The bomb's image is shared with the bomber and painted by AddRiderTrapData, so these presets
    // rely on that function's output too.
    Params(ini, {{"start_velocity", velocity}, {"start_accel", "0.15"}, {"idle_damp", "0.92"},
                 {"bomb", "data\\objects\\ride_bomb\\bomb"}});
    Sounds(ini, sounds);
    return ini.Text();
}

}  // namespace

std::string BuildRideBirdIni()
{
    const std::string dir = kBirdDir;
    return RideIni(dir + "bird_empty", dir + "bird_bomb", dir + "bird_sleep", 64, 48, 44, 28, "2.5",
                   {{"stun", "BIRD_STUN"}, {"attack", "BOMB_FALL"}, {"fly", "BIRD_FLY"}});
}

std::string BuildRideFishIni()
{
    const std::string dir = kFishDir;
    return RideIni(dir + "ride_fish", dir + "ride_fish_bomb", dir + "ride_fish_sleep", 48, 32, 40, 24, "2",
                   {{"stun", "FISH_STUN"}, {"attack", "BOMB_FALL"}, {"fly", "FISH_MOVE"}});
}

std::string BuildRideSharkIni()
{
    const std::string dir = kSharkDir;
    return RideIni(dir + "ride_shark", dir + "ride_shark_bomb", "", 64, 40, 52, 20, "2.5",
                   {{"stun", "SHARK_STUN"}, {"attack", "BOMB_FALL"}, {"fly", "SHARK_MOVE"}});
}

std::string BuildSharkIni()
{
    IniWriter ini;
    Damage(ini, "1", 2, 3);
    // The times follow SwimmerTiming's order: idle, swim, turn, bite, sleep. SwimmerAnims derives
    // the five image names from the prefix, so the strips below must keep its suffixes.
    SwimmerAnims(ini, std::string(kSharkDir) + "shark", {900, 400, 250, 300, 1200}, 64, 40, 52, 20);
    auto params = FishParams();
    params.insert(params.end(), {{"can_jump_attack", "0"}});
    // Changes the shared entries in place, by reference, so no second entry for the same key is
    // added. A key that FishParams doesn't supply is simply never met here. Copying the key into a
    // string makes the comparisons go by text and not by pointer.
    for (auto& [key, value] : params) {
        const std::string name = key;
        if (name == "max_velocity_x")
            value = "2";
        else if (name == "max_boost_x")
            value = "4";
        else if (name == "attack_dist")
            value = "28";
    }
    Params(ini, params);
    Sounds(ini, {{"stun", "SHARK_STUN"}, {"attack", "SHARK_ATTACK"}, {"fly", "SHARK_MOVE"}});
    return ini.Text();
}

std::string BuildFlyBirdIni()
{
    IniWriter ini;
    Damage(ini, "1", 1, 2);
    SwimmerAnims(ini, std::string(kFlyDir) + "fly_bird", {600, 300, 200, 300, 1200}, 64, 48, 40, 28);
    auto params = FishParams();
    // Appended without looking for the same key among the shared entries, unlike the replacing
    // loop in BuildSharkIni.
    params.insert(params.end(), {{"impulse_jump_y", "3"},
                                 {"start_jump", "0.2"},
                                 {"finish_jump", "0.2"},
                                 {"jump_damp_x", "0.98"},
                                 {"jump_damp_y", "1"},
                                 {"can_jump_attack", "1"},
                                 {"delta_jump_attack", "30"}});
    Params(ini, params);
    Sounds(ini, {{"stun", "BIRD_STUN"}, {"fly", "BIRD_FLY"}});
    return ini.Text();
}

bool AddRiderKindsData(GeneratorContext& ctx)
{
    ctx.files.Add(kRideBirdIniPath, BuildRideBirdIni());
    ctx.files.Add(kRideFishIniPath, BuildRideFishIni());
    ctx.files.Add(kRideSharkIniPath, BuildRideSharkIni());
    ctx.files.Add(kSharkIniPath, BuildSharkIni());
    ctx.files.Add(kFlyBirdIniPath, BuildFlyBirdIni());

    const std::string bird = kBirdDir, fish = kFishDir, fly = kFlyDir, shark = kSharkDir;
    AddStrip(ctx, bird + "bird_empty", 64, 48, 4, Flyer(kBirdBody, kBirdWing, false));
    AddStrip(ctx, bird + "bird_bomb", 64, 48, 4, Flyer(kBirdBody, kBirdWing, true));
    AddStrip(ctx, bird + "bird_sleep", 64, 48, 2, Dozing(kBirdBody, kBirdWing));

    AddStrip(ctx, fish + "ride_fish", 48, 32, 4, Fish(kRideFishBody, false, false));
    AddStrip(ctx, fish + "ride_fish_bomb", 48, 32, 4, FishWithBomb(kRideFishBody));
    AddStrip(ctx, fish + "ride_fish_sleep", 48, 32, 2, Fish(kRideFishBody, false, true));

    AddStrip(ctx, shark + "ride_shark", 64, 40, 4, Shark(false, false, false));
    AddStrip(ctx, shark + "ride_shark_bomb", 64, 40, 4, Shark(false, false, true));
    // Idle and swim get the same drawing; only their pass times in the preset differ, 900 ms
    // against 400.
    AddStrip(ctx, shark + "shark_idle", 64, 40, 4, Shark(false, false, false));
    AddStrip(ctx, shark + "shark_swim", 64, 40, 4, Shark(false, false, false));
    // Scaling the distance from the middle column by more than 1 samples further out, which
    // shrinks the body: its 48 pixels become 40 in the first cel and 24 in the second. Asking for
    // cel 0 keeps the tail unswung.
    AddStrip(ctx, shark + "shark_turn", 64, 40, 2, [](int f, float x, float y) {
        // Turning: the body narrows toward the middle frame.
        return Shark(false, false, false)(0, 32.0f + (x - 32.0f) * (f == 0 ? 1.2f : 2.0f), y);
    });
    AddStrip(ctx, shark + "shark_bite", 64, 40, 2, Shark(true, false, false));
    AddStrip(ctx, shark + "shark_sleep", 64, 40, 2, Shark(false, true, false));

    AddStrip(ctx, fly + "fly_bird_idle", 64, 48, 4, Flyer(kSwimBirdBody, kSwimBirdWing, false));
    AddStrip(ctx, fly + "fly_bird_swim", 64, 48, 4, Flyer(kSwimBirdBody, kSwimBirdWing, false));
    // The same squeeze about column 32 as the shark's turn, with the wing held at cel 1.
    AddStrip(ctx, fly + "fly_bird_turn", 64, 48, 2, [](int f, float x, float y) {
        return Flyer(kSwimBirdBody, kSwimBirdWing, false)(1, 32.0f + (x - 32.0f) * (f == 0 ? 1.2f : 2.0f), y);
    });
    // Swooping: the wings swept back (the up and down strokes).
    AddStrip(ctx, fly + "fly_bird_bite", 64, 48, 2, [](int f, float x, float y) {
        // Doubling maps the strip's cels 0 and 1 to the flyer's cels 0 and 2, skipping the one
        // between.
        return Flyer(kSwimBirdBody, kSwimBirdWing, false)(f * 2, x, y);
    });
    AddStrip(ctx, fly + "fly_bird_sleep", 64, 48, 2, Dozing(kSwimBirdBody, kSwimBirdWing));
    return true;
}

}  // namespace DataGen
