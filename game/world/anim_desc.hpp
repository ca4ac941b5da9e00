// Sprite animation: a description read from an INI section (image strip,
// frame count, duration, offsets, collision box, mirroring corrections) and
// the player that steps through it in 1/1024 of a frame.
#pragma once

#include <cstdint>
#include <string>

#include "game/world/math_helpers.hpp"

namespace Orvo {
class Image;
}

struct cAnimDesc {
    uint16_t frames = 0;  // cel rows of the image
    uint16_t time = 0;    // one pass in 10 ms ticks
    Orvo::Image* image = nullptr;  // the image cache's
    int16_t sprx = 0, spry = 0;        // sprite top-left from the position
    int16_t flip_dx = 0, flip_dy = 0;  // added to a mirrored sprite offset
    int16_t bbx = 0, bby = 0;          // collision box top-left from the position
    int16_t bbxs = 0, bbys = 0;        // collision box size
    uint8_t reverse = 0;               // always plays backwards
};

enum AnimFlag : uint8_t {
    ANIM_LOOP = 1,
    ANIM_BACKWARDS = 2,
    ANIM_PLAYING = 4,
    ANIM_FLIP_X = 8,
    ANIM_FLIP_Y = 16,
};

class cAnimPlayer {
public:
    // What the objects playing it read: the description, the place in it
    // (position >> 10 is the frame shown), its flags and the loops counted.
    cAnimDesc* GetDesc() const { return desc; }
    int32_t GetPosition() const { return position; }
    int32_t GetEnd() const { return end; }
    int32_t GetStep() const { return step; }
    uint8_t GetFlags() const { return flags; }
    int32_t GetLoops() const { return loops; }
    int32_t GetPreviousLoops() const { return previousLoops; }
    float GetScaleX() const { return scaleX; }
    float GetScaleY() const { return scaleY; }
    float GetSpeed() const { return speed; }

    // What the objects change of it: the mirroring and playing flags, the
    // scale the frame is drawn at and the speed the next SetAnimationDesc
    // takes.
    void SetFlag(uint8_t flag) { flags = uint8_t(flags | flag); }
    void ClearFlag(uint8_t flag) { flags = uint8_t(flags & ~flag); }
    void SetScale(float x, float y)
    {
        scaleX = x;
        scaleY = y;
    }
    void SetSpeed(float newSpeed) { speed = newSpeed; }

private:
    // The animation functions play it.
    friend void StartAnimation(cAnimPlayer& player, int16_t first, bool loop, bool backwards);
    friend bool StepAnimation(cAnimPlayer& player);
    friend bool StepAnimForwardLoop(cAnimPlayer& player);
    friend bool StepAnimBackwardLoop(cAnimPlayer& player);
    friend bool StepAnimForwardOnce(cAnimPlayer& player);
    friend bool StepAnimBackwardOnce(cAnimPlayer& player);
    friend void SetAnimationDesc(cAnimPlayer& player, cAnimDesc* desc, bool restart);
    friend void GetFrameGeometry(const cAnimPlayer& player, vec2& frameSize, vec2& spriteOffset, vec2& boxPosition,
                                 vec2& boxSize, bool withBox);
    friend struct AnimTestAccess;

    cAnimDesc* desc = nullptr;  // not owned
    int32_t position = 0;  // 1/1024 of a frame; the frame shown is position >> 10
    int32_t end = 0;       // frames * 1024
    int32_t step = 0;      // advance per tick
    uint8_t flags = 0;
    int32_t loops = 0;          // wraps or ends since the start
    int32_t previousLoops = 0;  // loops before the last step
    float scaleX = 1.0f, scaleY = 1.0f;
    float speed = 1.0f;
};

// Reads "name" (the image, fetched through the image cache), "frames",
// "time" (ms, stored in ticks), the box, sprite and flip offsets and
// "reverse" of the section, each number falling back to the section
// "default".
void ReadAnimDesc(const std::string& file, const std::string& section, cAnimDesc& desc);
// Plays from frame `first`; backwards when asked or when the description is
// reversed (then from the end).
void StartAnimation(cAnimPlayer& player, int16_t first, bool loop, bool backwards);
// One tick; true when the animation wrapped or ended, and also when there
// is nothing to play.
bool StepAnimation(cAnimPlayer& player);
bool StepAnimForwardLoop(cAnimPlayer& player);
bool StepAnimBackwardLoop(cAnimPlayer& player);
bool StepAnimForwardOnce(cAnimPlayer& player);
bool StepAnimBackwardOnce(cAnimPlayer& player);
// Takes a new description; without restart the same fraction of the
// animation stays shown. Sets end and step from the frames, time and speed.
void SetAnimationDesc(cAnimPlayer& player, cAnimDesc* desc, bool restart);
// The current frame's size and sprite offset (mirrored by the flips), and
// with withBox the collision box, all scaled. Nothing is written without a
// description or image.
void GetFrameGeometry(const cAnimPlayer& player, vec2& frameSize, vec2& spriteOffset, vec2& boxPosition,
                      vec2& boxSize, bool withBox);
