/*
 * Connects two kinds of screen object through a shared particle system. At load time an emitter
 * interface reads its keys into a plain struct, builds a preset from it, starts its emitter with
 * that preset and looks for its host by name. From then on its updates put particles into the
 * host's system, while the particle interface advances and draws them. The two may be loaded in
 * either order, because an emitter without a host repeats the search when it is updated.
 */
#include "game/ui/particle_interface.hpp"

#include <algorithm>
#include <cmath>

#include "framework/graphics/graphics.hpp"
#include "game/ui/object_factory.hpp"
#include "game/ui/sprite_effects.hpp"

// ------------------------------------------------------- particle interface

void cParticleInterface::ReadOwnProperties()
{
    // Both counts are collected before Init, which takes them together, so their keys may come in
    // either order.
    int maxParticles = 0;
    int maxEmitters = 0;
    for (const ObjectProperty& property : properties) {
        if (property.name == "_intMaxParticles")
            maxParticles = PropertyInt(property.value);
        else if (property.name == "_intMaxEmitters")
            maxEmitters = PropertyInt(property.value);
    }
    system.Init(std::min(maxEmitters, kMaxUiEmitters), std::min(maxParticles, kMaxUiParticles));
}

void cParticleInterface::Update(int)
{
    // While the interface is hidden its system stands still, and it goes on from the same state
    // once visible again.
    if (IsVisible())
        system.Update();
}

void cParticleInterface::Draw(Orvo::Graphics* g)
{
    if (IsVisible())
        system.Draw(*g);
}

// -------------------------------------------------------- emitter interface

