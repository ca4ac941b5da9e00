// Helper of the effects tests: a drawing destination that records the image
// draws and triangle lists reaching it through Orvo::Graphics (the sprite
// quads, sized images and the software 3D display come from the world's
// drawing harness).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "tests/support/world_draw.hpp"

namespace EffectsTest {

// One image draw as the destination received it.
struct Draw {
    std::string op;  // "BltF", "BltRotated", "BltMatrix", "StretchBlt", "StretchUV", "Triangles"
    Orvo::Image* source = nullptr;
    float x = 0, y = 0;
    Orvo::Rect src;   // source rectangle (the destination rectangle for StretchBlt)
    uint32_t color = 0;  // the image colour the Graphics passed
    int mode = -1;
    double angle = 0;
    float centerX = 0, centerY = 0;
    Orvo::Matrix3 matrix;
    std::vector<Orvo::TexturedVertex> vertices;  // triangle draws
    float w = 0, h = 0;                  // StretchUV: the destination size
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // StretchUV: the texture range
};

inline Draw MakeDraw(const char* op, Orvo::Image* source, float x, float y, const Orvo::Rect& src,
                     const Orvo::Color& color, int mode)
{
    Draw d;
    d.op = op;
    d.source = source;
    d.x = x;
    d.y = y;
    d.src = src;
    d.color = color.ToInt();
    d.mode = mode;
    return d;
}

class RecordingImage : public Orvo::Image {
public:
    explicit RecordingImage(int w = 800, int h = 600)
    {
        width = w;
        height = h;
    }
    void BltF(Orvo::Image* s, float x, float y, const Orvo::Rect& src, const Orvo::Rect&, const Orvo::Color& c,
              int mode) override
    {
        draws.push_back(MakeDraw("BltF", s, x, y, src, c, mode));
    }
    void BltRotated(Orvo::Image* s, float x, float y, const Orvo::Rect& src, const Orvo::Rect&,
                    const Orvo::Color& c, int mode, double angle, float cx, float cy) override
    {
        Draw d = MakeDraw("BltRotated", s, x, y, src, c, mode);
        d.angle = angle;
        d.centerX = cx;
        d.centerY = cy;
        draws.push_back(d);
    }
    void BltMatrix(Orvo::Image* s, float x, float y, const Orvo::Matrix3& m, const Orvo::Rect&,
                   const Orvo::Color& c, int mode, const Orvo::Rect& src, bool) override
    {
        Draw d = MakeDraw("BltMatrix", s, x, y, src, c, mode);
        d.matrix = m;
        draws.push_back(d);
    }
    void StretchBlt(Orvo::Image* s, const Orvo::Rect& dest, const Orvo::Rect&, const Orvo::Rect&,
                    const Orvo::Color& c, int mode, bool) override
    {
        draws.push_back(MakeDraw("StretchBlt", s, float(dest.mX), float(dest.mY), dest, c, mode));
    }
    void StretchBltUV(Orvo::Image* s, float x, float y, float w, float h, const Orvo::Color& c, int mode, bool,
                      float u0, float v0, float u1, float v1) override
    {
        Draw d = MakeDraw("StretchUV", s, x, y, Orvo::Rect(), c, mode);
        d.w = w;
        d.h = h;
        d.u0 = u0;
        d.v0 = v0;
        d.u1 = u1;
        d.v1 = v1;
        draws.push_back(d);
    }
    void BltTrianglesTex(Orvo::Image* s, const Orvo::TexturedVertex (*triangles)[3], int count,
                         const Orvo::Rect&, const Orvo::Color& c, int mode, float tx, float ty, bool) override
    {
        Draw d = MakeDraw("Triangles", s, tx, ty, Orvo::Rect(), c, mode);
        d.vertices.assign(&triangles[0][0], &triangles[0][0] + 3 * count);
        draws.push_back(d);
    }

    std::vector<Draw> draws;
};

}  // namespace EffectsTest
