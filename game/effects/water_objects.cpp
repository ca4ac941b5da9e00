// Water objects: screen rectangles, the three meshes, the caustic and the
// waterfall.
#include "game/effects/water_objects.hpp"

#include <algorithm>
#include <cmath>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "game/world/layer.hpp"
#include "game/world/sprite_quad.hpp"
#include "game/world/world.hpp"

namespace {

// Draws water objects on screen rectangles worked out from their world position and the view. The
// plane, mirror and border use a mesh that Init builds, that a tick animates and that drawing only
// places again, so the picture follows a view that moved since the tick. The caustic and the
// waterfall instead advance a counter in Update, from which Draw derives the texture coordinates
// of a single quad. Init has to come first, as it builds the meshes and sets the counters.
constexpr double kPi = 3.141592653589793;

vec2 Parallax(const cInstance& object)
{
    return object.GetDrawLayer() != nullptr ? vec2{object.GetDrawLayer()->GetParallaxX(), object.GetDrawLayer()->GetParallaxY()} : vec2{1, 1};
}

// A world point on the screen with the given parallax.
vec2 MapPoint(float wx, float wy, float px, float py)
{
    // At parallax 1 the view's centre lands in the middle of the view and points shift fully as it
    // moves; at 0 the view's position has no influence.
    return {wx - px * gViewCenterX + gViewHalfWidth + gViewOriginX, wy - py * gViewCenterY + gViewHalfHeight + gViewOriginY};
}

sScreenRect BoundingBox(const vec2* points, int count)
{
    // Needs at least one point. The size comes out as zero or more whatever the order of the
    // points, so a mesh given this rectangle is not laid out backwards.
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

float ViewCenterX(const cWorld* world) { return world != nullptr ? world->GetViewCenterX() : 0.0f; }

void DrawMesh(const cWaterMesh& mesh)
{
    Orvo::Graphics* g = Orvo::gCurrentGraphics;
    if (g == nullptr || mesh.Texture() == nullptr || mesh.TriangleCount() <= 0)
        return;
    // Drawn plainly whatever the object drawn before left in the Graphics
    // (an additive sprite would otherwise make the water additive).
    g->SetTintImages(false);
    g->SetDrawMode(Orvo::DRAWMODE_NORMAL);
    g->DrawTrianglesTex(mesh.Texture(), mesh.Triangles(), mesh.TriangleCount());
}

// Each channel of a packed colour as a framework colour.
Orvo::Color Unpack(uint32_t argb)
{
    return Orvo::Color(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int(argb >> 24));
}

}  // namespace

sScreenRect WaterProjectedRect(const cInstance& object)
{
    const vec2 p = Parallax(object);
    const float x0 = object.GetX() + object.GetOffsetX(), y0 = object.GetY() + object.GetOffsetY();
    const float x1 = x0 + object.GetWidth(), y1 = y0 + object.GetHeight();
    const vec2 corners[4] = {MapPoint(x0, y0, p.x, p.y), MapPoint(x1, y0, p.x, p.y), MapPoint(x1, y1, p.x, p.y),
                             MapPoint(x0, y1, p.x, p.y)};
    return BoundingBox(corners, 4);
}

sScreenRect WaterPlaneRect(const cInstance& object, float nearParallax)
{
    // The box spans the object's top edge projected twice, at its own parallax and at 0 across
    // with nearParallax down; the object's height is not used. With own parallax 1, nearParallax
    // 1.5, view centre (300, 200) and a width of 800, the second edge lies 300 further right and
    // 100 higher, so the box is 1100 by 100.
    const vec2 p = Parallax(object);
    const float x0 = object.GetX() + object.GetOffsetX(), y0 = object.GetY() + object.GetOffsetY();
    const float x1 = x0 + object.GetWidth();
    const vec2 points[4] = {MapPoint(x0, y0, p.x, p.y), MapPoint(x1, y0, p.x, p.y),
                            MapPoint(x0, y0, 0, nearParallax), MapPoint(x1, y0, 0, nearParallax)};
    return BoundingBox(points, 4);
}

// ---- plane and mirror

std::unique_ptr<cInstance> cWaterPlane::Create() { return std::make_unique<cWaterPlane>(); }

bool cWaterPlane::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    if (propertyId == PROP_WATER_PLANE_NEAR_PARALLAX) {
        TransferReal(read, text, buffer, nearParallax);
        return true;
    }
    return cInstance::Transfer(propertyId, read, text, buffer, typeCode);
}

