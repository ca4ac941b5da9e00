// The object factory: map type ids to the classes that are built for them.
// The world knows its own classes (layers and folders); the level-object
// layers install their tables at start-up. A type id without a class is
// built as a plain cDynamic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class cInstance;
class cWorld;

// One row of a factory table: a type id and the function that builds a new,
// not yet set-up object of its class.
struct ObjectFactoryEntry {
    int16_t type;
    std::unique_ptr<cInstance> (*create)();
};

// Adds the rows of a table to the factory; a later row for a type id
// replaces an earlier one.
void InstallObjectFactory(const ObjectFactoryEntry* table, size_t count);
// Forgets every installed row (the world's own classes stay).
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
