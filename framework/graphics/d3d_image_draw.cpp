// The image draws of the 3D renderer. An image is held as a grid of texture
// pieces, so a rectangle is drawn piece by piece (one 4-vertex strip each),
// and a triangle that covers several pieces is cut in texture space into one
// polygon per piece.
#include <algorithm>
#include <cmath>

#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/d3d_texture.hpp"
#include "framework/graphics/memory_image.hpp"

namespace Orvo {

using namespace Platform;

namespace {

// One piece's part of a source rectangle: its texture, where it lies
// relative to the rectangle's corner (lx, ly), its size, where it starts in
// the image (sx, sy) and its texture coordinates.
struct PieceRegion {
    Texture3D* texture;
    int lx, ly;
    int w, h;
    int sx, sy;
    float u1, v1, u2, v2;
};

// The source rectangle cut to the image (the record holds the image's size
// once its textures are current); false when nothing is left. A rectangle
// reaching outside the image would ask for pieces that do not exist.
bool CutToImage(const Rect& srcRect, const TextureData& record, Rect& cut) {
    if (srcRect.mWidth <= 0 || srcRect.mHeight <= 0 || record.pieces.empty())
        return false;
    cut = srcRect.Intersection(Rect(0, 0, record.width, record.height));
    return cut.mWidth > 0 && cut.mHeight > 0;
}

// Walks the pieces covering cut (inside the image) row by row, left to
// right; (lx, ly) start at offset. Each piece's width and height are what
// that piece holds of the rest of the rectangle.
template <class F>
void ForEachPiece(const TextureData& record, const Rect& cut, int offsetX, int offsetY, F&& draw) {
    const int right = cut.mX + cut.mWidth, bottom = cut.mY + cut.mHeight;
    int srcY = cut.mY, ly = offsetY;
    while (srcY < bottom) {
        int srcX = cut.mX, lx = offsetX, rowHeight = 0;
        while (srcX < right) {
            // Never past the ordinary piece's own columns and rows, so a
            // larger texture never shows the next piece's pixels twice.
            int w = std::min(right - srcX, record.pieceWidth - srcX % record.pieceWidth);
            int h = std::min(bottom - srcY, record.pieceHeight - srcY % record.pieceHeight);
            PieceRegion p{nullptr, lx, ly, 0, 0, srcX, srcY, 0, 0, 0, 0};
            p.texture = record.GetTextureAndRegion(srcX, srcY, w, h, p.u1, p.v1, p.u2, p.v2);
            if (w <= 0 || h <= 0)
                return;  // a piece that holds nothing: the walk could not advance
            p.w = w;
            p.h = h;
            draw(p);
            if (rowHeight == 0)
                rowHeight = h;
            lx += w;
            srcX += w;
        }
        ly += rowHeight;
        srcY += rowHeight;
    }
}

TLVertex Corner(float x, float y, uint32_t color, float u, float v) {
    return {x, y, 0.0f, 1.0f, color, 0, u, v};
}

// The point (px, py) through the matrix.
void Transform(const Matrix3& m, float px, float py, float& x, float& y) {
    x = m.m[0][0] * px + m.m[0][1] * py + m.m[0][2];
    y = m.m[1][0] * px + m.m[1][1] * py + m.m[1][2];
}

bool OutsideClip(const TLVertex& v, const Rect& clip) {
    return v.x < float(clip.mX) || v.x >= float(clip.mX + clip.mWidth) || v.y < float(clip.mY) ||
           v.y >= float(clip.mY + clip.mHeight);
}

// Output vertices of the triangle draws: moved by (tx, ty), no half-pixel
// shift, a colour of 0 replaced by the draw's, u and v in units of ordinary
// pieces (scaled by su, sv).
TLVertex OutputVertex(const TexturedVertex& in, uint32_t color, float tx, float ty, float su, float sv) {
    return {in.x + tx, in.y + ty, 0.0f, 1.0f, in.color != 0 ? in.color : color, 0, in.u * su, in.v * sv};
}

TLVertex OutputVertex(const TexturedColorVertex& in, uint32_t color, float tx, float ty, float su, float sv) {
    return {in.x + tx, in.y + ty, 0.0f, 1.0f, in.color != 0 ? in.color : color, in.specular, in.u * su, in.v * sv};
}

TLVertex2 OutputVertex(const TexturedDualVertex& in, uint32_t color, float tx, float ty, float su, float sv) {
    return {in.x + tx,  in.y + ty,  0.0f,  1.0f,  in.color != 0 ? in.color : color, in.specular,
            in.u * su, in.v * sv, in.u2, in.v2};
}

float& U(TLVertex& v) { return v.u; }
float& V(TLVertex& v) { return v.v; }
float& U(TLVertex2& v) { return v.u1; }
float& V(TLVertex2& v) { return v.v1; }

TextureData* RecordOf(MemoryImage* image) { return static_cast<TextureData*>(image->textureData); }

}  // namespace

// ---- entry points -----------------------------------------------------------------

bool D3DInterface::PrepareImageDraw(MemoryImage* src, MemoryImage* second, bool secondFirst, int drawMode) {
    if (!src || !PreDraw())
        return false;
    if (second && secondFirst && !CreateImageTexture(second))
        return false;
    if (!CreateImageTexture(src))
        return false;
    if (second && !secondFirst && !CreateImageTexture(second))
        return false;
    SetDrawMode(drawMode);
    return true;
}

void D3DInterface::Blt(MemoryImage* src, float x, float y, const Rect& srcRect, const Color& color, int drawMode) {
    if (!PrepareImageDraw(src, nullptr, false, drawMode))
        return;
    BltPieces(srcRect, color.ToInt(), *RecordOf(src), x, y);
}

void D3DInterface::BltParts(MemoryImage* src, const ImagePart* parts, int count, const Color& color,
                            int drawMode) {
    if (count <= 0 || !PrepareImageDraw(src, nullptr, false, drawMode))
        return;
    const TextureData& record = *RecordOf(src);
    const uint32_t c = color.ToInt();
    Texture3D* texture = nullptr;
    quadCount = 0;
    for (int i = 0; i < count; ++i)
        QueuePieceQuads(record, parts[i].source, float(parts[i].x), float(parts[i].y), c, texture);
    if (quadCount > 0)
        DrawQuads(texture);
}

void D3DInterface::BltF(MemoryImage* src, float x, float y, const Rect& srcRect, const Rect* clip,
                        const Color& color, int drawMode) {
    if (!PrepareImageDraw(src, nullptr, false, drawMode))
        return;
    Matrix3 m;
    m.Translate(x, y);
    BltTransformedPieces(srcRect, color.ToInt(), *RecordOf(src), m, clip, 0.0f, 0.0f, false);
}

void D3DInterface::BltMirror(MemoryImage* src, float x, float y, const Rect& srcRect, const Color& color,
                             int drawMode) {
    if (!PrepareImageDraw(src, nullptr, false, drawMode))
        return;
    Matrix3 m;
    m.Translate(-float(srcRect.mWidth), 0.0f);
    m.Scale(-1.0f, 1.0f);
    m.Translate(x, y);
    BltTransformedPieces(srcRect, color.ToInt(), *RecordOf(src), m, nullptr, 0.0f, 0.0f, false);
}

void D3DInterface::StretchBlt(MemoryImage* src, const Rect& destRect, const Rect& srcRect, const Rect* clip,
                              const Color& color, int drawMode, bool mirror) {
    // The scale divides by the source size.
    if (srcRect.mWidth <= 0 || srcRect.mHeight <= 0)
        return;
    if (!PrepareImageDraw(src, nullptr, false, drawMode))
        return;
    const float sx = float(destRect.mWidth) / float(srcRect.mWidth);
    const float sy = float(destRect.mHeight) / float(srcRect.mHeight);
    Matrix3 m;
    if (mirror) {
        m.Translate(-float(srcRect.mWidth), 0.0f);
        m.Scale(-sx, sy);
    } else {
        m.Scale(sx, sy);
    }
    m.Translate(float(destRect.mX), float(destRect.mY));
    BltTransformedPieces(srcRect, color.ToInt(), *RecordOf(src), m, clip, 0.0f, 0.0f, false);
}

void D3DInterface::BltRotated(MemoryImage* src, float x, float y, const Rect* clip, const Color& color,
                              int drawMode, float centreX, float centreY, const Rect& srcRect, double angle) {
    if (!PrepareImageDraw(src, nullptr, false, drawMode))
        return;
    Matrix3 m;
    m.Translate(-centreX, -centreY);
    m.Rotate(float(angle));
    m.Translate(x + centreX, y + centreY);
    BltTransformedPieces(srcRect, color.ToInt(), *RecordOf(src), m, clip, 0.0f, 0.0f, false);
}

void D3DInterface::BltTransformed(MemoryImage* src, const Rect* clip, const Color& color, int drawMode,
                                  const Rect& srcRect, const Matrix3& matrix, float x, float y, bool centred) {
    if (!PrepareImageDraw(src, nullptr, false, drawMode))
        return;
    BltTransformedPieces(srcRect, color.ToInt(), *RecordOf(src), matrix, clip, x, y, centred);
}

void D3DInterface::StretchBltUV(MemoryImage* src, float x, float y, float width, float height, const Color& color,
                                int drawMode, float u0, float v0, float u1, float v1) {
    if (!PrepareImageDraw(src, nullptr, false, drawMode))
        return;
    StretchBltUVPiece(*RecordOf(src), x, y, width, height, color.ToInt(), u0, v0, u1, v1);
}

void D3DInterface::BltDualTexture(MemoryImage* src, MemoryImage* second, float x, float y, const Rect& srcRect,
                                  const Color& color, int drawMode, float u0, float v0, float u1, float v1,
                                  int combineMode) {
    if (!second || !PrepareImageDraw(src, second, false, drawMode))
        return;
    BltDualTexturePieces(*RecordOf(src), x, y, srcRect, *RecordOf(second), u0, v0, u1, v1, color.ToInt(),
                         combineMode);
}

void D3DInterface::BltTrianglesTex(MemoryImage* src, const TexturedVertex* vertices, int triangleCount,
                                   const Color& color, int drawMode, float tx, float ty) {
    if (!vertices || !PrepareImageDraw(src, nullptr, false, drawMode))
        return;
    DrawTrianglePieces<TexturedVertex, TLVertex>(*RecordOf(src), vertices, triangleCount, color.ToInt(), tx, ty,
                                                 kFormatTLVertex, true);
}

void D3DInterface::BltTrianglesTexColor(MemoryImage* src, const TexturedColorVertex* vertices, int triangleCount,
                                        const Color& color, int drawMode, float tx, float ty) {
    if (!vertices || !PrepareImageDraw(src, nullptr, false, drawMode))
        return;
    DrawTrianglePieces<TexturedColorVertex, TLVertex>(*RecordOf(src), vertices, triangleCount, color.ToInt(), tx,
                                                      ty, kFormatTLVertex, true);
}

void D3DInterface::BltTrianglesTexColorDual(MemoryImage* src, const TexturedDualVertex* vertices,
                                            int triangleCount, const Color& color, int drawMode, float tx, float ty,
                                            MemoryImage* second, int combineMode) {
    if (!vertices || !second || !PrepareImageDraw(src, second, true, drawMode))
        return;
    const TextureData& secondRecord = *RecordOf(second);
    if (secondRecord.pieces.empty())
        return;
    SetSecondStageOp(combineMode);
    CheckDXError("SetTexture gTexture", device->SetTexture(1, secondRecord.pieces.front().texture.get()));
    device->SetStageState(1, StageState::TexCoordIndex, 1);
    DrawTrianglePieces<TexturedDualVertex, TLVertex2>(*RecordOf(src), vertices, triangleCount, color.ToInt(), tx,
                                                      ty, kFormatTLVertex2, false);
    ResetSecondStage();
}

// ---- workers ----------------------------------------------------------------------

void D3DInterface::BltPieces(const Rect& srcRect, uint32_t color, const TextureData& record, float x, float y) {
    // Each piece lies on a texture of its own: one strip each.
    Texture3D* texture = nullptr;
    quadCount = 0;
    QueuePieceQuads(record, srcRect, x, y, color, texture);
    if (quadCount > 0)
        DrawQuads(texture);
}

void D3DInterface::QueuePieceQuads(const TextureData& record, const Rect& srcRect, float x, float y, uint32_t color,
                                   Texture3D*& texture) {
    Rect cut;
    if (!CutToImage(srcRect, record, cut))
        return;
    if (quadList.size() < size_t(kQuadBatch) * 6)
        quadList.resize(size_t(kQuadBatch) * 6);
    ForEachPiece(record, cut, cut.mX - srcRect.mX, cut.mY - srcRect.mY, [&](const PieceRegion& p) {
        // A piece on another texture, or a full list, sends the quads so
        // far: the draws keep their order.
        if (quadCount > 0 && (p.texture != texture || quadCount == kQuadBatch))
            DrawQuads(texture);
        texture = p.texture;
        // The corners (the half-pixel shift puts texel centres on pixel
        // centres) as the two triangles of their strip, (0, 1, 2) and
        // (1, 2, 3): the device meets the same triangles in the same order.
        const float X = x + float(p.lx) - 0.5f, Y = y + float(p.ly) - 0.5f;
        const float w = float(p.w), h = float(p.h);
        TLVertex* v = &quadList[size_t(quadCount++) * 6];
        v[0] = Corner(X, Y, color, p.u1, p.v1);
        v[1] = v[3] = Corner(X, Y + h, color, p.u1, p.v2);
        v[2] = v[4] = Corner(X + w, Y, color, p.u2, p.v1);
        v[5] = Corner(X + w, Y + h, color, p.u2, p.v2);
    });
}

void D3DInterface::DrawQuads(Texture3D* texture) {
    CheckDXError("SetTexture gTexture", device->SetTexture(0, texture));
    CheckDXError("SetTexture2 0", device->SetTexture(1, nullptr));
    if (quadCount == 1) {
        const TLVertex strip[4] = {quadList[0], quadList[1], quadList[2], quadList[5]};
        CheckDXError("DrawPrimitive (Tri) 1",
                     device->DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, strip, 4));
    } else {
        CheckDXError("DrawPrimitive (TriList)",
                     device->DrawPrimitive(PrimitiveType::TriangleList, kFormatTLVertex, quadList.data(),
                                           quadCount * 6));
    }
    quadCount = 0;
}

