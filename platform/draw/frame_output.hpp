// Puts presented frames into an output picture that keeps its pixels from
// frame to frame (a window's own pixels): scaled to fit, keeping the aspect,
// centred between black bars, each output pixel taking the nearest frame
// pixel, a frame's deferred stretch carried out on the way. Only what
// differs from the frame shown before is drawn, and the rectangles drawn are
// handed back: they are all a display needs to be sent.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw/surface.hpp"

namespace Platform {

// The output's pixels (owned by the caller, kept between frames).
struct OutputPicture {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int width = 0, height = 0;
    PixelFormat format;  // one of the supported layouts
};

// A frame to show: a surface's pixels or a presented copy of them.
struct FrameView {
    int width = 0, height = 0;
    int32_t pitch = 0;
    PixelFormat format;
    const uint8_t* pixels = nullptr;
    const DeferredStretch* stretch = nullptr;  // null when not stretched
    // The parts that differ from the frame shown before; null: all of it.
    const ChangedRegion* changed = nullptr;

    // A surface with its changed region; a kept copy as changed all over.
    static FrameView Of(const Surface& surface);
    static FrameView Of(const PresentedFrame& frame);
};

class FrameOutput {
public:
    // Where a frame of that size lands in an output of this size: all of it
    // when the sizes agree, else scaled to fit with its aspect, centred.
    static SurfaceRect Placement(int frameWidth, int frameHeight, int outputWidth, int outputHeight);

    // The frame column (or row) that output column (row) `index` of a
    // placement `length` pixels wide (high) shows, of a frame
    // `frameLength` wide (high): the nearest, rounded down.
    static int FrameIndex(int index, int frameLength, int length)
    {
        return int(int64_t(index) * frameLength / length);
    }
    // Frame rectangle r of a frame of that size to the rectangle of the
    // output pixels showing it, the frame placed at dest.
    static SurfaceRect Enlarged(const SurfaceRect& r, int frameWidth, int frameHeight, const SurfaceRect& dest);

    // Brings the output up to date with the frame's changed parts and
    // returns the rectangles of the output drawn (none when nothing
    // changed; all of it after Invalidate, a new output or a frame of
    // another shape). False
    // when the frame or the output cannot be shown (empty, or a layout that
    // is not supported); the output is then left as it is.
    bool Show(const FrameView& frame, const OutputPicture& output, std::vector<SurfaceRect>& drawn);

    // Whether Show would write into the output: false only when the frame
    // lands there as the last one did and marks nothing changed (nor a
    // stretched part made current or no longer so). A display that may
    // still be reading the output need not be waited for then.
    bool Draws(const FrameView& frame, const OutputPicture& output) const;

    // The frame as last shown (width 0 before the first).
    const PresentedFrame& Shown()
    {
        KeepShown();
        return mShown;
    }

    // In an output of the frame's layout that shows every frame pixel (a
    // window of the frame's size or larger, full screen), a frame with no
    // stretch goes straight into the output, which then holds what was
    // shown: the frame is compared with the output pixels showing it, its
    // differing pixels are copied (or scaled) into the output once, and the
    // kept frame is taken back from the output only when it is asked for.
    // The output's pixels must therefore still be there when
    // Shown, KeepShown or Invalidate is called: whoever is about to lose
    // them (a window whose pixels are made anew at a new size) calls
    // KeepShown first.
    void KeepShown();

    // The output's pixels are to be drawn anew (lost, or changed behind
    // this object's back): the next Show draws all of it.
    void Invalidate()
    {
        KeepShown();
        mValid = false;
    }

private:
    // Whether the frame lands in the output as the last one did: where
    // every pixel lands and where from is the same.
    bool SameShape(const FrameView& frame, const OutputPicture& output) const;
    // Takes the whole frame and works out where it lands.
    void Reshape(const FrameView& frame, const OutputPicture& output);
    // Finds where the frame's changed parts differ from the output pixels
    // showing them, brings those places of the output up to date from the
    // frame (copied, or scaled) and returns them (see KeepShown).
    void TakeDirect(const FrameView& frame, const OutputPicture& output, std::vector<SurfaceRect>& out) const;
    // Copies where the frame's changed parts (and its stretched picture's)
    // differ from the kept copy into it and returns those places as
    // rectangles of the output.
    void TakeChanges(const FrameView& frame, std::vector<SurfaceRect>& out);
    // TakeChanges for the frame's own pixels in frame rectangle r.
    void TakeOwnPart(const FrameView& frame, const SurfaceRect& r, std::vector<SurfaceRect>& out);
    // Picture rectangle of the stretch to the output rectangle showing it.
    SurfaceRect PictureToOutput(const SurfaceRect& p) const;
    // Draws output rectangle r from the kept copy, its own pixels taken
    // from ownPixels (the kept copy's or a frame's of the same shape).
    void Draw(const OutputPicture& output, const SurfaceRect& r, const uint8_t* ownPixels, int32_t ownPitch) const;
    // Frame rectangle to the output rectangle of the pixels showing it.
    SurfaceRect FrameToOutput(const SurfaceRect& r) const;

    bool mValid = false;
    // The frame goes straight into the output (see KeepShown).
    bool mDirect = false;
    // The output holds the frame shown, newer than mShown's pixels.
    bool mInOutput = false;
    OutputPicture mOutput;
    SurfaceRect mDest;  // where the frame lands in the output
    // The frame as last shown: its own pixels (inside a stretch only its
    // current parts) and its stretched picture.
    PresentedFrame mShown;
    // Frame column of each output column of mDest, picture column of each
    // frame column of the stretch's rectangle.
    std::vector<int> mFrameColumn, mPictureColumn;
    // With mDirect, the output column and row first showing each frame
    // column and row.
    std::vector<int> mFirstColumn, mFirstRow;
};

}  // namespace Platform
