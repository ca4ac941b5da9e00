// Instances: property ids, set-up, header, bounds, corners and drawing.
#include "game/world/instance.hpp"

#include <algorithm>
#include <cmath>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/layer.hpp"
#include "game/world/property_ids.hpp"
#include "game/world/sprite_quad.hpp"
#include "game/world/world.hpp"

int32_t gNextInstanceId = 0;

static constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
// A tiled rectangle this large or larger draws nothing.
static constexpr float kMaxTiledSize = 1.0e9f;

vec2 TableRotate(float rotation, float px, float py)
{
    if (rotation == 0.0f)
        return {px, py};
    const int i = SinCosTableIndex(rotation);
    const float c = gCosTable[i], s = gSinTable[i];
    return {px * c + py * s, -px * s + py * c};
}

uint32_t LerpColor(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        const long value = std::lrint(float(cb) + float(ca - cb) * t);
        out |= uint32_t(std::clamp<long>(value, 0, 255)) << shift;
    }
    return out;
}

cInstance::cInstance() : id(gNextInstanceId++) {}

cInstance::~cInstance()
{
    if (handleSlot)
        *handleSlot = nullptr;
}

// ---- properties and loading

bool cInstance::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    float* const fields[] = {&x, &y, &offsetX, &offsetY, &width, &height, &rotation};
    if (propertyId >= PROP_X && propertyId <= PROP_ROTATION) {
        TransferFloat(read, text, buffer, *fields[propertyId - PROP_X]);
        return true;
    }
    if (proto != nullptr && proto->Transfer(propertyId, read, text, buffer, typeCode))
        return true;
    // Nobody owns the id: step over its value (an unknown type code stops
    // the block instead).
    if (read && !text)
        SkipProperty(typeCode, buffer);
    return false;
}

int cInstance::Setup(cWorld* owner, cProto* record)
{
    x = y = offsetX = offsetY = width = height = rotation = 0;
    parent = nullptr;
    parentNumber = 0;
    layer = nullptr;
    flags = 0;
    boundsMinX = boundsMinY = boundsMaxX = boundsMaxY = 0;
    std::fill(std::begin(cornerColor), std::end(cornerColor), 0xFFFFFFFFu);
    std::fill(std::begin(secondColor), std::end(secondColor), 0u);
    cellX0 = cellY0 = cellX1 = cellY1 = 0;
    world = owner;
    proto = record;
    return 0;
}

void cInstance::ReadHeader(cTransferBuffer* buffer)
{
    TransferI16(true, false, buffer, parentNumber);
    for (int corner = 0; corner < 4; ++corner) {
        uint8_t c[7] = {};
        for (uint8_t& byte : c)
            TransferByte(true, false, buffer, byte);
        if (buffer->failed)
            return;
        cornerColor[corner] = uint32_t(c[3]) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        secondColor[corner] = 0xFF000000u | uint32_t(c[4]) << 16 | uint32_t(c[5]) << 8 | c[6];
    }
}

void cInstance::AfterLoad()
{
    if (proto == nullptr)
        return;
    if (!(proto->flags & PROTO_NO_IMAGE)) {
        if (proto->imageName[0] != 0 && gImageCache != nullptr) {
            cImageCacheEntry* entry = FindOrLoadImage(gImageCache, proto->imageName, 0);
            proto->image = entry->image;
            if (proto->celRows != 0 && proto->image != nullptr)
                proto->image->celRows = proto->celRows;
        }
        proto->image2 = nullptr;
        if (proto->imageName2[0] != 0 && gImageCache != nullptr)
            proto->image2 = FindOrLoadImage2(proto->imageName2, gImageCache)->image;
    } else {
        proto->image2 = nullptr;
    }
    // The default multiplier 255 turns an alpha of 255 into 254.
    for (int i = 0; i < 4; ++i) {
        const uint32_t alpha = (cornerColor[i] >> 24) * proto->cornerAlpha[i] >> 8;
        cornerColor[i] = (cornerColor[i] & 0x00FFFFFFu) | alpha << 24;
    }
}

