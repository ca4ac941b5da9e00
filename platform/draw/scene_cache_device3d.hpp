// A 3D device in front of another that leaves out a scene repeating the last
// one it drew: a still screen is then drawn once, not once a frame. A scene
// that begins as the last ones began (a still background under moving
// things) has the picture of those leading calls put back instead of drawn
// again, when that picture is known not to depend on what the target held
// before the scene and putting it back can cost less than drawing it.
//
// While it earns, calls inside a scene are kept, not passed on; at EndScene
// the scene is compared with the last one drawn (the states it started
// from, every call with its arguments, the vertices, and the identity and
// content version of every texture). When they agree and nothing else wrote
// into the render target since, the target already holds the scene's
// picture and the other device never sees it. Otherwise the kept calls are
// passed on in order. Calls outside a scene pass on at once. A scene that
// uses a texture this device did not make, or that DrawPending ends early,
// is passed on as it goes and never left out.
//
// When a few kept scenes in a row neither repeated nor had a beginning put
// back, keeping costs more than it saves: scenes are then passed on as they
// go, and of each call only a running hash is taken. A scene hashing as the
// last one did, or leading calls that the last scenes share and that were
// not found wanting before, make the next scene kept again, where the exact
// comparison decides: a hash that agrees by chance only costs a kept scene.
// A still screen that follows changing ones is thus left out from its
// fourth frame on (two hashed frames that agree, one kept, then left out).
//
// A kept scene over the picture the last one left that differs from it
// only in some draws gives the same pixels outside the rows those draws
// cover in either scene, when its picture does not depend on what the
// target held before it (a beginning whose picture is put back, or a first
// clear over the whole target). The calls are set beside the last scene's
// at the same place, those after a run of calls added or taken away at the
// same distance from the end; the draws that differ are those set beside
// another call, those in the run and those drawn under states the two
// scenes set apart (a state call may differ or be added: both scenes'
// states are followed; a draw's key holds its textures). A pixel outside
// their boxes meets the same draws under the same states in both scenes,
// so it comes out as the last scene left it. Where those
// rows are few, the scene is drawn again in them only, each band of rows
// set as the viewport (the software device starts every row on its own, so
// a row drawn in a band is the row drawn whole); only the target's pixels
// in the differing draws' boxes are marked changed, joined into a few that
// do not overlap (the target's own merge of more rectangles than it keeps
// apart grows one over the gaps it meets first). Over a device that can
// limit its columns exactly (LimitsColumns: each span still starts where it
// would and only its pixels outside are left out), the scene is drawn again
// in the differing draws' boxes alone, each box's rows the viewport's and
// its columns the limit, while the boxes hold under half the target:
// boxes that nearly coincide are joined, then each box gives up the parts
// the boxes before it hold (a pixel put back is drawn over once; a wide box
// crossing a tall one leaves the parts beside it), then those whose joining
// adds the fewest pixels and meets no third box are joined until a few are
// left; in each box only the draws that meet it are passed on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/draw/device3d.hpp"

namespace Platform {

class SceneCacheDevice3D : public Device3D {
public:
    explicit SceneCacheDevice3D(std::unique_ptr<Device3D> inner);

    const char* BackendName() const override { return mInner->BackendName(); }
    D3DResult GetCaps(Device3DCaps& out) override { return mInner->GetCaps(out); }
    D3DResult CreateTexture(int width, int height, uint32_t format, std::shared_ptr<Texture3D>& out) override;
    D3DResult CreatePalette(const PaletteEntry* entries, std::shared_ptr<TexturePalette>& out) override
    {
        return mInner->CreatePalette(entries, out);
    }
    D3DResult SetRenderTarget(Surface* target) override;
    D3DResult SetViewport(const Viewport3D& viewport) override;
    D3DResult Clear(uint32_t argb) override;
    D3DResult BeginScene() override;
    D3DResult EndScene() override;
    D3DResult SetRenderState(RenderState state, uint32_t value) override;
    D3DResult SetStageState(int stage, StageState state, uint32_t value) override;
    D3DResult SetTexture(int stage, Texture3D* texture) override;
    D3DResult DrawPrimitive(PrimitiveType type, uint32_t vertexFormat, const void* vertices, int count) override;
    void SyncTarget() override;

    // Passes the open scene's kept calls on now and the rest of it as it
    // goes: a texture the scene may already use is about to change, and the
    // draws before the change must see its old content.
    void DrawPending();

