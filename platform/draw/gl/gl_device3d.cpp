// The OpenGL 2.1 fixed-function 3D device, through an SDL OpenGL context of a
// small hidden window, drawing into an off-screen colour buffer of the render
// target's size. Each scene starts from the
// CPU picture of the render target (the CPU may have drawn into it between
// scenes) and ends by reading the frame back into it. Textures are uploaded
// as 8-8-8-8 from the device-independent texels, again whenever their
// content changed. Stage operations map to the texture combiners, the
// specular add to the secondary colour sum. The projection shifts vertices
// by half a pixel, since pixel centres lie on integers in the vertices'
// convention and at half-integers in OpenGL's.
//
// Every OpenGL entry point is looked up through SDL at run time, so the
// program links without an OpenGL library and falls back to the software
// device where no context can be made.
#include "platform/draw/gl/gl_device3d.hpp"

#include <SDL.h>
#include <SDL_opengl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace Platform {

namespace {

// Table of the OpenGL entry points the device uses, filled in by Load. The pointers are called
// without null checks later, so the table is usable only after Load has returned true. A new entry
// point needs both a member here and its line in Load.
struct GlFunctions {
    void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
    void(APIENTRY* MatrixMode)(GLenum);
    void(APIENTRY* LoadIdentity)();
    void(APIENTRY* Ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
    void(APIENTRY* Enable)(GLenum);
    void(APIENTRY* Disable)(GLenum);
    void(APIENTRY* BlendFunc)(GLenum, GLenum);
    void(APIENTRY* GenTextures)(GLsizei, GLuint*);
    void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*);
    void(APIENTRY* BindTexture)(GLenum, GLuint);
    void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
    void(APIENTRY* TexEnvi)(GLenum, GLenum, GLint);
    void(APIENTRY* ActiveTexture)(GLenum);
    void(APIENTRY* Begin)(GLenum);
    void(APIENTRY* End)();
    void(APIENTRY* Vertex2f)(GLfloat, GLfloat);
    void(APIENTRY* Color4ub)(GLubyte, GLubyte, GLubyte, GLubyte);
    void(APIENTRY* SecondaryColor3ub)(GLubyte, GLubyte, GLubyte);
    void(APIENTRY* MultiTexCoord2f)(GLenum, GLfloat, GLfloat);
    void(APIENTRY* ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    void(APIENTRY* DrawPixels)(GLsizei, GLsizei, GLenum, GLenum, const void*);
    void(APIENTRY* RasterPos2i)(GLint, GLint);
    void(APIENTRY* PixelStorei)(GLenum, GLint);
    void(APIENTRY* PixelZoom)(GLfloat, GLfloat);
    void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(APIENTRY* Clear)(GLbitfield);
    void(APIENTRY* Scissor)(GLint, GLint, GLsizei, GLsizei);
    void(APIENTRY* Finish)();
    void(APIENTRY* ShadeModel)(GLenum);
    void(APIENTRY* GenFramebuffers)(GLsizei, GLuint*);
    void(APIENTRY* DeleteFramebuffers)(GLsizei, const GLuint*);
    void(APIENTRY* BindFramebuffer)(GLenum, GLuint);
    void(APIENTRY* FramebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
    GLenum(APIENTRY* CheckFramebufferStatus)(GLenum);

    // Looks up each name through SDL and goes on after a miss, so a single null result makes the
    // whole load fail. CreateGlDevice3D calls it with the new context current and gives up on the
    // device when it returns false.
    bool Load() {
        bool ok = true;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_GL_GetProcAddress(name));
            ok = ok && fn != nullptr;
        };
        get(Viewport, "glViewport");
        get(MatrixMode, "glMatrixMode");
        get(LoadIdentity, "glLoadIdentity");
        get(Ortho, "glOrtho");
        get(Enable, "glEnable");
        get(Disable, "glDisable");
        get(BlendFunc, "glBlendFunc");
        get(GenTextures, "glGenTextures");
        get(DeleteTextures, "glDeleteTextures");
        get(BindTexture, "glBindTexture");
        get(TexImage2D, "glTexImage2D");
        get(TexParameteri, "glTexParameteri");
        get(TexEnvi, "glTexEnvi");
        get(ActiveTexture, "glActiveTexture");
        get(Begin, "glBegin");
        get(End, "glEnd");
        get(Vertex2f, "glVertex2f");
        get(Color4ub, "glColor4ub");
        get(SecondaryColor3ub, "glSecondaryColor3ub");
        get(MultiTexCoord2f, "glMultiTexCoord2f");
        get(ReadPixels, "glReadPixels");
        get(DrawPixels, "glDrawPixels");
        get(RasterPos2i, "glRasterPos2i");
        get(PixelStorei, "glPixelStorei");
        get(PixelZoom, "glPixelZoom");
        get(ClearColor, "glClearColor");
        get(Clear, "glClear");
        get(Scissor, "glScissor");
        get(Finish, "glFinish");
        get(ShadeModel, "glShadeModel");
        get(GenFramebuffers, "glGenFramebuffers");
        get(DeleteFramebuffers, "glDeleteFramebuffers");
        get(BindFramebuffer, "glBindFramebuffer");
        get(FramebufferTexture2D, "glFramebufferTexture2D");
        get(CheckFramebufferStatus, "glCheckFramebufferStatus");
        return ok;
    }
};

// Maps a blend factor to OpenGL's. BlendOne has no case of its own: it and any value not listed
// come out as GL_ONE.
GLenum GlBlend(uint32_t blend) {
    switch (blend) {
    case BlendZero: return GL_ZERO;
    case BlendSrcColor: return GL_SRC_COLOR;
    case BlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendSrcAlpha: return GL_SRC_ALPHA;
    case BlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendDestAlpha: return GL_DST_ALPHA;
    case BlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendDestColor: return GL_DST_COLOR;
    case BlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

// Maps a stage argument to a combiner source, looking only at its low four bits. Anything but
// diffuse or texture becomes GL_PREVIOUS, the result of the unit before, which on unit 0 is the
// primary colour.
GLenum GlSource(uint32_t arg) {
    switch (arg & 0xF) {
    case ArgDiffuse: return GL_PRIMARY_COLOR;
    case ArgTexture: return GL_TEXTURE;
    default: return GL_PREVIOUS;
    }
}

// A scene runs from BeginScene, which sizes the framebuffer and uploads the CPU picture, through
// DoClear and DoDraw, to EndScene, which reads the result back. Between scenes the CPU picture is
// the only valid copy of the target. The device owns its window, its context and the OpenGL
// objects made in them.
class GlDevice3D : public Device3D {
public:
    GlDevice3D(const Device3DCaps& caps, SDL_Window* window, SDL_GLContext context, const GlFunctions& gl)
        : Device3D(caps), mWindow(window), mContext(context), gl(gl) {}

    ~GlDevice3D() override {
        // Deletions act on the current context, and another device may have made its own current
        // since. The objects go first, then the context they live in, then its window.
        SDL_GL_MakeCurrent(mWindow, mContext);
        if (mFramebuffer)
            gl.DeleteFramebuffers(1, &mFramebuffer);
        if (mColor)
            gl.DeleteTextures(1, &mColor);
        for (auto& [serial, t] : mTextures) {
            if (t.name)
                gl.DeleteTextures(1, &t.name);
        }
        SDL_GL_DeleteContext(mContext);
        SDL_DestroyWindow(mWindow);
        // The video subsystem (and with it the OpenGL driver) stays up for
        // the rest of the process: loading a driver again per device is
        // slow, and unloading it hides its own allocations from the leak
        // checker's library names.
    }

    const char* BackendName() const override { return "gl"; }

    D3DResult CreateTexture(int width, int height, uint32_t format, std::shared_ptr<Texture3D>& out) override {
        const D3DResult r = Device3D::CreateTexture(width, height, format, out);
        // The entry holds the texture only weakly, so the map never keeps it alive, and
        // ReleaseDeadTextures can tell when its last user has gone. No OpenGL texture is made
        // until a draw first needs it.
        if (r == D3DCode::Ok)
            mTextures[out->Serial()].owner = out;
        return r;
    }

    D3DResult BeginScene() override {
        const D3DResult r = Device3D::BeginScene();
        if (r != D3DCode::Ok)
            return r;
        SDL_GL_MakeCurrent(mWindow, mContext);
        if (!FitFramebuffer()) {
            // The base class has already opened the scene, so it is closed again here; the caller
            // gets an error and no scene is left open. The base EndScene is named explicitly
            // because this class's own would read back a framebuffer that was never filled.
            Device3D::EndScene();
            return D3DCode::OutOfVideoMemory;
        }
        UploadTarget();
        return r;
    }

    D3DResult EndScene() override {
        const D3DResult r = Device3D::EndScene();
        if (r == D3DCode::Ok) {
            // The frame is copied out before dead textures are dropped. Sweeping once per scene
            // means a texture released during a scene keeps its OpenGL copy until that scene ends.
            ReadBackTarget();
            ReleaseDeadTextures();
        }
        return r;
    }

protected:
    void DoClear(uint32_t argb) override {
        if (!mInScene) {
            // Outside a scene the CPU picture is the target.
            const Viewport3D& vp = mState.viewport;
            // The viewport is cut to the target before the fill: one with x = -10 and width 100
            // fills columns 0 to 89. A viewport wholly outside gives an empty or reversed
            // rectangle, and the fill is skipped.
            SurfaceRect r{std::max(0, vp.x), std::max(0, vp.y), std::min(mTarget->Width(), vp.x + vp.width),
                          std::min(mTarget->Height(), vp.y + vp.height)};
            if (r.left < r.right && r.top < r.bottom)
                mTarget->ColorFill(&r, mTarget->Format().FromArgb(argb));
            return;
        }
        // glClear ignores the OpenGL viewport but obeys the scissor, so the scissor box is what
        // keeps the clear inside the viewport. The alpha of argb is not used; the buffer is
        // cleared to opaque.
        ApplyViewport();
        gl.Enable(GL_SCISSOR_TEST);
        gl.ClearColor(float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f,
                      float(argb & 255) / 255.0f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.Disable(GL_SCISSOR_TEST);
    }

    void DoDraw(PrimitiveType type, uint32_t vertexFormat, const void* vertices, int count) override {
        // All state is set before Begin, since OpenGL allows little more than vertex attributes
        // between Begin and End. ApplyStates also fills in mStageActive and mCoordSet, which
        // EmitVertex reads for each vertex.
        ApplyViewport();
        ApplyStates(vertexFormat);
        GLenum mode = GL_TRIANGLES;
        switch (type) {
        case PrimitiveType::LineStrip: mode = GL_LINE_STRIP; break;
        // Leftover vertices that make no whole triangle are dropped: a count of 8 draws 6
        // vertices, two triangles.
        case PrimitiveType::TriangleList: mode = GL_TRIANGLES; count -= count % 3; break;
        case PrimitiveType::TriangleStrip: mode = GL_TRIANGLE_STRIP; break;
        case PrimitiveType::TriangleFan: mode = GL_TRIANGLE_FAN; break;
        }
        gl.Begin(mode);
        for (int i = 0; i < count; ++i)
            EmitVertex(vertexFormat, vertices, i);
        gl.End();
    }

public:
    // Mid-scene the frame so far is read back; after a scene it already is.
    void SyncTarget() override {
        if (mInScene)
            ReadBackTarget();
    }

private:
    // What the device knows of one texture: its OpenGL name (0 until first used), the content
    // version last uploaded, and a weak link to the texture it stands for.
    struct GlTexture {
        GLuint name = 0;
        uint64_t version = 0;
        std::weak_ptr<Texture3D> owner;
    };

    // Draws go to an off-screen colour buffer of the target's size.
    bool FitFramebuffer() {
        const int w = mTarget->Width(), h = mTarget->Height();
        if (!mFramebuffer)
            gl.GenFramebuffers(1, &mFramebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        if (w != mFbWidth || h != mFbHeight) {
            if (!mColor)
                gl.GenTextures(1, &mColor);
            gl.ActiveTexture(GL_TEXTURE0);
            gl.BindTexture(GL_TEXTURE_2D, mColor);
            // Only level 0 is ever given, and OpenGL's default minifying filter expects mipmaps,
            // so a filter without them is set to keep the texture complete.
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mColor, 0);
            // The remembered size is updated only after this check, so after a failure the next
            // scene tries the allocation again instead of drawing into an incomplete framebuffer.
            if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                return false;
            mFbWidth = w;
            mFbHeight = h;
        }
        // Framebuffer row y holds target row y: the picture is kept upside
        // down in OpenGL's bottom-up window space, which turns its fill
        // convention into the top-left rule of the vertices' convention.
        // Pixel centres of the vertices lie on integers.
        gl.Viewport(0, 0, mTarget->Width(), mTarget->Height());
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
        // With a target 640 wide, x = 0 lands at window position 0.5, the centre of the first
        // pixel, and x = 639 at 639.5, the centre of the last. Ortho multiplies the current
        // matrix, hence the LoadIdentity before it.
        gl.Ortho(-0.5, mTarget->Width() - 0.5, -0.5, mTarget->Height() - 0.5, -1.0, 1.0);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
        gl.ShadeModel(GL_SMOOTH);
        return true;
    }

    // Sets only the scissor box. Vertices are already in target pixels, so the viewport clips them
    // but neither moves nor scales them, and the OpenGL viewport stays the whole target. Its y
    // needs no flipping, as framebuffer row y is target row y. Negative sizes are raised to 0,
    // since glScissor rejects them.
    void ApplyViewport() {
        const Viewport3D& vp = mState.viewport;
        gl.Scissor(vp.x, vp.y, std::max(0, vp.width), std::max(0, vp.height));
    }

    // The CPU picture into the framebuffer, as opaque RGBA.
    void UploadTarget() {
        const int w = mTarget->Width(), h = mTarget->Height();
        mPixels.resize(size_t(w) * size_t(h));
        const std::vector<uint32_t> argb = SurfaceToArgb(*mTarget);
        for (int y = 0; y < h; ++y) {
            const uint32_t* in = argb.data() + size_t(y) * size_t(w);
            std::memcpy(mPixels.data() + size_t(y) * size_t(w), in, size_t(w) * 4);
        }
        // DrawPixels makes fragments that go through blending, scissor and texturing like any
        // others. Left on from the last scene's draws, these would crop or alter the picture being
        // put in.
        gl.Disable(GL_BLEND);
        gl.Disable(GL_SCISSOR_TEST);
        // Counting down leaves unit 0 the active one.
        for (int unit = 1; unit >= 0; --unit) {
            gl.ActiveTexture(GLenum(GL_TEXTURE0 + unit));
            gl.Disable(GL_TEXTURE_2D);
        }
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl.PixelZoom(1.0f, 1.0f);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
        // For the upload the half-pixel shift is taken out, so that raster position (0, 0) falls
        // exactly on the window's corner and pixels map one to one. The shifted projection is put
        // back afterwards, because DoDraw relies on it and does not set it itself.
        gl.Ortho(0, w, 0, h, -1, 1);
        gl.RasterPos2i(0, 0);
        gl.DrawPixels(w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, mPixels.data());
        gl.LoadIdentity();
        gl.Ortho(-0.5, w - 0.5, -0.5, h - 0.5, -1.0, 1.0);
        gl.MatrixMode(GL_MODELVIEW);
    }

    // Copies the framebuffer into the target's own layout. Rows come back in target order, since
    // UploadTarget wrote them the same way round. If the target cannot be locked, it keeps its old
    // pixels.
    void ReadBackTarget() {
        const int w = mTarget->Width(), h = mTarget->Height();
        mPixels.resize(size_t(w) * size_t(h));
        gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
        // GL_BGRA with the reversed 8-8-8-8 type gives each pixel as one 32-bit value 0xAARRGGBB
        // whatever the machine's byte order, which is the form FromArgb takes.
        gl.ReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, mPixels.data());
        SurfaceLock lock;
        if (mTarget->Lock(lock) != SurfaceCode::Ok)
            return;
        for (int y = 0; y < h; ++y) {
            const uint32_t* in = mPixels.data() + size_t(y) * size_t(w);
            uint8_t* out = lock.pixels + size_t(y) * size_t(lock.pitch);
            for (int x = 0; x < w; ++x) {
                // Blending may have left any alpha in the framebuffer, so it is replaced by 255
                // before the conversion.
                const uint32_t p = lock.format.FromArgb(0xFF000000u | in[x]);
                if (lock.format.bitCount == 32)
                    std::memcpy(out + 4 * x, &p, 4);
                else {
                    const uint16_t q = uint16_t(p);
                    std::memcpy(out + 2 * x, &q, 2);
                }
            }
        }
        mTarget->Unlock();
    }

    // Binds the texture to the active unit, so ActiveTexture must come first. The texels are sent
    // again only when the content version differs from the one last uploaded; a texture drawn many
    // times unchanged is uploaded once.
    GLuint TextureName(Texture3D* texture) {
        GlTexture& t = mTextures[texture->Serial()];
        if (!t.name)
            gl.GenTextures(1, &t.name);
        gl.BindTexture(GL_TEXTURE_2D, t.name);
        if (t.version != texture->ContentVersion()) {
            gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_BGRA,
                          GL_UNSIGNED_INT_8_8_8_8_REV, texture->ArgbPixels());
            t.version = texture->ContentVersion();
        }
        return t.name;
    }

    // Textures this device did not make have no owner here and are
    // uploaded again in the next scene.
    void ReleaseDeadTextures() {
        for (auto it = mTextures.begin(); it != mTextures.end();) {
            if (it->second.owner.expired()) {
                if (it->second.name)
                    gl.DeleteTextures(1, &it->second.name);
                // erase returns the entry after the removed one, so the iterator advances only in
                // the other branch.
                it = mTextures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Sets blending, specular add and both texture units from the device state, anew for each
    // draw, so nothing depends on what an earlier draw left behind.
    void ApplyStates(uint32_t vertexFormat) {
        gl.Enable(GL_SCISSOR_TEST);
        if (mState.Render(RenderState::AlphaBlendEnable)) {
            gl.Enable(GL_BLEND);
            gl.BlendFunc(GlBlend(mState.Render(RenderState::SrcBlend)), GlBlend(mState.Render(RenderState::DestBlend)));
        } else {
            gl.Disable(GL_BLEND);
        }
        if (mState.Render(RenderState::SpecularEnable))
            gl.Enable(GL_COLOR_SUM);
        else
            gl.Disable(GL_COLOR_SUM);

        // The first stage without a texture or with its colour operation disabled ends the chain,
        // and later stages are switched off even if they hold a texture. With stage 0 empty and
        // stage 1 textured, neither samples.
        bool chain = true;
        for (int i = 0; i < kTextureStages; ++i) {
            gl.ActiveTexture(GLenum(GL_TEXTURE0 + i));
            Texture3D* texture = mState.texture[size_t(i)];
            const uint32_t colorOp = mState.Stage(i, StageState::ColorOp);
            mStageActive[i] = chain && texture && colorOp != OpDisable;
            if (!mStageActive[i]) {
                gl.Disable(GL_TEXTURE_2D);
                chain = false;
                continue;
            }
            gl.Enable(GL_TEXTURE_2D);
            TextureName(texture);
            const bool linearMag = mState.Stage(i, StageState::MagFilter) == FilterLinear;
            const bool linearMin = mState.Stage(i, StageState::MinFilter) == FilterLinear;
            // Filters and wrapping belong to the texture object in OpenGL but to the stage in the
            // device state, so they are set after each bind. Any filter other than linear becomes
            // nearest, and any address mode other than clamp repeats.
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linearMin ? GL_LINEAR : GL_NEAREST);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                             mState.Stage(i, StageState::AddressU) == AddressClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                             mState.Stage(i, StageState::AddressV) == AddressClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
            gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            SetCombine(GL_COMBINE_RGB, GL_SOURCE0_RGB, GL_SOURCE1_RGB, colorOp,
                       mState.Stage(i, StageState::ColorArg1), mState.Stage(i, StageState::ColorArg2));
            const uint32_t alphaOp = mState.Stage(i, StageState::AlphaOp);
            // A disabled alpha operation must still pass a value on: the alpha of the stage before
            // goes through unchanged while the colour part keeps its own operation.
            if (alphaOp == OpDisable)
                SetCombine(GL_COMBINE_ALPHA, GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, OpSelectArg1, ArgCurrent, ArgCurrent);
            else
                SetCombine(GL_COMBINE_ALPHA, GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, alphaOp,
                           mState.Stage(i, StageState::AlphaArg1), mState.Stage(i, StageState::AlphaArg2));
            // A kFormatTLVertex has a single pair of coordinates, so it uses set 0 whatever the
            // stage asks for. For the other layouts the lowest bit picks the set, which keeps the
            // index into EmitVertex's uv array within its four values.
            const bool second = vertexFormat != kFormatTLVertex && (mState.Stage(i, StageState::TexCoordIndex) & 1);
            mCoordSet[i] = second ? 1 : 0;
        }
    }

    // Sets one half of the active unit's combiner, colour or alpha, as chosen by the three names
    // passed. GL_REPLACE reads only source 0, so selecting the second argument moves it there. An
    // operation not listed passes its first argument through.
    void SetCombine(GLenum combine, GLenum source0, GLenum source1, uint32_t op, uint32_t arg1, uint32_t arg2) {
        GLint mode = GL_MODULATE;
        GLenum s0 = GlSource(arg1), s1 = GlSource(arg2);
        switch (op) {
        case OpSelectArg1: mode = GL_REPLACE; break;
        case OpSelectArg2: mode = GL_REPLACE; s0 = s1; break;
        case OpAdd: mode = GL_ADD; break;
        case OpModulate: mode = GL_MODULATE; break;
        default: mode = GL_REPLACE; break;
        }
        gl.TexEnvi(GL_TEXTURE_ENV, combine, mode);
        gl.TexEnvi(GL_TEXTURE_ENV, source0, GLint(s0));
        gl.TexEnvi(GL_TEXTURE_ENV, source1, GLint(s1));
    }

    // Reads vertex i by its layout and sends it. Any format other than the two TL ones is read as
    // DualTexVertex, which carries no specular, so the colour sum adds nothing there.
    void EmitVertex(uint32_t format, const void* vertices, int i) {
        float x, y, uv[4] = {0, 0, 0, 0};
        uint32_t diffuse, specular = 0;
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        if (format == kFormatTLVertex) {
            TLVertex v;
            // Copying into a local vertex lets the caller's data lie at any alignment.
            std::memcpy(&v, bytes + size_t(i) * sizeof v, sizeof v);
            x = v.x, y = v.y, diffuse = v.diffuse, specular = v.specular, uv[0] = v.u, uv[1] = v.v;
        } else if (format == kFormatTLVertex2) {
            TLVertex2 v;
            std::memcpy(&v, bytes + size_t(i) * sizeof v, sizeof v);
            x = v.x, y = v.y, diffuse = v.diffuse, specular = v.specular;
            uv[0] = v.u1, uv[1] = v.v1, uv[2] = v.u2, uv[3] = v.v2;
        } else {
            DualTexVertex v;
            std::memcpy(&v, bytes + size_t(i) * sizeof v, sizeof v);
            x = v.x, y = v.y, diffuse = v.diffuse;
            uv[0] = v.u1, uv[1] = v.v1, uv[2] = v.u2, uv[3] = v.v2;
        }
        for (int s = 0; s < kTextureStages; ++s) {
            if (mStageActive[s])
                gl.MultiTexCoord2f(GLenum(GL_TEXTURE0 + s), uv[2 * mCoordSet[s]], uv[2 * mCoordSet[s] + 1]);
        }
        // Colours are packed as ARGB: a diffuse of 0x80FF4020 is sent as red FF, green 40, blue
        // 20, alpha 80. Vertex2f comes last because it emits the vertex with the attributes
        // current at that moment.
        gl.SecondaryColor3ub(GLubyte(specular >> 16), GLubyte(specular >> 8), GLubyte(specular));
        gl.Color4ub(GLubyte(diffuse >> 16), GLubyte(diffuse >> 8), GLubyte(diffuse), GLubyte(diffuse >> 24));
        gl.Vertex2f(x, y);
    }

    SDL_Window* mWindow;
    SDL_GLContext mContext;
    GlFunctions gl;
    std::map<uint64_t, GlTexture> mTextures;  // by texture serial
    // Scratch rows shared by UploadTarget and ReadBackTarget; each resizes and refills it, so
    // nothing in it lasts from one to the other.
    std::vector<uint32_t> mPixels;
    GLuint mFramebuffer = 0, mColor = 0;
    // Size the colour buffer was last successfully made for; 0 by 0 makes the first scene allocate
    // it.
    int mFbWidth = 0, mFbHeight = 0;
    // Written by ApplyStates for the draw in progress. For an inactive stage mCoordSet keeps an
    // old value, so it is read only where mStageActive is true.
    bool mStageActive[kTextureStages] = {};
    int mCoordSet[kTextureStages] = {};
};

}  // namespace

// The adapter's identity from the current context: the renderer's name as
// the description, the library that serves the OpenGL calls as the driver
// file, and the vendor, renderer and version texts as the identifier.
static void DescribeGlAdapter(Device3DCaps& caps) {
    using GetStringFn = const GLubyte*(APIENTRY*)(GLenum);
    // glGetString answers only with a context current, so this runs after SDL_GL_MakeCurrent. A
    // missing function or a null answer becomes an empty text.
    auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
    auto text = [&](GLenum name) {
        const GLubyte* value = getString ? getString(name) : nullptr;
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    const std::string vendor = text(GL_VENDOR), renderer = text(GL_RENDERER), version = text(GL_VERSION);
    caps.description = renderer.empty() ? "OpenGL fixed-function device" : renderer;
    caps.deviceId = DeviceIdentifier(vendor, renderer, version);
    // A graphics-card device unless its renderer is a software rasterizer;
    // either way its pixels come back from the driver, not as drawn, and
    // may differ between drivers.
    caps.onProcessor = IsSoftwareRasterizer(renderer);
    // With these two flags false, BeginningWay::WorthKeeping turns down every beginning, so the
    // scene cache never puts kept pixels back in place of this device's drawing.
    caps.deterministic = false;
    caps.exactReadBack = false;
    Dl_info info{};
    // dladdr names the shared library that holds an address, here the one providing glGetString.
    if (getString && dladdr(reinterpret_cast<void*>(getString), &info) != 0 && info.dli_fname)
        caps.driverName = info.dli_fname;
    else
        caps.driverName = "gl";
}

std::unique_ptr<Device3D> CreateGlDevice3D(const Device3DCaps& caps) {
    // Once per process (see the destructor).
    static bool videoUp = false;
    // Set only after success, so a failed start of the video subsystem is tried again at the next
    // call.
    if (!videoUp) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return nullptr;
        videoUp = true;
    }
    // SDL reads these attributes when the window and context are made, so they must be set first.
    // The compatibility profile is what keeps Begin, End and the matrix calls available.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The window only carries the context: drawing goes to the off-screen buffer, so its size does
    // not limit the target's.
    SDL_Window* window = SDL_CreateWindow("orvo-3d", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    GlFunctions gl{};
    // The order matters: the context is made current before Load looks up entry points, and a
    // failure at any step skips the rest. Context and window are then released here, as no device
    // has taken them over yet.
    if (!context || SDL_GL_MakeCurrent(window, context) != 0 || !gl.Load()) {
        if (context)
            SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        return nullptr;
    }
    Device3DCaps glCaps = caps;
    DescribeGlAdapter(glCaps);
    return std::make_unique<GlDevice3D>(glCaps, window, context, gl);
}

}  // namespace Platform
