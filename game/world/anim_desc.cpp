// Animation descriptions and their playback.
#include "game/world/anim_desc.hpp"

#include <cmath>

#include "framework/graphics/image.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/ini_reader.hpp"

// Reads animation descriptions and moves a player through them in fixed-point positions.
// SetAnimationDesc comes first, as it gives the end and step; StartAnimation then sets position
// and flags, and StepAnimation advances one tick through one of four steppers, by loop and
// direction. GetFrameGeometry only reads the player, turning its description, flips and scale into
// sizes and offsets.
void ReadAnimDesc(const std::string& file, const std::string& section, cAnimDesc& desc)
{
    char name[513];
    IniGetString(file, section, "name", name, 512);
    // Without an image cache the image is null; the numbers are still read, but StepAnimation and
    // GetFrameGeometry then do nothing.
    desc.image = gImageCache != nullptr ? FindOrLoadImage(gImageCache, name, 0)->image : nullptr;
    desc.frames = uint16_t(IniGetIntOrDefault(file, section, "frames"));
    // Integer division drops the rest: 95 ms becomes 9 ticks, and anything under 10 ms becomes 0,
    // which gives a step of 0.
    desc.time = uint16_t(IniGetIntOrDefault(file, section, "time") / 10);
    if (desc.frames != 0 && desc.image != nullptr)
        desc.image->celRows = desc.frames;
    desc.bbx = IniGetIntOrDefault(file, section, "bbx");
    desc.bby = IniGetIntOrDefault(file, section, "bby");
    desc.bbxs = IniGetIntOrDefault(file, section, "bbxs");
    desc.bbys = IniGetIntOrDefault(file, section, "bbys");
    desc.sprx = IniGetIntOrDefault(file, section, "sprx");
    desc.spry = IniGetIntOrDefault(file, section, "spry");
    desc.flip_dx = IniGetIntOrDefault(file, section, "flip_dx");
    desc.flip_dy = IniGetIntOrDefault(file, section, "flip_dy");
    desc.reverse = uint8_t(IniGetIntOrDefault(file, section, "reverse"));
}

void StartAnimation(cAnimPlayer& player, int16_t first, bool loop, bool backwards)
{
    if (player.desc == nullptr)
        return;
    // A plain assignment, so loop, direction and flip flags from before are lost; a caller that
    // wants mirroring sets it after this call.
    player.flags = ANIM_PLAYING;
    player.loops = player.previousLoops = 0;
    if (backwards || player.desc->reverse != 0) {
        // Here first counts from the end. With 4 frames, first 0 gives 4095, the last instant of
        // frame 3, and first 1 gives 3071, in frame 2.
        player.position = player.end - first * 1024 - 1;
        player.flags = ANIM_PLAYING | ANIM_BACKWARDS;
    } else {
        player.position = first * 1024;
    }
    if (loop)
        player.flags |= ANIM_LOOP;
}

// Counts one wrap or end.
static bool Wrapped(int32_t& loops)
{
    ++loops;
    return true;
}

bool StepAnimForwardLoop(cAnimPlayer& player)
{
    if (player.desc == nullptr)
        return true;
    player.position += player.step;
    player.previousLoops = player.loops;
    if (player.position > player.end - 1) {
        // The overshoot is carried over so that looping keeps its pace: with end 4096 and step
        // 300, 4000 goes to 4300 and then 204. One subtraction is enough because SetAnimationDesc
        // never makes a step larger than the end.
        player.position -= player.end;
        return Wrapped(player.loops);
    }
    return false;
}

bool StepAnimBackwardLoop(cAnimPlayer& player)
{
    if (player.desc == nullptr)
        return true;
    player.position -= player.step;
    player.previousLoops = player.loops;
    if (player.position < 0) {
        // The same carry downwards: 100 less 300 is -200, which becomes 3896 with end 4096.
        player.position += player.end;
        return Wrapped(player.loops);
    }
    return false;
}

bool StepAnimForwardOnce(cAnimPlayer& player)
{
    if (player.desc == nullptr)
        return true;
    player.position += player.step;
    player.previousLoops = player.loops;
    // The playing flag stays: every later step reports the end again.
    if (player.position > player.end - 1) {
        // Held just below the end so that the shift still gives the last frame. Each further tick
        // lands here again and raises loops once more.
        player.position = player.end - 1;
        return Wrapped(player.loops);
    }
    return false;
}

