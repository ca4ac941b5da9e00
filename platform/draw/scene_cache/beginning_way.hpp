// The scene cache's way for a scene that begins as the last ones began (a
// still background under moving things): the picture of those leading
// calls is kept and put back instead of drawn again. A beginning the last
// three scenes share is tried: drawn aside over black and over white, it
// is kept when both pictures agree (then it owes nothing to what the
// target held) and the real target shows the same picture after it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/draw/scene_cache/repeat_way.hpp"
#include "platform/draw/scene_cache/scene_record.hpp"
#include "platform/draw/surface.hpp"

namespace Platform::SceneCache {

class BeginningWay {
public:
    BeginningWay(SceneRecord& scene, RepeatWay& repeats) : mScene(scene), mRepeats(repeats) {}

    // Whether the kept beginning is the open scene's (its calls and the
    // states and textures they start from) on a target of its shape.
    bool Matches() const;
    // The kept beginning's call count and running hash (0 calls: none).
    size_t Calls() const { return mBeginning.valid ? mBeginning.calls : 0; }
    uint64_t Hash() const { return mBeginning.hash; }
    // Scenes whose leading calls' picture was put back instead of drawn.
    uint64_t Reused() const { return mReused; }

    // For a scene that does not begin with the kept beginning: drops it and
    // tries the beginning the last scenes share (`common` calls this scene
    // shares with the last, `lastCommon` the last two), drawing it aside.
    // True when one is on trial.
    bool TryNew(size_t common, size_t lastCommon);
    // Whether the beginning on trial ends with the call at `i`.
    bool TrialEndsAt(size_t i) const { return mBeginning.trial && i + 1 == mBeginning.calls; }
    // Once the beginning on trial is drawn in the real target: kept when the
    // target shows the picture drawn aside, else refused.
    void JudgeTrial();
    void EndTrial() { mBeginning.trial = false; }

    // Puts the kept picture into the target: where the last scene's later
    // calls and others since wrote when the target still holds the last
    // scene, drawn from this beginning too, else whole. False when the
    // target could not be written (what was put back is reported).
    bool PutBack();
    // After PutBack: passes on the beginning's state calls only, then the
    // rest of the scene, collecting where the later calls write.
    D3DResult PassOnRest();
    // After a scene drawn from the beginning: reports where the picture went
    // back and the later calls wrote; for a scene that differs from the
    // last only in draws (`boxed`) reports nothing and says true: then only
    // those draws' boxes are reported.
    bool TakeWrites(bool boxed);
    // Puts the kept picture back in the bands; false when one could not be
    // written.
    bool PutBackIn(const std::vector<SurfaceRect>& bands);

    // Where the last scene's later calls wrote is no longer known.
    void ForgetWrites() { mWritesKnown = false; }
    // A scene drawn again in its boxes over a scene drawn from the
    // beginning wrote there too.
    void AddWrites(const ChangedRegion& boxes)
    {
        if (mWritesKnown)
            mLastWrites.Add(boxes);
    }
    // The target changed: the kept beginning is of no use.
    void Drop() { mBeginning = Beginning{}; }

private:
    // Whether the first count calls' picture may stand in for drawing them:
    // they draw over more than the target's area (putting the picture back
    // copies at most the whole target), on the processor, with blend
    // factors that never make a brighter target give a darker result.
    bool WorthKeeping(size_t count) const;
    // Draws the first count calls into a spare surface over black and over
    // white (every bit set); true when the two pictures agree, which then
    // is the beginning's picture whatever the target held.
    bool DrawAside(size_t count);
    // Whether the first count calls are the beginning last found to depend
    // on what the target held or to draw too little (it is not tried again).
    bool Refused(size_t count) const;
    // Refuses the open scene's first count calls as a beginning.
    void Refuse(size_t count);
    // Copies the kept picture into that part of the target.
    bool PutBackRect(const SurfaceRect& r);

    SceneRecord& mScene;
    RepeatWay& mRepeats;
    // A beginning: its call count, its key, the target shape and the
    // picture; `trial` while its picture over the real target is awaited.
    struct Beginning {
        bool valid = false, trial = false;
        size_t calls = 0;
        uint64_t hash = 0;  // the running hash after its calls
        std::vector<uint8_t> key;
        int width = 0, height = 0;
        int32_t pitch = 0;
        PixelFormat format;
        std::vector<uint8_t> picture;
    } mBeginning;
    std::vector<uint8_t> mRefused;  // the key of that beginning
    // The most calls the next beginning tried may have (0: any): those a
    // scene still shared with the last beginning kept when it stopped
    // starting with it.
    size_t mBeginningLimit = 0;
    std::unique_ptr<Surface> mAside;
    std::vector<uint8_t> mOverBlack;
    uint64_t mReused = 0;
    // Where the last scene's calls after the beginning wrote, known when
    // that scene was drawn from the beginning: the target then holds the
    // beginning's picture everywhere else.
    ChangedRegion mLastWrites;
    bool mWritesKnown = false;
    // The target's marks go here while the picture is put back.
    ChangedRegion mPutBack;
};

}  // namespace Platform::SceneCache
