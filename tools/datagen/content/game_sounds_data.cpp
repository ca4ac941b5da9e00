// The sound effects of the sample data and the choice of one per resource.
#include "tools/datagen/content/game_sounds_data.hpp"

namespace DataGen {

// Hands out the one shared effect table by reference, so callers read it without copying, and the
// reference stays valid until the program's static objects are destroyed. The names in the first
// column are the ones SoundEffectFor answers with, so renaming or removing a row here means
// changing its rules too.
const std::vector<SoundEffect>& SoundEffects()
{
    // Built on the first call only; later calls return the same vector. The noise rows leave their
    // first two numbers at 0, while the sine and square rows set both.
    static const std::vector<SoundEffect> effects = {
        {"blip", false, {Wave::kSquare, 880.0, 1320.0, 0.08, 0.4, 0.002, 1}},
        {"thud", false, {Wave::kSine, 180.0, 60.0, 0.25, 0.8, 0.003, 1}},
        {"crash", false, {Wave::kNoise, 0.0, 0.0, 0.35, 0.6, 0.001, 12345}},
        {"chime", true, {Wave::kSine, 660.0, 990.0, 0.4, 0.5, 0.01, 1}},
        {"swish", true, {Wave::kNoise, 0.0, 0.0, 0.3, 0.4, 0.05, 777}},
        {"jump", false, {Wave::kSquare, 300.0, 720.0, 0.16, 0.35, 0.004, 1}},
        {"spring", false, {Wave::kSine, 180.0, 900.0, 0.3, 0.6, 0.004, 1}},
        {"hurt", false, {Wave::kSquare, 620.0, 140.0, 0.25, 0.35, 0.003, 1}},
        {"splash", true, {Wave::kNoise, 0.0, 0.0, 0.45, 0.5, 0.02, 4242}},
        {"flap", false, {Wave::kNoise, 0.0, 0.0, 0.12, 0.3, 0.03, 99}},
        {"step", false, {Wave::kSine, 140.0, 90.0, 0.07, 0.5, 0.002, 1}},
        {"bite", false, {Wave::kSquare, 480.0, 240.0, 0.1, 0.35, 0.002, 1}},
        {"pop", false, {Wave::kSine, 900.0, 380.0, 0.07, 0.6, 0.001, 1}},
        {"rumble", true, {Wave::kNoise, 0.0, 0.0, 0.6, 0.35, 0.15, 2024}},
        {"fanfare", true, {Wave::kSine, 523.0, 1046.0, 0.7, 0.5, 0.01, 1}},
        {"speech", false, {Wave::kSquare, 210.0, 260.0, 0.5, 0.25, 0.03, 1}},
    };
    return effects;
}

// Picks an effect by searching the resource name for known words, case-sensitively and at any
// position. The result is a string literal, so it is never null and needs no freeing.
const char* SoundEffectFor(std::string_view resourceName)
{
    // The effect is plain text that the compiler does not check against the table, so a
    // misspelling here still builds.
    struct Rule {
        const char* word;
        const char* effect;
    };
    // In order: the first word the name holds decides ("JUMPAD" before
    // "JUMP", "WIN_FLAG" before "WIN").
    static const Rule rules[] = {
        {"BUTTON", "blip"},      {"LETTER", "blip"},       {"COIN", "chime"},      {"DIAMOND", "chime"},
        {"STAR", "chime"},       {"BONUS", "chime"},       {"SECRET", "chime"},    {"CHECKPOINT", "chime"},
        {"WIN_FLAG", "chime"},   {"WIN", "fanfare"},       {"EXPLOSION", "crash"}, {"DESTROY", "crash"},
        {"BREAK", "crash"},      {"MINE", "crash"},        {"VOLCANO", "crash"},   {"SPLASH", "splash"},
        {"WATER", "splash"},     {"SWIM", "splash"},       {"ACID", "splash"},     {"JUMPAD", "spring"},
        {"JUMP", "jump"},        {"DAMAGE", "hurt"},       {"DEATH", "hurt"},      {"STUN", "hurt"},
        {"FLY", "flap"},         {"STEP", "step"},         {"RUN", "step"},        {"STAIR", "step"},
        {"CLIME", "step"},       {"ROPE", "step"},         {"ATTACK", "bite"},     {"KICK", "bite"},
        {"FIRE", "pop"},         {"BULLET", "pop"},        {"KAKTUS_START", "pop"}, {"SPEECH", "speech"},
        {"MOVE", "rumble"},      {"CHARGE", "rumble"},     {"AIR", "rumble"},      {"MONSTER", "rumble"},
        {"LAND", "thud"},        {"FALL", "thud"},         {"BOX", "thud"},        {"SHAKE", "thud"},
        {"PLATE", "thud"},       {"PRESS", "thud"},        {"ELEVATOR", "thud"},   {"STONE", "thud"},
        {"BAREL", "thud"},
    };
    // A name holding several words takes the earliest rule: "WATERFALL" meets WATER before FALL
    // and gives "splash", and "STAIR" gives "step" because its rule stands before AIR.
    for (const Rule& rule : rules)
        if (resourceName.find(rule.word) != std::string_view::npos)
            return rule.effect;
    // Names without a listed word, the empty name included, end here.
    return "swish";
}

}  // namespace DataGen