void cInstance::Init() { UpdateBounds(); }

void cInstance::UpdateBounds()
{
    const vec2 corners[4] = {TableRotate(rotation, offsetX, offsetY),
                             TableRotate(rotation, offsetX + width, offsetY),
                             TableRotate(rotation, offsetX + width, offsetY + height),
                             TableRotate(rotation, offsetX, offsetY + height)};
    boundsMinX = boundsMaxX = corners[0].x;
    boundsMinY = boundsMaxY = corners[0].y;
    for (const vec2& c : corners) {
        boundsMinX = std::min(boundsMinX, c.x);
        boundsMaxX = std::max(boundsMaxX, c.x);
        boundsMinY = std::min(boundsMinY, c.y);
        boundsMaxY = std::max(boundsMaxY, c.y);
    }
}

// ---- drawing

vec2 cInstance::ToScreen(float wx, float wy) const
{
    const float px = layer != nullptr ? layer->GetParallaxX() : 1.0f;
    const float py = layer != nullptr ? layer->GetParallaxY() : 1.0f;
    return {wx - px * gViewCenterX + gViewOriginX + gViewHalfWidth,
            wy - py * gViewCenterY + gViewOriginY + gViewHalfHeight};
}

void cInstance::Draw()
{
    if (proto == nullptr || proto->image == nullptr)
        return;
    DrawImage(proto->image, proto->cel, nullptr);
}

void cInstance::DrawImage(Orvo::Image* image, int cel, const float* cornerOffsets)
{
    if (proto == nullptr || image == nullptr)
        return;
    if (proto->flags & PROTO_TILED) {
        DrawTiled(image);
        return;
    }
    vec2 quad[4];
    BuildSpriteCorners(vec2{x, y}, rotation, cornerOffsets, quad);
    DrawSpriteQuad(quad, cornerColor, secondColor, image, proto->flags & PROTO_FLIP_X, proto->flags & PROTO_FLIP_Y,
                   proto->flags & PROTO_ADDITIVE, cel);
}

void cInstance::BuildSpriteCorners(const vec2& pivot, float degrees, const float* cornerOffsets, vec2 quad[4]) const
{
    float local[4][2] = {{offsetX, offsetY},
                         {offsetX + width, offsetY},
                         {offsetX + width, offsetY + height},
                         {offsetX, offsetY + height}};
    if (cornerOffsets != nullptr) {
        for (int i = 0; i < 4; ++i) {
            local[i][0] += cornerOffsets[2 * i];
            local[i][1] += cornerOffsets[2 * i + 1];
        }
    }
    const bool turned = degrees != 0.0f;
    const float a = degrees * kDegreesToRadians;
    const float c = turned ? CosF(a) : 1.0f, s = turned ? SinF(a) : 0.0f;
    for (int i = 0; i < 4; ++i) {
        const float cx = local[i][0], cy = local[i][1];
        quad[i] = turned ? ToScreen(pivot.x + cx * c + cy * s, pivot.y - cx * s + cy * c)
                         : ToScreen(pivot.x + cx, pivot.y + cy);
    }
}

