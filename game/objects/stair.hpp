// Moving stairs and ropes: one link of a chain (a ladder, a hanging rope, a
// rope bridge) whose links are the way points of one folder. The first link
// drives the chain: a straight chain springs back to the line between its
// end links, a swinging chain swings like a damped pendulum, a static chain
// stays. The hero climbs, hangs on and walks along the chain.
#pragma once

#include <cstdint>
#include <memory>

#include "game/hero/hero_links.hpp"
#include "game/objects/way_point.hpp"
#include "game/world/map_types.hpp"

// Path flag bits of a stair link.
enum StairFlag : uint16_t {
    STAIR_STATIC = kHeroPathStatic,
    STAIR_SWINGING = kHeroPathSwinging,
};

// The stair's own map properties: each sets one flag of the path flags.
enum StairProperty : uint16_t {
    PROP_STAIR_STATIC = 100,
    PROP_STAIR_SWINGING = 101,
};

class cStair : public cWayPoint, public cHeroStair {
public:
    cStair();
    static std::unique_ptr<cInstance> Create();

    // The static and swinging flags; the index and others to the way point.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The way point's set-up, then the slope; the inner links of a straight
    // chain start on the line between its end links.
    void Init() override;
    // The anchor (first link) steps every link of its chain.
    void Update() override;
    // The physics steps move the links themselves: the velocity they leave
    // is seen by the others during the tick and cleared here.
    void Advance() override;
    // A band from the previous link to this one; static chains draw plain
    // sprites, the anchor of a moving chain nothing.
    void Draw() override;
    void Reset() override;

    // cHeroStair: the chain's flags are its first link's.
    uint16_t GetPathFlags() override;
    float GetPathSlope() override;
    uint32_t GetFolderPosition() override;
    void PlaceByHero(const vec2& centre) override;

    // One link's step of a straight chain of n links, and of a swinging one.
    void SpringStep(uint32_t count);
    void SwingStep();

private:
    friend struct PathTestAccess;

    uint16_t pathFlags = 0;  // StairFlag bits; the first link's decide for the chain
    float swingAngle = 0;    // radians from straight down, seen from the previous link
    float speed = 0;         // angular speed (swinging) or vertical speed (straight)
    float slope = 0;         // dy / dx of a straight chain, 1.0 for a swinging one

    // The folder's child at a position, null beyond its end.
    cInstance* Sibling(uint32_t position) const;
};
