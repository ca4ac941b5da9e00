/*
 * Draws water effects: a tinted texture scrolling over a picture, two additive light meshes, a
 * wave mesh, and a picture with one side that swings on a spring. ReadOwnProperties builds what
 * the other methods use and so must come first; Update moves a counter, the meshes or the spring,
 * and Draw only reads them. The skewed picture is pushed from outside through PushSkew, which adds
 * to a push that later updates turn into movement.
 */
#include "game/ui/sprite_water.hpp"

#include <cmath>
#include <vector>

#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/ui/object_factory.hpp"
#include "game/ui/sprite_effects.hpp"
#include "game/world/game_services.hpp"
#include "game/world/math_helpers.hpp"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kTickMs = 10;

// The image's pixels as 32-bit ARGB, or null when it keeps none readable.
const uint32_t* ReadablePixels(Orvo::MemoryImage* image)
{
    return image != nullptr && UiImageHasPixels(image) ? image->GetBits() : nullptr;
}

// One axis of the water's scroll: the component of the direction over the
// velocity, wrapped so that it stays below one repeat.
float ScrollOffset(float component, int count, int velocity)
{
    // A component near 0, such as the float cosine of a right angle, means no scroll along this
    // axis and must not reach the division below.
    if (velocity == 0 || std::fabs(component) <= 0.001f)
        return 0.0f;
    const float v = float(velocity);
    // The count is wrapped before scaling, which keeps the offset exact after a long run. With
    // component 0.5 and velocity 100 a repeat takes 200 updates, so count 250 leaves 50 and gives
    // 0.25. The velocity divides, so a larger one scrolls more slowly.
    return component * std::fmod(float(count), v / component) / v;
}

void DrawMesh(const cWaterMesh& mesh, Orvo::Graphics* g)
{
    if (mesh.Texture() != nullptr && mesh.TriangleCount() > 0)
        g->DrawTrianglesTex(mesh.Texture(), mesh.Triangles(), mesh.TriangleCount());
}

}  // namespace

std::unique_ptr<Orvo::Image> MakeMaskedImage(Orvo::Image* image, Orvo::Image* mask)
{
    // An image of another class gives null here, and the function then returns no image.
    auto* memory = dynamic_cast<Orvo::MemoryImage*>(image);
    const uint32_t* source = ReadablePixels(memory);
    if (source == nullptr)
        return nullptr;
    const int w = image->width, h = image->height;
    std::vector<uint32_t> pixels(source, source + size_t(w) * size_t(h));
    // A mask of another size is passed over, and the copy keeps the picture's own alpha.
    if (mask != nullptr && mask->width == w && mask->height == h) {
        if (const uint32_t* alpha = ReadablePixels(dynamic_cast<Orvo::MemoryImage*>(mask))) {
            // The mask's red byte becomes the alpha: mask 0x00804020 turns pixel 0xFF112233 into
            // 0x80112233.
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = (pixels[i] & 0x00FFFFFFu) | (((alpha[i] >> 16) & 0xFFu) << 24);
        }
    }
    std::unique_ptr<Orvo::MemoryImage> made;
    if (gGameServices != nullptr && gGameServices->Display() != nullptr)
        made = std::make_unique<Orvo::DDImage>(gGameServices->Display());
    else
        made = std::make_unique<Orvo::MemoryImage>(memory->GetRegistry());
    made->SetBits(pixels.data(), w, h, true);
    return made;
}

// ------------------------------------------------------------------ water

void sSpriteWater::ReadOwnProperties()
{
    // Keys take effect in list order. The alpha key changes the colour held at that moment, and a
    // later colour key replaces it together with its alpha.
    for (const ObjectProperty& property : properties) {
        if (property.name == "_keyImgMask")
            mask = UseDtmImage(property.value);
        else if (property.name == "_keyImgTexture")
            texture = UseDtmImage(property.value);
        else if (property.name == "_floatTexScaleX")
            texScaleX = PropertyFloat(property.value);
        else if (property.name == "_floatTexScaleY")
            texScaleY = PropertyFloat(property.value);
        else if (property.name == "_intVelocity")
            velocity = PropertyInt(property.value);
        else if (property.name == "_colorItemWater")
            waterColor = PropertyColor(property.value);
        else if (property.name == "_intAlphaColor")
            waterColor = Orvo::Color(waterColor, PropertyInt(property.value));
        else if (property.name == "_floatAngle")
            angle = PropertyFloat(property.value) * kUiDegreesToRadians;
    }
    // The result can still be null when the picture's pixels are not readable; Draw then stretches
    // the texture over the picture's area without the mask.
    if (mask != nullptr && image != nullptr)
        combined = MakeMaskedImage(image, mask);
    updateCount = 0;
}

void sSpriteWater::Update(int) { updateCount += 1; }

float sSpriteWater::ScrollU() const { return ScrollOffset(std::cos(angle), updateCount, velocity); }

float sSpriteWater::ScrollV() const { return ScrollOffset(std::sin(angle), updateCount, velocity); }

