// The type-id table of the object factory and run-time spawning.
#include "game/world/object_factory.hpp"

#include <cfloat>
#include <map>

#include "game/world/folder.hpp"
#include "game/world/layer.hpp"
#include "game/world/lights.hpp"
#include "game/world/property_ids.hpp"
#include "game/world/proto.hpp"
#include "game/world/world.hpp"

namespace {

using Maker = std::unique_ptr<cInstance> (*)();

// The map lives inside the function, so it is built on the first call and a table can be installed
// during static initialisation, whatever order the source files start in. Both install functions
// write it and CreateWorldObject reads it.
std::map<int16_t, Maker>& InstalledClasses()
{
    static std::map<int16_t, Maker> classes;
    return classes;
}

// Kept apart from the makers so that a kind with no maker of its own can still have traits.
std::map<int16_t, uint32_t>& InstalledTraits()
{
    static std::map<int16_t, uint32_t> traits;
    return traits;
}

// cProto's records. A designer sets the images, the mirroring, the tiling
// and the colour; the flag bits the game's classes need (dynamic, updated,
// contact shape, ...) come with the kind's proto, and the rest are raw.
constexpr bool kRaw = false;
// Columns follow KindProperty's order: id, name, type code, count, default value, default text,
// designer. A row that stops early takes the struct's defaults, so a short row is offered to
// designers, while a raw one must spell out the columns before kRaw. For example, base_red takes
// any byte, starts at 255 and is offered.
const KindProperty kProtoProperties[] = {
    {PROP_NO_IMAGE, "no_image", TYPE_U8, 0, 0, "", kRaw},
    {PROP_DYNAMIC, "dynamic", TYPE_U8, 0, 0, "", kRaw},
    {PROP_UPDATED, "updated", TYPE_U8, 0, 0, "", kRaw},
    {PROP_CONTACT_SHAPE, "contact_shape", TYPE_U8, 0, 0, "", kRaw},
    {PROP_ADDITIVE, "additive", TYPE_U8},
    {PROP_STORED_20, "stored_20", TYPE_U8, 0, 0, "", kRaw},
    {PROP_OBJECT_FLAG, "object_flag", TYPE_U8, 0, 0, "", kRaw},
    {PROP_FLIP_X, "flip_x", TYPE_U8},
    {PROP_FLIP_Y, "flip_y", TYPE_U8},
    {PROP_CEL_ROWS, "cel_rows", TYPE_U8, 0, 0, "", kRaw},
    {PROP_IMAGE, "image", TYPE_STRING},
    {PROP_IMAGE2, "image2", TYPE_STRING, 0, 0, "", kRaw},
    {PROP_BASE_RED, "base_red", TYPE_U8, 0, 255},
    {PROP_BASE_GREEN, "base_green", TYPE_U8, 0, 255},
    {PROP_BASE_BLUE, "base_blue", TYPE_U8, 0, 255},
    {PROP_BASE_ALPHA, "base_alpha", TYPE_U8, 0, 255},
    {PROP_CORNER_ALPHA_FIRST, "corner_alpha_1", TYPE_U8, 0, 255, "", kRaw},
    {PROP_CORNER_ALPHA_FIRST + 1, "corner_alpha_2", TYPE_U8, 0, 255, "", kRaw},
    {PROP_CORNER_ALPHA_FIRST + 2, "corner_alpha_3", TYPE_U8, 0, 255, "", kRaw},
    {PROP_CORNER_ALPHA_LAST, "corner_alpha_4", TYPE_U8, 0, 255, "", kRaw},
    {PROP_SECOND_RED, "second_red", TYPE_U8, 0, 0, "", kRaw},
    {PROP_SECOND_GREEN, "second_green", TYPE_U8, 0, 0, "", kRaw},
    {PROP_SECOND_BLUE, "second_blue", TYPE_U8, 0, 0, "", kRaw},
    {PROP_LIGHT_RED, "light_red", TYPE_U8, 0, 255, "", kRaw},
    {PROP_LIGHT_GREEN, "light_green", TYPE_U8, 0, 255, "", kRaw},
    {PROP_LIGHT_BLUE, "light_blue", TYPE_U8, 0, 255, "", kRaw},
    {PROP_SHAPE_FIRST, "shape_1", TYPE_FLOAT, 0, 0, "", kRaw},
    {PROP_SHAPE_FIRST + 1, "shape_2", TYPE_FLOAT, 0, 0, "", kRaw},
    {PROP_SHAPE_FIRST + 2, "shape_3", TYPE_FLOAT, 0, 0, "", kRaw},
    {PROP_SHAPE_FIRST + 3, "shape_4", TYPE_FLOAT, 0, 0, "", kRaw},
    {PROP_SHAPE_FIRST + 4, "shape_5", TYPE_FLOAT, 0, 0, "", kRaw},
    {PROP_SHAPE_FIRST + 5, "shape_6", TYPE_FLOAT, 0, 0, "", kRaw},
    {PROP_SHAPE_FIRST + 6, "shape_7", TYPE_FLOAT, 0, 0, "", kRaw},
    {PROP_SHAPE_FIRST + 7, "shape_8", TYPE_FLOAT, 0, 0, "", kRaw},
    {PROP_SHAPE_FIRST + 8, "shape_9", TYPE_FLOAT, 0, 0, "", kRaw},
    {PROP_SHAPE_LAST, "shape_10", TYPE_FLOAT, 0, 0, "", kRaw},
    {PROP_CEL, "cel", TYPE_U8, 0, 0, "", kRaw},
    {PROP_TILED, "tiled", TYPE_U8},
    {PROP_LIGHT_CHANNEL_1, "light_channel_1", TYPE_U8, 0, 0, "", kRaw},
    {PROP_LIGHT_CHANNEL_2, "light_channel_2", TYPE_U8, 0, 0, "", kRaw},
    {PROP_ALWAYS_UPDATED, "always_updated", TYPE_U8, 0, 0, "", kRaw},
    {PROP_STORED_2000, "stored_2000", TYPE_U8, 0, 0, "", kRaw},
    {PROP_STORED_4000, "stored_4000", TYPE_U8, 0, 0, "", kRaw},
    {PROP_EXTRA_BYTE, "extra_byte", TYPE_U8, 0, 0, "", kRaw},
    {PROP_SWITCHABLE_EDGES, "switchable_edges", TYPE_U8, 0, 0, "", kRaw},
};

// cInstance's place, offset, size and turn: the editor's own geometry holds
// the place and size.
const KindProperty kInstanceProperties[] = {
    {PROP_X, "x", TYPE_FLOAT, 0, 0, "", kRaw},
    {PROP_Y, "y", TYPE_FLOAT, 0, 0, "", kRaw},
    {PROP_OFFSET_X, "offset_x", TYPE_FLOAT},
    {PROP_OFFSET_Y, "offset_y", TYPE_FLOAT},
    {PROP_WIDTH, "width", TYPE_FLOAT, 0, 0, "", kRaw},
    {PROP_HEIGHT, "height", TYPE_FLOAT, 0, 0, "", kRaw},
    {PROP_ROTATION, "rotation", TYPE_FLOAT},
};

}  // namespace

