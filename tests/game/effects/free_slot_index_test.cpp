/*
 * Drains an index until it answers -1, then mixes random frees and takes beside an ordered set
 * that must agree on the lowest free slot, and last frees everything at once. The sizes lie on and
 * around 64 and 64 x 64.
 */
#include "game/effects/free_slot_index.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

TEST(FreeSlotIndex, HandsOutTheLowestFreeSlotAcrossWordBoundaries)
{
    for (int count : {0, 1, 63, 64, 65, 4095, 4096, 4097, 5000, 9000}) {
        cFreeSlotIndex index;
        index.Init(count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(index.TakeLowest(), i) << count;
        EXPECT_EQ(index.TakeLowest(), -1) << count;

        // Against a plain ordered set of free slots.
        std::set<int> reference;
        std::mt19937 random{uint32_t(count)};
        for (int round = 0; round < 2000 && count > 0; ++round) {
            const int slot = int(random() % uint32_t(count));
            // Only a taken slot may be freed; when the drawn slot is already free, the round
            // becomes a take.
            if (random() % 3 != 0 && !index.IsFree(slot)) {
                index.Free(slot);
                reference.insert(slot);
            } else {
                const int expected = reference.empty() ? -1 : *reference.begin();
                ASSERT_EQ(index.TakeLowest(), expected) << count << " round " << round;
                if (expected >= 0)
                    reference.erase(reference.begin());
            }
        }
        index.FreeAll();
        if (count > 0) {
            EXPECT_TRUE(index.IsFree(count - 1));
            EXPECT_EQ(index.TakeLowest(), 0);
        }
    }
}
