// Which slots of a fixed pool are free, handing out the lowest free slot
// first. Two levels of bit words (one bit per slot, one bit per word of
// slots) keep the search to a couple of word scans even when the pool is
// nearly full.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class cFreeSlotIndex {
public:
    // count slots, all free. The only call that allocates.
    void Init(int count)
    {
        mCount = count > 0 ? count : 0;
        mWords.assign(size_t((mCount + 63) / 64), 0);
        mSummary.assign((mWords.size() + 63) / 64, 0);
        FreeAll();
    }

    void FreeAll()
    {
        for (int slot = 0; slot < mCount; slot += 64) {
            const int n = mCount - slot < 64 ? mCount - slot : 64;
            mWords[size_t(slot / 64)] = n == 64 ? ~0ull : (1ull << n) - 1;
        }
        for (size_t w = 0; w < mWords.size(); ++w)
            mSummary[w / 64] |= 1ull << (w % 64);
    }

    // The lowest free slot, now taken; -1 when every slot is taken.
    int TakeLowest()
    {
        for (size_t s = 0; s < mSummary.size(); ++s) {
            if (mSummary[s] == 0)
                continue;
            const size_t w = s * 64 + size_t(std::countr_zero(mSummary[s]));
            const int bit = std::countr_zero(mWords[w]);
            mWords[w] &= mWords[w] - 1;
            if (mWords[w] == 0)
                mSummary[s] &= ~(1ull << (w % 64));
            return int(w * 64) + bit;
        }
        return -1;
    }

    void Free(int slot)
    {
        const size_t w = size_t(slot / 64);
        mWords[w] |= 1ull << (slot % 64);
        mSummary[w / 64] |= 1ull << (w % 64);
    }

    bool IsFree(int slot) const { return (mWords[size_t(slot / 64)] >> (slot % 64)) & 1u; }

private:
    int mCount = 0;
    std::vector<uint64_t> mWords;    // bit set: the slot is free
    std::vector<uint64_t> mSummary;  // bit set: that word has a free slot
};