void D3DInterface::BltTransformedPieces(const Rect& srcRect, uint32_t color, const TextureData& record,
                                        const Matrix3& m, const Rect* clip, float x, float y, bool centred) {
    Rect cut;
    if (!CutToImage(srcRect, record, cut))
        return;
    float x0 = 0.0f, y0 = 0.0f, bias = 0.5f;
    if (centred) {
        x0 = -float(srcRect.mWidth) * 0.5f;
        y0 = -float(srcRect.mHeight) * 0.5f;
        bias = 0.0f;
    }
    const float shiftX = x - bias, shiftY = y - bias;
    ForEachPiece(record, cut, cut.mX - srcRect.mX, cut.mY - srcRect.mY, [&](const PieceRegion& p) {
        const float lx = x0 + float(p.lx), ly = y0 + float(p.ly);
        const float w = float(p.w), h = float(p.h);
        const float local[4][2] = {{lx, ly}, {lx, ly + h}, {lx + w, ly}, {lx + w, ly + h}};
        const float uv[4][2] = {{p.u1, p.v1}, {p.u1, p.v2}, {p.u2, p.v1}, {p.u2, p.v2}};
        TLVertex v[4];
        bool needsClip = false;
        for (int i = 0; i < 4; ++i) {
            float px, py;
            Transform(m, local[i][0], local[i][1], px, py);
            v[i] = Corner(px + shiftX, py + shiftY, color, uv[i][0], uv[i][1]);
            needsClip = needsClip || (clip && OutsideClip(v[i], *clip));
        }
        CheckDXError("SetTexture gTexture", device->SetTexture(0, p.texture));
        CheckDXError("SetTexture2 0", device->SetTexture(1, nullptr));
        if (needsClip) {
            // Around the quad for the polygon clipper.
            TLVertexList list;
            list.PushBack(v[0]);
            list.PushBack(v[1]);
            list.PushBack(v[3]);
            list.PushBack(v[2]);
            DrawPolygonClipped(*clip, list);
        } else {
            CheckDXError("DrawPrimitive (Tri) 3",
                         device->DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, v, 4));
        }
    });
}

