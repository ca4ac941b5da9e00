// Omni lights and object lighting.
#include "game/world/lights.hpp"

#include <algorithm>
#include <cmath>

#include "game/world/layer.hpp"
#include "game/world/proto.hpp"
#include "game/world/world.hpp"

namespace {

// Computes the four corner colours and four second colours of an object from its prototype and the
// world's omni lights. ApplyLights resets both sets, then lets each light that LightReaches
// accepts add to two sums per corner, weighted by Intensity. The sum of the lights' base colours
// scales the corner colours down, the sum of their second colours raises the second colours, and
// the object's lightColor sets how strongly each channel responds. The light's centre relies on
// the square box that cOmni::AfterLoad sets up.
constexpr uint16_t kLightChannels = PROTO_LIGHT_CHANNEL_1 | PROTO_LIGHT_CHANNEL_2;

int Channel(uint32_t color, int shift) { return int((color >> shift) & 0xFFu); }

uint32_t WithChannel(uint32_t color, int shift, long value)
{
    // Clamping first keeps a value outside 0 to 255 from spilling into the neighbouring channels.
    const uint32_t byte = uint32_t(std::clamp(value, 0L, 255L));
    return (color & ~(0xFFu << shift)) | byte << shift;
}

// The overlap test of the lighting: a span starting at or after the other
// must start before the other's end, else it must end after the other's
// start.
bool SpansOverlap(float a, float aSize, float b, float bSize)
{
    // Spans that only touch do not overlap: 0 to 10 and 10 to 20 give false.
    return b >= a ? b < a + aSize : a < b + bSize;
}

// Whether the light may reach the object: a common channel, a layer not
// drawn before the object's, the same parallax and overlapping rectangles.
bool LightReaches(const cInstance& light, const cInstance& object)
{
    if ((light.GetProto()->flags & object.GetProto()->flags & kLightChannels) == 0)
        return false;
    if (light.GetDrawLayer() == nullptr || object.GetDrawLayer() == nullptr)
        return false;
    // A light in layer 3 reaches objects in layers 0 to 3, its own included.
    if (light.GetDrawLayer()->GetIndex() < object.GetDrawLayer()->GetIndex() || light.GetDrawLayer()->GetParallaxX() != object.GetDrawLayer()->GetParallaxX() ||
        light.GetDrawLayer()->GetParallaxY() != object.GetDrawLayer()->GetParallaxY())
        return false;
    return SpansOverlap(object.GetX() + object.GetOffsetX(), object.GetWidth(), light.GetX() + light.GetOffsetX(), light.GetWidth()) &&
           SpansOverlap(object.GetY() + object.GetOffsetY(), object.GetHeight(), light.GetY() + light.GetOffsetY(), light.GetHeight());
}

// The intensity of a light at a squared distance from its centre; 0 beyond.
float Intensity(float d2, float r2, int falloff)
{
    if (d2 > r2)
        return 0.0f;
    // Returning here at distance 0 also keeps a light of zero width from dividing by zero below.
    if (d2 <= 0.0f || falloff == 0)
        return 1.0f;
    float t = 1.0f - d2 / r2;
    // The exponent is falloff / 8, so 8 is linear in the squared distance and needs no power. At
    // half the squared radius, 16 gives 0.5 squared, 0.25.
    if (falloff != 8)
        t = std::pow(t, float(falloff) * 4.0f * 0.03125f);
    return t;
}

// Replaces each colour channel c by mix(c, the sum's channel, the response
// channel), rounded; nothing when no light reached the sum.
template <typename Mix>
void MixChannels(uint32_t& color, const LightSum& sum, uint32_t k, Mix mix)
{
    if (sum.count <= 0)
        return;
    const float s[3] = {sum.r, sum.g, sum.b};
    for (int i = 0; i < 3; ++i) {
        // Shifts 16, 8 and 0 leave the top byte, the alpha, as it was.
        const int shift = 16 - 8 * i;
        const float value = mix(float(Channel(color, shift)), s[i], float(Channel(k, shift)));
        color = WithChannel(color, shift, std::lround(value));
    }
}

}  // namespace

