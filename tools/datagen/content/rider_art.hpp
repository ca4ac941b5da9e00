// Drawing and preset helpers shared by the sample data of the riders and
// swimmers (bomb birds, fish warriors): sprite strips painted by a function
// and the sections of their preset INI files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/datagen/formats/ini_writer.hpp"
#include "tools/datagen/sample_data.hpp"

namespace DataGen::RiderArt {

constexpr float kPi = 3.14159265f;

inline uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

constexpr const char* kBirdDir = "data\\objects\\ride_bomb\\";
constexpr const char* kFishDir = "data\\objects\\fish\\";
constexpr const char* kFlyDir = "data\\objects\\fly_bird\\";
constexpr const char* kSharkDir = "data\\objects\\shark\\";

// Paints one pixel (0xAARRGGBB) of a cel from the cel number and the pixel
// centre.
using CelPainter = std::function<uint32_t(int, float, float)>;

// A strip of `frames` cels of w x h stacked vertically, painted at pixel
// centres, written as a PNG under the name (its game name, '\' allowed).
void AddStrip(GeneratorContext& ctx, const std::string& name, int w, int h, int frames, const CelPainter& paint);

// A 64 x 48 flying body seen from the side, facing left: an oval body, a
// head with an eye, and a wing that beats over the frames.
CelPainter Flyer(uint32_t body, uint32_t wing, bool carriesBomb);
// A 48 x 32 fish facing left: an oval body, a tail that swings over the
// frames, an eye (closed when asleep) and a mouth (open when biting).
CelPainter Fish(uint32_t body, bool biting, bool sleeping);

void KeyInt(IniWriter& ini, const char* key, int value);
// An animation section: the image, frame count, pass time and the sprite
// and box placed around the position.
void Anim(IniWriter& ini, const char* section, const std::string& image, int frames, int timeMs, int w, int h,
          int boxW, int boxH);
// How long a swimmer's animations take, in ms.
struct SwimmerTiming {
    int idle, swim, turn, bite, sleep;
};
// The five animations of a swimmer, each of w x h cels around a boxW x boxH
// box: "idle" and "swim" (four cels each) from the strips prefix + "_idle"
// and "_swim", "turn", "attack" and "sleep" (two cels each) from "_turn",
// "_bite" and "_sleep".
void SwimmerAnims(IniWriter& ini, const std::string& prefix, const SwimmerTiming& timing, int w, int h, int boxW,
                  int boxH);
// The enemy's [damage] and [drop_item] sections.
void Damage(IniWriter& ini, const char* collDamage, int dropMin, int dropDelta);
void Params(IniWriter& ini, const std::vector<std::pair<const char*, const char*>>& values);
void Sounds(IniWriter& ini, const std::vector<std::pair<const char*, const char*>>& names);

// The fish kinds' shared tuning, with each kind's differences added by the
// caller.
std::vector<std::pair<const char*, const char*>> FishParams();

}  // namespace DataGen::RiderArt
