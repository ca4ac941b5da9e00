// The map's vocabulary: the object kinds and the properties their classes
// read, by name.
#include "tools/mapwriter/map_vocabulary.hpp"

#include <algorithm>
#include <initializer_list>

#include "game/effects/blink_light.hpp"
#include "game/effects/cloud.hpp"
#include "game/effects/effect_source.hpp"
#include "game/effects/skew_tile.hpp"
#include "game/effects/water_objects.hpp"
#include "game/objects/bomb_bird.hpp"
#include "game/objects/box.hpp"
#include "game/objects/dynamic_coin.hpp"
#include "game/objects/elevator.hpp"
#include "game/objects/enemy_unit.hpp"
#include "game/objects/fall_surface.hpp"
#include "game/objects/fish_warrior.hpp"
#include "game/objects/jumpad.hpp"
#include "game/objects/map_point.hpp"
#include "game/objects/mine.hpp"
#include "game/objects/press_unit.hpp"
#include "game/objects/rolling_item.hpp"
#include "game/objects/rolling_stone.hpp"
#include "game/objects/spike.hpp"
#include "game/objects/stair.hpp"
#include "game/objects/static_coin.hpp"
#include "game/objects/trap.hpp"
#include "game/objects/tutorial.hpp"
#include "game/objects/warrior.hpp"
#include "game/objects/way_point.hpp"
#include "game/world/bonus_type.hpp"
#include "game/world/folder.hpp"