void cOmni::AfterLoad()
{
    // Height and offsets follow from the width, replacing earlier values, so the box is centred on
    // the position: width 64 gives offsets of -32.
    height = width;
    offsetX = -width / 2.0f;
    offsetY = -width / 2.0f;
    cInstance::AfterLoad();
}

cOmni* cOmni::AsLight() { return this; }

void LightAccumulate(uint32_t color, LightSum& sum, float intensity)
{
    sum.count += 1;
    sum.r = std::min(sum.r + float(Channel(color, 16)) * intensity / 255.0f, 1.0f);
    sum.g = std::min(sum.g + float(Channel(color, 8)) * intensity / 255.0f, 1.0f);
    sum.b = std::min(sum.b + float(Channel(color, 0)) * intensity / 255.0f, 1.0f);
}

void LightDarken(uint32_t& color, const LightSum& sum, uint32_t k)
{
    // With response 255 and a sum of 0.5, a channel of 200 becomes 100.
    MixChannels(color, sum, k, [](float c, float s, float response) { return (1.0f - response / 255.0f * s) * c; });
}

void LightBrighten(uint32_t& color, const LightSum& sum, uint32_t k)
{
    // The channel moves from its own level towards the sum: 100 with sum 1 and response 255
    // becomes 255. A sum below the channel's own share would darken it.
    MixChannels(color, sum, k, [](float c, float s, float response) { return c + (s - c / 255.0f) * response; });
}

void ApplyLights(cInstance* object)
{
    if (object == nullptr || object->proto == nullptr || object->proto->type < kTypePlain)
        return;
    const cProto& proto = *object->proto;
    LightSum dim[4], bright[4];
    for (int i = 0; i < 4; ++i) {
        // Starting from the prototype each time keeps light and alpha from building up over
        // repeated calls.
        object->cornerColor[i] = proto.baseColor;
        object->secondColor[i] = proto.secondColor;
        // The bright sum starts at the second colour's own share, so lights can only raise it.
        bright[i].r = float(Channel(proto.secondColor, 16)) / 255.0f;
        bright[i].g = float(Channel(proto.secondColor, 8)) / 255.0f;
        bright[i].b = float(Channel(proto.secondColor, 0)) / 255.0f;
    }
    // A lightColor without red, green and blue responds to no light, so the search is skipped; the
    // corner alpha below still applies.
    if (object->world != nullptr && (proto.lightColor & 0x00FFFFFFu) != 0) {
        const float ox = object->x + object->offsetX, oy = object->y + object->offsetY;
        const vec2 corners[4] = {{ox, oy},
                                 {ox + object->width, oy},
                                 {ox + object->width, oy + object->height},
                                 {ox, oy + object->height}};
        const cPtrList& lights = object->world->GetLights();
        for (uint32_t n = 0; n < lights.count; ++n) {
            cInstance* entry = lights.At<cInstance>(n);
            cOmni* light = entry != nullptr ? entry->AsLight() : nullptr;
            if (light == nullptr || light->proto == nullptr || !LightReaches(*light, *object))
                continue;
            const float lx = light->x + light->offsetX, ly = light->y + light->offsetY;
            const float lw = light->width;
            // The width serves for both axes of the centre.
            const vec2 centre{lx + lw / 2.0f, ly + lw / 2.0f};
            const float r2 = lw * lw / 4.0f;
            const int falloff = Channel(light->proto->baseColor, 24);
            for (int i = 0; i < 4; ++i) {
                const float dx = corners[i].x - centre.x, dy = corners[i].y - centre.y;
                const float intensity = Intensity(dx * dx + dy * dy, r2, falloff);
                // A corner this faintly lit does not count as reached.
                if (intensity <= 0.001f)
                    continue;
                LightAccumulate(light->proto->baseColor, dim[i], intensity);
                LightAccumulate(light->proto->secondColor, bright[i], intensity);
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        LightDarken(object->cornerColor[i], dim[i], proto.lightColor);
        LightBrighten(object->secondColor[i], bright[i], proto.lightColor);
        // The product is divided by 256, not 255: alpha 255 with a corner alpha of 128 gives 127.
        const uint32_t alpha = (object->cornerColor[i] >> 24) * proto.cornerAlpha[i] >> 8;
        object->cornerColor[i] = (object->cornerColor[i] & 0x00FFFFFFu) | alpha << 24;
    }
}
