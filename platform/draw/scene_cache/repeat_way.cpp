/*
 * Judges whether a scene does again what the last one did, by whole keys for a kept scene and by
 * running hashes for one passed on as it goes. The comparisons read the open scene's hashes
 * against the last one's, so they must come before EndHashed or EndKept swaps the two. While
 * mHaveLastHash is false, no hash comparison finds anything in common.
 */
#include "platform/draw/scene_cache/repeat_way.hpp"

#include <algorithm>

#include "platform/draw/surface.hpp"

namespace Platform::SceneCache {

bool RepeatWay::Repeats() const
{
    const Surface* target = mScene.Target();
    return mScene.haveLast && target != nullptr && target->PixelsVersion() == mScene.targetVersion &&
           mScene.key == mScene.lastKey;
}

void RepeatWay::StartHashing(const Device3DState& state)
{
    const Surface* target = mScene.Target();
    // Read before the scene's first call, since its own draws move the target's version on.
    mTargetUntouched = mHaveLastHash && target != nullptr && target->PixelsVersion() == mScene.targetVersion;
    mHash = HashBeginState(state, BoundTextures{state.texture[0], state.texture[1]});
}

size_t RepeatWay::CommonHashedCalls() const
{
    if (!mHaveLastHash)
        return 0;
    // Each entry holds all calls before it: the first difference ends it.
    const size_t length = std::min(mCallHash.size(), mLastCallHash.size());
    // Running hashes 5, 7, 9 against 5, 7, 8 give 2.
    return size_t(std::mismatch(mCallHash.begin(), mCallHash.begin() + ptrdiff_t(length), mLastCallHash.begin()).first -
                  mCallHash.begin());
}

bool RepeatWay::PromisesEarning(size_t common, size_t lastCommon, size_t beginningCalls,
                                uint64_t beginningHash) const
{
    if (!mHaveLastHash)
        return false;
    // The same scene again over the picture it left.
    if (mTargetUntouched && mCallHash.size() == mLastCallHash.size() && mHash == mLastHash)
        return true;
    // The beginning kept already.
    if (beginningCalls > 0 && beginningCalls <= mCallHash.size() && mCallHash[beginningCalls - 1] == beginningHash)
        return true;
    // A beginning the last three scenes share, not found wanting.
    return common > 0 && common == lastCommon && !RefusedHash(common, mCallHash[common - 1]);
}

void RepeatWay::EndHashed(bool passedOn)
{
    // The swap leaves the older scene's hashes in mCallHash, so ClearHashes must run before the
    // next scene adds its own.
    mLastCallHash.swap(mCallHash);
    mLastHash = mHash;
    mHaveLastHash = passedOn;
}

void RepeatWay::EndKept(bool passing, bool passedOn)
{
    if (passing) {
        mLastCallHash.swap(mCallHash);
        // A scene without calls still has a hash, that of its starting states, just as
        // StartHashing would leave it.
        mLastHash = mLastCallHash.empty()
                        ? HashBeginState(mScene.beginState,
                                         {mScene.beginTextures[0].get(), mScene.beginTextures[1].get()})
                        : mLastCallHash.back();
        mHaveLastHash = passedOn;
    } else {
        mHaveLastHash = false;
    }
}

void RepeatWay::RefuseHash(size_t calls, uint64_t hash)
{
    // A beginning already held takes no second slot, so refusing it again pushes none of the
    // others out.
    if (RefusedHash(calls, hash))
        return;
    mRefusedHashes[mRefusedNext] = {calls, hash};
    mRefusedNext = (mRefusedNext + 1) % mRefusedHashes.size();
}

bool RepeatWay::RefusedHash(size_t calls, uint64_t hash) const
{
    return std::find(mRefusedHashes.begin(), mRefusedHashes.end(), std::pair{calls, hash}) != mRefusedHashes.end();
}

}  // namespace Platform::SceneCache