namespace {

constexpr float kMaxEmitterRate = 100000.0f;
constexpr int kMaxEmitterTime = 10000000;

// The preset's flag for an outside force; the particle engine carries it
// without acting on it.
constexpr uint16_t kParticleExternalForce = 0x100;

// Every key of an emitter interface with its default.
struct EmitterKeys {
    // In these groups of three, start, center and finish become keys 0, 1 and 2 of the preset in
    // BuildPreset.
    float startScale = 1.0f, centerScale = 1.0f, finishScale = 1.0f;
    float startRotate = 0.0f, centerRotate = 0.0f, finishRotate = 0.0f;  // degrees
    Orvo::Color startColor, centerColor, finishColor;  // alpha from the opacity keys
    float centerParam = 0.5f;
    int repeat = 1;
    int add = 0;
    int externalForce = 0;
    float damp = 0.0f;
    float forceX = 0.0f, forceY = 0.0f;
    // 0 stands for no floor, and BuildPreset then leaves bouncing off.
    float floorY = 0.0f;
    // 0 turns the sway off, and the amplitude is then not used.
    int sinPeriod = 0;
    float sinAmpl = 0.0f;
    float centerX = 0.0f, centerY = 0.0f;
    float rate = 0.0f;
    int minTime = 0, deltaTime = 0, startDelay = 0;
    int posType = kAreaRect;  // a birth shape of the rectangle when none is given
    // Used by the ring shape only.
    float posRadius2 = 0.0f;
    float velX = 0.0f, velY = 0.0f;
    float velRadius1 = 0.0f, velRadius2 = 0.0f;
    // The vertical scale of the velocity ring; 1 keeps it round.
    float velScale = 1.0f;
    float deltaRed = 0.0f, deltaGreen = 0.0f, deltaBlue = 0.0f;
    float startAngle = 0.0f, startDeltaAngle = 0.0f;  // degrees
};

// Reads the keys over the defaults; the last occurrence of a key counts.
EmitterKeys ReadEmitterKeys(const sSprite& sprite, std::string& ownerName)
{
    EmitterKeys k;
    // All three colours begin as the sprite's own, so an emitter without further colour keys keeps
    // one colour through a particle's life.
    k.startColor = k.centerColor = k.finishColor = sprite.GetColor();
    struct FloatKey {
        const char* name;
        float* value;
    };
    // The table ties each key name to its field in k, so a new float key needs a field and a row
    // here. The pointers lead into the local struct and are used only before it is returned.
    const FloatKey floats[] = {
        {"_floatStartScale", &k.startScale},   {"_floatCenterScale", &k.centerScale},
        {"_floatFinishScale", &k.finishScale}, {"_floatStartRotate", &k.startRotate},
        {"_floatCenterRotate", &k.centerRotate}, {"_floatFinishRotate", &k.finishRotate},
        {"_floatCenterParam", &k.centerParam}, {"_floatDamp", &k.damp},
        {"_floatForceX", &k.forceX},           {"_floatForceY", &k.forceY},
        {"_floatFloorY", &k.floorY},           {"_floatSinAmpl", &k.sinAmpl},
        {"_floatCenterX", &k.centerX},         {"_floatCenterY", &k.centerY},
        {"_floatRate", &k.rate},               {"_floatPosRadius2", &k.posRadius2},
        {"_floatVelX", &k.velX},               {"_floatVelY", &k.velY},
        {"_floatVelRadius1", &k.velRadius1},   {"_floatVelRadius2", &k.velRadius2},
        {"_floatVelScale", &k.velScale},       {"_floatDeltaRed", &k.deltaRed},
        {"_floatDeltaGreen", &k.deltaGreen},   {"_floatDeltaBlue", &k.deltaBlue},
        {"_floatStartAngle", &k.startAngle},   {"_floatStartDeltaAngle", &k.startDeltaAngle},
    };
    struct IntKey {
        const char* name;
        int* value;
    };
    const IntKey ints[] = {
        {"_intRepeat", &k.repeat},   {"_intAdd", &k.add},         {"_intExternalForce", &k.externalForce},
        {"_intSinPeriod", &k.sinPeriod}, {"_intMinTime", &k.minTime}, {"_intDeltaTime", &k.deltaTime},
        {"_intStartDelay", &k.startDelay}, {"_intPosType", &k.posType},
    };
    // Opacity is kept apart from the colours while reading, because PropertyColor would reset it
    // to 255. Joining the two after the loop makes the order of the colour and opacity keys
    // irrelevant.
    int centerAlpha = sprite.GetColor().GetAlpha();
    int finishAlpha = sprite.GetColor().GetAlpha();
    for (const ObjectProperty& property : sprite.properties) {
        const std::string& name = property.name;
        for (const FloatKey& key : floats) {
            if (name == key.name)
                *key.value = PropertyFloat(property.value);
        }
        for (const IntKey& key : ints) {
            if (name == key.name)
                *key.value = PropertyInt(property.value);
        }
        if (name == "_strOwnerName")
            ownerName = property.value;
        else if (name == "_colorItemCenter")
            k.centerColor = PropertyColor(property.value);
        else if (name == "_colorItemFinish")
            k.finishColor = PropertyColor(property.value);
        else if (name == "_intCenterOpacity")
            centerAlpha = PropertyInt(property.value);
        else if (name == "_intFinishOpacity")
            finishAlpha = PropertyInt(property.value);
    }
    k.centerColor = Orvo::Color(k.centerColor, centerAlpha);
    k.finishColor = Orvo::Color(k.finishColor, finishAlpha);
    // Rates and times from the data are held to what the engine's integer
    // arithmetic can count: up to 100,000 particles a second and about
    // three hours.
    k.rate = std::isnan(k.rate) ? 0.0f : std::clamp(k.rate, 0.0f, kMaxEmitterRate);
    // A negative time becomes 0.
    for (int* ms : {&k.minTime, &k.deltaTime, &k.startDelay})
        *ms = std::clamp(*ms, 0, kMaxEmitterTime);
    return k;
}

// The preset from the keys: each group of life-cycle keys only when it
// differs from the preset's defaults.
void BuildPreset(cParticlePreset& preset, Orvo::Image* image, const EmitterKeys& k)
{
    uint16_t flags = kParticleInUse;
    if (k.startAngle != 0.0f || k.startDeltaAngle != 0.0f)
        flags |= kParticleRotated;
    if (k.add != 0)
        flags |= kParticleAdditive;
    if (k.externalForce != 0)
        flags |= kParticleExternalForce;
    // Init comes before the groups below, which add their flags to preset.flags and overwrite the
    // preset's keys.
    preset.Init(image, k.forceX, k.forceY, flags, k.damp, k.centerParam, k.repeat);

    // The exact comparison works because an untouched field holds precisely this literal. One
    // differing value is enough to write all three, since the flag switches on scaling for the
    // whole life.
    if (k.startScale != 1.0f || k.centerScale != 1.0f || k.finishScale != 1.0f) {
        preset.flags |= kParticleTransform;
        preset.keys[0].size = k.startScale;
        preset.keys[1].size = k.centerScale;
        preset.keys[2].size = k.finishScale;
    }
    // The keys give degrees and the preset takes radians, so 90 becomes about 1.57. The flag may
    // already be set by a start angle; setting it again changes nothing.
    if (k.startRotate != 0.0f || k.centerRotate != 0.0f || k.finishRotate != 0.0f) {
        preset.flags |= kParticleRotated;
        preset.keys[0].rotation = k.startRotate * kUiDegreesToRadians;
        preset.keys[1].rotation = k.centerRotate * kUiDegreesToRadians;
        preset.keys[2].rotation = k.finishRotate * kUiDegreesToRadians;
    }
    const Orvo::Color* colors[3] = {&k.startColor, &k.centerColor, &k.finishColor};
    using Channel = int (Orvo::Color::*)() const;
    struct ChannelKey {
        Channel get;
        float sParticleKey::*key;
    };
    // Pairs the getter of each colour channel with the preset field it fills, so one loop handles
    // all four.
    const ChannelKey channels[] = {{&Orvo::Color::GetRed, &sParticleKey::red},
                                   {&Orvo::Color::GetGreen, &sParticleKey::green},
                                   {&Orvo::Color::GetBlue, &sParticleKey::blue},
                                   {&Orvo::Color::GetAlpha, &sParticleKey::alpha}};
    for (const ChannelKey& channel : channels) {
        // A channel is written when at least one of its three values is not 255. With green at 128
        // in all three colours and the rest at 255, only the green keys are set, and the other
        // channels keep the preset's defaults.
        bool allOpaque = true;
        for (const Orvo::Color* c : colors)
            allOpaque = allOpaque && (c->*channel.get)() == 255;
        if (allOpaque)
            continue;
        preset.flags |= kParticleColorize;
        for (int i = 0; i < 3; ++i)
            preset.keys[i].*channel.key = float((colors[i]->*channel.get)());
    }
    if (k.floorY != 0.0f) {
        preset.flags |= kParticleBounce;
        preset.floorLine = k.floorY;
    }
    if (k.sinPeriod != 0) {
        preset.flags |= kParticleSway;
        preset.swayPeriod = k.sinPeriod;
        preset.swayAmplitude = k.sinAmpl;
    }
    // One coordinate other than 0 is enough; the other is then taken over as 0.
    if (k.centerX != 0.0f || k.centerY != 0.0f) {
        preset.flags |= kParticleMatrix;
        preset.pivotX = k.centerX;
        preset.pivotY = k.centerY;
    }
}

// Where the particles appear, from the shape number and the rectangle.
cEmitterArea BirthArea(int posType, float posRadius2, int x, int y, int width, int height)
{
    cEmitterArea area;
    const float fx = float(x), fy = float(y), w = float(width), h = float(height);
    switch (posType) {
    case kAreaPoint:
        area.SetPoint(fx, fy);
        break;
    // The segment is given the width and height themselves, whereas the rectangle below is given
    // its opposite corner.
    case kAreaSegment:
        area.SetSegment(fx, fy, w, h);
        break;
    case kAreaRing: {
        // An elliptic ring fitted to the rectangle; a rectangle without
        // width keeps the ring round.
        const float halfW = std::fabs(w) / 2.0f, halfH = std::fabs(h) / 2.0f;
        // Testing halfW avoids a division by zero. A rectangle of 200 by 100 at the origin has its
        // ring centred at (100, 50) with radius 100 and a vertical scale of 0.5.
        const float yScale = halfW > 0.0f ? halfH / halfW : 1.0f;
        area.SetRing(fx + halfW, fy + halfH, halfW, posRadius2, 1.0f, yScale);
        break;
    }
    // An unknown shape number falls back to the rectangle too.
    default:
        area.SetRect(fx, fy, fx + w, fy + h);
        break;
    }
    return area;
}

}  // namespace

