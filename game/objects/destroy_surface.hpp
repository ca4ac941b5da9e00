// A breakable surface: a piece of wall, floor or ceiling, solid through the
// terrain segments on its edges, that the hero smashes with three hard hits.
// Every surface under one top-level folder counts every hit of the group; a
// crack grows over each with the hits, and after the third the surface's
// folder switches off its objects' edge segments and removes them.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/instance.hpp"
#include "game/world/map_types.hpp"

namespace Orvo {
class Image;
}

constexpr const char* kCrackImagePath = "DATA\\OBJECTS\\CRACK\\crack.tga";
constexpr int32_t kCrackCels = 9;
constexpr int32_t kCrackFull = 500;  // crack units of a finished crack
constexpr int32_t kSurfaceHits = 3;

// The crack target for the hits left: 500 - hits x 500 / 3, truncated
// toward 0 (3 -> 0, 2 -> 167, 0 -> 500, -1 -> 666).
int32_t CrackTarget(int32_t hitsLeft);

class cDestroySurface : public cDynamic {
public:
    cDestroySurface();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // The bounds, the crack image (9 cels) and three hits to go.
    void Init() override;
    // The crack grows towards its target; a finished crack breaks the group.
    void Update() override;
    // The surface, then the crack over it when the proto asks for it.
    void Draw() override;
    // A direct hit goes to the whole group through its top-level folder
    // ("BREAK_SURFACE"); a forwarded one (or one on a surface without a
    // folder) counts. Always false.
    bool OnImpact(float force, cInstance* source, const vec2& point, uint8_t direct) override;

private:
    friend struct SurfaceTestAccess;

    int32_t hitsLeft = 0;
    int32_t crackTarget = 0;  // crack units
    int32_t crackPhase = 0;   // follows the target upwards by 10 a tick
    Orvo::Image* crackImage = nullptr;  // the image cache's

    // Switches off the edge segments of the folder's objects and disables
    // them all, this surface with them.
    void BreakGroup();
};
