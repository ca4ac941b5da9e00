/*
 * Checks the pointer list through its public fields: how capacity grows, how entries are blanked
 * and then squeezed out, and how resizing treats entries, count and storage. Removal takes two
 * steps, so indices hold until the list is compacted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/world/ptr_list.hpp"

namespace {

// Copies the first count entries, nulls included; spare capacity is not seen.
std::vector<void*> Items(const cPtrList& list) { return std::vector<void*>(list.items, list.items + list.count); }

// Only the addresses matter, as distinct entries.
int a, b, c, d;

}  // namespace

TEST(PtrList, GrowsByHalfPlusOne)
{
    cPtrList list;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(PushObject(list, &a), uint32_t(i));
        capacities.push_back(list.capacity);
    }
    // 0 -> 1 -> 2 -> 4 -> 7 -> 11
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 4, 4, 7, 7, 7, 11, 11, 11, 11}));
    // The twelfth entry finds 11 slots full, and 11 + 11 / 2 + 1 is 17.
    PushObject(list, &a);
    EXPECT_EQ(list.capacity, 17u);
}

TEST(PtrList, NullOutAndCompactKeepTheOrder)
{
    cPtrList list;
    for (void* p : {(void*)&a, (void*)&b, (void*)&c, (void*)&b})
        PushObject(list, p);
    NullOutObject(list, &d);  // absent: unchanged
    EXPECT_EQ(Items(list), (std::vector<void*>{&a, &b, &c, &b}));
    NullOutObject(list, &b);  // the first equal entry only
    NullOutObject(list, &c);
    EXPECT_EQ(Items(list), (std::vector<void*>{&a, nullptr, nullptr, &b}));
    CompactObjectList(list);
    EXPECT_EQ(Items(list), (std::vector<void*>{&a, &b}));
}

TEST(PtrList, ReserveKeepsTheFirstEntriesAndRespectsBorrowedStorage)
{
    cPtrList list;
    for (void* p : {(void*)&a, (void*)&b, (void*)&c})
        PushObject(list, p);
    // The last argument is how many entries must survive the move, so only two are checked.
    ReserveObjectList(list, 10, 2);
    EXPECT_EQ(list.capacity, 10u);
    EXPECT_EQ(list.items[0], &a);
    EXPECT_EQ(list.items[1], &b);
    EXPECT_EQ(list.count, 3u);  // the count is the caller's
    // Shrinking below the count cuts it to 2 and keeps those entries, even with 0 passed.
    ReserveObjectList(list, 2, 0);
    EXPECT_EQ(Items(list), (std::vector<void*>{&a, &b}));
    // The list is full here, so inserting must also grow it.
    InsertObject(list, 1, &d);
    EXPECT_EQ(Items(list), (std::vector<void*>{&a, &d, &b}));
    EXPECT_EQ(FindObject(list, &b), 2);
    EXPECT_EQ(FindObject(list, &c), -1);
    ReserveObjectList(list, 0, 0);
    EXPECT_EQ(list.capacity, 0u);
    EXPECT_EQ(list.items, nullptr);

    // Storage the list does not own is never reallocated or freed.
    void* fixed[1] = {};
    cPtrList borrowed;
    borrowed.ownsStorage = 0;
    borrowed.items = fixed;
    borrowed.capacity = 1;
    EXPECT_EQ(PushObject(borrowed, &a), 0u);
    // A full borrowed list refuses the entry and reports UINT32_MAX instead of an index.
    EXPECT_EQ(PushObject(borrowed, &b), UINT32_MAX);
    EXPECT_EQ(borrowed.count, 1u);
    borrowed.items = nullptr;
}
