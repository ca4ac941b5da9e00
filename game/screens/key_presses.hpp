// The keys pressed while a screen or a dialog had the keys: what waits for
// a key goes on only for a press that began on it, so that a key held over
// from the screen before (its repeats, its release) and a modifier (Alt of
// Alt+Enter, Ctrl, Shift) go on with nothing.
#pragma once

#include <bitset>

namespace Orvo {

// Shift, Ctrl, Alt (either side), the system keys and the lock keys: held
// with another key or by themselves, never "a key" to go on with.
bool IsModifierKey(int key);

class KeyPresses {
public:
    // A key down that reached the owner; a repeat (the key was held
    // already) is no press.
    void Down(int key, bool repeat)
    {
        if (key >= 0 && key < kKeys && !repeat)
            mBegan.set(size_t(key));
    }
    // Whether the key, still held, was pressed on the owner.
    bool Began(int key) const { return key >= 0 && key < kKeys && mBegan.test(size_t(key)); }
    // The key's release: whether its press began on the owner.
    bool Up(int key)
    {
        if (key < 0 || key >= kKeys)
            return false;
        const bool began = mBegan.test(size_t(key));
        mBegan.reset(size_t(key));
        return began;
    }
    // The window lost the keys (a change of focus): no press goes on.
    void Clear() { mBegan.reset(); }

private:
    static constexpr int kKeys = 256;
    std::bitset<kKeys> mBegan;
};

}  // namespace Orvo