bool StepAnimBackwardOnce(cAnimPlayer& player)
{
    player.position -= player.step;
    player.previousLoops = player.loops;
    if (player.position < 0) {
        // Rests on the first frame; later ticks with a nonzero step keep counting ends.
        player.position = 0;
        return Wrapped(player.loops);
    }
    return false;
}

bool StepAnimation(cAnimPlayer& player)
{
    // Returns true without touching loops or previousLoops, so the result alone does not prove
    // that a pass was completed.
    if (!(player.flags & ANIM_PLAYING) || player.desc == nullptr || player.desc->image == nullptr)
        return true;
    const bool loop = player.flags & ANIM_LOOP, backwards = player.flags & ANIM_BACKWARDS;
    if (loop)
        return backwards ? StepAnimBackwardLoop(player) : StepAnimForwardLoop(player);
    return backwards ? StepAnimBackwardOnce(player) : StepAnimForwardOnce(player);
}

void SetAnimationDesc(cAnimPlayer& player, cAnimDesc* desc, bool restart)
{
    // On a restart, or when either description is null, the position is left as it was and only
    // the counters are cleared; StartAnimation has to set the place. Otherwise the counters
    // survive.
    if (player.desc != nullptr && desc != nullptr && !restart) {
        // The same fraction of the new animation; the product is taken in
        // 64 bits, and a description without frames had no fraction to keep.
        const int64_t oldFrames = player.desc->frames;
        // Uses the old frame count, so it must run before desc is replaced. Going from 4 frames to
        // 8, position 2048 becomes 4096, still halfway.
        player.position = oldFrames != 0 ? int32_t(int64_t(desc->frames) * player.position / oldFrames) : 0;
    } else {
        player.loops = player.previousLoops = 0;
    }
    player.desc = desc;
    if (desc == nullptr)
        return;
    player.end = int32_t(desc->frames) * 1024;
    // Rounded to the nearest tick count, halves to even.
    const float ticks = player.speed * float(desc->time);
    // The range test keeps lrint within a 32-bit long and also turns a NaN into 0.
    const long n = ticks > 0.0f && ticks < 2147483647.0f ? std::lrint(ticks) : 0;
    // Truncation can lengthen a pass: 4096 over 40 ticks gives step 102, which reaches only 4080
    // after 40 ticks and wraps on the 41st. A count of 0, or one above the end, gives step 0 and
    // the frame stands still.
    player.step = n > 0 ? int32_t(player.end / n) : 0;
}

void GetFrameGeometry(const cAnimPlayer& player, vec2& frameSize, vec2& spriteOffset, vec2& boxPosition,
                      vec2& boxSize, bool withBox)
{
    const cAnimDesc* d = player.desc;
    if (d == nullptr || d->image == nullptr)
        return;
    const int cw = d->image->GetCelWidth(), ch = d->image->GetCelHeight();
    frameSize = {float(cw), float(ch)};
    boxSize = {float(d->bbxs), float(d->bbys)};
    boxPosition = {float(d->bbx), float(d->bby)};
    // A mirrored sprite is mirrored about the box's centre line.
    const int ox = (player.flags & ANIM_FLIP_X) ? d->bbx - (d->sprx + cw - (d->bbx + d->bbxs)) + d->flip_dx : d->sprx;
    // The overhang beyond one box edge moves to the other. With box top -10 and height 20, sprite
    // top -15 and cel height 40, the sprite reaches 15 past the bottom; mirrored, its top is -25,
    // 15 above the box.
    const int oy = (player.flags & ANIM_FLIP_Y) ? d->bby - (d->spry + ch - (d->bby + d->bbys)) + d->flip_dy : d->spry;
    spriteOffset = {float(ox), float(oy)};
    // Scaling comes after mirroring, so the flip corrections are scaled too.
    frameSize.x *= player.scaleX;
    frameSize.y *= player.scaleY;
    spriteOffset.x *= player.scaleX;
    spriteOffset.y *= player.scaleY;
    if (withBox) {
        boxPosition.x *= player.scaleX;
        boxPosition.y *= player.scaleY;
        boxSize.x *= player.scaleX;
        boxSize.y *= player.scaleY;
    }
}
