// The flag beside the exit gate, raised by the gate when the hero arrives:
// it climbs from the bottom of its box to the top over one second while it
// unfolds to full size over the first half. Beside it the sprite rule both
// parts of the exit draw their images with.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/anim_desc.hpp"
#include "game/world/map_types.hpp"
#include "game/world/unit.hpp"

namespace Orvo {
class Image;
}

constexpr const char* kEntranceIniPath = "data\\objects\\entrance\\entrance.ini";

// A unit that draws images of its own on rectangles of their own by the
// rule of cInstance::Draw: its proto's tiling, flips and additive flag,
// its corner and second colours, its layer's parallax, never rotated.
class cGatePart : public cUnit {
protected:
    // The cel `frame` of the image on the rectangle; nothing for a null
    // image. Optional colours replace the unit's own.
    void DrawPlacedImage(Orvo::Image* image, float left, float top, float w, float h, int frame,
                         const uint32_t* colors = nullptr, const uint32_t* seconds = nullptr);
    // The rectangle's corners on the screen (top-left, top-right,
    // bottom-right, bottom-left).
    void PlacedQuad(float left, float top, float w, float h, vec2 quad[4]) const;
};

class cEntranceFlag : public cGatePart {
public:
    cEntranceFlag();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // Bounds, the "flag" animation started looping, scale 0, not raised.
    void Init() override;
    // While raised: the animation, the frame geometry, the unfolding scale
    // and the timer.
    void Update() override;
    // The rising flag while raised, then the object's own sprite.
    void Draw() override;

    // Starts the flag up its pole; a flag already raised goes on.
    void Raise()
    {
        if (raised == 0)
            raised = 1;
    }
    bool IsRaised() const { return raised != 0; }
    // Milliseconds since the flag was raised.
    uint32_t RaisedTime() const { return timer; }

private:
    friend struct EntranceTestAccess;

    cAnimDesc flagAnimation;
    cAnimPlayer player;  // scale starts at 0 and reaches 1 at 500 ms
    float frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;  // the current frame, scaled
    uint32_t timer = 0;  // ms since the flag was raised
    int32_t raised = 0;
};