void cEmitterInterface::ReadOwnProperties()
{
    // The rectangle, image and colour must already be applied, since the preset and the birth area
    // are built from them.
    const EmitterKeys k = ReadEmitterKeys(*this, ownerName);
    BuildPreset(preset, image, k);

    // Velocities are described by an area as well: a ring around (velX, velY), which shrinks to
    // that single point while both radii are 0.
    cEmitterArea velocityArea;
    velocityArea.SetRing(k.velX, k.velY, k.velRadius1, k.velRadius2, 1.0f, k.velScale);
    const cEmitterArea birthArea = BirthArea(k.posType, k.posRadius2, x, y, width, height);
    // The emitter gets the address of the preset member, so BuildPreset has to run first.
    emitter.Start(-1, birthArea, velocityArea, k.rate, &preset, k.minTime, k.deltaTime, k.startDelay);
    emitter.SetColorRanges(k.deltaRed, k.deltaGreen, k.deltaBlue);
    emitter.SetParticleRotation(k.startAngle * kUiDegreesToRadians, k.startDeltaAngle * kUiDegreesToRadians);
    // The owner may not be in the list yet; the search then fails without harm, and Update repeats
    // it.
    FindHost();
}

void cEmitterInterface::FindHost()
{
    // Cleared first, so that a missing owner, or an object of that name but another type, leaves
    // no host. The emitter is told the result in either case and cannot keep an earlier system.
    // Once found, the host is not looked up again by Update, so the owner has to outlive its use
    // here.
    host = nullptr;
    if (OwnerList() != nullptr) {
        if (auto* owner = dynamic_cast<cParticleInterface*>(FindObjectByName(ownerName, *OwnerList())))
            host = &owner->system;
    }
    emitter.SetSystem(host);
}

void cEmitterInterface::Update(int)
{
    // A hidden emitter adds no particles, but those already in the host's system live on there.
    if (!IsVisible())
        return;
    // The update that finds the host emits nothing; emission begins with the next one.
    if (host == nullptr) {
        FindHost();
        return;
    }
    emitter.Update();
}
