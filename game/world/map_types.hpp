// The map's object type ids: the type a proto carries in the map file names
// the class the object factory makes of it. An id not listed makes a plain
// cDynamic.
#pragma once

#include <cstdint>

enum MapType : int16_t {
    kTypeLayer = 1,               // cLayer
    kTypeOmni = 10,               // cOmni
    kTypeFolder = 100,            // cFolder
    kTypePlain = 200,             // a plain sprite: a cInstance sharing its proto
    kTypeWaterPlane = 201,        // cWaterPlane
    kTypeWaterMirror = 202,       // cWaterMirror
    kTypeWaterBorder = 203,       // cWaterBorder
    kTypeSkewTile = 204,          // cSkewTile
    kTypeWaterfall = 205,         // cWaterfall
    kTypeSpike = 206,             // cSpike
    kTypeTutorial = 207,          // cTutorial
    kTypeDestroySurface = 208,    // cDestroySurface
    kTypeJumpadBack = 209,        // cJumpadBack
    kTypeBlinkLight = 210,        // cBlinkLight
    kTypeMapPoint = 211,          // cMapPoint
    kTypeSecretTrigger = 212,     // cSecretTrigger
    kTypeCloud = 213,             // cCloud
    kTypeEffectSource = 214,      // cEffectSource
    kTypeHero = 1001,             // cHero
    kTypeElevator = 1101,         // cElevator
    kTypeJumpad = 1102,           // cJumpad
    kTypeStaticCoin = 1103,       // cStaticCoin
    kTypeCheckpoint = 1104,       // cCheckpoint
    kTypeEntrance = 1105,         // cEntrance
    kTypeEntranceFlag = 1106,     // cEntranceFlag
    kTypeWarrior = 1107,          // cWarrior
    kTypeWayPoint = 1108,         // cWayPoint
    kTypeStair = 1109,            // cStair
    kTypePressUnit = 1110,        // cPressUnit
    kTypeRollingStone = 1111,     // cRollingStone
    kTypeRollingBarell = 1112,    // cRollingBarell
    kTypeTrap = 1113,             // cTrap
    kTypeBullet = 1114,           // cBullet
    kTypeCannon = 1115,           // cCannon
    kTypeBox = 1116,              // cBox
    kTypeFallSurface = 1117,      // cFallSurface
    kTypeDynamicCoin = 1118,      // cDynamicCoin
    kTypeFishWarrior = 1119,      // cFishWarrior
    kTypeBubbleSource = 1120,     // cBubbleSource
    kTypeBubble = 1121,           // cBubble
    kTypeBombBird = 1122,         // cBombBird
    kTypeLaunchStone = 1123,      // cLaunchStone
    kTypeMine = 1124,             // cMine
    kTypeMapHero = 1125,          // cMapHero
    kTypeLoseTrigger = 1126,      // cLoseTrigger
    kTypeWaterCaustic = 1127,     // cWaterCaustic
};

// The type codes of the map's property records, by the width of their
// value (the map writer writes them, the map reader steps over a value by
// them).
enum TypeCode : uint8_t {
    TYPE_I32 = 1,
    TYPE_I16 = 2,
    TYPE_I8 = 3,
    TYPE_U32 = 4,
    TYPE_U16 = 5,
    TYPE_U8 = 6,
    TYPE_FLOAT = 7,
    TYPE_STRING = 9,
};