// Touches the makers only: traits already installed for a type id stay as they are.
void InstallObjectFactory(const ObjectFactoryEntry* table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        InstalledClasses()[table[i].type] = table[i].create;
}

void ResetObjectFactory()
{
    InstalledClasses().clear();
    InstalledTraits().clear();
}

// Writes both results unconditionally, so neither pointer may be null. A TYPE_U8 property with
// count 0 gives 0 to 255; with count 5 it gives 0 to 4.
void KindPropertyRange(const KindProperty& property, double* low, double* high)
{
    double lo = 0, hi = 0;
    switch (property.typeCode) {
    case TYPE_I32: lo = INT32_MIN, hi = INT32_MAX; break;
    case TYPE_I16: lo = INT16_MIN, hi = INT16_MAX; break;
    case TYPE_I8: lo = INT8_MIN, hi = INT8_MAX; break;
    // The unsigned types set only the top, as the low end is already 0. A double holds every
    // 32-bit integer exactly, so no bound is rounded.
    case TYPE_U32: hi = UINT32_MAX; break;
    case TYPE_U16: hi = UINT16_MAX; break;
    case TYPE_U8: hi = UINT8_MAX; break;
    // The low end is -FLT_MAX because FLT_MIN is the smallest positive normal float, not the most
    // negative one.
    case TYPE_FLOAT: lo = -FLT_MAX, hi = FLT_MAX; break;
    default: break;
    }
    // A table's size overrides the range of the type. Zero means no table and must be skipped, or
    // the high end would become -1.
    if (property.count != 0)
        lo = 0, hi = double(property.count) - 1;
    *low = lo;
    *high = hi;
}

