// Instances: property ids, set-up, header, bounds, corners and drawing.
#include "game/world/instance.hpp"

#include <algorithm>
#include <cmath>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/layer.hpp"
#include "game/world/sprite_quad.hpp"
#include "game/world/world.hpp"

int32_t gNextInstanceId = 0;

static constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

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
    if (propertyId >= 39 && propertyId <= 45) {
        TransferFloat(read, text, buffer, *fields[propertyId - 39]);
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
    const float px = layer != nullptr ? layer->parallaxX : 1.0f;
    const float py = layer != nullptr ? layer->parallaxY : 1.0f;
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
// phase comes from the rectangle's position, and the rectangle is cut once
// per axis where the cel wraps, giving one, two or four pieces. Colours at a
// cut are blended from the corners of that edge.
void cInstance::DrawTiled(Orvo::Image* image, const vec2* worldQuad)
{
    const int cw = image->GetCelWidth(), ch = image->GetCelHeight();
    const long W = std::lrint(width), H = std::lrint(height);
    // An empty cel or rectangle has nothing to repeat (and nothing to divide by).
    if (cw <= 0 || ch <= 0 || W <= 0 || H <= 0 || !(width > 0) || !(height > 0))
        return;
    const float left = x + offsetX, top = y + offsetY;
    long pu = std::lrint(left) % cw, pv = std::lrint(top) % ch;
    if (pu < 0)
        pu += cw;
    if (pv < 0)
        pv += ch;
    const bool cutX = pu + W > cw, cutY = pv + H > ch;

    // Cut lines in world coordinates and texture pixels, per axis.
    const float xs[3] = {left, left + float(cw - pu), left + width};
    const float ys[3] = {top, top + float(ch - pv), top + height};
    const float tx = float(cw - pu) / width, ty = float(ch - pv) / height;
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

    // The colours at the grid points: corners, edge cuts and the middle.
    auto colorGrid = [&](const uint32_t c[4], uint32_t grid[3][3]) {
        grid[0][0] = c[CORNER_TL];
        grid[0][2] = c[CORNER_TR];
        grid[2][2] = c[CORNER_BR];
        grid[2][0] = c[CORNER_BL];
        grid[0][1] = LerpColor(c[CORNER_TR], c[CORNER_TL], tx);
        grid[2][1] = LerpColor(c[CORNER_BR], c[CORNER_BL], tx);
        grid[1][0] = LerpColor(c[CORNER_BL], c[CORNER_TL], ty);
        grid[1][2] = LerpColor(c[CORNER_BR], c[CORNER_TR], ty);
        grid[1][1] = LerpColor(grid[2][1], grid[0][1], ty);
    };
    uint32_t colors[3][3], seconds[3][3];
    colorGrid(cornerColor, colors);
    colorGrid(secondColor, seconds);

    struct Span {
        int from, to;           // grid indices
        long texFrom, texTo;    // texture pixels
    };
    const Span columns[2] = {{0, cutX ? 1 : 2, pu, cutX ? cw : pu + W}, {1, 2, 0, pu + W - cw}};
    const Span rows[2] = {{0, cutY ? 1 : 2, pv, cutY ? ch : pv + H}, {1, 2, 0, pv + H - ch}};
    const bool flipX = proto->flags & PROTO_FLIP_X, flipY = proto->flags & PROTO_FLIP_Y;
    const bool additive = proto->flags & PROTO_ADDITIVE;
    for (int r = 0; r < (cutY ? 2 : 1); ++r) {
        for (int col = 0; col < (cutX ? 2 : 1); ++col) {
            const Span& sx = columns[col];
            const Span& sy = rows[r];
            const vec2 quad[4] = {place(xs[sx.from], ys[sy.from]), place(xs[sx.to], ys[sy.from]),
                                  place(xs[sx.to], ys[sy.to]), place(xs[sx.from], ys[sy.to])};
            const uint32_t pieceColors[4] = {colors[sy.from][sx.from], colors[sy.from][sx.to],
                                             colors[sy.to][sx.to], colors[sy.to][sx.from]};
            const uint32_t pieceSeconds[4] = {seconds[sy.from][sx.from], seconds[sy.from][sx.to],
                                              seconds[sy.to][sx.to], seconds[sy.to][sx.from]};
            DrawSpriteQuadPart(quad, pieceColors, pieceSeconds, image, flipX, flipY, additive,
                               float(sx.texFrom), int(sy.texFrom), float(sx.texTo), float(sy.texTo));
        }
    }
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
