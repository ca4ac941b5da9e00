// The kinds' table. Each kind's row names its type id, its name in the
// editor's maps, its maker, its traits, the lists of the properties its
// class (and its bases) reads, how an object placed by its type alone is
// set up and where its place lies on its rectangle (the anchor: a unit
// drawn around its place by its animation's art, centred or standing on
// it; any other kind is drawn from its place moved by its offsets). A property's default is
// the value its class holds when the map gives none (the kinds test checks
// each against a fresh object); `designer` false leaves a raw field out of
// the editor's object types.
#include "game/objects/object_kinds.hpp"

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
#include "game/objects/enemy_unit.hpp"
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
#include "game/objects/rolling_item.hpp"
#include "game/objects/rolling_stone.hpp"
#include "game/objects/secret_trigger.hpp"
#include "game/objects/spike.hpp"
#include "game/objects/stair.hpp"
#include "game/objects/static_coin.hpp"
#include "game/objects/trap.hpp"
#include "game/objects/tutorial.hpp"
#include "game/objects/warrior.hpp"
#include "game/objects/way_point.hpp"
#include "game/world/bonus_type.hpp"
#include "game/world/folder.hpp"
#include "game/world/layer.hpp"
#include "game/world/lights.hpp"
#include "game/world/property_ids.hpp"

