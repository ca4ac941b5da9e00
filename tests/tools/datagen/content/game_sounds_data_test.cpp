/*
 * Checks which generated effect each sound resource gets, first on sample names and then over the
 * whole range of sound ids.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/world/res_ids.hpp"
#include "tools/datagen/content/game_sounds_data.hpp"

TEST(GameSoundsData, EachResourceTakesTheEffectOfItsNameAndEveryEffectIsUsed)
{
    // The last sample has a name with no hint of an effect in it and must still get one, swish.
    const struct {
        const char* resource;
        const char* effect;
    } cases[] = {
        {"SOUND_BUTTON", "blip"},         {"SOUND_BONUS_COIN_SMALL", "chime"}, {"SOUND_WIN_FLAG", "chime"},
        {"SOUND_HERO_WIN", "fanfare"},    {"SOUND_EXPLOSION1", "crash"},       {"SOUND_JUMPAD_3_AIR", "spring"},
        {"SOUND_HERO_JUMP0", "jump"},     {"SOUND_HERO_DAMAGE1", "hurt"},      {"SOUND_BIRD_FLY", "flap"},
        {"SOUND_HERO_RUN2", "step"},      {"SOUND_SHARK_ATTACK", "bite"},      {"SOUND_HERO_WATER_DROP", "splash"},
        {"SOUND_CONE_LAND", "thud"},      {"SOUND_TUTORIAL_SPEECH2", "speech"}, {"SOUND_ARCHER_FIRE", "pop"},
        {"SOUND_SHARK_MOVE", "rumble"},   {"SOUND_SPLASH", "splash"},          {"SOUND_SOMETHING_ELSE", "swish"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(DataGen::SoundEffectFor(c.resource), c.effect) << c.resource;

    std::set<std::string> used;
    // Several resources share an effect, so sets drop the repeats.
    for (int id = kFirstSoundResourceId; id < kResourceIdCount; ++id)
        used.insert(DataGen::SoundEffectFor(GetResourceNameById(id)));
    std::set<std::string> files;
    for (const DataGen::SoundEffect& effect : DataGen::SoundEffects())
        files.insert(effect.name);
    // Equality works both ways: an effect that no resource picks fails, and so does a picked name
    // that SoundEffects() does not list.
    EXPECT_EQ(used, files);
}