// The image repeats over the rectangle from world coordinates: the texture
// phase comes from the rectangle's position, and the rectangle is cut
// wherever the cel wraps, so that every piece shows texels of the cel only
// (one, two or four pieces while the rectangle is no larger than the cel;
// more for larger ones). Colours at a cut are blended from the corners of
// that edge.
void cInstance::DrawTiled(Orvo::Image* image, const vec2* worldQuad)
{
    const int cw = image->GetCelWidth(), ch = image->GetCelHeight();
    const long W = std::lrint(width), H = std::lrint(height);
    // An empty cel or rectangle has nothing to repeat (and nothing to divide by).
    if (cw <= 0 || ch <= 0 || W <= 0 || H <= 0 || !(width > 0) || !(height > 0))
        return;
    // Sizes beyond any map keep the piece arithmetic far from overflowing.
    if (!(width < kMaxTiledSize) || !(height < kMaxTiledSize))
        return;
    const float left = x + offsetX, top = y + offsetY;
    long pu = std::lrint(left) % cw, pv = std::lrint(top) % ch;
    if (pu < 0)
        pu += cw;
    if (pv < 0)
        pv += ch;

    // One axis of the grid of pieces: `size` texture pixels from `phase`
    // on, counted without wrapping, cut at every multiple of the cel size;
    // grid point i is the piece edge at that unwrapped position (the ends
    // are the rectangle's own edges).
    struct Axis {
        long phase, size, cel;
        float start, length;
        long Count() const { return (phase + size - 1) / cel + 1; }  // pieces
        long Unwrapped(long i) const { return i == 0 ? phase : i == Count() ? phase + size : i * cel; }
        float World(long i) const { return i == Count() ? start + length : start + float(Unwrapped(i) - phase); }
        float Fraction(long i) const { return float(Unwrapped(i) - phase) / length; }
    };
    const Axis ax{pu, W, cw, left, width}, ay{pv, H, ch, top, height};
    const long nx = ax.Count(), ny = ay.Count();

    // A point of the rectangle on the screen, through the quad when given.
    auto place = [&](float wx, float wy) {
        if (worldQuad == nullptr)
            return ToScreen(wx, wy);
        const float fx = (wx - left) / width, fy = (wy - top) / height;
        const vec2& a = worldQuad[CORNER_TL];
        const vec2& b = worldQuad[CORNER_TR];
        const vec2& c = worldQuad[CORNER_BR];
        const vec2& d = worldQuad[CORNER_BL];
        const vec2 upper{a.x + (b.x - a.x) * fx, a.y + (b.y - a.y) * fx};
        const vec2 lower{d.x + (c.x - d.x) * fx, d.y + (c.y - d.y) * fx};
        return ToScreen(upper.x + (lower.x - upper.x) * fy, upper.y + (lower.y - upper.y) * fy);
    };
    // The colour at grid point (i, j): a corner, a blend along an edge, or
    // inside a blend of the two edge blends above and below it.
    auto colorAt = [&](const uint32_t c[4], long i, long j) {
        // Along the top or bottom edge, from its left corner to its right.
        const auto along = [&](uint32_t leftCorner, uint32_t rightCorner) {
            return i == 0 ? leftCorner : i == nx ? rightCorner : LerpColor(rightCorner, leftCorner, ax.Fraction(i));
        };
        const auto top = [&] { return along(c[CORNER_TL], c[CORNER_TR]); };
        const auto bottom = [&] { return along(c[CORNER_BL], c[CORNER_BR]); };
        if (j == 0)
            return top();
        if (j == ny)
            return bottom();
        const float fy = ay.Fraction(j);
        if (i == 0)
            return LerpColor(c[CORNER_BL], c[CORNER_TL], fy);
        if (i == nx)
            return LerpColor(c[CORNER_BR], c[CORNER_TR], fy);
        return LerpColor(bottom(), top(), fy);
    };

    const bool flipX = proto->flags & PROTO_FLIP_X, flipY = proto->flags & PROTO_FLIP_Y;
    const bool additive = proto->flags & PROTO_ADDITIVE;
    auto drawPiece = [&](long i, long j) {
        const vec2 quad[4] = {place(ax.World(i), ay.World(j)), place(ax.World(i + 1), ay.World(j)),
                              place(ax.World(i + 1), ay.World(j + 1)), place(ax.World(i), ay.World(j + 1))};
        const uint32_t colors[4] = {colorAt(cornerColor, i, j), colorAt(cornerColor, i + 1, j),
                                    colorAt(cornerColor, i + 1, j + 1), colorAt(cornerColor, i, j + 1)};
        const uint32_t seconds[4] = {colorAt(secondColor, i, j), colorAt(secondColor, i + 1, j),
                                     colorAt(secondColor, i + 1, j + 1), colorAt(secondColor, i, j + 1)};
        // Texture pixels of the piece: its unwrapped range moved into the cel.
        const long u0 = ax.Unwrapped(i) - i * cw, u1 = ax.Unwrapped(i + 1) - i * cw;
        const long v0 = ay.Unwrapped(j) - j * ch, v1 = ay.Unwrapped(j + 1) - j * ch;
        DrawSpriteQuadPart(quad, colors, seconds, image, flipX, flipY, additive, float(u0), int(v0), float(u1),
                           float(v1));
    };

    // Blocks of pieces wholly outside the clip rectangle are left out, and
    // larger blocks are halved until single pieces remain: a large
    // rectangle over a small cel costs only the pieces on the screen. A
    // block's picture lies inside the box of its four corners (the placement
    // is bilinear).
    const Orvo::Graphics* g = Orvo::gCurrentGraphics;
    if (g == nullptr)
        return;
    const float clipLeft = float(g->clipRect.mX) - g->transX, clipTop = float(g->clipRect.mY) - g->transY;
    const float clipRight = clipLeft + float(g->clipRect.mWidth), clipBottom = clipTop + float(g->clipRect.mHeight);
    auto drawBlock = [&](auto&& self, long i0, long i1, long j0, long j1) -> void {
        if (nx * ny > 4) {
            const vec2 corners[4] = {place(ax.World(i0), ay.World(j0)), place(ax.World(i1), ay.World(j0)),
                                     place(ax.World(i1), ay.World(j1)), place(ax.World(i0), ay.World(j1))};
            float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
            for (const vec2& p : corners) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
            if (maxX < clipLeft || minX > clipRight || maxY < clipTop || minY > clipBottom)
                return;
        }
        if (i1 - i0 == 1 && j1 - j0 == 1) {
            drawPiece(i0, j0);
            return;
        }
        // Rows are halved first on a tie, so that up to four pieces go out
        // row by row.
        if (j1 - j0 >= i1 - i0) {
            const long mid = j0 + (j1 - j0) / 2;
            self(self, i0, i1, j0, mid);
            self(self, i0, i1, mid, j1);
        } else {
            const long mid = i0 + (i1 - i0) / 2;
            self(self, i0, mid, j0, j1);
            self(self, mid, i1, j0, j1);
        }
    };
    drawBlock(drawBlock, 0, nx, 0, ny);
}