void sSpriteWater::Draw(Orvo::Graphics* g)
{
    g->SetTintImages(false);
    if (image != nullptr)
        g->DrawImage(image, x, y);
    // The texture's rectangle divides by the texture's size: nothing more
    // is drawn without one.
    if (!UiImageHasPixels(image) || !UiImageHasPixels(texture))
        return;
    // The number of texture repeats across the picture: 400 pixels at scale 1 over a texture 200
    // wide give 2.
    const float uS = float(image->width) * texScaleX / float(texture->width);
    const float vS = float(image->height) * texScaleY / float(texture->height);
    const float du = ScrollU(), dv = ScrollV();
    g->SetTintImages(true);
    g->SetColor(waterColor);
    // The span from left to right stays uS, and only the start moves with the scroll. With uS = 2
    // and du = 0.25 it runs from 2.25 to 4.25. Since the scroll wraps by a whole repeat, the jump
    // does not show.
    const float left = uS + du, top = vS + dv, right = 2.0f * uS + du, bottom = 2.0f * vS + dv;
    if (combined != nullptr)
        g->DrawImageDualTexture(combined.get(), x, y, texture, left, top, right, bottom);
    else
        g->DrawImageStretchedUV(texture, float(x), float(y), float(image->width), float(image->height), left, top,
                                right, bottom);
    g->SetTintImages(false);
}

// ---------------------------------------------------------------- caustic

void sSpriteCaustic::ReadOwnProperties()
{
    textureOffsetU = textureOffsetV = 0.0f;
    meshA.BuildCaustic(5, 5, image, float(x), float(y), float(width), float(height), 0.0f, 0.0f);
    // The second mesh starts from the same corner with both sizes negated. Update passes the same
    // signs and has to be changed along with this call.
    meshB.BuildCaustic(5, 5, image, float(x), float(y), float(-width), float(-height), 0.0f, 0.0f);
}

void sSpriteCaustic::Update(int)
{
    meshA.UpdateCaustic(0.0f, 0.0f, float(width), float(height), float(x), float(y));
    meshB.UpdateCaustic(0.0f, 0.0f, float(-width), float(-height), float(x), float(y));
}

void sSpriteCaustic::Draw(Orvo::Graphics* g)
{
    g->SetTintImages(true);
    // Additive drawing lets the two layers brighten what lies below and each other; the mode is
    // set back afterwards for the sprites that follow.
    g->SetDrawMode(Orvo::DRAWMODE_ADDITIVE);
    g->SetColor(color);
    DrawMesh(meshA, g);
    DrawMesh(meshB, g);
    g->SetTintImages(false);
    g->SetDrawMode(Orvo::DRAWMODE_NORMAL);
}

// ------------------------------------------------------------------- wave

void sSpriteWave::ReadOwnProperties()
{
    mesh.BuildBorder(5, 1, image, float(x), float(y), float(width), float(height), 0.0f, 0.0f);
}

void sSpriteWave::Update(int)
{
    mesh.UpdateBorder(0.0f, 0.0f, float(width), float(height), float(x), float(y));
}

void sSpriteWave::Draw(Orvo::Graphics* g)
{
    // The draw mode is not set here, so the wave is drawn in whatever mode the Graphics is in.
    g->SetTintImages(true);
    g->SetColor(color);
    DrawMesh(mesh, g);
    g->SetTintImages(false);
}

// ------------------------------------------------------------------- skew

namespace {

// The vertices each side moves: both copies of a shared corner.
struct SideVertices {
    int indices[3];
    bool noiseSwapped;  // the sides left and right take the noise crosswise
};

// Indexed by side, so the rows must stay in the order of the side constants. Both copies of a
// shared corner have to move together, or the two triangles would come apart along the diagonal.
const SideVertices kSideVertices[4] = {
    {{0, 5, 4}, true},   // left: top-left twice, bottom-left
    {{1, 2, 3}, true},   // right: top-right, bottom-right twice
    {{0, 5, 1}, false},  // top: top-left twice, top-right
    {{2, 3, 4}, false},  // bottom: bottom-right twice, bottom-left
};

}  // namespace

