// The scene cache's way for a scene that differs from the last only in
// some draws: over the picture the last one left, it gives the same pixels
// outside the boxes those draws cover in either scene, when its picture
// does not depend on what the target held before it (a beginning whose
// picture is put back, or a first clear over the whole target). The calls
// are set beside the last scene's at the same place, those after a run of
// calls added or taken away at the same distance from the end; the draws
// that differ are those set beside another call, those in the run and
// those drawn under states the two scenes set apart (both scenes' states
// are followed; a draw's key holds its textures).
//
// Where those rows are few, the scene is drawn again in them only, each
// band of rows set as the viewport (the software device starts every row
// on its own, so a row drawn in a band is the row drawn whole). Over a
// device that can limit its columns exactly (LimitsColumns), it is drawn
// again in the differing draws' boxes alone, each box's rows the
// viewport's and its columns the limit, while the boxes hold under half
// the target: boxes that nearly coincide are joined, then each box gives
// up the parts the boxes before it hold (a pixel put back is drawn over
// once), then those whose joining adds the fewest pixels and meets no
// third box are joined until a few are left; in each box only the draws
// that meet it are passed on. Only the target's pixels in the differing
// draws' boxes are marked changed.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/draw/scene_cache/scene_record.hpp"
#include "platform/draw/surface.hpp"

namespace Platform::SceneCache {

class RedrawWay {
public:
    explicit RedrawWay(SceneRecord& scene) : mScene(scene) {}

    // Whether the open scene's picture owes nothing to the target's pixels
    // before it: from a beginning put back, or a first clear of it all.
    bool DrawsOverItsOwn(bool fromBeginning) const;
    // Finds the parts of the target outside which the open scene gives the
    // picture the last one left (Bands): bands of whole rows (a few,
    // sorted, apart), or on a device that limits its columns exactly, the
    // boxes of the differing draws where they hold fewer pixels. False when
    // it differs from the last in anything but draws, the target changed
    // since, or the parts are not small enough to pay.
    bool FindBands();
    // Whether the open scene differs from the last only in draws (finding
    // their boxes), however many rows they cover.
    bool FindBoxes();
    const std::vector<SurfaceRect>& Bands() const { return mBands; }
    // Where the target's marks go while the scene is drawn in the bands:
    // the bands' own marks are not reported, the boxes are.
    ChangedRegion& BandMarks() { return mBandMarks; }
    // Draws the open scene in the bands only, the rows of each its
    // viewport's and its columns the inner device's limit (where it has
    // one); the first `putBack` calls' draws are left out (their picture is
    // in place). The inner device is left with the viewport `leaves`.
    D3DResult DrawInBands(size_t putBack, const Viewport3D& leaves);
    // Marks the differing draws' boxes changed in the target: as joined,
    // apart, or as the region merged them where that holds fewer pixels.
    void ReportBoxes();
    // After a scene drawn whole from the beginning that differs from the
    // last only in draws: the boxes joined and reported.
    void ReportBoxed();
    // Where the differing draws may write, in either scene.
    const ChangedRegion& Boxes() const { return mBoxes; }

    // Scenes drawn again only in the rows where their draws differed.
    uint64_t Banded() const { return mBanded; }
    // Scenes drawn whole over their beginning's picture put back, marked
    // changed only in the boxes of the draws that differed.
    uint64_t Boxed() const { return mBoxed; }

private:
    // Where DifferingDraws gives up: once the differing draws' rows reach
    // half the target, once their rows and their boxes' pixels both do, or
    // never.
    enum class Stop { AtHalfTheRows, AtHalfTheRowsAndPixels, Never };
    // Where the open scene's draws that differ from the last scene's may
    // write, in either scene (`boxes`, and their rows): false when a clear
    // differs (or is drawn under other states), the target changed since,
    // the device's pictures do not repeat exactly, or at the stop asked for.
    bool DifferingDraws(ChangedRegion& boxes, std::vector<std::pair<int, int>>& rows, Stop stop);
    // The parts (see FindBands) into `bands`; `boxes` gets where the
    // differing draws may write, in either scene.
    bool DifferingBands(std::vector<SurfaceRect>& bands, ChangedRegion& boxes);
    // Joins the boxes into a few that do not overlap: none when there are
    // too many to join.
    void JoinBoxes(const std::vector<SurfaceRect>& boxes, std::vector<SurfaceRect>& joined);

    SceneRecord& mScene;
    uint64_t mBanded = 0;
    uint64_t mBoxed = 0;
    std::vector<SurfaceRect> mBands;
    ChangedRegion mBoxes;
    ChangedRegion mBandMarks;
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

}  // namespace Platform::SceneCache