void cInstance::DebugDrawRect(uint32_t color)
{
    vec2 min, max;
    GetRect(min, max);
    const vec2 a = ToScreen(min.x, min.y), b = ToScreen(max.x, max.y);
    DrawRectOutline(color, a.x, a.y, b.x, b.y);
}

void cInstance::DebugDrawShape()
{
    float points[10];
    GetCorners(points);
    const vec2 at = GetPosition();
    for (int i = 0; i < 5; ++i) {
        const int j = (i + 1) % 5;
        const vec2 a = ToScreen(at.x + points[2 * i], at.y + points[2 * i + 1]);
        const vec2 b = ToScreen(at.x + points[2 * j], at.y + points[2 * j + 1]);
        DrawColoredLine(0xFFFFFF00u, a.x, a.y, b.x, b.y);
    }
    if (Orvo::gCurrentGraphics != nullptr) {
        const vec2 p = ToScreen(at.x, at.y);
        Orvo::gCurrentGraphics->SetColor(Orvo::Color::White);
        Orvo::gCurrentGraphics->FillRect(int(p.x) - 1, int(p.y) - 1, 3, 3);
    }
}

// ---- geometry

vec2 cInstance::GetPosition() { return {x, y}; }
vec2 cInstance::GetSize() { return {width, height}; }