void D3DInterface::StretchBltUVPiece(const TextureData& record, float x, float y, float width, float height,
                                     uint32_t color, float u0, float v0, float u1, float v1) {
    if (record.pieces.empty())
        return;
    // Coordinates beyond 0..1 repeat the texture.
    device->SetStageState(0, StageState::AddressU, AddressWrap);
    device->SetStageState(0, StageState::AddressV, AddressWrap);
    CheckDXError("SetTexture gTexture", device->SetTexture(0, record.pieces.front().texture.get()));
    CheckDXError("SetTexture2 0", device->SetTexture(1, nullptr));
    const float X = x - 0.5f, Y = y - 0.5f;
    const TLVertex v[4] = {Corner(X, Y, color, u0, v0), Corner(X, Y + height, color, u0, v1),
                           Corner(X + width, Y, color, u1, v0), Corner(X + width, Y + height, color, u1, v1)};
    CheckDXError("DrawPrimitive (Tri) 1", device->DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, v, 4));
    device->SetStageState(0, StageState::AddressU, AddressClamp);
    device->SetStageState(0, StageState::AddressV, AddressClamp);
}

void D3DInterface::SetSecondStageOp(int combineMode) {
    if (combineMode == 0) {
        device->SetStageState(1, StageState::ColorOp, OpSelectArg1);
        device->SetStageState(1, StageState::AlphaOp, OpModulate);
    } else if (combineMode == 2) {
        device->SetStageState(1, StageState::ColorOp, OpModulate);
    } else {
        device->SetStageState(1, StageState::ColorOp, OpAdd);
    }
}

