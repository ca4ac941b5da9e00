// A bomb bird's kind and flight as tests reach them: a case reads its kind
// and reads and sets its state, its pass, its bomb, its heading, its place on
// the wave and the preset it shares with the enemy preset. The level only
// creates and runs it.
#pragma once

#include "game/objects/bomb_bird.hpp"

struct BombBirdFields {
    uint8_t& kind;
    int32_t& state;
    uint8_t& flying;
    uint8_t& hasBomb;
    float& direction;
    uint32_t& phase;
    cBirdPreset*& birdPreset;
};

struct BombBirdTestAccess {
    static BombBirdFields Fields(cBombBird& bird)
    {
        return {bird.kind, bird.state, bird.flying, bird.hasBomb, bird.direction, bird.phase, bird.birdPreset};
    }
};

inline BombBirdFields BirdOf(cBombBird* bird) { return BombBirdTestAccess::Fields(*bird); }