void cInstance::GetLocalBox(vec2& origin, vec2& size)
{
    origin = {offsetX, offsetY};
    size = {width, height};
}

void cInstance::GetRect(vec2& min, vec2& max)
{
    min = {x + offsetX, y + offsetY};
    max = {min.x + width, min.y + height};
}

vec2 cInstance::GetCenter()
{
    const vec2 at = GetPosition();
    vec2 origin, size;
    GetLocalBox(origin, size);
    return {at.x + origin.x + size.x * 0.5f, at.y + origin.y + size.y * 0.5f};
}

void cInstance::GetCorners(float out[10])
{
    const float left = offsetX, top = offsetY, right = offsetX + width, bottom = offsetY + height;
    const float* d = proto != nullptr ? proto->shape : nullptr;
    auto offset = [d](int i) { return d != nullptr ? d[i] : 0.0f; };
    vec2 p[5] = {{left + offset(0), top + offset(1)},
                 {left + offset(2), bottom + offset(3)},
                 {right + offset(4), bottom + offset(5)},
                 {right + offset(6), top + offset(7)},
                 {right + offset(8), top + offset(9)}};
    const bool flipX = proto != nullptr && (proto->flags & PROTO_FLIP_X);
    const bool flipY = proto != nullptr && (proto->flags & PROTO_FLIP_Y);
    // Mirrored points are listed so that the loop keeps its turning sense.
    static constexpr int kOrder[4][5] = {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 0, 4, 3, 2}, {2, 3, 4, 0, 1}};
    const int* order = kOrder[(flipX ? 1 : 0) + (flipY ? 2 : 0)];
    for (int i = 0; i < 5; ++i) {
        vec2 q = p[order[i]];
        if (flipX)
            q.x = left + right - q.x;
        if (flipY)
            q.y = top + bottom - q.y;
        q = TableRotate(rotation, q.x, q.y);
        out[2 * i] = q.x;
        out[2 * i + 1] = q.y;
    }
}

void cInstance::SetPosition(float px, float py)
{
    x = px;
    y = py;
}

void cInstance::GetBounds(vec2& min, vec2& max)
{
    min = {boundsMinX + x, boundsMinY + y};
    max = {boundsMaxX + x, boundsMaxY + y};
}

bool cInstance::IsInRange()
{
    if (world == nullptr)
        return false;
    vec2 min, max;
    GetBounds(min, max);
    return RectIntersectsView(world, min, max);
}

// ---- the empty and trivial slots

void cInstance::OnRemove() {}
void cInstance::OnProjectileDone(cInstance*) {}
void cInstance::Update() {}
void cInstance::PostUpdate() {}
void cInstance::Move() {}
void cInstance::Advance() {}
void cInstance::OnContact(cInstance*) {}
void cInstance::OnCollide(cContact*, vec2*, vec2*) {}
cFolder* cInstance::AsFolder() { return nullptr; }
cOmni* cInstance::AsLight() { return nullptr; }
cKinematic* cInstance::AsKinematic() { return nullptr; }
cPathPoint* cInstance::AsWayPoint() { return nullptr; }
cInstance* cInstance::GetInstance() { return this; }
cLayer* cInstance::GetLayer() { return layer; }
bool cInstance::IsNonEmpty() { return true; }
void cInstance::Activate() {}
void cInstance::Deactivate() {}
vec2 cInstance::GetVelocity() { return {0, 0}; }
bool cInstance::IsMovingPlatform() { return false; }
bool cInstance::OnImpact(float, cInstance*, const vec2&, uint8_t) { return false; }
uint32_t cInstance::GetSortKey() { return 0; }

// ---- cDynamic

cDynamic::cDynamic() : protoCopy(kTypePlain) {}

int cDynamic::Setup(cWorld* owner, cProto* record)
{
    if (record != nullptr && record != &protoCopy)
        protoCopy = *record;
    return cInstance::Setup(owner, &protoCopy);
}