// The list only points into the static array, so it stays valid for the whole run and is cheap to
// copy.
KindPropertyList ProtoKindProperties() { return {kProtoProperties, std::size(kProtoProperties)}; }
KindPropertyList InstanceKindProperties() { return {kInstanceProperties, std::size(kInstanceProperties)}; }

void InstallObjectKinds(const ObjectKindRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // A null maker is not stored, so it leaves a maker installed earlier for the same id in
        // place.
        if (rows[i].create != nullptr)
            InstalledClasses()[rows[i].type] = rows[i].create;
        // Written for every row, with or without a maker; a later row replaces the earlier bits
        // and does not merge with them.
        InstalledTraits()[rows[i].type] = rows[i].traits;
    }
}

uint32_t KindTraits(int16_t type)
{
    // Uses find because operator[] would add an empty entry for each unknown id asked about.
    const auto found = InstalledTraits().find(type);
    return found != InstalledTraits().end() ? found->second : 0;
}

bool KindHas(const cInstance* object, KindTrait trait)
{
    // The order matters: the object and its proto are checked before the type is read. With traits
    // 5 (KIND_ENEMY and KIND_SETS_MINES_OFF), asking for KIND_HIT_BY_BUBBLES gives 5 & 2 = 0, so
    // false.
    return object != nullptr && object->GetProto() != nullptr && (KindTraits(object->GetProto()->type) & trait) != 0;
}

std::unique_ptr<cInstance> CreateWorldObject(int16_t type)
{
    // The world's own types are tested before the table, so an installed row cannot replace them
    // and they still work after ResetObjectFactory.
    if (type == kTypeLayer)
        return std::make_unique<cLayer>();
    if (type == kTypeFolder)
        return std::make_unique<cFolder>();
    if (type == kTypeOmni)
        return std::make_unique<cOmni>();
    const auto& classes = InstalledClasses();
    const auto found = classes.find(type);
    // InstallObjectFactory stores its pointers unchecked, so a null one can be found here; it
    // falls through to cDynamic.
    if (found != classes.end() && found->second != nullptr)
        return found->second();
    return std::make_unique<cDynamic>();
}

cInstance* SpawnObject(int16_t type, cWorld* world)
{
    std::unique_ptr<cInstance> made = CreateWorldObject(type);
    cProto fresh(type);
    made->Setup(world, &fresh);
    // Marked before it is queued, so the world receives it already flagged as spawned.
    made->SetFlag(INSTANCE_SPAWNED);
    // From here the unique_ptr no longer deletes the object. The caller gets the same pointer the
    // queue holds, to place and enable the object, and must not delete it.
    cInstance* object = made.release();  // the world's spawn queue takes it
    if (world != nullptr)
        world->QueueSpawned(object);
    return object;
}