namespace MapWriter {

namespace {

// cProto's records: its flags, images, colours, cel and shape.
const PropertyName kProtoProperties[] = {
    {PROP_NO_IMAGE, "no_image", TYPE_U8},
    {PROP_DYNAMIC, "dynamic", TYPE_U8},
    {PROP_UPDATED, "updated", TYPE_U8},
    {PROP_CONTACT_SHAPE, "contact_shape", TYPE_U8},
    {PROP_ADDITIVE, "additive", TYPE_U8},
    {PROP_STORED_20, "stored_20", TYPE_U8},
    {PROP_OBJECT_FLAG, "object_flag", TYPE_U8},
    {PROP_FLIP_X, "flip_x", TYPE_U8},
    {PROP_FLIP_Y, "flip_y", TYPE_U8},
    {PROP_CEL_ROWS, "cel_rows", TYPE_U8},
    {PROP_IMAGE, "image", TYPE_STRING},
    {PROP_IMAGE2, "image2", TYPE_STRING},
    {PROP_BASE_RED, "base_red", TYPE_U8},
    {PROP_BASE_GREEN, "base_green", TYPE_U8},
    {PROP_BASE_BLUE, "base_blue", TYPE_U8},
    {PROP_BASE_ALPHA, "base_alpha", TYPE_U8},
    {PROP_CORNER_ALPHA_FIRST, "corner_alpha_1", TYPE_U8},
    {PROP_CORNER_ALPHA_FIRST + 1, "corner_alpha_2", TYPE_U8},
    {PROP_CORNER_ALPHA_FIRST + 2, "corner_alpha_3", TYPE_U8},
    {PROP_CORNER_ALPHA_LAST, "corner_alpha_4", TYPE_U8},
    {PROP_SECOND_RED, "second_red", TYPE_U8},
    {PROP_SECOND_GREEN, "second_green", TYPE_U8},
    {PROP_SECOND_BLUE, "second_blue", TYPE_U8},
    {PROP_LIGHT_RED, "light_red", TYPE_U8},
    {PROP_LIGHT_GREEN, "light_green", TYPE_U8},
    {PROP_LIGHT_BLUE, "light_blue", TYPE_U8},
    {PROP_SHAPE_FIRST, "shape_1", TYPE_FLOAT},
    {PROP_SHAPE_FIRST + 1, "shape_2", TYPE_FLOAT},
    {PROP_SHAPE_FIRST + 2, "shape_3", TYPE_FLOAT},
    {PROP_SHAPE_FIRST + 3, "shape_4", TYPE_FLOAT},
    {PROP_SHAPE_FIRST + 4, "shape_5", TYPE_FLOAT},
    {PROP_SHAPE_FIRST + 5, "shape_6", TYPE_FLOAT},
    {PROP_SHAPE_FIRST + 6, "shape_7", TYPE_FLOAT},
    {PROP_SHAPE_FIRST + 7, "shape_8", TYPE_FLOAT},
    {PROP_SHAPE_FIRST + 8, "shape_9", TYPE_FLOAT},
    {PROP_SHAPE_LAST, "shape_10", TYPE_FLOAT},
    {PROP_CEL, "cel", TYPE_U8},
    {PROP_TILED, "tiled", TYPE_U8},
    {PROP_LIGHT_CHANNEL_1, "light_channel_1", TYPE_U8},
    {PROP_LIGHT_CHANNEL_2, "light_channel_2", TYPE_U8},
    {PROP_ALWAYS_UPDATED, "always_updated", TYPE_U8},
    {PROP_STORED_2000, "stored_2000", TYPE_U8},
    {PROP_STORED_4000, "stored_4000", TYPE_U8},
    {PROP_EXTRA_BYTE, "extra_byte", TYPE_U8},
    {PROP_SWITCHABLE_EDGES, "switchable_edges", TYPE_U8},
};

// cInstance's place, offset, size and turn.
const PropertyName kInstanceProperties[] = {
    {PROP_X, "x", TYPE_FLOAT},
    {PROP_Y, "y", TYPE_FLOAT},
    {PROP_OFFSET_X, "offset_x", TYPE_FLOAT},
    {PROP_OFFSET_Y, "offset_y", TYPE_FLOAT},
    {PROP_WIDTH, "width", TYPE_FLOAT},
    {PROP_HEIGHT, "height", TYPE_FLOAT},
    {PROP_ROTATION, "rotation", TYPE_FLOAT},
};

const PropertyName kFolderProperties[] = {
    {PROP_FOLDER_EXTRA_BYTE, "folder_extra_byte", TYPE_U8},
    {PROP_FOLDER_SORT, "sort", TYPE_U8, FOLDER_SORT_KEY + 1},
};
const PropertyName kLayerProperties[] = {
    {PROP_LAYER_PARALLAX_X, "parallax_x", TYPE_FLOAT},
    {PROP_LAYER_PARALLAX_Y, "parallax_y", TYPE_FLOAT},
};

const PropertyName kEffectSourceProperties[] = {
    {PROP_EFFECT_SOURCE_KIND, "kind", TYPE_U8},
};
const PropertyName kSkewTileProperties[] = {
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
const PropertyName kBlinkLightProperties[] = {
    {PROP_BLINK_LIGHT_PHASE_OFFSET, "phase_offset", TYPE_U32},
    {PROP_BLINK_LIGHT_RED_AMPLITUDE, "red_amplitude", TYPE_I32},
    {PROP_BLINK_LIGHT_GREEN_AMPLITUDE, "green_amplitude", TYPE_I32},
    {PROP_BLINK_LIGHT_BLUE_AMPLITUDE, "blue_amplitude", TYPE_I32},
    {PROP_BLINK_LIGHT_ALPHA_AMPLITUDE, "alpha_amplitude", TYPE_I32},
    {PROP_BLINK_LIGHT_SECOND_RED_AMPLITUDE, "second_red_amplitude", TYPE_I32},
    {PROP_BLINK_LIGHT_SECOND_GREEN_AMPLITUDE, "second_green_amplitude", TYPE_I32},
    {PROP_BLINK_LIGHT_SECOND_BLUE_AMPLITUDE, "second_blue_amplitude", TYPE_I32},
    {PROP_BLINK_LIGHT_PERIOD, "period", TYPE_U32},
    {PROP_BLINK_LIGHT_DARKENING_DEPTH, "darkening_depth", TYPE_U8},
};
const PropertyName kCloudProperties[] = {
    {PROP_CLOUD_SPEED_X, "speed_x", TYPE_FLOAT},
    {PROP_CLOUD_SPEED_Y, "speed_y", TYPE_FLOAT},
    {PROP_CLOUD_SWAY_HALF_PERIOD_X, "sway_half_period_x", TYPE_I32},
    {PROP_CLOUD_SWAY_HALF_PERIOD_Y, "sway_half_period_y", TYPE_I32},
    {PROP_CLOUD_SWAY_AMPLITUDE_X, "sway_amplitude_x", TYPE_FLOAT},
    {PROP_CLOUD_SWAY_AMPLITUDE_Y, "sway_amplitude_y", TYPE_FLOAT},
};
const PropertyName kWaterPlaneProperties[] = {
    {PROP_WATER_PLANE_NEAR_PARALLAX, "near_parallax", TYPE_FLOAT},
};
const PropertyName kWaterCausticProperties[] = {
    {PROP_WATER_CAUSTIC_START_PHASE, "start_phase", TYPE_U32},
    {PROP_WATER_CAUSTIC_AMPLITUDE, "amplitude", TYPE_U16},
    {PROP_WATER_CAUSTIC_SCALE_X, "scale_x", TYPE_FLOAT},
    {PROP_WATER_CAUSTIC_SCALE_Y, "scale_y", TYPE_FLOAT},
    {PROP_WATER_CAUSTIC_PERIOD, "period", TYPE_U32},
};
const PropertyName kWaterfallProperties[] = {
    {PROP_WATERFALL_FLOW_ANGLE, "flow_angle", TYPE_FLOAT},
    {PROP_WATERFALL_U_REPEAT, "u_repeat", TYPE_FLOAT},
    {PROP_WATERFALL_V_REPEAT, "v_repeat", TYPE_FLOAT},
    {PROP_WATERFALL_PERIOD, "period", TYPE_U16},
    {PROP_WATERFALL_OVERLAY_ALPHA, "overlay_alpha", TYPE_U8},
};
const PropertyName kFishWarriorProperties[] = {
    {PROP_FISH_WARRIOR_JUMP_STRENGTH, "jump_strength", TYPE_U16},
    {PROP_FISH_WARRIOR_KIND, "kind", TYPE_U8, kFishKindCount},
    {PROP_FISH_WARRIOR_WAIT, "wait", TYPE_U16},
    {PROP_FISH_WARRIOR_HALF_PERIOD, "half_period", TYPE_U16},
    {PROP_FISH_WARRIOR_CHASE_REACH, "chase_reach", TYPE_U16},
    {PROP_FISH_WARRIOR_JUMP_REACH, "jump_reach", TYPE_I16},
};
const PropertyName kDynamicCoinProperties[] = {
    {PROP_DYNAMIC_COIN_KIND, "kind", TYPE_U8, kBonusKindCount},
};
const PropertyName kRollingStoneProperties[] = {
    {PROP_ROLLING_STONE_START_DELAY, "start_delay", TYPE_U32},
    {PROP_ROLLING_STONE_PUSH_X, "push_x", TYPE_I16},
    {PROP_ROLLING_STONE_PUSH_Y, "push_y", TYPE_I16},
    {PROP_ROLLING_STONE_PUSH_DURATION, "push_duration", TYPE_U32},
};
const PropertyName kFallSurfaceProperties[] = {
    {PROP_FALL_SURFACE_SHAKE_AMPLITUDE_X, "shake_amplitude_x", TYPE_I16},
    {PROP_FALL_SURFACE_SHAKE_AMPLITUDE_Y, "shake_amplitude_y", TYPE_I16},
    {PROP_FALL_SURFACE_SHAKE_TIME, "shake_time", TYPE_U32},
};
const PropertyName kEnemyUnitProperties[] = {
    {PROP_ENEMY_START_DELAY, "start_delay", TYPE_U32},
    {PROP_ENEMY_PATROL_EXTENT_X, "patrol_extent_x", TYPE_I16},
    {PROP_ENEMY_PATROL_EXTENT_Y, "patrol_extent_y", TYPE_I16},
};
const PropertyName kStairProperties[] = {
    {PROP_STAIR_STATIC, "static", TYPE_U8},
    {PROP_STAIR_SWINGING, "swinging", TYPE_U8},
};
const PropertyName kRollingItemProperties[] = {
    {PROP_ROLLING_ITEM_KIND, "kind", TYPE_U8},
};
const PropertyName kPressUnitProperties[] = {
    {PROP_PRESS_UNIT_STROKE_X, "stroke_x", TYPE_I16},
    {PROP_PRESS_UNIT_STROKE_Y, "stroke_y", TYPE_I16},
    {PROP_PRESS_UNIT_PRESS_TIME, "press_time", TYPE_U16},
    {PROP_PRESS_UNIT_RETURN_TIME, "return_time", TYPE_U16},
    {PROP_PRESS_UNIT_HOLD_TIME, "hold_time", TYPE_U16},
    {PROP_PRESS_UNIT_WAIT_TIME, "wait_time", TYPE_U16},
    {PROP_PRESS_UNIT_PHASE_OFFSET, "phase_offset", TYPE_U16},
    {PROP_PRESS_UNIT_START_STATE, "start_state", TYPE_U8},
};
const PropertyName kTutorialProperties[] = {
    {PROP_TUTORIAL_TIP_KEY, "tip_key", TYPE_STRING},
};
const PropertyName kTrapProperties[] = {
    {PROP_TRAP_ACCELERATION_X, "acceleration_x", TYPE_I16},
    {PROP_TRAP_ACCELERATION_Y, "acceleration_y", TYPE_I16},
    {PROP_TRAP_SPIN, "spin", TYPE_U8},
    {PROP_TRAP_BOUNCE, "bounce", TYPE_U8},
    {PROP_TRAP_MAX_SPEED, "max_speed", TYPE_I16},
    {PROP_TRAP_AUTO_FIRE_TIME, "auto_fire_time", TYPE_I32},
    {PROP_TRAP_RELOAD_TIME, "reload_time", TYPE_I32},
    {PROP_TRAP_CHARGE_TIME, "charge_time", TYPE_I32},
    {PROP_TRAP_EXPLODE_TIME, "explode_time", TYPE_I32},
    {PROP_TRAP_SHAKE_TIME, "shake_time", TYPE_I32},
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
const PropertyName kJumpadProperties[] = {
    {PROP_JUMPAD_KICK_X, "kick_x", TYPE_I16},
    {PROP_JUMPAD_KICK_Y, "kick_y", TYPE_I16},
    {PROP_JUMPAD_BOOST_DURATION, "boost_duration", TYPE_U16},
    {PROP_JUMPAD_KIND, "kind", TYPE_U8, kJumpadKindCount},
    {PROP_JUMPAD_BOOST_X, "boost_x", TYPE_I16},
    {PROP_JUMPAD_BOOST_Y, "boost_y", TYPE_I16},
    {PROP_JUMPAD_TURN_SPEED, "turn_speed", TYPE_U16},
};
const PropertyName kWarriorProperties[] = {
    {PROP_WARRIOR_IDLE_TIME, "idle_time", TYPE_U32},
    {PROP_WARRIOR_KIND, "kind", TYPE_U8, kWarriorKindCount},
};
const PropertyName kWayPointProperties[] = {
    {PROP_WAY_POINT_INDEX, "index", TYPE_U32},
};
const PropertyName kSpikeProperties[] = {
    {PROP_SPIKE_KIND, "kind", TYPE_U8, SPIKE_RING_JET + 1},
};
const PropertyName kBoxProperties[] = {
    {PROP_BOX_KIND, "kind", TYPE_U8},
};
const PropertyName kMapPointProperties[] = {
    {PROP_MAP_POINT_STAGE, "stage", TYPE_U8},
    {PROP_MAP_POINT_LEVEL, "level", TYPE_U8},
    {PROP_MAP_POINT_STAR_COST, "star_cost", TYPE_U8},
    {PROP_MAP_POINT_TIP_NAME, "tip_name", TYPE_STRING},
    {PROP_MAP_POINT_BONUS, "bonus", TYPE_U8},
};
const PropertyName kMineProperties[] = {
    {PROP_MINE_START_TIME, "start_time", TYPE_U32},
    {PROP_MINE_AMPLITUDE_X, "amplitude_x", TYPE_I16},
    {PROP_MINE_AMPLITUDE_Y, "amplitude_y", TYPE_I16},
    {PROP_MINE_HALF_PERIOD_X, "half_period_x", TYPE_I16},
    {PROP_MINE_HALF_PERIOD_Y, "half_period_y", TYPE_I16},
};
const PropertyName kBombBirdProperties[] = {
    {PROP_BOMB_BIRD_KIND, "kind", TYPE_U8, kBirdKindCount},
    {PROP_BOMB_BIRD_WAIT, "wait", TYPE_U16},
    {PROP_BOMB_BIRD_HALF_PERIOD, "half_period", TYPE_U16},
};
const PropertyName kElevatorProperties[] = {
    {PROP_ELEVATOR_FIRST_DELAY, "first_delay", TYPE_U32},
    {PROP_ELEVATOR_TRAVEL_X, "travel_x", TYPE_I16},
    {PROP_ELEVATOR_TRAVEL_Y, "travel_y", TYPE_I16},
    {PROP_ELEVATOR_TRAVEL_TIME, "travel_time", TYPE_I32},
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
const PropertyName kStaticCoinProperties[] = {
    {PROP_STATIC_COIN_KIND, "kind", TYPE_U8, kBonusKindCount},
    {PROP_STATIC_COIN_LUCKY_STAR_NUMBER, "lucky_star_number", TYPE_U16},
};

template <size_t N>
std::vector<PropertyName> List(const PropertyName (&names)[N])
{
    return std::vector<PropertyName>(names, names + N);
}

// A kind with the proto's and the instance's properties, then the own
// lists given (a class's and its bases').
ObjectKind Kind(int16_t type, const char* name, std::initializer_list<std::vector<PropertyName>> own = {})
{
    ObjectKind kind;
    kind.type = type;
    kind.name = name;
    kind.properties = List(kProtoProperties);
    for (const PropertyName& p : kInstanceProperties)
        kind.properties.push_back(p);
    for (const auto& list : own)
        kind.properties.insert(kind.properties.end(), list.begin(), list.end());
    return kind;
}

std::vector<ObjectKind> MakeKinds()
{
    const auto enemy = List(kEnemyUnitProperties), rolling = List(kRollingItemProperties);
    return {
        Kind(kTypeLayer, "Layer", {List(kLayerProperties)}),
        Kind(kTypeOmni, "Omni"),
        Kind(kTypeFolder, "Folder", {List(kFolderProperties)}),
        Kind(kTypePlain, "Plain"),
        Kind(kTypeWaterPlane, "WaterPlane", {List(kWaterPlaneProperties)}),
        Kind(kTypeWaterMirror, "WaterMirror", {List(kWaterPlaneProperties)}),
        Kind(kTypeWaterBorder, "WaterBorder"),
        Kind(kTypeSkewTile, "SkewTile", {List(kSkewTileProperties)}),
        Kind(kTypeWaterfall, "Waterfall", {List(kWaterfallProperties)}),
        Kind(kTypeSpike, "Spike", {List(kSpikeProperties)}),
        Kind(kTypeTutorial, "Tutorial", {List(kTutorialProperties)}),
        Kind(kTypeDestroySurface, "DestroySurface"),
        Kind(kTypeJumpadBack, "JumpadBack"),
        Kind(kTypeBlinkLight, "BlinkLight", {List(kBlinkLightProperties)}),
        Kind(kTypeMapPoint, "MapPoint", {List(kMapPointProperties)}),
        Kind(kTypeSecretTrigger, "SecretTrigger"),
        Kind(kTypeCloud, "Cloud", {List(kCloudProperties)}),
        Kind(kTypeEffectSource, "EffectSource", {List(kEffectSourceProperties)}),
        Kind(kTypeHero, "Hero"),
        Kind(kTypeElevator, "Elevator", {List(kElevatorProperties)}),
        Kind(kTypeJumpad, "Jumpad", {List(kJumpadProperties)}),
        Kind(kTypeStaticCoin, "StaticCoin", {List(kStaticCoinProperties)}),
        Kind(kTypeCheckpoint, "Checkpoint"),
        Kind(kTypeEntrance, "Entrance"),
        Kind(kTypeEntranceFlag, "EntranceFlag"),
        Kind(kTypeWarrior, "Warrior", {enemy, List(kWarriorProperties)}),
        Kind(kTypeWayPoint, "WayPoint", {List(kWayPointProperties)}),
        Kind(kTypeStair, "Stair", {List(kWayPointProperties), List(kStairProperties)}),
        Kind(kTypePressUnit, "PressUnit", {List(kPressUnitProperties)}),
        Kind(kTypeRollingStone, "RollingStone", {rolling, List(kRollingStoneProperties)}),
        Kind(kTypeRollingBarell, "RollingBarell", {rolling}),
        Kind(kTypeTrap, "Trap", {List(kTrapProperties)}),
        Kind(kTypeBullet, "Bullet"),
        Kind(kTypeCannon, "Cannon"),
        Kind(kTypeBox, "Box", {List(kBoxProperties)}),
        Kind(kTypeFallSurface, "FallSurface", {List(kFallSurfaceProperties)}),
        Kind(kTypeDynamicCoin, "DynamicCoin", {List(kDynamicCoinProperties)}),
        Kind(kTypeFishWarrior, "FishWarrior", {enemy, List(kFishWarriorProperties)}),
        Kind(kTypeBubbleSource, "BubbleSource"),
        Kind(kTypeBubble, "Bubble"),
        Kind(kTypeBombBird, "BombBird", {enemy, List(kBombBirdProperties)}),
        Kind(kTypeLaunchStone, "LaunchStone", {rolling, List(kRollingStoneProperties)}),
        Kind(kTypeMine, "Mine", {List(kMineProperties)}),
        Kind(kTypeMapHero, "MapHero"),
        Kind(kTypeLoseTrigger, "LoseTrigger"),
        Kind(kTypeWaterCaustic, "WaterCaustic", {List(kWaterCausticProperties)}),
    };
}

// The shared records of a kind's objects placed by their type alone: the
// records the levels' own objects of the kind share, and their usual size.
struct KindDefaults {
    int16_t type;
    std::vector<Property> proto;
    float width, height;
};

std::vector<Property> UnitProto(std::vector<Property> more = {})
{
    std::vector<Property> out = {Byte(PROP_DYNAMIC, 1), Byte(PROP_UPDATED, 1), Byte(PROP_CONTACT_SHAPE, 1)};
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

std::vector<Property> DecorProto(std::vector<Property> more = {})
{
    std::vector<Property> out = {Byte(PROP_DYNAMIC, 1), Byte(PROP_UPDATED, 1)};
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

std::vector<KindDefaults> MakeDefaults()
{
    auto image = [](const char* path) { return String(PROP_IMAGE, path); };
    return {
        {kTypeHero, UnitProto({Byte(PROP_LIGHT_CHANNEL_2, 1)}), 40, 60},
        {kTypeEntrance, UnitProto({image("data/objects/entrance/wall.png")}), 128, 128},
        {kTypeEntranceFlag, DecorProto(), 32, 128},
        {kTypeCheckpoint, UnitProto(), 48, 48},
        {kTypeSecretTrigger, DecorProto(), 300, 140},
        {kTypeTutorial, DecorProto(), 64, 64},
        {kTypeStaticCoin, UnitProto(), 24, 24},
        {kTypeBox, UnitProto({image("data/objects/bonus/box.png")}), 32, 32},
        {kTypeWarrior, UnitProto(), 48, 48},
        {kTypeFishWarrior, UnitProto(), 64, 48},
        {kTypeBombBird, UnitProto(), 64, 48},
        {kTypeMine, UnitProto(), 32, 32},
        {kTypeJumpad, UnitProto(), 64, 32},
        {kTypeCannon, UnitProto({image("data/objects/other/cannon.tga")}), 64, 48},
        {kTypePressUnit, UnitProto({image("data/objects/press/press.tga")}), 64, 64},
        {kTypeRollingBarell, UnitProto({image("data/objects/other/barrel.tga")}), 48, 48},
        {kTypeRollingStone, UnitProto({image("data/objects/other/boulder.tga")}), 48, 48},
        {kTypeSpike, UnitProto({image("data/objects/spike/spike.tga"), Byte(PROP_TILED, 1)}), 128, 16},
        {kTypeTrap, UnitProto({image("data\\objects\\trap\\cone")}), 24, 32},
        {kTypeLoseTrigger, UnitProto(), 200, 40},
        {kTypeElevator, DecorProto({image("data/objects/platforms/elevator.png")}), 96, 24},
        {kTypeFallSurface, DecorProto({image("data/objects/platforms/plate.png"), Byte(PROP_SWITCHABLE_EDGES, 1)}), 96, 24},
        {kTypeDestroySurface,
         DecorProto({image("data/objects/platforms/wall.png"), Byte(PROP_OBJECT_FLAG, 1), Byte(PROP_SWITCHABLE_EDGES, 1)}),
         64, 64},
        {kTypeStair, UnitProto({image("data/objects/stair/ladder.png")}), 31.25f, 31.25f},
        {kTypeWayPoint, {}, 8, 8},
        {kTypeFolder, {}, 0, 0},
        {kTypeCloud, DecorProto({image("data/images/decor_cloud.png")}), 160, 60},
        {kTypeSkewTile, DecorProto({image("data/images/decor_grass.png")}), 48, 72},
        {kTypeBlinkLight, DecorProto({image("data/images/decor_light.png"), Byte(PROP_ADDITIVE, 1)}), 64, 64},
        {kTypeEffectSource, DecorProto({image("data/images/decor_brazier.png")}), 48, 24},
        {kTypeBubbleSource, DecorProto({image("data/images/decor_vent.png")}), 48, 20},
        {kTypeJumpadBack, DecorProto({image("data/objects/jumpad/back.png")}), 64, 32},
    };
}

const char* EditorType(uint8_t typeCode)
{
    switch (typeCode) {
    case TYPE_FLOAT: return "float";
    case TYPE_STRING: return "string";
    default: return "int";
    }
}

}  // namespace

const std::vector<ObjectKind>& ObjectKinds()
{
    static const std::vector<ObjectKind> kinds = [] {
        std::vector<ObjectKind> made = MakeKinds();
        for (KindDefaults& d : MakeDefaults())
            for (ObjectKind& kind : made)
                if (kind.type == d.type) {
                    kind.placeable = true;
                    // In the order of their ids, as the reader writes a
                    // proto's records.
                    std::sort(d.proto.begin(), d.proto.end(),
                              [](const Property& a, const Property& b) { return a.id < b.id; });
                    kind.proto = d.proto;
                    kind.width = d.width;
                    kind.height = d.height;
                }
        return made;
    }();
    return kinds;
}

const ObjectKind* FindKind(int16_t type)
{
    for (const ObjectKind& kind : ObjectKinds())
        if (kind.type == type)
            return &kind;
    return nullptr;
}

const ObjectKind* FindKind(std::string_view name)
{
    for (const ObjectKind& kind : ObjectKinds())
        if (name == kind.name)
            return &kind;
    return nullptr;
}

const PropertyName* FindProperty(const ObjectKind& kind, uint16_t id)
{
    for (const PropertyName& p : kind.properties)
        if (p.id == id)
            return &p;
    return nullptr;
}

const PropertyName* FindProperty(const ObjectKind& kind, std::string_view name)
{
    for (const PropertyName& p : kind.properties)
        if (name == p.name)
            return &p;
    return nullptr;
}

std::string ObjectTypesXml()
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<objecttypes>\n";
    for (const ObjectKind& kind : ObjectKinds()) {
        out += " <objecttype name=\"" + std::string(kind.name) + "\" color=\"#a0a0a4\">\n";
        for (const PropertyName& p : kind.properties) {
            if (p.id == PROP_X || p.id == PROP_Y || p.id == PROP_WIDTH || p.id == PROP_HEIGHT)
                continue;
            const bool text = p.typeCode == TYPE_STRING;
            out += "  <property name=\"" + std::string(p.name) + "\" type=\"" + EditorType(p.typeCode) +
                   "\" default=\"" + (text ? "" : "0") + "\"/>\n";
        }
        out += " </objecttype>\n";
    }
    // The terrain's polylines: solid ground unless told otherwise.
    out += " <objecttype name=\"Segment\" color=\"#a0a0a4\">\n";
    out += "  <property name=\"flags\" type=\"int\" default=\"1\"/>\n";
    out += "  <property name=\"tag\" type=\"int\" default=\"0\"/>\n";
    out += " </objecttype>\n";
    out += "</objecttypes>\n";
    return out;
}

}  // namespace MapWriter