void cWaterPlane::Init()
{
    InitAtPosition();
    const sScreenRect r = WaterPlaneRect(*this, nearParallax);
    mesh.BuildPlane(5, 5, proto != nullptr ? proto->image : nullptr, r.x, r.y, r.width, r.height,
                    ViewCenterX(world), 0);
}

void cWaterPlane::Update() { LayOutMesh(true); }

void cWaterPlane::Draw()
{
    // Uses the view as it is now but leaves the mesh's clock alone, so drawing more often than
    // updating does not speed up the waves.
    LayOutMesh(false);
    DrawMesh(mesh);
}

void cWaterPlane::LayOutMesh(bool tick)
{
    const sScreenRect r = WaterPlaneRect(*this, nearParallax);
    // The view's centre serves as the horizontal scroll in texture pixels. The mesh wraps it into
    // the image width, so it may be negative or larger than the image.
    if (tick)
        mesh.UpdatePlane(ViewCenterX(world), 0, r.width, r.height, r.x, r.y);
    else
        mesh.Place(ViewCenterX(world), 0, r.width, r.height, r.x, r.y);
}

std::unique_ptr<cInstance> cWaterMirror::Create() { return std::make_unique<cWaterMirror>(); }

void cWaterMirror::Init()
{
    InitAtPosition();
    const sScreenRect r = WaterProjectedRect(*this);
    mesh.BuildMirror(5, 2, proto != nullptr ? proto->image : nullptr, r.x, r.y, r.width, r.height, 0, 0);
}

void cWaterMirror::LayOutMesh(bool tick)
{
    // Unlike the plane, the mirror covers the object's own projected rectangle and passes no
    // scroll, so its texture does not slide as the view moves.
    const sScreenRect r = WaterProjectedRect(*this);
    if (tick)
        mesh.UpdateMirror(0, 0, r.width, r.height, r.x, r.y);
    else
        mesh.Place(0, 0, r.width, r.height, r.x, r.y);
}

// ---- border

std::unique_ptr<cInstance> cWaterBorder::Create() { return std::make_unique<cWaterBorder>(); }

void cWaterBorder::Init()
{
    InitAtPosition();
    const sScreenRect r = WaterProjectedRect(*this);
    mesh.BuildBorder(5, 2, proto != nullptr ? proto->image : nullptr, r.x, r.y, r.width, r.height,
                     ViewCenterX(world), 0);
}

void cWaterBorder::Update()
{
    const sScreenRect r = WaterProjectedRect(*this);
    mesh.UpdateBorder(ViewCenterX(world), 0, r.width, r.height, r.x, r.y);
}

void cWaterBorder::Draw()
{
    const sScreenRect r = WaterProjectedRect(*this);
    mesh.Place(ViewCenterX(world), 0, r.width, r.height, r.x, r.y);
    DrawMesh(mesh);
}

// ---- caustic

std::unique_ptr<cInstance> cWaterCaustic::Create() { return std::make_unique<cWaterCaustic>(); }

bool cWaterCaustic::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (propertyId) {
    case PROP_WATER_CAUSTIC_START_PHASE: TransferU32(read, text, buffer, startPhase); return true;
    case PROP_WATER_CAUSTIC_AMPLITUDE: TransferU16(read, text, buffer, amplitude); return true;
    case PROP_WATER_CAUSTIC_SCALE_X: TransferReal(read, text, buffer, scaleX); return true;
    case PROP_WATER_CAUSTIC_SCALE_Y: TransferReal(read, text, buffer, scaleY); return true;
    case PROP_WATER_CAUSTIC_PERIOD: TransferU32(read, text, buffer, period); return true;
    default: return cInstance::Transfer(propertyId, read, text, buffer, typeCode);
    }
}

