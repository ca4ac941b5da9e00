// Growable object pointer list.
#include "game/world/ptr_list.hpp"

#include <algorithm>
#include <cstring>

// Keeps an ordered array of untyped pointers that grows on insertion and leaves the objects
// themselves alone. Insertions go through GrowWhenFull, which relies on ReserveObjectList to swap
// in a larger array. Removal can take two steps: an entry is first nulled, which keeps the other
// indices steady, and a later compaction closes the gaps.
cPtrList::~cPtrList()
{
    ReleaseObjectList(*this);
    count = 0;
    items = nullptr;
}

void ReleaseObjectList(cPtrList& list)
{
    if (!list.ownsStorage)
        return;
    delete[] list.items;
    list.items = nullptr;
    list.capacity = 0;
}

void ReserveObjectList(cPtrList& list, uint32_t n, uint32_t keep)
{
    if (!list.ownsStorage || n == list.capacity)
        return;
    if (n == 0) {
        ReleaseObjectList(list);
        list.count = 0;
        return;
    }
    // Value-initialised, so slots beyond the copied entries start as null.
    void** grown = new void*[n]();
    if (list.items != nullptr) {
        const uint32_t limit = std::min(n, list.capacity);
        const uint32_t copied = keep == 0 || keep >= limit ? limit : keep;
        std::copy(list.items, list.items + copied, grown);
    }
    delete[] list.items;
    list.items = grown;
    list.capacity = n;
    // Entries that no longer fit are gone; the count never points past them.
    list.count = std::min(list.count, n);
}

static void GrowWhenFull(cPtrList& list)
{
    // The + 1 gets an empty list started and keeps small ones growing: 0, 1, 2, 4, 7.
    if (list.count >= list.capacity)
        ReserveObjectList(list, list.capacity * 3 / 2 + 1, 0);
}

uint32_t PushObject(cPtrList& list, void* object)
{
    GrowWhenFull(list);
    if (list.count >= list.capacity)
        return UINT32_MAX;  // full storage the list does not own
    list.items[list.count] = object;
    return list.count++;
}

void InsertObject(cPtrList& list, uint32_t index, void* object)
{
    GrowWhenFull(list);
    if (list.count >= list.capacity)
        return;
    index = std::min(index, list.count);
    // The ranges overlap by all but one slot, so this must be memmove. An index past the end was
    // clamped to count above, which makes the insertion an append.
    std::memmove(list.items + index + 1, list.items + index, (list.count - index) * sizeof(void*));
    list.items[index] = object;
    ++list.count;
}

int32_t FindObject(const cPtrList& list, const void* object)
{
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.items[i] == object)
            return int32_t(i);
    return -1;
}

void NullOutObject(cPtrList& list, const void* object)
{
    const int32_t i = FindObject(list, object);
    if (i >= 0)
        list.items[i] = nullptr;
}

void CompactObjectList(cPtrList& list)
{
    // Kept never overtakes i, so compacting in place overwrites no unread entry. Capacity stays as
    // it was.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.items[i] != nullptr)
            list.items[kept++] = list.items[i];
    list.count = kept;
}