void D3DInterface::ResetSecondStage() {
    // A later single-texture draw must not meet a second stage that still
    // combines: it would depend on what the device makes of a combining
    // stage without a texture.
    CheckDXError("SetTexture2 0", device->SetTexture(1, nullptr));
    device->SetStageState(1, StageState::ColorOp, OpDisable);
    device->SetStageState(1, StageState::AlphaOp, OpDisable);
}

void D3DInterface::BltDualTexturePieces(const TextureData& record, float x, float y, const Rect& srcRect,
                                        const TextureData& second, float u0, float v0, float u1, float v1,
                                        uint32_t color, int combineMode) {
    Rect cut;
    if (second.pieces.empty() || !CutToImage(srcRect, record, cut))
        return;
    Texture3D* secondTexture = second.pieces.front().texture.get();
    // The second texture's range spans the whole source image: a piece's
    // second coordinates follow from where it lies in the image.
    const float du = u1 - u0, dv = v1 - v0;
    const float imageW = float(record.width), imageH = float(record.height);
    ForEachPiece(record, cut, cut.mX - srcRect.mX, cut.mY - srcRect.mY, [&](const PieceRegion& p) {
        const float X = x + float(p.lx) - 0.5f, Y = y + float(p.ly) - 0.5f;
        const float w = float(p.w), h = float(p.h);
        const float left = u0 + float(p.sx) * du / imageW, right = u0 + float(p.sx + p.w) * du / imageW;
        const float top = v0 + float(p.sy) * dv / imageH, bottom = v0 + float(p.sy + p.h) * dv / imageH;
        const DualTexVertex v[4] = {{X, Y, 0.0f, 1.0f, color, p.u1, p.v1, left, top},
                                    {X, Y + h, 0.0f, 1.0f, color, p.u1, p.v2, left, bottom},
                                    {X + w, Y, 0.0f, 1.0f, color, p.u2, p.v1, right, top},
                                    {X + w, Y + h, 0.0f, 1.0f, color, p.u2, p.v2, right, bottom}};
        CheckDXError("SetTexture gTexture", device->SetTexture(0, p.texture));
        device->SetStageState(0, StageState::TexCoordIndex, 0);
        SetSecondStageOp(combineMode);
        CheckDXError("SetTexture gTexture", device->SetTexture(1, secondTexture));
        device->SetStageState(1, StageState::TexCoordIndex, 1);
        CheckDXError("DrawPrimitive (Tri) 1",
                     device->DrawPrimitive(PrimitiveType::TriangleStrip, kFormatDualVertex, v, 4));
    });
    ResetSecondStage();
}

