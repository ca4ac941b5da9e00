// The scene cache's way for a scene that repeats the last one whole: a kept
// scene equal to it, over the picture it left, is left out. While scenes
// pass on as they go, each call is only hashed; the hashes tell when a
// scene repeats the last one or begins as the last ones did, which makes
// keeping worth it again. Beginnings found wanting are remembered by their
// hashes so that the hashes do not promise them again.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/draw/scene_cache/scene_record.hpp"

namespace Platform::SceneCache {

class RepeatWay {
public:
    explicit RepeatWay(SceneRecord& scene) : mScene(scene) {}

    // Whether the kept scene repeats the last one over the picture it left.
    bool Repeats() const;
    // Counts a scene left out.
    void LeftOut() { ++mSkipped; }
    uint64_t SkippedScenes() const { return mSkipped; }

    // Starts hashing a scene that passes on as it goes, from the states in
    // force and the textures bound.
    void StartHashing(const Device3DState& state);
    // The open scene's hashes start again (a scene begins).
    void ClearHashes() { mCallHash.clear(); }
    uint64_t Hash() const { return mHash; }
    // Ends a hashed call: its hash joins the scene's running one.
    void Hashed(uint64_t hash)
    {
        mHash = hash;
        mCallHash.push_back(hash);
    }
    // After a hashed scene: whether the next one is worth keeping, given
    // the leading calls the last two scenes had in common and the kept
    // beginning (`beginningCalls` 0 when none).
    bool PromisesEarning(size_t common, size_t lastCommon, size_t beginningCalls, uint64_t beginningHash) const;
    // How many leading calls of the hashed scene the last scene had too.
    size_t CommonHashedCalls() const;
    // The hashed scene becomes the last one (`passedOn`: it reached the
    // device whole).
    void EndHashed(bool passedOn);
    // The open kept scene's calls hashed, as though it had been hashed.
    void HashKeptCalls() { mScene.HashKeptCalls(mScene.calls.size(), mCallHash); }
    // After a kept scene passed on: while scenes pass on as they go, its
    // hashes are the last scene's (`passedOn`: it reached the device whole).
    void EndKept(bool passing, bool passedOn);
    bool HaveLastHash() const { return mHaveLastHash; }
    // Forgets the last scene's hashes.
    void Forget() { mHaveLastHash = false; }

    void RefuseHash(size_t calls, uint64_t hash);
    bool RefusedHash(size_t calls, uint64_t hash) const;

private:
    SceneRecord& mScene;
    uint64_t mSkipped = 0;
    // The open hashed scene's running hash and its value after each call,
    // and the same of the last scene (kept ones are hashed when needed).
    uint64_t mHash = 0;
    std::vector<uint64_t> mCallHash, mLastCallHash;
    uint64_t mLastHash = 0;
    bool mHaveLastHash = false;
    // Whether the target was untouched since the last scene's picture.
    bool mTargetUntouched = false;
    // Beginnings refused (their call count and running hash), newest
    // written over the oldest.
    std::array<std::pair<size_t, uint64_t>, 4> mRefusedHashes{};
    size_t mRefusedNext = 0;
};

}  // namespace Platform::SceneCache
