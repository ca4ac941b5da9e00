// The decor effects' settings and clocks as tests reach them: a case reads
// what the map gave a cloud, a blinking light, a caustic, a waterfall or an
// effect source and sets the speeds, swings, periods, amplitudes and time
// they move, pulse and flow by, and reads and sets a water plane's near
// parallax and the mesh a plane, a mirror or a border lays out. The game
// sets them up only from their map properties.
#pragma once

#include "game/effects/blink_light.hpp"
#include "game/effects/cloud.hpp"
#include "game/effects/effect_source.hpp"
#include "game/effects/water_objects.hpp"

struct CloudFields {
    float& speedX;
    float& speedY;
    int32_t& swayPeriodX;
    int32_t& swayPeriodY;
    float& swayAmplitudeX;
    float& swayAmplitudeY;
    int32_t& clock;
};

struct BlinkLightFields {
    uint32_t& phaseOffset;
    uint8_t& depth;
    int32_t& time;
    int32_t (&amplitude)[4];
    int32_t (&secondAmplitude)[3];
    uint32_t& period;
};

struct CausticFields {
    uint32_t& phase;
    uint32_t& period;
    uint16_t& amplitude;
    uint32_t& startPhase;
    float& scaleX;
    float& scaleY;
};

struct WaterfallFields {
    int32_t& timer;
    float& flowAngle;
    float& uRepeat;
    float& vRepeat;
    uint16_t& period;
    uint8_t& overlayAlpha;
};

struct WaterPlaneFields {
    float& nearParallax;
    cWaterMesh& mesh;
};

struct DecorTestAccess {
    // An effect source's kind from the map and the emitters it started.
    static uint8_t EffectKind(const cEffectSource& source) { return source.kind; }
    static uint8_t RunningCount(const cEffectSource& source) { return source.runningCount; }
    static const cParticleEmitter& Emitter(const cEffectSource& source, int i) { return source.emitters[i]; }
    static CloudFields Cloud(cCloud& cloud)
    {
        return {cloud.speedX,         cloud.speedY,         cloud.swayPeriodX, cloud.swayPeriodY,
                cloud.swayAmplitudeX, cloud.swayAmplitudeY, cloud.clock};
    }
    static BlinkLightFields Light(cBlinkLight& light)
    {
        return {light.phaseOffset, light.depth, light.time, light.amplitude, light.secondAmplitude, light.period};
    }
    static CausticFields Caustic(cWaterCaustic& caustic)
    {
        return {caustic.phase, caustic.period, caustic.amplitude, caustic.startPhase, caustic.scaleX, caustic.scaleY};
    }
    static WaterfallFields Waterfall(cWaterfall& fall)
    {
        return {fall.timer, fall.flowAngle, fall.uRepeat, fall.vRepeat, fall.period, fall.overlayAlpha};
    }
    static WaterPlaneFields Plane(cWaterPlane& plane) { return {plane.nearParallax, plane.mesh}; }
    static cWaterMesh& Border(cWaterBorder& border) { return border.mesh; }
};

inline CloudFields CloudOf(cCloud& cloud) { return DecorTestAccess::Cloud(cloud); }
inline BlinkLightFields LightOf(cBlinkLight& light) { return DecorTestAccess::Light(light); }
inline CausticFields CausticOf(cWaterCaustic& caustic) { return DecorTestAccess::Caustic(caustic); }
inline WaterfallFields FallOf(cWaterfall& fall) { return DecorTestAccess::Waterfall(fall); }
inline WaterPlaneFields PlaneOf(cWaterPlane& plane) { return DecorTestAccess::Plane(plane); }
inline cWaterMesh& MeshOf(cWaterPlane& plane) { return DecorTestAccess::Plane(plane).mesh; }
inline cWaterMesh& MeshOf(cWaterBorder& border) { return DecorTestAccess::Border(border); }