    Device3D& Inner() { return *mInner; }
    // Off, every scene from the next one on is passed on as it goes, as
    // though no scene repeated (for measuring what the leaving out earns).
    void SetEnabled(bool on) { mEnabled = on; }
    bool Enabled() const { return mEnabled; }
    // Scenes left out so far.
    uint64_t SkippedScenes() const { return mSkipped; }
    // Scenes whose leading calls' picture was put back instead of drawn.
    uint64_t ReusedBeginnings() const { return mReused; }
    // Scenes drawn again only in the rows where their draws differed.
    uint64_t BandedScenes() const { return mBanded; }
    // Scenes drawn whole over their beginning's picture put back, marked
    // changed only in the boxes of the draws that differed.
    uint64_t BoxedScenes() const { return mBoxed; }

protected:
    void DoClear(uint32_t) override {}
    void DoDraw(PrimitiveType, uint32_t, const void*, int) override {}

private:
    enum class Kind : uint8_t { Viewport, Clear, RenderState, StageState, Texture, Draw };
    struct Call {
        explicit Call(Kind k) : kind(k) {}
        Kind kind;
        int stage = 0;
        uint32_t state = 0, value = 0;
        std::shared_ptr<Texture3D> texture;
        Viewport3D viewport;
        PrimitiveType primitive = PrimitiveType::TriangleList;
        uint32_t vertexFormat = 0;
        int count = 0;
        size_t vertexOffset = 0;  // of a draw's vertices in the key
    };

    // True while the open scene's calls are being kept.
    bool Keeping() const { return InScene() && mKeeping; }
    // True while the open scene passes on as it goes with its calls hashed.
    bool Hashing() const { return InScene() && mHashing; }
    // The texture this device made at that address, null for any other.
    std::shared_ptr<Texture3D> Known(Texture3D* texture);
    void AddKey(const void* bytes, size_t size);
    template <class T>
    void AddKey(const T& value)
    {
        AddKey(&value, sizeof(T));
    }
    D3DResult PassOn(const Call& call);
    // Passes the kept calls on after the inner BeginScene; with a new
    // beginning on trial, takes the target's picture after its calls.
    D3DResult StartPassing();
    // Adds a call to the open scene, its key already added.
    void Keep(Call call);
    // Ends a hashed call: its hash joins the scene's running one.
    void Hashed(uint64_t hash);
    void Forget();

    // ---- earning
    // Counts a kept scene that neither was left out nor had a beginning put
    // back or on trial; a few in a row make scenes pass on as they go.
    void KeptForNothing();
    // The running hashes of the kept scene's first count calls, as hashing
    // them while they were made would have given.
    void HashKeptCalls(size_t count, std::vector<uint64_t>& out) const;
    // The running hash after the kept scene's first count calls (1 or more).
    uint64_t KeptCallsHash(size_t count) const;
    // After a hashed scene: whether the next one is worth keeping.
    bool HashesPromiseEarning(size_t common) const;
    // How many leading calls of the hashed scene the last scene had too.
    size_t CommonHashedCalls() const;
    void RefuseHash(size_t calls, uint64_t hash);
    bool RefusedHash(size_t calls, uint64_t hash) const;
    // Refuses the open scene's first count calls as a beginning.
    void RefuseBeginning(size_t count);

    // ---- the beginning's picture
    // How many leading calls of the open scene the last scene had too.
    size_t CommonCalls() const;
    // How many leading calls of the open scene a key (a beginning's) holds.
    size_t CallsMatching(const std::vector<uint8_t>& key) const;
    // Whether the kept beginning is the open scene's (its calls and the
    // states and textures they start from) on a target of its shape.
    bool BeginningMatches() const;
    // Whether the first count calls' picture may stand in for drawing them:
    // they draw over more than the target's area (putting the picture back
    // copies at most the whole target), on the processor, with blend
    // factors that never make a brighter target give a darker result.
    bool WorthKeeping(size_t count) const;
    // Draws the first count calls into a spare surface over black and over
    // white (every bit set); true when the two pictures agree, which then
    // is the beginning's picture whatever the target held.
    bool DrawBeginningAside(size_t count);
    // Whether the first count calls are the beginning last found to depend
    // on what the target held or to draw too little (it is not tried again).
    bool Refused(size_t count) const;
    // Whether the target holds the last scene's picture (the version it had
    // once the picture was in place) but where others wrote since: there
    // (`written`, null when nothing was) when that is known; false when the
    // target changed in ways not kept or holds no known picture.
    bool WrittenSince(const ChangedRegion*& written) const;
    // Sets every state of the inner device to the scene's starting ones.
    void ApplyBeginState();
    // While the scene cache passes on a scene drawn partly again over the
    // picture it left, the target's marks are collected into `into`, and
    // the parts that changed are reported once the scene ends (a target
    // keeping a stretch keeps its marks as made: false).
    bool CollectMarks(ChangedRegion& into);
    // Ends collecting; false when the target was not collecting.
    bool EndCollecting();
    // Marks the parts as changed in the target.
    void Report(const ChangedRegion& parts);
    // Marks the differing draws' boxes changed in the target: as joined
    // (mJoinedBoxes), apart, or as the region merged them (mBoxes) where
    // that holds fewer pixels.
    void ReportBoxes();
    // Puts the kept picture into the target and passes on the beginning's
    // state calls only, then the rest of the scene. When the target still
    // holds the last scene, which was drawn from this beginning too, the
    // picture goes back only where that scene's later calls wrote. Where
    // the picture went back and where the later calls write are collected
    // (mPutBack, mLastWrites).
    D3DResult PassOnFromBeginning();
    // After a scene drawn from the beginning: reports where the picture went
    // back and the later calls wrote, or, for a scene that differs from the
    // last only in draws (`boxed`), only those draws' boxes (mBoxes).
    void TakeWrites(bool boxed);