namespace {

// After the id and the map name come the value's type, a count of choices (0 where no count is
// stated), the numeric default, the text default and the designer flag. A row may stop early and
// leave the rest to the struct's own defaults, but a later column can't be reached without filling
// those before it: folder_extra_byte spells out 0, 0 and "" just to get to its false. The count is
// one past the highest choice, so "sort" uses FOLDER_SORT_KEY + 1 to keep FOLDER_SORT_KEY itself
// selectable.
const KindProperty kFolderProperties[] = {
    {PROP_FOLDER_EXTRA_BYTE, "folder_extra_byte", TYPE_U8, 0, 0, "", false},
    {PROP_FOLDER_SORT, "sort", TYPE_U8, FOLDER_SORT_KEY + 1},
};
// The 0 is the count column and the 1 is the default: a layer whose map gives no parallax holds 1
// on both axes. Dropping the 0 would turn the 1 into a count of choices and lose the default.
const KindProperty kLayerProperties[] = {
    {PROP_LAYER_PARALLAX_X, "parallax_x", TYPE_FLOAT, 0, 1},
    {PROP_LAYER_PARALLAX_Y, "parallax_y", TYPE_FLOAT, 0, 1},
};

// The kind starts at 1, not 0, and states no count of choices, so the table itself sets no upper
// limit for it.
const KindProperty kEffectSourceProperties[] = {
    {PROP_EFFECT_SOURCE_KIND, "kind", TYPE_U8, 0, 1},
};
// The two periods are signed 16-bit whole numbers while the amplitudes, offsets and spring values
// are floats, so a fraction fits in the latter but not in a period. The SkewTile row gives a
// picture and a size for placing but names none of these, so their starting values come from here.
const KindProperty kSkewTileProperties[] = {
    {PROP_SKEW_TILE_SIDE, "side", TYPE_U8},
    {PROP_SKEW_TILE_PERIOD_X, "period_x", TYPE_I16},
    {PROP_SKEW_TILE_PERIOD_Y, "period_y", TYPE_I16},
    {PROP_SKEW_TILE_AMPLITUDE_X, "amplitude_x", TYPE_FLOAT},
    {PROP_SKEW_TILE_AMPLITUDE_Y, "amplitude_y", TYPE_FLOAT},
    {PROP_SKEW_TILE_MAX_OFFSET_X, "max_offset_x", TYPE_FLOAT},
    {PROP_SKEW_TILE_MAX_OFFSET_Y, "max_offset_y", TYPE_FLOAT},
    {PROP_SKEW_TILE_PUSH_FACTOR, "push_factor", TYPE_FLOAT},
    {PROP_SKEW_TILE_PUSH_BIAS, "push_bias", TYPE_FLOAT},
    {PROP_SKEW_TILE_STIFFNESS, "stiffness", TYPE_FLOAT},
    {PROP_SKEW_TILE_RESPONSE, "response", TYPE_FLOAT},
    {PROP_SKEW_TILE_DAMPING, "damping", TYPE_FLOAT},
};
// The first four amplitudes start at 255 and the second set at 0, so a light with no values from
// the map has just the first set in effect. The second set has red, green and blue but no alpha
// row. The amplitudes are signed 32-bit values, wider than a colour byte, and no range is enforced
// by the table.
const KindProperty kBlinkLightProperties[] = {
    {PROP_BLINK_LIGHT_PHASE_OFFSET, "phase_offset", TYPE_U32},
    {PROP_BLINK_LIGHT_RED_AMPLITUDE, "red_amplitude", TYPE_I32, 0, 255},
    {PROP_BLINK_LIGHT_GREEN_AMPLITUDE, "green_amplitude", TYPE_I32, 0, 255},
    {PROP_BLINK_LIGHT_BLUE_AMPLITUDE, "blue_amplitude", TYPE_I32, 0, 255},
    {PROP_BLINK_LIGHT_ALPHA_AMPLITUDE, "alpha_amplitude", TYPE_I32, 0, 255},
    {PROP_BLINK_LIGHT_SECOND_RED_AMPLITUDE, "second_red_amplitude", TYPE_I32},
    {PROP_BLINK_LIGHT_SECOND_GREEN_AMPLITUDE, "second_green_amplitude", TYPE_I32},
    {PROP_BLINK_LIGHT_SECOND_BLUE_AMPLITUDE, "second_blue_amplitude", TYPE_I32},
    {PROP_BLINK_LIGHT_PERIOD, "period", TYPE_U32},
    {PROP_BLINK_LIGHT_DARKENING_DEPTH, "darkening_depth", TYPE_U8},
};
// Speed and sway are separate groups with a value per axis. The half periods are whole 32-bit
// numbers, the speeds and amplitudes floats, and all start at 0.
const KindProperty kCloudProperties[] = {
    {PROP_CLOUD_SPEED_X, "speed_x", TYPE_FLOAT},
    {PROP_CLOUD_SPEED_Y, "speed_y", TYPE_FLOAT},
    {PROP_CLOUD_SWAY_HALF_PERIOD_X, "sway_half_period_x", TYPE_I32},
    {PROP_CLOUD_SWAY_HALF_PERIOD_Y, "sway_half_period_y", TYPE_I32},
    {PROP_CLOUD_SWAY_AMPLITUDE_X, "sway_amplitude_x", TYPE_FLOAT},
    {PROP_CLOUD_SWAY_AMPLITUDE_Y, "sway_amplitude_y", TYPE_FLOAT},
};
// Used by both the WaterPlane and the WaterMirror rows, so a property added here appears on both
// kinds and both classes have to read it. WaterBorder lists no properties of its own.
const KindProperty kWaterPlaneProperties[] = {
    {PROP_WATER_PLANE_NEAR_PARALLAX, "near_parallax", TYPE_FLOAT, 0, 1},
};
// The scales start at 1 and the other three at 0. The amplitude is an unsigned 16-bit value, so it
// can't be negative, unlike the amplitudes of the mine or the trap.
const KindProperty kWaterCausticProperties[] = {
    {PROP_WATER_CAUSTIC_START_PHASE, "start_phase", TYPE_U32},
    {PROP_WATER_CAUSTIC_AMPLITUDE, "amplitude", TYPE_U16},
    {PROP_WATER_CAUSTIC_SCALE_X, "scale_x", TYPE_FLOAT, 0, 1},
    {PROP_WATER_CAUSTIC_SCALE_Y, "scale_y", TYPE_FLOAT, 0, 1},
    {PROP_WATER_CAUSTIC_PERIOD, "period", TYPE_U32},
};
// The repeats and the angle are floats, while the period is an unsigned 16-bit number and so ends
// at 65535. The overlay alpha is one byte, 0 to 255.
const KindProperty kWaterfallProperties[] = {
    {PROP_WATERFALL_FLOW_ANGLE, "flow_angle", TYPE_FLOAT},
    {PROP_WATERFALL_U_REPEAT, "u_repeat", TYPE_FLOAT},
    {PROP_WATERFALL_V_REPEAT, "v_repeat", TYPE_FLOAT},
    {PROP_WATERFALL_PERIOD, "period", TYPE_U16},
    {PROP_WATERFALL_OVERLAY_ALPHA, "overlay_alpha", TYPE_U8},
};
// Just what the fish warrior adds: its row puts kEnemyUnitProperties in front for the part it
// shares with the other enemies. The count of kinds comes from kFishKindCount, so the editor's
// choices follow that constant. jump_reach is signed while chase_reach is not, and the two types
// must not be swapped by analogy.
const KindProperty kFishWarriorProperties[] = {
    {PROP_FISH_WARRIOR_JUMP_STRENGTH, "jump_strength", TYPE_U16, 0, 100},
    {PROP_FISH_WARRIOR_KIND, "kind", TYPE_U8, kFishKindCount},
    {PROP_FISH_WARRIOR_WAIT, "wait", TYPE_U16},
    {PROP_FISH_WARRIOR_HALF_PERIOD, "half_period", TYPE_U16},
    {PROP_FISH_WARRIOR_CHASE_REACH, "chase_reach", TYPE_U16},
    {PROP_FISH_WARRIOR_JUMP_REACH, "jump_reach", TYPE_I16},
};
// Takes its count from kBonusKindCount, the same constant as the static coin, so both coins offer
// the same number of kinds. The DynamicCoin row has no placement.
const KindProperty kDynamicCoinProperties[] = {
    {PROP_DYNAMIC_COIN_KIND, "kind", TYPE_U8, kBonusKindCount},
};
// Read together with kRollingItemProperties, which the RollingStone row lists first. The push is
// signed so it can point either way on an axis; the delay and the duration are unsigned 32-bit
// times.
const KindProperty kRollingStoneProperties[] = {
    {PROP_ROLLING_STONE_START_DELAY, "start_delay", TYPE_U32},
    {PROP_ROLLING_STONE_PUSH_X, "push_x", TYPE_I16},
    {PROP_ROLLING_STONE_PUSH_Y, "push_y", TYPE_I16},
    {PROP_ROLLING_STONE_PUSH_DURATION, "push_duration", TYPE_U32},
};
// The shake has a signed 16-bit amplitude per axis and one time for both. With nothing in the map
// all three are 0.
const KindProperty kFallSurfaceProperties[] = {
    {PROP_FALL_SURFACE_SHAKE_AMPLITUDE_X, "shake_amplitude_x", TYPE_I16},
    {PROP_FALL_SURFACE_SHAKE_AMPLITUDE_Y, "shake_amplitude_y", TYPE_I16},
    {PROP_FALL_SURFACE_SHAKE_TIME, "shake_time", TYPE_U32},
};
// The common part of the Warrior, FishWarrior and BombBird rows, each of which follows it with a
// list of its own. A change here reaches all three kinds, and an id used here must not be used
// again in their own lists.
const KindProperty kEnemyUnitProperties[] = {
    {PROP_ENEMY_START_DELAY, "start_delay", TYPE_U32},
    {PROP_ENEMY_PATROL_EXTENT_X, "patrol_extent_x", TYPE_I16},
    {PROP_ENEMY_PATROL_EXTENT_Y, "patrol_extent_y", TYPE_I16},
};
// The Stair row lists kWayPointProperties ahead of these, so a stair also carries a way point's
// index. Both values here are flags kept in a byte and start at 0.
const KindProperty kStairProperties[] = {
    {PROP_STAIR_STATIC, "static", TYPE_U8},
    {PROP_STAIR_SWINGING, "swinging", TYPE_U8},
};
// Shared by RollingStone, RollingBarell and LaunchStone; the last two have no other properties. No
// count is given for the kind, so the table doesn't tell how many values are meaningful.
const KindProperty kRollingItemProperties[] = {
    {PROP_ROLLING_ITEM_KIND, "kind", TYPE_U8},
};
// The two moving phases, press_time and return_time, start at 1000, while the hold, the wait and
// the phase offset start at 0. The times are unsigned 16-bit, so none can exceed 65535. The stroke
// is signed and starts at 0 on both axes, so a press needs one from the map to travel.
const KindProperty kPressUnitProperties[] = {
    {PROP_PRESS_UNIT_STROKE_X, "stroke_x", TYPE_I16},
    {PROP_PRESS_UNIT_STROKE_Y, "stroke_y", TYPE_I16},
    {PROP_PRESS_UNIT_PRESS_TIME, "press_time", TYPE_U16, 0, 1000},
    {PROP_PRESS_UNIT_RETURN_TIME, "return_time", TYPE_U16, 0, 1000},
    {PROP_PRESS_UNIT_HOLD_TIME, "hold_time", TYPE_U16},
    {PROP_PRESS_UNIT_WAIT_TIME, "wait_time", TYPE_U16},
    {PROP_PRESS_UNIT_PHASE_OFFSET, "phase_offset", TYPE_U16},
    {PROP_PRESS_UNIT_START_STATE, "start_state", TYPE_U8},
};
// A text value: it names a tip by key. Its default would go in the sixth column, which is left out
// here.
const KindProperty kTutorialProperties[] = {
    {PROP_TUTORIAL_TIP_KEY, "tip_key", TYPE_STRING},
};
// Four times start at -1 and are therefore signed: auto_fire_time, reload_time, charge_time and
// explode_time. An unsigned type would turn that -1 into a huge time. shake_time is the exception
// at 2000, and long_pause is unsigned and starts at 0. The rest start at 0 too, so they can leave
// out the last columns. The kind is counted by kTrapKindCount.
const KindProperty kTrapProperties[] = {
    {PROP_TRAP_ACCELERATION_X, "acceleration_x", TYPE_I16},
    {PROP_TRAP_ACCELERATION_Y, "acceleration_y", TYPE_I16},
    {PROP_TRAP_SPIN, "spin", TYPE_U8},
    {PROP_TRAP_BOUNCE, "bounce", TYPE_U8},
    {PROP_TRAP_MAX_SPEED, "max_speed", TYPE_I16},
    {PROP_TRAP_AUTO_FIRE_TIME, "auto_fire_time", TYPE_I32, 0, -1},
    {PROP_TRAP_RELOAD_TIME, "reload_time", TYPE_I32, 0, -1},
    {PROP_TRAP_CHARGE_TIME, "charge_time", TYPE_I32, 0, -1},
    {PROP_TRAP_EXPLODE_TIME, "explode_time", TYPE_I32, 0, -1},
    {PROP_TRAP_SHAKE_TIME, "shake_time", TYPE_I32, 0, 2000},
    {PROP_TRAP_LAUNCH_VELOCITY_X, "launch_velocity_x", TYPE_I16},
    {PROP_TRAP_LAUNCH_VELOCITY_Y, "launch_velocity_y", TYPE_I16},
    {PROP_TRAP_SHAKE_AMPLITUDE_X, "shake_amplitude_x", TYPE_I16},
    {PROP_TRAP_SHAKE_AMPLITUDE_Y, "shake_amplitude_y", TYPE_I16},
    {PROP_TRAP_TRIGGER_DISTANCE_X, "trigger_distance_x", TYPE_I16},
    {PROP_TRAP_TRIGGER_DISTANCE_Y, "trigger_distance_y", TYPE_I16},
    {PROP_TRAP_KEEP, "keep", TYPE_U8},
    {PROP_TRAP_BURST_COUNT, "burst_count", TYPE_U16},
    {PROP_TRAP_LONG_PAUSE, "long_pause", TYPE_U32},
    {PROP_TRAP_LAUNCH_RANDOM_X, "launch_random_x", TYPE_I16},
    {PROP_TRAP_LAUNCH_RANDOM_Y, "launch_random_y", TYPE_I16},
    {PROP_TRAP_KICKABLE, "kickable", TYPE_U8},
    {PROP_TRAP_KIND, "kind", TYPE_U8, kTrapKindCount},
};
// The kick and the boost are separate signed pairs, and boost_duration is the one value that
// starts above 0, at 300. The order of rows is free: each row carries its own id, so the kind can
// sit between the two groups.
const KindProperty kJumpadProperties[] = {
    {PROP_JUMPAD_KICK_X, "kick_x", TYPE_I16},
    {PROP_JUMPAD_KICK_Y, "kick_y", TYPE_I16},
    {PROP_JUMPAD_BOOST_DURATION, "boost_duration", TYPE_U16, 0, 300},
    {PROP_JUMPAD_KIND, "kind", TYPE_U8, kJumpadKindCount},
    {PROP_JUMPAD_BOOST_X, "boost_x", TYPE_I16},
    {PROP_JUMPAD_BOOST_Y, "boost_y", TYPE_I16},
    {PROP_JUMPAD_TURN_SPEED, "turn_speed", TYPE_U16},
};
// Comes after kEnemyUnitProperties in the Warrior row. kWarriorKindCount bounds the kind, so a new
// warrior kind has to be counted there for the editor to offer it.
const KindProperty kWarriorProperties[] = {
    {PROP_WARRIOR_IDLE_TIME, "idle_time", TYPE_U32},
    {PROP_WARRIOR_KIND, "kind", TYPE_U8, kWarriorKindCount},
};
// Serves both the WayPoint and the Stair rows. Removing or retyping the index changes what a stair
// reads from a map as well.
const KindProperty kWayPointProperties[] = {
    {PROP_WAY_POINT_INDEX, "index", TYPE_U32},
};
// The count is written as the last kind plus one instead of a separate constant. A kind added
// after SPIKE_RING_JET stays outside the choices until this expression names the new last one.
const KindProperty kSpikeProperties[] = {
    {PROP_SPIKE_KIND, "kind", TYPE_U8, SPIKE_RING_JET + 1},
};
// No count accompanies the kind, so any byte value is accepted as far as the table is concerned.
const KindProperty kBoxProperties[] = {
    {PROP_BOX_KIND, "kind", TYPE_U8},
};
// These are the five ids cMapPoint::Transfer keeps for itself. Stage and level form the sort key
// stage * 100 + level, so a level above 99 runs into the next stage: stage 1 level 100 gives 200,
// the same as stage 2 level 0. The bonus is a flag, with any value but 0 counting as set. The tip
// name ends up in a 128-byte buffer, its terminator included.
const KindProperty kMapPointProperties[] = {
    {PROP_MAP_POINT_STAGE, "stage", TYPE_U8},
    {PROP_MAP_POINT_LEVEL, "level", TYPE_U8},
    {PROP_MAP_POINT_STAR_COST, "star_cost", TYPE_U8},
    {PROP_MAP_POINT_TIP_NAME, "tip_name", TYPE_STRING},
    {PROP_MAP_POINT_BONUS, "bonus", TYPE_U8},
};
// The types match the widths cMine::Transfer reads, and the zero defaults match the class's member
// initialisers. A mine that gets no half periods from the map therefore hangs still at its place,
// and amplitudes alone don't make it move.
const KindProperty kMineProperties[] = {
    {PROP_MINE_START_TIME, "start_time", TYPE_U32},
    {PROP_MINE_AMPLITUDE_X, "amplitude_x", TYPE_I16},
    {PROP_MINE_AMPLITUDE_Y, "amplitude_y", TYPE_I16},
    {PROP_MINE_HALF_PERIOD_X, "half_period_x", TYPE_I16},
    {PROP_MINE_HALF_PERIOD_Y, "half_period_y", TYPE_I16},
};
// Follows kEnemyUnitProperties in the BombBird row. "wait" and "half_period" have the same names
// and types as the fish warrior's but ids of their own, so the two lists can't stand in for each
// other.
const KindProperty kBombBirdProperties[] = {
    {PROP_BOMB_BIRD_KIND, "kind", TYPE_U8, kBirdKindCount},
    {PROP_BOMB_BIRD_WAIT, "wait", TYPE_U16},
    {PROP_BOMB_BIRD_HALF_PERIOD, "half_period", TYPE_U16},
};
// travel_time is the one value that doesn't start at 0: it starts at 1. It is signed, as are
// sink_time and end_wait, while first_delay is not. The four bytes wait_for_hero, fade,
// follow_path and face_motion are switches, off unless the map turns them on.
const KindProperty kElevatorProperties[] = {
    {PROP_ELEVATOR_FIRST_DELAY, "first_delay", TYPE_U32},
    {PROP_ELEVATOR_TRAVEL_X, "travel_x", TYPE_I16},
    {PROP_ELEVATOR_TRAVEL_Y, "travel_y", TYPE_I16},
    {PROP_ELEVATOR_TRAVEL_TIME, "travel_time", TYPE_I32, 0, 1},
    {PROP_ELEVATOR_WAIT_FOR_HERO, "wait_for_hero", TYPE_U8},
    {PROP_ELEVATOR_SINK_DEPTH, "sink_depth", TYPE_I16},
    {PROP_ELEVATOR_SINK_TIME, "sink_time", TYPE_I32},
    {PROP_ELEVATOR_EASE_POWER, "ease_power", TYPE_I16},
    {PROP_ELEVATOR_END_WAIT, "end_wait", TYPE_I32},
    {PROP_ELEVATOR_GROW_X, "grow_x", TYPE_I16},
    {PROP_ELEVATOR_GROW_Y, "grow_y", TYPE_I16},
    {PROP_ELEVATOR_FADE, "fade", TYPE_U8},
    {PROP_ELEVATOR_FOLLOW_PATH, "follow_path", TYPE_U8},
    {PROP_ELEVATOR_FACE_MOTION, "face_motion", TYPE_U8},
};
// The kind has the dynamic coin's count but an id of its own. The number is 16 bits wide, so it
// can go past 255.
const KindProperty kStaticCoinProperties[] = {
    {PROP_STATIC_COIN_KIND, "kind", TYPE_U8, kBonusKindCount},
    {PROP_STATIC_COIN_LUCKY_STAR_NUMBER, "lucky_star_number", TYPE_U16},
};

// Takes the array by reference so that its length is deduced: L(kMineProperties) yields a count of
// 5 and follows the table when a row is added. A plain pointer would not compile, which rules out
// a wrong count.
template <size_t N>
constexpr KindPropertyList L(const KindProperty (&list)[N])
{
    // Holds the address of the rows, not a copy. That works because the tables have static storage
    // and last as long as the program.
    return {list, N};
}

// The table needs a plain function that returns a cInstance pointer. The other kinds supply a
// static Create; layers, omnis and folders get theirs here, and the return converts the derived
// pointer to the base one.
std::unique_ptr<cInstance> MakeLayer() { return std::make_unique<cLayer>(); }
std::unique_ptr<cInstance> MakeOmni() { return std::make_unique<cOmni>(); }
std::unique_ptr<cInstance> MakeFolder() { return std::make_unique<cFolder>(); }

}  // namespace

