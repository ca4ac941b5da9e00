// The pictures of the story: the places the slide shows play in, the cat
// walking through them, the owl, and the two speakers' portraits.
#pragma once

#include <cstdint>
#include <vector>

namespace DataGen {

// The slide shows' places, 800 x 600, the ground where the cat walks at
// y 420 (its strip's feet) and the sky clear at the upper right, where the
// owl flies in:
enum class StoryPlace {
    kValley,     // the cat's cottage by the river in the morning
    kDryValley,  // the same valley at dusk, the river run dry
    kSeaside,    // the beach at the sea, the journey's end
    kMeadowDusk, // the old tree at sunset, where the friends meet
    kNight,      // the way home under the moon, the cottage lit
};
constexpr int kStoryWidth = 800, kStoryHeight = 600;
std::vector<uint32_t> DrawStoryPlace(StoryPlace place);

// The cat walking to the right: `frames` cels of size x size stacked
// vertically, one step cycle over them, its feet at 94% of the cel.
std::vector<uint32_t> DrawWalkingCat(int size, int frames);
// The cat sitting, looking right; and the owl facing the viewer, wings
// half open: size x size each.
std::vector<uint32_t> DrawCatPortrait(int size);
std::vector<uint32_t> DrawOwl(int size);
// The owl as the levels' tutorial guide: `frames` cels bobbing, speaking
// (its beak opening every other cel) or pointing (a wing raised).
enum class OwlPose { kIdle, kSpeaking, kPointing };
std::vector<uint32_t> DrawOwlStrip(int size, int frames, OwlPose pose);

}  // namespace DataGen
