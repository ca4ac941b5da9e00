/*
 * Shows frames through an SDL renderer by way of two streaming textures, one for the frame's own
 * pixels and one for the picture of a deferred stretch. ShowKept uploads what is needed, has the
 * window system note the sizes, copies the stretch's placement into the mShown members, then draws
 * and presents. DrawFrameToOutput takes no frame: it works from the textures, those members and
 * the window system's placement, which is how ReadBack can draw the last frame again. Uploads and
 * notes therefore have to come before the draw.
 */
#include "platform/sdl/renderer_present.hpp"

#include <SDL.h>

#include <array>
#include <string>

#include "platform/sdl/sdl_window.hpp"
#include "platform/system/debug_output.hpp"

namespace Platform {

namespace {

// Each format that is neither of the two 16-bit layouts goes up as 32-bit pixels, so a new layout
// needs a case of its own here.
uint32_t SdlFormatOf(const PixelFormat& f)
{
    if (f == PixelFormat::Rgb565()) return SDL_PIXELFORMAT_RGB565;
    if (f == PixelFormat::Rgb555()) return SDL_PIXELFORMAT_RGB555;
    return SDL_PIXELFORMAT_RGB888;  // x8r8g8b8
}

}  // namespace

void RendererPresent::Present(const Surface& frame) { mSystem.PresentByRenderer(frame); }

void RendererPresent::Repaint() { mSystem.RepaintByRenderer(); }

void RendererPresent::ShowKept(const PresentedFrame& frame, const ChangedRegion* changed)
{
    if (!mSystem.mRenderer)
        return;
    const uint32_t sdlFormat = SdlFormatOf(frame.format);
    const int bpp = frame.format.BytesPerPixel();
    // Sending changed parts alone works only on top of a texture of the same size and format. Any
    // other would be made anew by the first upload and have no pixels outside that part.
    const bool partial = changed != nullptr && mTexture.texture != nullptr && mTexture.width == frame.width &&
                         mTexture.height == frame.height && mTexture.format == sdlFormat;
    // Part r of the frame's own pixels up to their texture.
    const auto uploadOwn = [&](const SurfaceRect& r) {
        const SDL_Rect area{r.left, r.top, r.Width(), r.Height()};
        // Rows are stepped by the frame's own pitch, not by width times bpp. With a pitch of 1280
        // and 2 bytes a pixel, a part at left 10, top 2 starts at byte 2 * 1280 + 10 * 2 = 2580.
        const uint8_t* first = frame.pixels.data() + size_t(r.top) * size_t(frame.pitch) + size_t(r.left) * bpp;
        return UpdateTexture(mTexture, sdlFormat, frame.width, frame.height, &area, first, frame.pitch);
    };
    if (!frame.stretched && partial) {
        // Only the parts that changed go up to the texture.
        for (const SurfaceRect& r : changed->Rects()) {
            if (!uploadOwn(r))
                return;
        }
    } else if (!frame.stretched) {
        if (!UpdateTexture(mTexture, sdlFormat, frame.width, frame.height, nullptr, frame.pixels.data(), frame.pitch))
            return;
    } else if (partial && mPictureTexture.texture != nullptr && mPictureTexture.width == frame.stretch.width &&
               mPictureTexture.height == frame.stretch.height && mPictureTexture.format == sdlFormat) {
        // The frame's own pixels where they changed and show, and the parts
        // of the stretched picture taken since the last present.
        std::vector<SurfaceRect> own;
        for (const SurfaceRect& r : changed->Rects())
            OwnPixelParts(r, &frame.stretch, own);
        // A texture left half updated is made again whole next time.
        const auto failed = [this] {
            mTexture.Drop();
            mPictureTexture.Drop();
        };
        for (const SurfaceRect& r : own) {
            if (!uploadOwn(r))
                return failed();
        }
        // The stretched picture has no padding between its rows: 320 pixels of 2 bytes give a
        // pitch of 640.
        const size_t picturePitch = size_t(frame.stretch.width) * size_t(bpp);
        for (const SurfaceRect& c : frame.stretch.changed.Rects()) {
            // Clipped so that neither the source pointer nor the upload leaves the picture: in one
            // 320 wide, a change from 300 to 340 becomes 300 to 320.
            const SurfaceRect r = Intersect(c, {0, 0, frame.stretch.width, frame.stretch.height});
            if (IsEmpty(r))
                continue;
            const SDL_Rect area{r.left, r.top, r.Width(), r.Height()};
            const uint8_t* first =
                frame.stretch.picture.data() + size_t(r.top) * picturePitch + size_t(r.left) * size_t(bpp);
            if (!UpdateTexture(mPictureTexture, sdlFormat, frame.stretch.width, frame.stretch.height, &area, first,
                               int(picturePitch)))
                return failed();
        }
    } else {
        // The frame's own pixels only where they show (around the stretch
        // and in its current parts), the stretched picture as a texture of
        // its own that the renderer scales.
        const std::array<SurfaceRect, 4> around = Around(frame.stretch.to, frame.width, frame.height);
        std::vector<SurfaceRect> shown(around.begin(), around.end());
        shown.insert(shown.end(), frame.stretch.current.begin(), frame.stretch.current.end());
        for (const SurfaceRect& r : shown) {
            if (r.Width() > 0 && r.Height() > 0 && !uploadOwn(r))
                return;
        }
        if (!UpdateTexture(mPictureTexture, sdlFormat, frame.stretch.width, frame.stretch.height, nullptr,
                           frame.stretch.picture.data(), frame.stretch.width * bpp))
            return;
    }

    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(mSystem.mRenderer, &ow, &oh);
    mSystem.NoteShown(frame.width, frame.height, ow, oh);
    // Copied because later draws, such as ReadBack's, get no frame to take the placement from.
    mShownStretched = frame.stretched;
    mShownTo = frame.stretch.to;
    mShownCurrent = frame.stretch.current;
    DrawFrameToOutput();
    SDL_RenderPresent(mSystem.mRenderer);
}

bool RendererPresent::ReadBack(std::vector<uint32_t>& argb, int& width, int& height)
{
    if (!mSystem.mRenderer || !mTexture.texture || !mSystem.mHasShown)
        return false;
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(mSystem.mRenderer, &ow, &oh) != 0 || ow <= 0 || oh <= 0)
        return false;
    // SDL does not keep the back buffer's contents past a present, so the frame is drawn again and
    // read before the present below. That present runs even when the read failed; width and height
    // are then left as they were.
    DrawFrameToOutput();
    argb.assign(size_t(ow) * size_t(oh), 0);
    const bool ok =
        SDL_RenderReadPixels(mSystem.mRenderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), ow * 4) == 0;
    SDL_RenderPresent(mSystem.mRenderer);
    if (!ok)
        return false;
    width = ow;
    height = oh;
    return true;
}

