// The scene the cache holds open and the last one it passed on whole, with
// what every way of the cache does with them: pass a kept call on to the
// device behind, set that device to the scene's starting states, compare
// the two scenes' leading calls, hash kept calls, and collect and report
// the target's marks while a scene is drawn partly again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/draw/scene_cache/scene_calls.hpp"

namespace Platform::SceneCache {

class SceneRecord {
public:
    // `outer` is the cache (whose render target the scenes draw into),
    // `inner` the device behind it.
    SceneRecord(const Device3D& outer, Device3D& inner, const Device3DCaps& caps)
        : mOuter(outer), inner(inner), caps(caps)
    {
    }
    SceneRecord(const SceneRecord&) = delete;
    SceneRecord& operator=(const SceneRecord&) = delete;

    Surface* Target() const { return mOuter.GetRenderTarget(); }

    void AddKey(const void* bytes, size_t size);
    template <class T>
    void AddKey(const T& value)
    {
        AddKey(&value, sizeof(T));
    }
    // Adds a call to the open scene, its key already added.
    void Keep(Call call);
    D3DResult PassOn(const Call& call);
    // Sets every state of the inner device to the scene's starting ones.
    void ApplyBeginState();

    // How many leading calls of the open scene the last scene had too.
    size_t CommonCalls() const;
    // How many leading calls of the open scene a key (a beginning's) holds.
    size_t CallsMatching(const std::vector<uint8_t>& other) const;
    // The running hashes of the kept scene's first count calls, as hashing
    // them while they were made would have given.
    void HashKeptCalls(size_t count, std::vector<uint64_t>& out) const;
    // The running hash after the kept scene's first count calls (1 or more).
    uint64_t KeptCallsHash(size_t count) const;

    // Whether the target holds the last scene's picture (the version it had
    // once the picture was in place) but where others wrote since: there
    // (`written`, null when nothing was) when that is known; false when the
    // target changed in ways not kept or holds no known picture.
    bool WrittenSince(const ChangedRegion*& written) const;

    // While the scene cache passes on a scene drawn partly again over the
    // picture it left, the target's marks are collected into `into`, and
    // the parts that changed are reported once the scene ends (a target
    // keeping a stretch keeps its marks as made: false).
    bool CollectMarks(ChangedRegion& into);
    // Ends collecting; false when the target was not collecting.
    bool EndCollecting();
    bool Collecting() const { return mCollecting; }
    // Marks the parts as changed in the target.
    void Report(const ChangedRegion& parts);

private:
    const Device3D& mOuter;
    bool mCollecting = false;

public:
    Device3D& inner;
    const Device3DCaps caps;

    // The open scene: its calls, its key and the key's length at the end of
    // each call, and the states and textures it started from.
    std::vector<Call> calls;
    std::vector<uint8_t> key;
    std::vector<size_t> callKeyEnd;
    Device3DState beginState;
    std::array<std::shared_ptr<Texture3D>, kTextureStages> beginTextures;

    // The last scene passed on whole, and the target's pixels version once
    // its picture was in place.
    bool haveLast = false;
    std::vector<uint8_t> lastKey;
    std::vector<size_t> lastCallKeyEnd;
    uint64_t targetVersion = 0;
};

}  // namespace Platform::SceneCache
