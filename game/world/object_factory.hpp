// The object factory: map type ids to the classes that are built for them.
// The world knows its own classes (layers and folders); the level-object
// layers install their tables at start-up. A type id without a class is
// built as a plain cDynamic.
//
// Every object kind is one row of the kinds' table (ObjectKindRow): its type
// id, its name in the editor's maps, how it is made, the properties its
// class reads (name, type code, default, range, whether a designer sets it),
// its traits and how an object placed by its type alone is set up. The game
// installs the rows; the map converter reads names against them and the
// editor's object-types file is made from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "game/world/map_types.hpp"

class cInstance;
class cWorld;

// One row of a factory table: a type id and the function that builds a new,
// not yet set-up object of its class.
struct ObjectFactoryEntry {
    int16_t type;
    std::unique_ptr<cInstance> (*create)();
};

// What a kind is to the objects that meet it; the game asks these, never a
// list of type ids.
enum KindTrait : uint32_t {
    KIND_ENEMY = 1u << 0,            // counted in the level's enemies
    KIND_HIT_BY_BUBBLES = 1u << 1,   // a bubble that meets it strikes it
    KIND_SETS_MINES_OFF = 1u << 2,   // a mine it meets goes off
};

// One property a kind's class (or its proto) reads.
struct KindProperty {
    uint16_t id = 0;
    const char* name = "";
    uint8_t typeCode = TYPE_U8;
    // For a kind or mode that picks a row of a table: the table's size
    // (values 0 to count - 1); 0 where any value of the type is taken.
    uint32_t count = 0;
    // Its value when the map gives none: a number, or for a string its text.
    double defaultValue = 0;
    const char* defaultText = "";
    // Whether a level designer sets it in the editor; a raw field (a flag
    // word's bit the game sets for itself, a stored byte) is not offered.
    bool designer = true;
};

// The lowest and highest value a property takes: its table's rows, else
// its type's range (a float's finite range, a string none).
void KindPropertyRange(const KindProperty& property, double* low, double* high);

struct KindPropertyList {
    const KindProperty* items = nullptr;
    size_t count = 0;
};

// How an object placed in the editor by its type alone (no proto, no tile)
// is set up: the proto records every such object of the kind shares, and
// its size where the editor gives none. A kind with PLACE_NEEDS_PROTO is
// refused so: it needs a proto.
enum KindPlaceBase : uint8_t {
    PLACE_NEEDS_PROTO = 0,
    PLACE_BARE,   // no records
    PLACE_DECOR,  // dynamic and updated
    PLACE_UNIT,   // dynamic, updated, meets others with its whole box
};
struct KindPlacement {
    uint8_t base = PLACE_NEEDS_PROTO;
    const char* image = nullptr;  // the proto's image, if any
    float width = 0, height = 0;
    uint16_t flags[2] = {};       // proto flag properties set to 1 besides the base's
};

// Where the game's place (x, y) of an object lies on its rectangle, whose
// top left the editor shows: at the corner, the centre or the feet (the
// bottom's middle). The converter turns the editor's corner into it.
enum KindAnchor : uint8_t {
    ANCHOR_CORNER = 0,
    ANCHOR_CENTRE,
    ANCHOR_FEET,
};

struct ObjectKindRow {
    int16_t type = kTypePlain;
    const char* name = "";
    // Builds a new, not yet set-up object of the kind's class; null for a
    // kind built as a plain cDynamic (or one of the world's own classes).
    std::unique_ptr<cInstance> (*create)() = nullptr;
    uint32_t traits = 0;
    // The class's own properties and its bases', after the proto's and the
    // instance's, which every kind reads (ProtoKindProperties,
    // InstanceKindProperties).
    KindPropertyList own[2] = {};
    KindPlacement placed = {};
    uint8_t anchor = ANCHOR_CORNER;
};

// cProto's records and cInstance's (place, offset, size and turn), which
// every kind reads.
KindPropertyList ProtoKindProperties();
KindPropertyList InstanceKindProperties();

// Installs the rows: their makers into the factory (as InstallObjectFactory)
// and their traits.
void InstallObjectKinds(const ObjectKindRow* rows, size_t count);
// The installed traits of a type id (0 for a type without a row).
uint32_t KindTraits(int16_t type);
bool KindHas(const cInstance* object, KindTrait trait);

// Adds the rows of a table to the factory; a later row for a type id
// replaces an earlier one.
void InstallObjectFactory(const ObjectFactoryEntry* table, size_t count);
// Forgets every installed row and trait (the world's own classes stay).
void ResetObjectFactory();

// A new object of the class for the type id, not yet set up; the caller
// owns it until a world takes it.
std::unique_ptr<cInstance> CreateWorldObject(int16_t type);
// Creates an object while the level runs: set up from a fresh proto of the
// type (empty image names, default colours), marked spawned but not enabled,
// and queued; the next world update initialises it and lists it when it is
// enabled by then, or deletes it. The caller places it and enables it; the
// world owns it.
cInstance* SpawnObject(int16_t type, cWorld* world);