const PresentedFrame& RendererPresent::LastFrame() { return mSystem.mLastFrame; }

// The null pointer makes the next UpdateTexture create the texture again, and until then ShowKept
// takes no partial path that needs it. A second call does nothing more.
void RendererPresent::StreamingTexture::Drop()
{
    if (texture)
        SDL_DestroyTexture(texture);
    texture = nullptr;
    width = height = 0;
    format = 0;
}

bool RendererPresent::UpdateTexture(StreamingTexture& texture, uint32_t sdlFormat, int width, int height,
                                    const SDL_Rect* area, const uint8_t* pixels, int32_t pitch)
{
    if (!texture.texture || texture.width != width || texture.height != height || texture.format != sdlFormat) {
        if (texture.texture)
            SDL_DestroyTexture(texture.texture);
        texture.texture = SDL_CreateTexture(mSystem.mRenderer, sdlFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
        // The pointer is now null, so the next call tries again, whatever size and format are
        // still noted from the old texture.
        if (!texture.texture) {
            DebugOutput(std::string("SDL texture could not be made: ") + SDL_GetError() + "\n");
            return false;
        }
        texture.width = width;
        texture.height = height;
        texture.format = sdlFormat;
    }
    // A failed upload also gives false, with the texture kept. A null area means the whole
    // texture, and the pitch is in bytes.
    return SDL_UpdateTexture(texture.texture, area, pixels, pitch) == 0;
}

void RendererPresent::DrawFrameToOutput()
{
    const SDL_Rect dest{mSystem.mDestX, mSystem.mDestY, mSystem.mDestW, mSystem.mDestH};
    // Black fills whatever part of the output the frame's destination does not cover.
    SDL_SetRenderDrawColor(mSystem.mRenderer, 0, 0, 0, 255);
    SDL_RenderClear(mSystem.mRenderer);
    SDL_RenderCopy(mSystem.mRenderer, mTexture.texture, nullptr, &dest);
    // The frame's size is a divisor in toOutput, so a size of zero must not get past here.
    if (!mShownStretched || mSystem.mFrameW <= 0 || mSystem.mFrameH <= 0)
        return;
    // A rectangle of the frame to the output.
    const auto toOutput = [&](const SurfaceRect& r) {
        // Each edge is scaled by itself and the size taken from the difference, so parts that
        // touch in the frame touch in the output too. From 640 to 1000 pixels, 0 to 3 becomes 0 to
        // 4 and 3 to 6 becomes 4 to 9. The product is taken in 64 bits to keep it from
        // overflowing.
        const int left = mSystem.mDestX + int(int64_t(r.left) * mSystem.mDestW / mSystem.mFrameW);
        const int top = mSystem.mDestY + int(int64_t(r.top) * mSystem.mDestH / mSystem.mFrameH);
        const int right = mSystem.mDestX + int(int64_t(r.right) * mSystem.mDestW / mSystem.mFrameW);
        const int bottom = mSystem.mDestY + int(int64_t(r.bottom) * mSystem.mDestH / mSystem.mFrameH);
        return SDL_Rect{left, top, right - left, bottom - top};
    };
    const SDL_Rect picture = toOutput(mShownTo);
    SDL_RenderCopy(mSystem.mRenderer, mPictureTexture.texture, nullptr, &picture);
    // These parts of the frame are newer than the stretch, so they go on last; drawn earlier, the
    // picture would cover them.
    for (const SurfaceRect& r : mShownCurrent) {
        const SDL_Rect from{r.left, r.top, r.Width(), r.Height()};
        const SDL_Rect onto = toOutput(r);
        SDL_RenderCopy(mSystem.mRenderer, mTexture.texture, &from, &onto);
    }
}

}  // namespace Platform
