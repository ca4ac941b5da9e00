// The coins, checkpoints, tutorial guides and secret triggers placed in a
// level as tests reach them: a case sets a static coin's kind and lucky-star
// number to build a level's bonuses, and reads its animation and its kind's
// record; reads whether a checkpoint woke and the preset checkpoints and
// guides share; reads a guide's talk sound; and arms or reads a secret
// trigger. The level only creates and runs them; the play screen reads a
// coin's kind and number and a guide's tip key through their getters.
#pragma once

#include "game/objects/checkpoint.hpp"
#include "game/objects/secret_trigger.hpp"
#include "game/objects/static_coin.hpp"
#include "game/objects/tutorial.hpp"

struct StaticCoinFields {
    cAnimDesc& animation;
    uint8_t& kind;
    cBonusType*& kindRecord;
    uint16_t& orderNumber;
};

struct CheckpointFields {
    uint8_t& activated;
    cCheckpointPreset*& preset;
};

struct TutorialFields {
    AmbientSound& talk;
    cTutorialPreset*& preset;
};

struct LevelObjectsTestAccess {
    static StaticCoinFields Fields(cStaticCoin& coin)
    {
        return {coin.animation, coin.kind, coin.kindRecord, coin.orderNumber};
    }
    static CheckpointFields Fields(cCheckpoint& checkpoint) { return {checkpoint.activated, checkpoint.preset}; }
    static TutorialFields Fields(cTutorial& guide) { return {guide.talk, guide.preset}; }
    static uint8_t& Armed(cSecretTrigger& trigger) { return trigger.armed; }
};

inline StaticCoinFields StaticCoinOf(cStaticCoin* coin) { return LevelObjectsTestAccess::Fields(*coin); }
inline CheckpointFields CheckpointOf(cCheckpoint* checkpoint) { return LevelObjectsTestAccess::Fields(*checkpoint); }
inline TutorialFields GuideOf(cTutorial* guide) { return LevelObjectsTestAccess::Fields(*guide); }
inline uint8_t& ArmedOf(cSecretTrigger* trigger) { return LevelObjectsTestAccess::Armed(*trigger); }