// In order of type id.
const ObjectKindRow kObjectKinds[] = {
    {.type = kTypeLayer, .name = "Layer", .create = &MakeLayer, .own = {L(kLayerProperties)}},
    {.type = kTypeOmni, .name = "Omni", .create = &MakeOmni, .anchor = ANCHOR_CENTRE},
    {.type = kTypeFolder, .name = "Folder", .create = &MakeFolder, .own = {L(kFolderProperties)},
     .placed = {PLACE_BARE, nullptr, 0, 0}},
    {.type = kTypePlain, .name = "Plain", .create = nullptr},
    {.type = kTypeWaterPlane, .name = "WaterPlane", .create = &cWaterPlane::Create, .own = {L(kWaterPlaneProperties)}},
    {.type = kTypeWaterMirror, .name = "WaterMirror", .create = &cWaterMirror::Create,
     .own = {L(kWaterPlaneProperties)}},
    {.type = kTypeWaterBorder, .name = "WaterBorder", .create = &cWaterBorder::Create},
    {.type = kTypeSkewTile, .name = "SkewTile", .create = &cSkewTile::Create, .own = {L(kSkewTileProperties)},
     .placed = {PLACE_DECOR, "data/images/decor_grass.png", 48, 72}},
    {.type = kTypeWaterfall, .name = "Waterfall", .create = &cWaterfall::Create, .own = {L(kWaterfallProperties)}},
    {.type = kTypeSpike, .name = "Spike", .create = &cSpike::Create, .own = {L(kSpikeProperties)},
     .placed = {PLACE_UNIT, "data/objects/spike/spike.tga", 128, 16, {PROP_TILED}}},
    {.type = kTypeTutorial, .name = "Tutorial", .create = &cTutorial::Create, .own = {L(kTutorialProperties)},
     .placed = {PLACE_DECOR, nullptr, 64, 64}},
    {.type = kTypeDestroySurface, .name = "DestroySurface", .create = &cDestroySurface::Create,
     .placed = {PLACE_DECOR, "data/objects/platforms/wall.png", 64, 64, {PROP_OBJECT_FLAG, PROP_SWITCHABLE_EDGES}}},
    {.type = kTypeJumpadBack, .name = "JumpadBack", .create = &cJumpadBack::Create,
     .placed = {PLACE_DECOR, "data/objects/jumpad/back.png", 64, 32}},
    {.type = kTypeBlinkLight, .name = "BlinkLight", .create = &cBlinkLight::Create, .own = {L(kBlinkLightProperties)},
     .placed = {PLACE_DECOR, "data/images/decor_light.png", 64, 64, {PROP_ADDITIVE}}},
    {.type = kTypeMapPoint, .name = "MapPoint", .create = &cMapPoint::Create, .own = {L(kMapPointProperties)}},
    {.type = kTypeSecretTrigger, .name = "SecretTrigger", .create = &cSecretTrigger::Create,
     .placed = {PLACE_DECOR, nullptr, 300, 140}},
    {.type = kTypeCloud, .name = "Cloud", .create = &cCloud::Create, .own = {L(kCloudProperties)},
     .placed = {PLACE_DECOR, "data/images/decor_cloud.png", 160, 60}},
    {.type = kTypeEffectSource, .name = "EffectSource", .create = &cEffectSource::Create,
     .own = {L(kEffectSourceProperties)}, .placed = {PLACE_DECOR, "data/images/decor_brazier.png", 48, 24}},
    {.type = kTypeHero, .name = "Hero", .create = &cHero::Create, .traits = KIND_SETS_MINES_OFF,
     .placed = {PLACE_UNIT, nullptr, 40, 60, {PROP_LIGHT_CHANNEL_2}}, .anchor = ANCHOR_FEET},
    {.type = kTypeElevator, .name = "Elevator", .create = &cElevator::Create, .own = {L(kElevatorProperties)},
     .placed = {PLACE_DECOR, "data/objects/platforms/elevator.png", 96, 24}},
    {.type = kTypeJumpad, .name = "Jumpad", .create = &cJumpad::Create, .own = {L(kJumpadProperties)},
     .placed = {PLACE_UNIT, nullptr, 64, 32}},
    {.type = kTypeStaticCoin, .name = "StaticCoin", .create = &cStaticCoin::Create, .own = {L(kStaticCoinProperties)},
     .placed = {PLACE_UNIT, nullptr, 24, 24}, .anchor = ANCHOR_CENTRE},
    {.type = kTypeCheckpoint, .name = "Checkpoint", .create = &cCheckpoint::Create,
     .placed = {PLACE_UNIT, nullptr, 48, 48}},
    {.type = kTypeEntrance, .name = "Entrance", .create = &cEntrance::Create,
     .placed = {PLACE_UNIT, "data/objects/entrance/wall.png", 128, 128}},
    {.type = kTypeEntranceFlag, .name = "EntranceFlag", .create = &cEntranceFlag::Create,
     .placed = {PLACE_DECOR, nullptr, 32, 128}},
    {.type = kTypeWarrior, .name = "Warrior", .create = &cWarrior::Create, .traits = KIND_ENEMY,
     .own = {L(kEnemyUnitProperties), L(kWarriorProperties)}, .placed = {PLACE_UNIT, nullptr, 48, 48},
     .anchor = ANCHOR_FEET},
    {.type = kTypeWayPoint, .name = "WayPoint", .create = &cWayPoint::Create, .own = {L(kWayPointProperties)},
     .placed = {PLACE_BARE, nullptr, 8, 8}},
    {.type = kTypeStair, .name = "Stair", .create = &cStair::Create,
     .own = {L(kWayPointProperties), L(kStairProperties)},
     .placed = {PLACE_UNIT, "data/objects/stair/ladder.png", 31.25f, 31.25f}},
    {.type = kTypePressUnit, .name = "PressUnit", .create = &cPressUnit::Create, .own = {L(kPressUnitProperties)},
     .placed = {PLACE_UNIT, "data/objects/press/press.tga", 64, 64}},
    {.type = kTypeRollingStone, .name = "RollingStone", .create = &cRollingStone::Create,
     .own = {L(kRollingItemProperties), L(kRollingStoneProperties)},
     .placed = {PLACE_UNIT, "data/objects/other/boulder.tga", 48, 48}},
    {.type = kTypeRollingBarell, .name = "RollingBarell", .create = &cRollingBarell::Create,
     .own = {L(kRollingItemProperties)}, .placed = {PLACE_UNIT, "data/objects/other/barrel.tga", 48, 48}},
    {.type = kTypeTrap, .name = "Trap", .create = &cTrap::Create, .own = {L(kTrapProperties)},
     .placed = {PLACE_UNIT, "data\\objects\\trap\\cone", 24, 32}},
    {.type = kTypeBullet, .name = "Bullet", .create = &cBullet::Create},
    {.type = kTypeCannon, .name = "Cannon", .create = &cCannon::Create,
     .placed = {PLACE_UNIT, "data/objects/other/cannon.tga", 64, 48}},
    {.type = kTypeBox, .name = "Box", .create = &cBox::Create, .own = {L(kBoxProperties)},
     .placed = {PLACE_UNIT, "data/objects/bonus/box.png", 32, 32}},
    {.type = kTypeFallSurface, .name = "FallSurface", .create = &cFallSurface::Create,
     .own = {L(kFallSurfaceProperties)},
     .placed = {PLACE_DECOR, "data/objects/platforms/plate.png", 96, 24, {PROP_SWITCHABLE_EDGES}}},
    {.type = kTypeDynamicCoin, .name = "DynamicCoin", .create = &cDynamicCoin::Create,
     .own = {L(kDynamicCoinProperties)}},
    {.type = kTypeFishWarrior, .name = "FishWarrior", .create = &cFishWarrior::Create,
     .traits = KIND_ENEMY | KIND_HIT_BY_BUBBLES | KIND_SETS_MINES_OFF,
     .own = {L(kEnemyUnitProperties), L(kFishWarriorProperties)}, .placed = {PLACE_UNIT, nullptr, 64, 48},
     .anchor = ANCHOR_CENTRE},
    {.type = kTypeBubbleSource, .name = "BubbleSource", .create = &cBubbleSource::Create,
     .placed = {PLACE_DECOR, "data/images/decor_vent.png", 48, 20}},
    {.type = kTypeBubble, .name = "Bubble", .create = &cBubble::Create, .anchor = ANCHOR_CENTRE},
    {.type = kTypeBombBird, .name = "BombBird", .create = &cBombBird::Create,
     .traits = KIND_ENEMY | KIND_HIT_BY_BUBBLES | KIND_SETS_MINES_OFF,
     .own = {L(kEnemyUnitProperties), L(kBombBirdProperties)}, .placed = {PLACE_UNIT, nullptr, 64, 48},
     .anchor = ANCHOR_CENTRE},
    {.type = kTypeLaunchStone, .name = "LaunchStone", .create = &cLaunchStone::Create,
     .own = {L(kRollingItemProperties)}, .anchor = ANCHOR_CENTRE},
    {.type = kTypeMine, .name = "Mine", .create = &cMine::Create, .own = {L(kMineProperties)},
     .placed = {PLACE_UNIT, nullptr, 32, 32}, .anchor = ANCHOR_CENTRE},
    {.type = kTypeMapHero, .name = "MapHero", .create = &cMapHero::Create, .anchor = ANCHOR_FEET},
    {.type = kTypeLoseTrigger, .name = "LoseTrigger", .create = &cLoseTrigger::Create,
     .placed = {PLACE_UNIT, nullptr, 200, 40}},
    {.type = kTypeWaterCaustic, .name = "WaterCaustic", .create = &cWaterCaustic::Create,
     .own = {L(kWaterCausticProperties)}},
};

// Counted from the table itself, so a new row needs no second edit. A loop over the kinds must
// still allow for rows without a maker: Plain has a null create and calling it would crash. In a
// row the designated fields have to keep the order type, name, create, traits, own, placed,
// anchor, since C++ rejects them out of declaration order; fields left out take their defaults.
const size_t kObjectKindCount = std::size(kObjectKinds);
