// The display's software cursor: the cursor image is drawn over a saved
// 64 x 64 background, and moved by restoring that background, so a moving
// pointer never redraws the frame.
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"

namespace Orvo {

namespace {

using Platform::SurfaceResult;
namespace Code = Platform::SurfaceCode;

Platform::SurfaceRect ToSurface(const Rect& r) { return {r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight}; }

// Copies src rectangle s of from into to at (dx, dy).
SurfaceResult CopyPart(Platform::Surface* to, int dx, int dy, Platform::Surface* from, const Rect& s)
{
    if (to == nullptr || from == nullptr || s.mWidth <= 0 || s.mHeight <= 0)
        return Code::InvalidRect;
    const Platform::SurfaceRect d{dx, dy, dx + s.mWidth, dy + s.mHeight};
    const Platform::SurfaceRect sr = ToSurface(s);
    return to->Blt(&d, from, &sr, Platform::BltWait);
}

}  // namespace

Rect DDInterface::CursorRect(int x, int y) const
{
    return Rect(x - cursorWidth / 2, y - cursorHeight / 2, cursorWidth, cursorHeight).Intersection(presentationRect);
}

bool DDInterface::SetCursorImage(Image* image)
{
    std::lock_guard<Platform::RecursiveLock> guard(GetDisplayLock());
    if (image == cursorImage)
        return false;
    cursorImage = image;
    cursorFrame = 0;
    return true;
}

void DDInterface::DrawCursorImage(Image* into, int ox, int oy, bool advance)
{
    Graphics g(into);
    const int rows = cursorImage->celRows;
    if (rows < 2) {
        g.DrawImage(cursorImage, ox + ((cursorWidth - cursorImage->width) >> 1),
                    oy + ((cursorHeight - cursorImage->height) >> 1));
        return;
    }
    if (advance) {
        cursorFrame += 0.3f;
        if (int(cursorFrame) >= rows)
            cursorFrame = 0;
    }
    g.DrawImageCel(cursorImage, ox + ((cursorWidth - cursorImage->width) >> 1),
                   oy + ((cursorHeight - cursorImage->height / rows) >> 1), int(cursorFrame));
}

bool DDInterface::SaveCursorBackground(Platform::Surface* src, Rect& r, const Rect& area,
                                       Platform::Surface* areaSurface)
{
    if (CopyPart(areaSurface, r.mX - area.mX, r.mY - area.mY, src, r) == Code::Ok)
        return true;
    // The part may reach beyond a smaller surface: cut it and save again.
    r = r.Intersection(Rect(0, 0, src->Width(), src->Height()));
    return CopyPart(areaSurface, r.mX - area.mX, r.mY - area.mY, src, r) == Code::Ok;
}

void DDInterface::DrawCursor(Platform::Surface* target, bool screenCoords)
{
    (void)screenCoords;  // the primary is the client area: client and screen coordinates agree
    std::lock_guard<Platform::RecursiveLock> guard(GetDisplayLock());
    if (cursorImage == nullptr || !primary || target == nullptr || !oldCursorArea) {
        cursorShown = false;
        return;
    }
    const Rect area(drawnCursorX - cursorWidth / 2, drawnCursorY - cursorHeight / 2, cursorWidth, cursorHeight);
    Rect part = CursorRect(drawnCursorX, drawnCursorY);
    cursorShown = SaveCursorBackground(target, part, area, oldCursorArea.get());
    savedCursorRect = part;
    if (!cursorShown)
        return;
    const int ox = part.mX - area.mX, oy = part.mY - area.mY;
    if (target != drawSurface.get() || is3D) {
        CopyPart(newCursorArea.get(), ox, oy, oldCursorArea.get(), Rect(ox, oy, part.mWidth, part.mHeight));
        DrawCursorImage(newCursorImage, 0, 0, true);
        CopyPart(target, part.mX, part.mY, newCursorArea.get(), Rect(ox, oy, part.mWidth, part.mHeight));
    } else if (screenImage != nullptr) {
        // Software drawing straight into the frame.
        DrawCursorImage(screenImage, area.mX, area.mY, true);
    }
}

void DDInterface::RestoreCursorArea(Platform::Surface* target)
{
    std::lock_guard<Platform::RecursiveLock> guard(GetDisplayLock());
    if (!cursorShown || !primary || target == nullptr)
        return;
    const Rect area(drawnCursorX - cursorWidth / 2, drawnCursorY - cursorHeight / 2, cursorWidth, cursorHeight);
    const Rect part = savedCursorRect.Intersection(Rect(0, 0, target->Width(), target->Height()));
    CopyPart(target, part.mX, part.mY, oldCursorArea.get(),
             Rect(part.mX - area.mX, part.mY - area.mY, part.mWidth, part.mHeight));
    cursorShown = false;
}

void DDInterface::MoveCursor(Platform::Surface* primarySurface, int x, int y)
{
    std::lock_guard<Platform::RecursiveLock> guard(GetDisplayLock());
    if (cursorImage == nullptr || primarySurface == nullptr || !oldCursorArea) {
        cursorShown = false;
        return;
    }
    const Rect oldArea(drawnCursorX - cursorWidth / 2, drawnCursorY - cursorHeight / 2, cursorWidth, cursorHeight);
    const Rect newArea(x - cursorWidth / 2, y - cursorHeight / 2, cursorWidth, cursorHeight);
    const Rect oldPart = savedCursorRect;
    Rect newPart = CursorRect(x, y);
    if (!SaveCursorBackground(primarySurface, newPart, newArea, newCursorArea.get())) {
        // Nothing of the new place could be saved: take the cursor away.
        RestoreCursorArea(primarySurface);
        drawnCursorX = x;
        drawnCursorY = y;
        return;
    }

    const int dx = x - drawnCursorX, dy = y - drawnCursorY;
    const Rect overlap = oldPart.Intersection(newPart);
    if (overlap.mWidth > 0 && overlap.mHeight > 0) {
        // The new place's background under the old cursor is still clean in
        // the old area; and the old place, once restored, must already show
        // the cursor's new pixels (no flicker in the overlap).
        CopyPart(newCursorArea.get(), overlap.mX - newArea.mX, overlap.mY - newArea.mY, oldCursorArea.get(),
                 Rect(overlap.mX - oldArea.mX, overlap.mY - oldArea.mY, overlap.mWidth, overlap.mHeight));
        // Clipped to the old area: only its saved part is put back.
        DrawCursorImage(oldCursorImage, dx, dy, false);
    }

    CopyPart(primarySurface, oldPart.mX, oldPart.mY, oldCursorArea.get(),
             Rect(oldPart.mX - oldArea.mX, oldPart.mY - oldArea.mY, oldPart.mWidth, oldPart.mHeight));
    CopyPart(oldCursorArea.get(), 0, 0, newCursorArea.get(), Rect(0, 0, cursorWidth, cursorHeight));
    DrawCursorImage(newCursorImage, 0, 0, false);
    const int ox = newPart.mX - newArea.mX, oy = newPart.mY - newArea.mY;
    CopyPart(primarySurface, newPart.mX, newPart.mY, newCursorArea.get(),
             Rect(ox, oy, newPart.mWidth, newPart.mHeight));
    savedCursorRect = newPart;
    drawnCursorX = x;
    drawnCursorY = y;
    cursorShown = true;
}

void DDInterface::SetCursorPos(int x, int y)
{
    cursorX = x;
    cursorY = y;
    if (inRedraw)
        return;
    std::lock_guard<Platform::RecursiveLock> guard(GetDisplayLock());
    if (!initialized || !primary)
        return;
    if (primaryLags && ShowsFrameDirectly(drawSurface.get())) {
        // The window shows the frame: the cursor is drawn into it for a send
        // of its old and new places (with whatever the frame gained since
        // the last present) and taken out again. A 3D scene still open is
        // ended first, as the frame is read.
        drawnCursorX = x;
        drawnCursorY = y;
        if (cursorImage == nullptr && !cursorShown)
            return;  // no cursor of its own to move
        if (is3D && d3dInterface)
            d3dInterface->Flush();
        if (ShowFrameWithCursor(drawSurface.get()) == Platform::SurfaceCode::Ok) {
            drawSurface->ForgetChanged();
            presentedWhole = true;
        }
        return;
    }
    if (cursorImage != nullptr || cursorShown)
        CatchUpPrimary();
    if (cursorShown) {
        MoveCursor(primary.get(), x, y);
    } else {
        drawnCursorX = x;
        drawnCursorY = y;
        DrawCursor(primary.get(), true);
    }
}

}  // namespace Orvo
