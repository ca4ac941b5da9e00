// Blinking lights: the pulse and the corner colours it gives.
#include "game/effects/blink_light.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

// Turns elapsed time into a sine pulse and rewrites the corner colours from it on each tick.
// Transfer moves the period, phase offset, amplitudes and depth to or from a buffer; Update
// advances the clock, takes the value of Pulse and adds the scaled amplitudes to the prototype's
// colours. The sums start from the prototype again on each tick, so no rounding or clamping error
// builds up.
constexpr double kTwoPi = 6.283185307179586;

int RoundToInt(float value) { return int(std::lround(value)); }

// A channel of a packed colour.
int Channel(uint32_t color, int shift) { return int((color >> shift) & 0xFF); }

}  // namespace

std::unique_ptr<cInstance> cBlinkLight::Create() { return std::make_unique<cBlinkLight>(); }

bool cBlinkLight::Transfer(uint16_t propertyId, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    // The amplitude ids run without a gap over the amplitude arrays.
    static_assert(PROP_BLINK_LIGHT_ALPHA_AMPLITUDE - PROP_BLINK_LIGHT_RED_AMPLITUDE + 1 ==
                  int(std::extent_v<decltype(amplitude)>));
    static_assert(PROP_BLINK_LIGHT_SECOND_BLUE_AMPLITUDE - PROP_BLINK_LIGHT_SECOND_RED_AMPLITUDE + 1 ==
                  int(std::extent_v<decltype(secondAmplitude)>));
    switch (propertyId) {
    case PROP_BLINK_LIGHT_PHASE_OFFSET: TransferU32(read, text, buffer, phaseOffset); return true;
    case PROP_BLINK_LIGHT_PERIOD: TransferU32(read, text, buffer, period); return true;
    case PROP_BLINK_LIGHT_DARKENING_DEPTH: TransferByte(read, text, buffer, depth); return true;
    default:
        // The ids run in array order, so the distance from the first one is the index: id 149
        // gives index 2, blue.
        if (propertyId >= PROP_BLINK_LIGHT_RED_AMPLITUDE && propertyId <= PROP_BLINK_LIGHT_ALPHA_AMPLITUDE) {
            TransferI32(read, text, buffer, amplitude[propertyId - PROP_BLINK_LIGHT_RED_AMPLITUDE]);
            return true;
        }
        if (propertyId >= PROP_BLINK_LIGHT_SECOND_RED_AMPLITUDE &&
            propertyId <= PROP_BLINK_LIGHT_SECOND_BLUE_AMPLITUDE) {
            TransferI32(read, text, buffer, secondAmplitude[propertyId - PROP_BLINK_LIGHT_SECOND_RED_AMPLITUDE]);
            return true;
        }
        return cInstance::Transfer(propertyId, read, text, buffer, typeCode);
    }
}

float cBlinkLight::Pulse() const
{
    if (period == 0)
        return 1.0f;
    // The offset is added after the remainder, so the phase may pass the period; the sine repeats,
    // so only its place in the cycle counts. With period 1000, offset 250 and time 0 the phase is
    // a quarter turn and the pulse is 1.
    const uint32_t phase = uint32_t(time) % period + phaseOffset;
    return float((std::sin(kTwoPi * double(phase) / double(period)) + 1.0) / 2.0);
}

void cBlinkLight::Update()
{
    time += 10;
    const float k = Pulse();
    const uint32_t base = proto != nullptr ? proto->baseColor : 0xFFFFFFFFu;
    const uint32_t baseSecond = proto != nullptr ? proto->secondColor : 0u;
    // Red, green, blue, alpha of the first colour, then red, green, blue of
    // the second.
    int channels[7] = {
        Channel(base, 16) + RoundToInt(k * float(amplitude[0])),
        Channel(base, 8) + RoundToInt(k * float(amplitude[1])),
        Channel(base, 0) + RoundToInt(k * float(amplitude[2])),
        Channel(base, 24) + RoundToInt(k * float(amplitude[3])),
        Channel(baseSecond, 16) + RoundToInt(k * float(secondAmplitude[0])),
        Channel(baseSecond, 8) + RoundToInt(k * float(secondAmplitude[1])),
        Channel(baseSecond, 0) + RoundToInt(k * float(secondAmplitude[2])),
    };
    const int darkening = 255 - RoundToInt(k * float(depth));
    // Alpha is darkened along with the colours. Clamping comes last, so a sum above 255 offsets
    // the darkening: at darkening 127 a channel of 510 gives 254, one of 255 gives 127. The
    // packing below needs each value to fit a byte.
    for (int& c : channels)
        c = std::clamp(darkening * c / 255, 0, 255);

    const uint32_t rgb = uint32_t(channels[0]) << 16 | uint32_t(channels[1]) << 8 | uint32_t(channels[2]);
    const uint32_t second = uint32_t(channels[4]) << 16 | uint32_t(channels[5]) << 8 | uint32_t(channels[6]);
    for (int corner = 0; corner < 4; ++corner) {
        const uint32_t cornerAlpha = proto != nullptr ? proto->cornerAlpha[corner] : 255u;
        // The shift divides by 256, so two full alphas of 255 give 254.
        const uint32_t alpha = uint32_t(channels[3]) * cornerAlpha >> 8;
        cornerColor[corner] = alpha << 24 | rgb;
        // The second colour's alpha byte is kept.
        secondColor[corner] = (secondColor[corner] & 0xFF000000u) | second;
    }
}