void cWaterCaustic::Init()
{
    InitAtPosition();
    phase = startPhase;
}

void cWaterCaustic::Update()
{
    // A full circle takes twice the period: with period 1000, phase 1995 becomes 2005 and then 5.
    // The arithmetic is done in 64 bits because the sum and the doubled period may pass the 32-bit
    // limit. Period 0 would divide by zero, and Draw shows nothing for it.
    if (period != 0)
        phase = uint32_t((uint64_t(phase) + 10) % (2 * uint64_t(period)));
}

void cWaterCaustic::Draw()
{
    Orvo::Graphics* g = Orvo::gCurrentGraphics;
    Orvo::Image* image = proto != nullptr ? proto->image : nullptr;
    // An image without a size would make every texture coordinate NaN.
    if (g == nullptr || image == nullptr || period == 0 || image->width <= 0 || image->height <= 0)
        return;
    const vec2 p = Parallax(*this);
    const float imageW = float(image->width), imageH = float(image->height);
    const float mapW = world != nullptr ? float(world->GetLevelWidth()) : 0.0f;
    const float mapH = world != nullptr ? float(world->GetLevelHeight()) : 0.0f;
    const float viewX = world != nullptr ? world->GetViewCenterX() : 0.0f;
    const float viewY = world != nullptr ? world->GetViewCenterY() : 0.0f;

    const float angle = float(double(phase) * kPi / double(period));
    const float a = float(amplitude);
    // The first term moves the texture on a circle with the amplitude as radius, and the added 1
    // keeps it from going negative: at phase 0 an amplitude of 10 gives 20 pixels in u and 10 in
    // v. The second term follows the view and drops out at parallax 1. Dividing by the image size
    // turns pixels into repeats.
    const float u0 = ((CosF(angle) + 1) * a + std::fmod((mapW + viewX) * scaleX, imageW) * (1 - p.x)) / imageW;
    const float v0 = ((SinF(angle) + 1) * a + std::fmod((mapH + viewY) * scaleY, imageH) * (1 - p.y)) / imageH;
    const float u1 = u0 + width / imageW * scaleX;
    const float v1 = v0 + height / imageH * scaleY;

    const sScreenRect r = WaterProjectedRect(*this);
    g->SetTintImages(true);
    g->SetDrawMode(Orvo::DRAWMODE_DOUBLE_MULTIPLY);
    g->SetColor(Unpack(proto->baseColor));
    g->DrawImageStretchedUV(image, r.x, r.y, r.width, r.height, u0, v0, u1, v1);
    // Mode and tint are state of the shared Graphics, so they are put back for whatever is drawn
    // next.
    g->SetDrawMode(Orvo::DRAWMODE_NORMAL);
    g->SetTintImages(false);
}

// ---- waterfall

std::unique_ptr<cInstance> cWaterfall::Create() { return std::make_unique<cWaterfall>(); }

bool cWaterfall::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (propertyId) {
    case PROP_WATERFALL_FLOW_ANGLE: TransferReal(read, text, buffer, flowAngle); return true;
    case PROP_WATERFALL_U_REPEAT: TransferReal(read, text, buffer, uRepeat); return true;
    case PROP_WATERFALL_V_REPEAT: TransferReal(read, text, buffer, vRepeat); return true;
    case PROP_WATERFALL_PERIOD: TransferU16(read, text, buffer, period); return true;
    case PROP_WATERFALL_OVERLAY_ALPHA: TransferByte(read, text, buffer, overlayAlpha); return true;
    default: return cInstance::Transfer(propertyId, read, text, buffer, typeCode);
    }
}