template <class In, class Out>
void D3DInterface::DrawTrianglePieces(const TextureData& record, const In* vertices, int triangleCount,
                                      uint32_t color, float tx, float ty, uint32_t format, bool singleTexture) {
    if (record.pieces.empty())
        return;
    const TextureDataPiece& first = record.pieces.front();

    if (record.maxU <= 1.0f && record.maxV <= 1.0f) {
        // One piece: u and v scale to that piece's texture, and the
        // triangles go out a hundred at a time as one list.
        const float su = record.maxU * float(record.pieceWidth) / float(first.width);
        const float sv = record.maxV * float(record.pieceHeight) / float(first.height);
        CheckDXError("SetTexture gTexture", device->SetTexture(0, first.texture.get()));
        if (singleTexture)
            CheckDXError("SetTexture2 0", device->SetTexture(1, nullptr));
        else
            device->SetStageState(0, StageState::TexCoordIndex, 0);
        if (triangleCount < 1)
            return;
        Out batch[kTriangleBatch * 3];
        int inBatch = 0;
        for (int t = 0; t < triangleCount; ++t) {
            for (int k = 0; k < 3; ++k)
                batch[inBatch * 3 + k] = OutputVertex(vertices[t * 3 + k], color, tx, ty, su, sv);
            if (++inBatch == kTriangleBatch || t == triangleCount - 1) {
                CheckDXError("DrawPrimitive (TriList)",
                             device->DrawPrimitive(PrimitiveType::TriangleList, format, batch, inBatch * 3));
                inBatch = 0;
            }
        }
        return;
    }

    // Several pieces: each triangle is cut, in texture space, into the part
    // each piece it touches holds. u and v are in units of ordinary pieces.
    if (!singleTexture)
        device->SetStageState(0, StageState::TexCoordIndex, 0);
    // The triangle's vertices and the pieces [c0, c1) x [r0, r1) it
    // touches; false where a coordinate is not a number (no piece can be
    // named for it).
    struct Covered {
        Out tri[3];
        int c0, c1, r0, r1;
    };
    const auto cover = [&](int t, Covered& out) {
        float minU = record.maxU, minV = record.maxV, maxU = 0.0f, maxV = 0.0f;
        bool finite = true;
        for (int k = 0; k < 3; ++k) {
            out.tri[k] = OutputVertex(vertices[t * 3 + k], color, tx, ty, record.maxU, record.maxV);
            const float u = U(out.tri[k]), v = V(out.tri[k]);
            finite = finite && std::isfinite(u) && std::isfinite(v);
            minU = std::min(minU, u);
            minV = std::min(minV, v);
            maxU = std::max(maxU, u);
            maxV = std::max(maxV, v);
        }
        if (!finite)
            return false;
        // The range of pieces, computed in double so that far-out
        // coordinates cannot overflow an int.
        out.c0 = int(std::max(std::floor(double(minU)), 0.0));
        out.c1 = int(std::min(std::ceil(double(maxU)), double(record.columns)));
        out.r0 = int(std::max(std::floor(double(minV)), 0.0));
        out.r1 = int(std::min(std::ceil(double(maxV)), double(record.rows)));
        return true;
    };
    // A vertex in units of ordinary pieces moved into the texture of piece
    // (r, c): the last column and row may have textures of another size.
    const auto movedInto = [&](Out v, int r, int c) {
        const TextureDataPiece& piece = record.pieces[size_t(r * record.columns + c)];
        U(v) -= float(c);
        V(v) -= float(r);
        if (r == record.rows - 1)
            V(v) *= float(record.pieceHeight) / float(piece.height);
        if (c == record.columns - 1)
            U(v) *= float(record.pieceWidth) / float(piece.width);
        return v;
    };
    const auto bind = [&](int r, int c) {
        CheckDXError("SetTexture gTexture",
                     device->SetTexture(0, record.pieces[size_t(r * record.columns + c)].texture.get()));
        if (singleTexture)
            CheckDXError("SetTexture2 0", device->SetTexture(1, nullptr));
    };
    // Two triangles in a row wholly inside one piece (a sprite's quad from a
    // sheet of several pieces) go out as one list of both, as from an image
    // of one piece: the device draws the same pixels as from the two on
    // their own, and a quad as one shape. Inside, as ClipToUnitUVAny takes
    // it, each is its three vertices as they are. False where they are not.
    const auto sentTogether = [&](const Covered& a, const Covered& b) {
        if (a.c1 != a.c0 + 1 || a.r1 != a.r0 + 1 || b.c0 != a.c0 || b.c1 != a.c1 || b.r0 != a.r0 || b.r1 != a.r1)
            return false;
        Out both[6];
        for (int k = 0; k < 6; ++k) {
            both[k] = movedInto(k < 3 ? a.tri[k] : b.tri[k - 3], a.r0, a.c0);
            const float u = ClipComponent(both[k], 3), v = ClipComponent(both[k], 4);
            if (!(u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f))
                return false;
        }
        bind(a.r0, a.c0);
        CheckDXError("DrawPrimitive (TriList)", device->DrawPrimitive(PrimitiveType::TriangleList, format, both, 6));
        return true;
    };
    // Each triangle is covered once: a, the one at t, and b, the next.
    Covered a{}, b{};
    bool haveA = triangleCount > 0 && cover(0, a);
    for (int t = 0; t < triangleCount; ++t) {
        const bool haveB = t + 1 < triangleCount && cover(t + 1, b);
        if (haveA && haveB && sentTogether(a, b)) {
            ++t;
            haveA = t + 1 < triangleCount && cover(t + 1, a);
            continue;
        }
        // Else triangle t cut into the part each piece it touches holds.
        if (haveA) {
            for (int r = a.r0; r < a.r1; ++r) {
                for (int c = a.c0; c < a.c1; ++c) {
                    VertexList<Out> list;
                    for (int k = 0; k < 3; ++k)
                        list.PushBack(movedInto(a.tri[k], r, c));
                    ClipToUnitUVAny(list);
                    if (list.count <= 2)
                        continue;
                    bind(r, c);
                    CheckDXError("DrawPrimitive (Tri) 4",
                                 device->DrawPrimitive(PrimitiveType::TriangleFan, format, list.data, list.count));
                }
            }
        }
        a = b;
        haveA = haveB;
    }
}

}  // namespace Orvo