    // ---- drawing again in bands of rows or in boxes
    // Where DifferingDraws gives up: once the differing draws' rows reach
    // half the target, once their rows and their boxes' pixels both do, or
    // never.
    enum class Stop { AtHalfTheRows, AtHalfTheRowsAndPixels, Never };
    // Where the open scene's draws that differ from the last scene's may
    // write, in either scene (`boxes`, and their rows): false when a clear
    // differs (or is drawn under other states), the target changed since,
    // the device's pictures do not repeat exactly, or at the stop asked for.
    bool DifferingDraws(ChangedRegion& boxes, std::vector<std::pair<int, int>>& rows, Stop stop);
    // The parts of the target outside which the open scene gives the
    // picture the last one left: bands of whole rows (a few, sorted,
    // apart), or on a device that limits its columns exactly, the boxes of
    // the differing draws where they hold fewer pixels. False when it
    // differs from the last in anything but draws, the target changed
    // since, or the parts are not small enough to pay.
    // `boxes` gets where the differing draws may write, in either scene.
    bool DifferingBands(std::vector<SurfaceRect>& bands, ChangedRegion& boxes);
    // Whether the open scene's picture owes nothing to the target's pixels
    // before it: from a beginning put back, or a first clear of it all.
    bool DrawsOverItsOwn(bool fromBeginning) const;
    // Draws the open scene in the bands only, the rows of each its
    // viewport's and its columns the inner device's limit (where it has
    // one); from the beginning, its picture is put back in the bands first.
    D3DResult PassOnInBands(const std::vector<SurfaceRect>& bands, bool fromBeginning);
    // Joins the boxes into a few that do not overlap: none when there are
    // too many to join.
    void JoinBoxes(const std::vector<SurfaceRect>& boxes, std::vector<SurfaceRect>& joined);
    // After a scene drawn in bands: reports the differing draws' boxes only.
    void MarkBoxes();

    std::unique_ptr<Device3D> mInner;
    // The textures made here by address, with their serials: an address
    // taken over by a texture from elsewhere shows another serial.
    struct Made {
        uint64_t serial = 0;
        std::weak_ptr<Texture3D> texture;
    };
    std::unordered_map<const Texture3D*, Made> mMade;
    size_t mMadePruneAt = 64;
    // In front of mMade: a copy of the entry last found for an address, in
    // a slot picked by the address, so that a texture bound again is found
    // without a search; emptied when entries are dropped.
    struct MadeSlot {
        const Texture3D* address = nullptr;
        Made made;
    };
    std::array<MadeSlot, 1024> mMadeSlots{};
    // The textures bound now, kept alive while a kept scene may use them.
    std::array<std::shared_ptr<Texture3D>, kTextureStages> mBound;

    bool mKeeping = false;
    bool mHashing = false;
    bool mEnabled = true;
    // Scenes pass on as they go, hashed, until the hashes promise earning.
    bool mPassing = false;
    int mIdleScenes = 0;
    std::vector<Call> mCalls;
    std::vector<uint8_t> mKey;

    // The last scene passed on whole, and the target's pixels version once
    // its picture was in place.
    bool mHaveLast = false;
    std::vector<uint8_t> mLastKey;
    uint64_t mTargetVersion = 0;
    bool mSyncDue = false;
    uint64_t mSkipped = 0;
    // Where the last scene's calls after the beginning wrote, known when
    // that scene was drawn from the beginning: the target then holds the
    // beginning's picture everywhere else.
    ChangedRegion mLastWrites;
    bool mWritesKnown = false;
    // The target's marks go to one of these while a scene is passed on
    // from the beginning or in bands.
    bool mCollecting = false;
    ChangedRegion mPutBack, mBandMarks;

    // The key's length at the end of each kept call, for the open scene and
    // for the last one passed on.
    std::vector<size_t> mCallKeyEnd, mLastCallKeyEnd;
    // Leading calls the last two scenes passed on had in common.
    size_t mLastCommon = 0;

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
    Device3DState mBeginState;
    std::array<std::shared_ptr<Texture3D>, kTextureStages> mBeginTextures;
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
    uint64_t mBanded = 0;
    uint64_t mBoxed = 0;
    std::vector<SurfaceRect> mBands;
    ChangedRegion mBoxes;
    std::vector<uint8_t> mRowCovered;  // by the differing draws, while finding the bands
    std::vector<std::pair<int, int>> mDifferingRows;  // their rows
    std::vector<SurfaceRect> mDrawBoxes;  // of each draw, while drawing in bands
    // The differing draws' boxes each, and joined into a few.
    std::vector<SurfaceRect> mDrawnBoxes, mJoinedBoxes;
    // While joining them: those that nearly coincide joined, and a box's
    // parts outside the boxes before it.
    std::vector<SurfaceRect> mCloseBoxes, mBoxParts, mBoxRest;
    // While setting the open scene's calls beside the last one's: how many
    // differ before each place, and the states each scene has set.
    std::vector<uint32_t> mDifferingBefore;
    std::array<Device3DState, 2> mFollowed;
};

}  // namespace Platform