void cWaterfall::AfterLoad()
{
    cInstance::AfterLoad();
    // FlowOffset needs radians. The field is converted in place, so this must run once per load:
    // 90 becomes about 1.571, and a second run would make it about 0.027.
    flowAngle = float(double(flowAngle) * kPi / 180.0);
}

void cWaterfall::Init()
{
    UpdateBounds();
    timer = 0;
}

void cWaterfall::Update() { timer += 10; }

vec2 cWaterfall::FlowOffset() const
{
    // Along one axis: a full repeat every period divided by the direction's
    // component; nothing along an axis the flow hardly has.
    auto along = [&](float component) {
        // In floats the cosine of 90 degrees is not exactly 0, and without the threshold it would
        // give an enormous span. The negated test also sends NaN to 0.
        if (!(std::fabs(component) > 0.001f))
            return 0.0f;
        const float span = float(period) / component;
        // The remainder keeps the offset between -1 and 1. With period 1000 and component 0.5 the
        // span is 2000; at timer 2500 the remainder is 500 and the offset 0.25. For -0.5 the
        // remainder is still 500, as fmod takes the sign of the timer, and the offset is -0.25.
        return std::fmod(float(uint32_t(timer)), span) * component / float(period);
    };
    return {along(CosF(flowAngle)), along(SinF(flowAngle))};
}

void cWaterfall::Draw()
{
    // The base goes first so that the overlay lies over it, and it is drawn even when the overlay
    // is left out below.
    cInstance::Draw();
    Orvo::Image* base = proto != nullptr ? proto->image : nullptr;
    Orvo::Image* overlay = proto != nullptr ? proto->image2 : nullptr;
    // Without a period or a second image of some size the scroll has no
    // defined texture coordinates: the overlay is left out.
    if (base == nullptr || overlay == nullptr || period == 0 || overlay->width <= 0 || overlay->height <= 0)
        return;
    // Repeats of the overlay across the object: uRepeat 2, width 256 and an overlay 128 wide give
    // 4.
    const float uCount = uRepeat * width / float(overlay->width);
    const float vCount = vRepeat * height / float(overlay->height);
    const vec2 flow = FlowOffset();

    const float local[4][2] = {{offsetX, offsetY},
                               {offsetX + width, offsetY},
                               {offsetX + width, offsetY + height},
                               {offsetX, offsetY + height}};
    const bool turned = rotation != 0.0f;
    const float r = float(double(rotation) * kPi / 180.0);
    const float c = turned ? CosF(r) : 1.0f, s = turned ? SinF(r) : 0.0f;
    vec2 quad[4];
    for (int i = 0; i < 4; ++i) {
        const float dx = local[i][0], dy = local[i][1];
        // The turn is about (x, y), not the rectangle's centre. At 90 degrees a corner at (10, 0)
        // goes to (0, -10).
        quad[i] = turned ? ToScreen(x + dx * c + dy * s, y - dx * s + dy * c) : ToScreen(x + dx, y + dy);
    }
    // The overlay's colour over the base, at the overlay alpha: white
    // vertices carrying that alpha, nothing added. (An added white would
    // turn every pixel white, and a vertex colour of 0 stands for the draw's
    // own opaque colour.)
    const uint32_t white = uint32_t(overlayAlpha) << 24 | 0x00FFFFFFu;
    const uint32_t colors[4] = {white, white, white, white};
    const uint32_t seconds[4] = {0, 0, 0, 0};
    // The coordinates start one count in and cover exactly one count of repeats. Since the flow
    // stays above -1, they do not fall below 0 while the count is at least 1.
    DrawSpriteQuadDual(quad, colors, seconds, base, proto->flags & PROTO_FLIP_X, proto->flags & PROTO_FLIP_Y,
                       proto->flags & PROTO_ADDITIVE, overlay, flow.x + uCount, flow.y + vCount, flow.x + 2 * uCount,
                       flow.y + 2 * vCount, 0);
}
