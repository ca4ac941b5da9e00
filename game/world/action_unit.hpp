// A unit animated by a table of actions: the current action's animation is
// played every tick, gives the sprite geometry (and, while asked, the
// collision box) and is drawn as the object's sprite.
#pragma once

#include <cstdint>

#include "game/world/anim_desc.hpp"
#include "game/world/unit.hpp"

class cActionUnit : public cUnit {
public:
    // Velocity 0, category 0, no range grace, scale and speed 1, an empty
    // player, no table, action 0, the box following the animation.
    cActionUnit();

    // The bounds and the spawn position; the corner colours become opaque
    // white and the second colours 0 (the map's colours are not kept).
    void Init() override;
    // The current frame as a sprite quad, or tiled over the rectangle.
    void Draw() override;
    // One step of the animation.
    void Update() override;

    // Plays action a of the table. Without force, the same action with the
    // same loop and direction runs on undisturbed.
    void SetAction(uint8_t a, bool loop, bool backwards, bool force);
    // A new table keeps the current action's phase in proportion.
    void SetAnimTable(cAnimDesc* table);
    // Mirrors the object (its own proto copy only) and its animation.
    void SetFlip(bool flipped);
    void SetScale(float scale);
    void SetScaleX(float scale);
    void SetScaleY(float scale);
    // A speed factor for the current action; position and loops stay.
    void SetAnimSpeed(float speed);
    // Takes the current frame's size and sprite offset into the instance
    // and, while the box follows the animation, its collision box.
    void UpdateGeometry();

    uint8_t GetAction() const { return action; }
    const cAnimPlayer& GetPlayer() const { return player; }

protected:
    cAnimDesc* animTable = nullptr;  // one entry per action; owned by the subclass or its preset
    uint8_t action = 0;
    cAnimPlayer player;
    uint8_t boxFollowsAnimation = 1;

private:
    friend struct AnimTestAccess;
};
