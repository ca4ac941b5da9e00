// The bomber, fish and trap sample data.
#include "tools/datagen/content/rider_trap_data.hpp"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/datagen/content/rider_art.hpp"
#include "tools/datagen/formats/ini_writer.hpp"
#include "tools/datagen/formats/png_writer.hpp"

namespace DataGen {

using namespace RiderArt;

// Builds the presets of the bomber, the fish, the jumping fish and the kamikaze and the traps'
// sound table, and paints the images that go with them. Each builder fills its own IniWriter and
// returns the text; the three swimmers add their leap settings to the common fish tuning.
// AddRiderTrapData calls the builders, then paints the strips, some through the shared flyer and
// fish painters and others through small functions written in place. A strip's name, cel size and
// cel count must match the preset section that uses it.
std::string BuildRideBombIni()
{
    IniWriter ini;
    Damage(ini, "1", 2, 2);
    Anim(ini, "fly_empty", std::string(kBirdDir) + "bomber_empty", 4, 400, 64, 48, 48, 32);
    Anim(ini, "fly_bomb", std::string(kBirdDir) + "bomber_bomb", 4, 400, 64, 48, 48, 32);
    // The bomb image named here is the single 16 x 16 cel painted below; the riders' presets name
    // it as well, so renaming it means changing both.
    Params(ini, {{"start_velocity", "3"}, {"start_accel", "0.2"}, {"idle_damp", "0.9"},
                 {"bomb", "data\\objects\\ride_bomb\\bomb"}});
    Sounds(ini, {{"stun", "BOMBER_STUN"}, {"attack", "BOMBER_ATTACK"}, {"fly", "BOMBER_FLY"}});
    return ini.Text();
}

std::string BuildFishIni()
{
    IniWriter ini;
    Damage(ini, "0.5", 1, 2);
    // The times are for idle, swim, turn, bite and sleep, in that order. Each of the five sections
    // needs its strip, named with the prefix "fish" and SwimmerAnims' suffix.
    SwimmerAnims(ini, std::string(kFishDir) + "fish", {800, 400, 200, 300, 1000}, 48, 32, 40, 24);
    auto params = FishParams();
    params.insert(params.end(), {{"impulse_jump_y", "4"},
                                 {"start_jump", "0.02"},
                                 {"finish_jump", "-0.3"},
                                 {"jump_damp_x", "1"},
                                 {"jump_damp_y", "1"},
                                 {"can_jump_attack", "1"},
                                 {"delta_jump_attack", "20"}});
    Params(ini, params);
    Sounds(ini, {{"stun", "FISH_STUN"}, {"attack", "FISH_ATTACK"}, {"jump", "FISH_JUMP"}, {"fly", "FISH_MOVE"}});
    return ini.Text();
}

std::string BuildJumpFishIni()
{
    IniWriter ini;
    Damage(ini, "0.5", 1, 1);
    const std::string dir = kFishDir;
    // Both sections use one strip and differ only in pass time, 800 ms against 400. They are
    // written one by one because SwimmerAnims would also name turn, bite and sleep strips, which
    // aren't painted for this fish.
    Anim(ini, "idle", dir + "jump_fish", 4, 800, 48, 32, 40, 24);
    Anim(ini, "swim", dir + "jump_fish", 4, 400, 48, 32, 40, 24);
    auto params = FishParams();
    params.insert(params.end(), {{"impulse_jump_x", "0"},
                                 {"impulse_jump_y", "6"},
                                 {"start_jump", "-0.05"},
                                 {"finish_jump", "-0.3"},
                                 {"jump_damp_x", "1"},
                                 {"jump_damp_y", "1"},
                                 {"can_jump_attack", "0"},
                                 {"can_jump_rotate", "1"},
                                 {"damage_on_jump", "1"}});
    Params(ini, params);
    Sounds(ini, {{"stun", "FISH_STUN"}, {"jump", "FISH_JUMP"}});
    return ini.Text();
}

std::string BuildKamikazeIni()
{
    IniWriter ini;
    Damage(ini, "1", 0, 0);
    // The only animation section of this preset, so a single strip is enough.
    Anim(ini, "swim", std::string(kFlyDir) + "kamikaze", 4, 300, 64, 48, 40, 28);
    auto params = FishParams();
    params.insert(params.end(), {{"impulse_jump_y", "2"},
                                 {"start_jump", "0.3"},
                                 {"finish_jump", "0.3"},
                                 {"jump_damp_x", "0.98"},
                                 {"jump_damp_y", "1"},
                                 {"can_jump_attack", "1"},
                                 {"delta_jump_attack", "40"},
                                 {"terrain_expl", "1"}});
    Params(ini, params);
    Sounds(ini, {{"attack", "KAMIKADZE_ATTACK"}, {"fly", "KAMIKADZE_FLY"}});
    return ini.Text();
}

std::string BuildTrapIni()
{
    // One row per trap kind. The sounds differ from kind to kind, and an event with no entry gets
    // no key at all: "bullet", for example, has no "land".
    struct Kind {
        const char* section;
        std::vector<std::pair<const char*, const char*>> sounds;
    };
    const Kind kinds[] = {
        {"acid", {{"charge", "ACID_CHARGE"}, {"shake", "TRAP_SHAKE"}, {"fall", "TRAP_FALL"}, {"land", "ACID_LAND"}}},
        {"forest_cone", {{"shake", "TRAP_SHAKE"}, {"fall", "TRAP_FALL"}, {"land", "CONE_LAND"}}},
        {"lava_cone", {{"shake", "TRAP_SHAKE"}, {"land", "VOLCANO_LAND"}}},
        {"lava_volcano", {{"start", "VOLCANO_START"}, {"land", "VOLCANO_LAND"}}},
        {"icecle", {{"charge", "ICECLE_CHARGE"}, {"shake", "TRAP_SHAKE"}, {"land", "ICECLE_LAND"}}},
        {"snow_volcano", {{"start", "VOLCANO_START"}, {"land", "VOLCANO_LAND"}}},
        {"bullet", {{"start", "BULLET_START"}, {"fall", "BULLET_FLY"}}},
        {"kaktus", {{"start", "KAKTUS_START"}, {"land", "KAKTUS_LAND"}}},
    };
    IniWriter ini;
    for (const Kind& kind : kinds) {
        // Opened before its keys, since in an INI file a key belongs to the section above it.
        ini.Section(kind.section);
        for (const auto& [key, value] : kind.sounds)
            ini.Key(key, value);
    }
    return ini.Text();
}

// Adds the five texts, then the images. The INI paths use forward slashes, while the image names
// use the backslashes of the names written inside the presets.
bool AddRiderTrapData(GeneratorContext& ctx)
{
    ctx.files.Add(kRideBombIniPath, BuildRideBombIni());
    ctx.files.Add(kFishIniPath, BuildFishIni());
    ctx.files.Add(kJumpFishIniPath, BuildJumpFishIni());
    ctx.files.Add(kKamikazeIniPath, BuildKamikazeIni());
    ctx.files.Add(kTrapIniFilePath, BuildTrapIni());

    const std::string bird = kBirdDir, fish = kFishDir, fly = kFlyDir;
    AddStrip(ctx, bird + "bomber_empty", 64, 48, 4, Flyer(0x5A6A80, 0x3A4A60, false));
    AddStrip(ctx, bird + "bomber_bomb", 64, 48, 4, Flyer(0x5A6A80, 0x3A4A60, true));
    AddStrip(ctx, bird + "bomb", 16, 16, 1, [](int, float x, float y) -> uint32_t {
        // The ball has radius 6 about (8, 9), so its top is at y 3, exactly where the
        // two-pixel-wide fuse ends. The grey highlight covers the ball's upper left part.
        const float dx = x - 8.0f, dy = y - 9.0f;
        if (dx * dx + dy * dy < 36.0f)
            return Opaque(dx < -1.0f && dy < -1.0f ? 0x707070 : 0x202020);
        return std::fabs(x - 8.0f) < 1.0f && y < 3.0f ? Opaque(0xE0C040) : 0u;  // the fuse
    });
    AddStrip(ctx, fish + "fish_idle", 48, 32, 4, Fish(0xE07830, false, false));
    AddStrip(ctx, fish + "fish_swim", 48, 32, 4, Fish(0xE07830, false, false));
    // Multiplying the distance from column 24, the cel's middle, by 1.2 and then 2 samples further
    // out and so narrows the fish to about 83 and then 50 percent. Cel 0 is asked for both times
    // to hold the tail still.
    AddStrip(ctx, fish + "fish_turn", 48, 32, 2, [](int f, float x, float y) {
        // Turning: the body narrows toward the middle frame.
        return Fish(0xE07830, false, false)(0, 24.0f + (x - 24.0f) * (f == 0 ? 1.2f : 2.0f), y);
    });
    AddStrip(ctx, fish + "fish_bite", 48, 32, 2, Fish(0xE07830, true, false));
    AddStrip(ctx, fish + "fish_sleep", 48, 32, 2, Fish(0xC08050, false, true));
    AddStrip(ctx, fish + "jump_fish", 48, 32, 4, Fish(0x40A0D0, false, false));
    AddStrip(ctx, fly + "kamikaze", 64, 48, 4, Flyer(0xB03030, 0x701818, false));
    // The name repeats kConeImageName's text, so the two have to change together; the same goes
    // for the acid drop and kAcidImageName.
    AddStrip(ctx, "data\\objects\\trap\\cone", 24, 32, 1, [](int, float x, float y) -> uint32_t {
        // Half the cone's width: wide at the top and shrinking to a point at the bottom. At y 16.5
        // it is about 5.8, which fills the twelve columns from 6.5 to 17.5.
        const float half = 12.0f * (1.0f - y / 32.0f);
        if (std::fabs(x - 12.0f) >= half)
            return 0;
        // Bands four pixels high in alternating browns, beginning with the lighter one.
        return Opaque(int(y / 4.0f) % 2 == 0 ? 0x7A5230 : 0x5A3A20);
    });
    // The snow's falling trap: an icicle the cone's size, clear blue ice
    // with a lit edge, thick at its root and sharp at its tip.
    AddStrip(ctx, "data\\objects\\trap\\icicle", 24, 32, 1, [](int, float x, float y) -> uint32_t {
        // The added 0.5 keeps the tip visible: at y 31.5 the taper alone gives 0.14, less than the
        // 0.5 from the middle to the nearest pixel centre, but 0.64 fills two columns. In the top
        // six rows a sine varies the width by -1 to 3 pixels to make the root uneven.
        const float half = 9.0f * (1.0f - y / 32.0f) + 0.5f + (y < 6.0f ? 2.0f * std::sin(x * 0.9f) + 1.0f : 0.0f);
        const float dx = x - 12.0f;
        if (std::fabs(dx) >= half)
            return 0;
        // Tested before the right edge, so where the ice is narrowest the light wins: from y 29.5
        // down, half is below 1.25 and the whole row is lit. These colours carry their own alpha,
        // below 255, and so don't go through Opaque; the middle is the most see-through.
        if (dx < -half + 2.5f)
            return 0xF0F4FCFFu;  // the lit edge
        return dx > half - 2.5f ? 0xE078A8D0u : 0xD0B8DCF4u;
    });
    AddStrip(ctx, "data\\objects\\trap\\acid", 16, 16, 1, [](int, float x, float y) -> uint32_t {
        const float dx = x - 8.0f, dy = y - 10.0f;
        const bool round = dx * dx + dy * dy < 30.0f;
        // A wedge that widens downward from y 1 and merges into the round drop. The limit at y 10,
        // the circle's centre, stops it from growing out past the circle lower down: at y 15.5 it
        // would be 7.25 to each side.
        const bool tip = y < 10.0f && std::fabs(dx) < (y - 1.0f) / 2.0f;
        return round || tip ? Opaque(0x60E040) : 0u;
    });
    return true;
}

}  // namespace DataGen
