// The level-object classes by map type id.
#include "game/objects/level_objects.hpp"

#include "game/effects/blink_light.hpp"
#include "game/effects/bubble.hpp"
#include "game/effects/cloud.hpp"
#include "game/effects/effect_source.hpp"
#include "game/effects/skew_tile.hpp"
#include "game/effects/water_objects.hpp"
#include "game/hero/hero.hpp"
#include "game/objects/bomb_bird.hpp"
#include "game/objects/box.hpp"
#include "game/objects/bullet.hpp"
#include "game/objects/cannon.hpp"
#include "game/objects/checkpoint.hpp"
#include "game/objects/destroy_surface.hpp"
#include "game/objects/dynamic_coin.hpp"
#include "game/objects/elevator.hpp"
#include "game/objects/entrance.hpp"
#include "game/objects/entrance_flag.hpp"
#include "game/objects/fall_surface.hpp"
#include "game/objects/fish_warrior.hpp"
#include "game/objects/jumpad.hpp"
#include "game/objects/jumpad_back.hpp"
#include "game/objects/launch_stone.hpp"
#include "game/objects/lose_trigger.hpp"
#include "game/objects/map_hero.hpp"
#include "game/objects/map_point.hpp"
#include "game/objects/mine.hpp"
#include "game/objects/press_unit.hpp"
#include "game/objects/rolling_barell.hpp"
#include "game/objects/rolling_stone.hpp"
#include "game/objects/secret_trigger.hpp"
#include "game/objects/spike.hpp"
#include "game/objects/stair.hpp"
#include "game/objects/static_coin.hpp"
#include "game/objects/trap.hpp"
#include "game/objects/tutorial.hpp"
#include "game/objects/warrior.hpp"
#include "game/objects/way_point.hpp"

// In order of type id.
const ObjectFactoryEntry kLevelObjectTable[] = {
    {kTypeWaterPlane, &cWaterPlane::Create},
    {kTypeWaterMirror, &cWaterMirror::Create},
    {kTypeWaterBorder, &cWaterBorder::Create},
    {kTypeSkewTile, &cSkewTile::Create},
    {kTypeWaterfall, &cWaterfall::Create},
    {kTypeSpike, &cSpike::Create},
    {kTypeTutorial, &cTutorial::Create},
    {kTypeDestroySurface, &cDestroySurface::Create},
    {kTypeJumpadBack, &cJumpadBack::Create},
    {kTypeBlinkLight, &cBlinkLight::Create},
    {kTypeMapPoint, &cMapPoint::Create},
    {kTypeSecretTrigger, &cSecretTrigger::Create},
    {kTypeCloud, &cCloud::Create},
    {kTypeEffectSource, &cEffectSource::Create},
    {kTypeHero, &cHero::Create},
    {kTypeElevator, &cElevator::Create},
    {kTypeJumpad, &cJumpad::Create},
    {kTypeStaticCoin, &cStaticCoin::Create},
    {kTypeCheckpoint, &cCheckpoint::Create},
    {kTypeEntrance, &cEntrance::Create},
    {kTypeEntranceFlag, &cEntranceFlag::Create},
    {kTypeWarrior, &cWarrior::Create},
    {kTypeWayPoint, &cWayPoint::Create},
    {kTypeStair, &cStair::Create},
    {kTypePressUnit, &cPressUnit::Create},
    {kTypeRollingStone, &cRollingStone::Create},
    {kTypeRollingBarell, &cRollingBarell::Create},
    {kTypeTrap, &cTrap::Create},
    {kTypeBullet, &cBullet::Create},
    {kTypeCannon, &cCannon::Create},
    {kTypeBox, &cBox::Create},
    {kTypeFallSurface, &cFallSurface::Create},
    {kTypeDynamicCoin, &cDynamicCoin::Create},
    {kTypeFishWarrior, &cFishWarrior::Create},
    {kTypeBubbleSource, &cBubbleSource::Create},
    {kTypeBubble, &cBubble::Create},
    {kTypeBombBird, &cBombBird::Create},
    {kTypeLaunchStone, &cLaunchStone::Create},
    {kTypeMine, &cMine::Create},
    {kTypeMapHero, &cMapHero::Create},
    {kTypeLoseTrigger, &cLoseTrigger::Create},
    {kTypeWaterCaustic, &cWaterCaustic::Create},
};

const size_t kLevelObjectCount = sizeof kLevelObjectTable / sizeof kLevelObjectTable[0];

void InstallLevelObjects()
{
    InstallObjectFactory(kLevelObjectTable, kLevelObjectCount);
    SetStaticCoinOrderReader(&cStaticCoin::OrderOf);
}
