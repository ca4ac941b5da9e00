// The growable array of object pointers used by the world, layers, folders,
// the level context and the image cache. It never deletes what it points to.
#pragma once

#include <cstdint>

struct cPtrList {
    cPtrList() = default;
    // Frees the storage when owned; capacity, count and items become 0.
    ~cPtrList();
    // The list owns its array: copying would free it twice.
    cPtrList(const cPtrList&) = delete;
    cPtrList& operator=(const cPtrList&) = delete;

    // Element i as the caller's type.
    template <typename T>
    T* At(uint32_t i) const
    {
        return static_cast<T*>(items[i]);
    }

    uint32_t capacity = 0;
    void** items = nullptr;
    uint8_t ownsStorage = 1;  // storage is only reallocated or freed when set
    uint32_t count = 0;
};

// Appends (growing to capacity * 3 / 2 + 1 when full); returns the index,
// or UINT32_MAX when a full list does not own its storage.
uint32_t PushObject(cPtrList& list, void* object);
// Replaces the first entry equal to object by null; nothing when absent.
void NullOutObject(cPtrList& list, const void* object);
// Removes the null entries keeping the order of the rest.
void CompactObjectList(cPtrList& list);
// A new capacity n keeping the first `keep` entries (0: as many as fit);
// only for lists that own their storage. n = 0 frees the storage. Entries
// beyond a shrunken capacity are dropped from the count.
void ReserveObjectList(cPtrList& list, uint32_t n, uint32_t keep);
// Frees the array of a list that owns it; capacity 0, no array.
void ReleaseObjectList(cPtrList& list);
// Inserts object at index (0 .. count), moving the later entries up; grows
// like PushObject.
void InsertObject(cPtrList& list, uint32_t index, void* object);
// The index of the first entry equal to object, or -1.
int32_t FindObject(const cPtrList& list, const void* object);