void sSpriteSkew::ReadOwnProperties()
{
    for (const ObjectProperty& property : properties) {
        if (property.name == "_intSide")
            side = PropertyInt(property.value);
        else if (property.name == "_floatNoiseX")
            noiseX = PropertyFloat(property.value);
        else if (property.name == "_floatNoiseY")
            noiseY = PropertyFloat(property.value);
        else if (property.name == "_intNoisePeriodX")
            noisePeriodX = PropertyInt(property.value);
        else if (property.name == "_intNoisePeriodY")
            noisePeriodY = PropertyInt(property.value);
    }
    noiseOffsetX = noiseOffsetY = 0.0f;
    // Runs from 0 to 1 inclusive. One draw serves both axes, so they start at the same fraction of
    // their periods: 0.5 with periods 2000 and 3000 gives phases 1000 and 1500.
    const float c = float(NextRandom(gRandomState, 32768)) / 32767.0f;
    noisePhaseX = int(std::lround(float(noisePeriodX) * c));
    noisePhaseY = int(std::lround(c * float(noisePeriodY)));
    // Colour and rectangle are copied into the vertices here, and Draw uses only these copies; a
    // later change shows only after they are rebuilt.
    const uint32_t c0 = color.ToInt();
    const float left = float(x), top = float(y), right = float(x + width), bottom = float(y + height);
    // Vertices 0 to 2 and 3 to 5 form two triangles that meet along the diagonal from top-left to
    // bottom-right.
    vertices[0] = {left, top, 0.0f, 0.0f, c0};
    vertices[1] = {right, top, 1.0f, 0.0f, c0};
    vertices[2] = {right, bottom, 1.0f, 1.0f, c0};
    vertices[3] = {right, bottom, 1.0f, 1.0f, c0};
    vertices[4] = {left, bottom, 0.0f, 1.0f, c0};
    vertices[5] = {left, top, 0.0f, 0.0f, c0};
    pushX = pushY = velocityX = velocityY = displacementX = displacementY = springX = springY = 0.0f;
}

namespace {

// cos(phase x 2 pi / period) x amplitude, then the phase moves on by one
// update; nothing without a period.
void StepNoise(float& offset, int& phase, int period, float amplitude)
{
    if (period <= 0)
        return;
    // With amplitude 4 and period 2000, phases 0, 500 and 1000 give 4, 0 and -4.
    offset = std::cos(float(phase) * 2.0f * kPi / float(period)) * amplitude;
    phase = int((int64_t(phase) + kTickMs) % period);
}

}  // namespace

void sSpriteSkew::Update(int)
{
    // A push feeds the velocity in small parts over many updates while it fades, so a pointer's
    // jerk becomes a soft swing: a push of 100 adds 0.025 in the first update.
    velocityX += pushX * 0.00025f;
    velocityY += pushY * 0.00025f;
    velocityX += springX * 0.01f;
    velocityY += springY * 0.01f;
    displacementX += velocityX;
    displacementY += velocityY;
    // These losses make the swing die out; a push alone is down to about half after 34 updates.
    pushX *= 0.98f;
    pushY *= 0.98f;
    velocityX *= 0.98f;
    velocityY *= 0.98f;
    displacementX *= 0.98f;
    displacementY *= 0.98f;
    // The spring pulls back against the displacement and acts in the next update: a displacement
    // of 10 then takes 0.1 from the velocity.
    springX = -displacementX;
    springY = -displacementY;
    StepNoise(noiseOffsetX, noisePhaseX, noisePeriodX, noiseX);
    StepNoise(noiseOffsetY, noisePhaseY, noisePeriodY, noiseY);
}

void sSpriteSkew::DisplacedVertices(Orvo::TexturedVertex out[6]) const
{
    // The offsets go onto a copy, so the resting vertices stay as they were and displacements do
    // not add up from one draw to the next.
    for (int i = 0; i < 6; ++i)
        out[i] = vertices[i];
    // A side outside the four leaves the picture at rest and must not index the table.
    if (side < kSkewLeft || side > kSkewBottom)
        return;
    const SideVertices& moved = kSideVertices[side];
    // On the left and right sides the X noise moves the corners up and down and the Y noise moves
    // them sideways.
    const float dx = displacementX + (moved.noiseSwapped ? noiseOffsetY : noiseOffsetX);
    const float dy = displacementY + (moved.noiseSwapped ? noiseOffsetX : noiseOffsetY);
    for (int index : moved.indices) {
        out[index].x += dx;
        out[index].y += dy;
    }
}

void sSpriteSkew::Draw(Orvo::Graphics* g)
{
    Orvo::TexturedVertex triangles[2][3];
    DisplacedVertices(&triangles[0][0]);
    g->DrawTrianglesTex(image, triangles, 2);
}

void PushSkew(sSpriteSkew* skew, float pointX, float pointY, float moveX, float moveY)
{
    if (skew == nullptr)
        return;
    Orvo::TexturedVertex v[6];
    // The test uses the displaced corners, so it matches the picture as it is drawn at the moment.
    skew->DisplacedVertices(v);
    // Top-left, top-right, bottom-right, bottom-left; the edges run
    // bottom-left -> top-left -> top-right -> bottom-right -> bottom-left.
    const Orvo::TexturedVertex* corners[4] = {&v[0], &v[1], &v[2], &v[4]};
    const int edges[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    for (const auto& edge : edges) {
        const Orvo::TexturedVertex& a = *corners[edge[0]];
        const Orvo::TexturedVertex& b = *corners[edge[1]];
        // A positive cross product means the point lies outside this edge. For a top edge from (0,
        // 0) to (10, 0), point (5, 5) gives -50 and passes, (5, -5) gives 50 and ends the test. A
        // point on the edge gives 0 and counts as inside.
        if ((pointX - a.x) * (b.y - a.y) - (pointY - a.y) * (b.x - a.x) > 0.0f)
            return;
    }
    // Moves made between two updates add up, and Update then works them off.
    skew->pushX += moveX;
    skew->pushY += moveY;
}
