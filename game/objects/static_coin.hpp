// A coin, diamond or other bonus placed in the level: it turns its kind's
// animation in front of the kind's two glow layers and is collected when
// the hero touches it.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/action_unit.hpp"
#include "game/world/level_links.hpp"
#include "game/world/world.hpp"

struct cBonusType;

// The static coin's own map properties.
enum StaticCoinProperty : uint16_t {
    PROP_STATIC_COIN_KIND = 75,
    PROP_STATIC_COIN_LUCKY_STAR_NUMBER = 157,
};

class cStaticCoin : public cActionUnit, public cCollectible {
public:
    cStaticCoin();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();
    // The order number of a static coin (0 for any other object).
    static uint16_t OrderOf(cInstance* coin);

    // The kind and the lucky-star number; others to the base. A kind outside the table is logged: the coin is refused.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The base set-up, the kind's record and a copy of its animation,
    // played looping. A refused coin gets no record and touches nothing.
    void Init() override;
    // The animation and the glow clock; a refused coin switches itself off.
    void Update() override;
    // Glow layers 0 and 1 of the kind, then the animated sprite.
    void Draw() override;
    // Taken by the hero: the kind's sound, the context hears of it, and
    // the coin is gone.
    void OnContact(cInstance* other) override;

    uint8_t GetBonusKind() override { return kind; }
    bool CountsAsCoinTaken() override { return true; }
    // The lucky-star number: the coin rain visits its sources in this order,
    // and a lucky star (kind 18) is the level's star of this number.
    uint16_t OrderNumber() const { return orderNumber; }

private:
    friend struct LevelObjectsTestAccess;

    cAnimDesc animation;               // the kind's, copied: the coin's one-entry table
    uint8_t kind = 0;                  // bonus kind index 0-18
    cBonusType* kindRecord = nullptr;  // the level context's record of the kind; not owned
    uint16_t orderNumber = 0;          // the lucky-star number
    uint32_t ticks = 0;                // updates so far; the glow's clock
};
