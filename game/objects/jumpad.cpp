// cJumpad: the kind presets, throwing the hero, the springy wobble and
// breath, and drawing the deformed pad.
#include "game/objects/jumpad.hpp"

#include <algorithm>
#include <cmath>

#include "framework/base/debug_printf.hpp"
#include "game/hero/hero.hpp"
#include "game/objects/enemy_unit.hpp"
#include "game/objects/jumpad_back.hpp"
#include "game/objects/preset_ini.hpp"
#include "game/world/folder.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"

namespace {

// Pi at float precision, as the wobble formulas use it.
constexpr float kPi = 3.1415927f;
// Straight up from the pad's centre, in the screen's angle (y down).
constexpr float kUpAngle = 4.712389f;
// A pad that turns gets this category and one that stands still gets kFixedCategory; OnContact
// throws only from the second.
constexpr uint16_t kTurningCategory = 8;
constexpr uint16_t kFixedCategory = 0x800;
constexpr size_t kSoundNameMax = 127;
// The upper half of a sphere pad reaches to pi/2 on both sides; the wrap of
// 3 pi / 2 - 0 at float precision lands a hair beyond -pi/2, which still
// counts as the side.
constexpr float kSideSlack = 1e-6f;

// The turn with which the pad's sprite is drawn at angle a (radians).
vec2 Turn(const vec2& v, float a)
{
    // A positive angle turns counter-clockwise on screen: (0, -10), straight up, becomes (-10, 0),
    // to the left, at pi/2.
    const float c = std::cos(a), s = std::sin(a);
    return vec2{v.x * c + v.y * s, -v.x * s + v.y * c};
}

}  // namespace

// Indexed by the map's kind byte, so the order is fixed. Kinds that name the same ini file still
// have keys of their own and are looked up separately.
const JumpadKind kJumpadKinds[kJumpadKindCount] = {
    {"j_ground", "DATA\\OBJECTS\\JUMPAD\\island_ground.ini"},
    {"j_lava_ground", "DATA\\OBJECTS\\JUMPAD\\lava_ground.ini"},
    {"j_lava_air", "DATA\\OBJECTS\\JUMPAD\\lava_air.ini"},
    {"j_explode", "DATA\\OBJECTS\\JUMPAD\\explode.ini"},
    {"j_forest_ground", "DATA\\OBJECTS\\JUMPAD\\forest_ground.ini"},
    {"j_forest_air", "DATA\\OBJECTS\\JUMPAD\\forest_air.ini"},
    {"j_forest_explode", "DATA\\OBJECTS\\JUMPAD\\explode.ini"},
    {"j_ice_explode", "DATA\\OBJECTS\\JUMPAD\\explode.ini"},
    {"j_ice_ground", "DATA\\OBJECTS\\JUMPAD\\ice_ground.ini"},
    {"j_ice_air", "DATA\\OBJECTS\\JUMPAD\\ice_air.ini"},
    {"j_ice_sphere", "DATA\\OBJECTS\\JUMPAD\\ice_sphere.ini"},
    {"j_desert_explode", "DATA\\OBJECTS\\JUMPAD\\explode.ini"},
    {"j_desert_ground", "DATA\\OBJECTS\\JUMPAD\\desert_ground.ini"},
    {"j_desert_sphere", "DATA\\OBJECTS\\JUMPAD\\desert_sphere.ini"},
    {"j_desert_rotate", "DATA\\OBJECTS\\JUMPAD\\desert_rotate.ini"},
};

// ---- the preset

void cJumpadPreset::Load(const std::string& presetName, const std::string& iniPath)
{
    cPreset::Load(presetName, iniPath);
    ReadAnimDesc(iniPath, "idle", idle);
    ReadAnimDesc(iniPath, "active", active);
    offsetSkew = uint8_t(PresetIniInt(iniPath, "offset", "skew"));
    // A period of 0 switches its effect off, here as well as for deform and breath; Wobble and
    // Breathe test for it before dividing.
    offsetPeriod = uint32_t(PresetIniInt(iniPath, "offset", "period"));
    offsetDelta = PresetIniFloat(iniPath, "offset", "delta");
    deformPeriod = uint32_t(PresetIniInt(iniPath, "deform", "period"));
    deformDelta = PresetIniFloat(iniPath, "deform", "delta");
    breathPeriod = uint32_t(PresetIniInt(iniPath, "breath", "period"));
    breathDelta = PresetIniFloat(iniPath, "breath", "delta");
    destroy = uint8_t(PresetIniInt(iniPath, "options", "destroy"));
    animate = uint8_t(PresetIniInt(iniPath, "options", "animate"));
    sphere = uint8_t(PresetIniInt(iniPath, "options", "sphere"));
    time = uint32_t(PresetIniInt(iniPath, "options", "time"));
    char text[513];
    // Cleared first so that a file without the entry leaves the pad silent and keeps no earlier
    // name.
    sound.clear();
    if (IniGetString(iniPath, "options", "sound", text, 512))
        sound = std::string(text).substr(0, kSoundNameMax);
}

cJumpadPreset* GetJumpadPreset(const std::string& key, cPresetList& presets, const std::string& iniPath)
{
    return FindOrLoadPreset<cJumpadPreset>(presets, key, iniPath);
}

// ---- the pad

cJumpad::cJumpad() = default;

std::unique_ptr<cInstance> cJumpad::Create() { return std::make_unique<cJumpad>(); }

bool cJumpad::Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (id) {
    case PROP_JUMPAD_KICK_X: TransferI16(read, text, buffer, kickX); return true;
    case PROP_JUMPAD_KICK_Y: TransferI16(read, text, buffer, kickY); return true;
    case PROP_JUMPAD_BOOST_DURATION: TransferU16(read, text, buffer, boostDuration); return true;
    case PROP_JUMPAD_KIND:
        TransferByte(read, text, buffer, kind);
        // Reported only when reading. The value is kept and the call still returns true, so
        // loading goes on and Init deals with the pad.
        if (read && kind >= kJumpadKindCount)
            OutputDebugPrintf("jump pad: kind %u is not a pad kind; the pad is left out\n", unsigned(kind));
        return true;
    case PROP_JUMPAD_BOOST_X: TransferI16(read, text, buffer, boostX); return true;
    case PROP_JUMPAD_BOOST_Y: TransferI16(read, text, buffer, boostY); return true;
    case PROP_JUMPAD_TURN_SPEED: TransferU16(read, text, buffer, turnSpeed); return true;
    default: return cUnit::Transfer(id, read, text, buffer, typeCode);
    }
}

void cJumpad::StartIdle()
{
    if (preset == nullptr)
        return;
    SetAnimationDesc(player, &preset->idle, true);
    StartAnimation(player, 0, true, false);
}

void cJumpad::Init()
{
    InitAtPosition();
    preset = nullptr;
    // A pad of an unknown kind has no preset: it neither shows, nor holds
    // the hero, nor throws.
    if (kind >= kJumpadKindCount || world == nullptr || world->GetOwner() == nullptr) {
        collisionCategory = 0;
        return;
    }
    preset = GetJumpadPreset(kJumpadKinds[kind].presetKey, world->GetOwner()->GetPresets(), kJumpadKinds[kind].iniPath);
    StartIdle();
    // The turn speed alone decides the category, so it has to be loaded before Init runs.
    collisionCategory = turnSpeed != 0 ? kTurningCategory : kFixedCategory;
}

// Returns to idle with no wobble pending and the breath at its start, so a pad reset in mid-throw
// shows no leftover movement.
void cJumpad::Reset()
{
    cUnit::Reset();
    state = JUMPAD_IDLE;
    StartIdle();
    launchTimer = 0;
    breathPhase = 0;
}

// A pad without "animate" keeps its idle animation running while active; the end of that
// animation's current cycle then brings it back to idle in Update.
void cJumpad::EnterActive()
{
    if (state == JUMPAD_ACTIVE)
        return;
    state = JUMPAD_ACTIVE;
    if (preset != nullptr && preset->animate != 0) {
        SetAnimationDesc(player, &preset->active, true);
        StartAnimation(player, 0, false, false);
    }
}

void cJumpad::OnContact(cInstance* other)
{
    // Requiring idle keeps a hero who stays in contact from being thrown again before the pad has
    // recovered.
    if (turnSpeed != 0 || state != JUMPAD_IDLE || other == nullptr || other->GetProto() == nullptr ||
        other->GetProto()->type != kTypeHero)
        return;
    if (auto* hero = dynamic_cast<cHero*>(other))
        Launch(hero);
}

// Kick and boost are stored in hundredths, so 1250 means 12.5. The pad reacts only if the hero
// accepts the impulse; a refused one leaves it idle and ready for the next contact.
void cJumpad::Launch(cHero* hero)
{
    if (preset == nullptr || hero == nullptr)
        return;
    const vec2 kick{float(kickX) / 100.0f, float(kickY) / 100.0f};
    const vec2 boost{float(boostX) / 100.0f, float(boostY) / 100.0f};
    const auto thrown = [&] {
        EnterActive();
        launchTimer = preset->time;
        PlayObjectSound(this, preset->sound, 1.0f);
    };
    if (preset->sphere == 0) {
        // The kick is the boost itself, unturned; the kick properties are
        // not used by such pads.
        if (hero->ApplyImpulse(Turn(boost, rotation * kPi / 180.0f), boost, boostDuration))
            thrown();
        return;
    }
    // A sphere throws away from its centre. With the hero to the right, beta is -pi/2, and a boost
    // of (0, -10) turns into (10, 0).
    const vec2 heroCentre = hero->GetCenter(), centre = GetCenter();
    const float alpha = std::atan2(heroCentre.y - centre.y, heroCentre.x - centre.x);
    // 0 with the hero straight above, -pi/2 to the right, pi/2 to the left.
    const float beta = AngleDifference(kUpAngle, alpha);
    if (beta >= -kPi / 2 - kSideSlack && beta <= kPi / 2 + kSideSlack) {
        if (hero->ApplyImpulse(Turn(boost, beta), Turn(kick, beta), boostDuration)) {
            thrown();
            if (preset->deformPeriod > 0 && preset->time > 0) {
                // The contact side weights the wobble: a hero on top gives 0 across and 1 in
                // height, one at the side the reverse.
                wobbleX = std::fabs(std::sin(beta));
                wobbleY = std::fabs(std::cos(beta));
            }
        }
        return;
    }
    // From below the pad only wobbles, once at a time.
    if (launchTimer == 0) {
        wobbleX = std::fabs(std::sin(beta));
        wobbleY = std::fabs(std::cos(beta));
        // The state stays idle, so the hero can still be thrown from above while this wobble runs.
        launchTimer = preset->time;
    }
}

// The signs cancel over the four corners, so the pad changes size around a fixed centre: hx 3 adds
// 3, -3, -3 and 3 across.
void cJumpad::AddMirrored(float hx, float hy)
{
    const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int c = 0; c < 4; ++c) {
        deformation[2 * c] += signs[c][0] * hx;
        deformation[2 * c + 1] += signs[c][1] * hy;
    }
}

// Adds to the deformation that Update has just cleared. The timer runs down from the preset's
// time, and t / T fades the swing linearly to nothing.
void cJumpad::Wobble()
{
    if (launchTimer == 0)
        return;
    // Counted down in steps of 10 and stopped at or below 0, so a time that
    // is not a multiple of 10 ends as well.
    launchTimer = launchTimer > 10 ? launchTimer - 10 : 0;
    // The last step adds nothing, so the pad ends undeformed. The second test keeps T from being 0
    // in the divisions below.
    if (launchTimer == 0 || preset->time == 0)
        return;
    // The deform period is half a swing. With time 400, period 100 and t 350, the sine is -1 and
    // the fade 0.875.
    const float t = float(launchTimer), T = float(preset->time);
    if (preset->deformPeriod > 0) {
        const float P = float(preset->deformPeriod);
        if (preset->sphere != 0) {
            const float hx = std::sin(kPi * t / P) * wobbleX * width * preset->deformDelta * t / T;
            // The added pi reverses the sign, so the height grows while the width shrinks and the
            // other way round.
            const float hy = std::sin(kPi * t / P + kPi) * wobbleY * height * preset->deformDelta * t / T;
            AddMirrored(hx, hy);
        } else {
            // Only the upper corners move, so a pad standing on the ground keeps its foot in
            // place.
            const float h = std::sin(kPi * t / P) * preset->deformDelta * height * t / T;
            deformation[2 * CORNER_TL + 1] += h;
            deformation[2 * CORNER_TR + 1] += h;
        }
    }
    if (preset->offsetPeriod > 0) {
        const float d = std::cos(kPi * t / float(preset->offsetPeriod)) * preset->offsetDelta * t / T;
        // Without skew all four corners shift alike and the pad bobs as a whole. With it only one
        // side moves, the right one for a mirrored sprite and the left one otherwise, which tips
        // the pad.
        if (preset->offsetSkew == 0) {
            for (int c = 0; c < 4; ++c)
                deformation[2 * c + 1] += d;
        } else if (protoCopy.flags & PROTO_FLIP_X) {
            deformation[2 * CORNER_TR + 1] += d;
            deformation[2 * CORNER_BR + 1] += d;
        } else {
            deformation[2 * CORNER_TL + 1] += d;
            deformation[2 * CORNER_BL + 1] += d;
        }
    }
}

void cJumpad::Breathe()
{
    if (preset->breathPeriod == 0)
        return;
    const uint32_t B = preset->breathPeriod;
    // Advances 10 ms per update and wraps at a full cycle. With a period of 2000 and phase 500 the
    // angle is pi/2: no change across, the full change in height.
    breathPhase = (breathPhase + 10) % B;
    const float a = 2.0f * kPi * float(breathPhase) / float(B);
    AddMirrored(std::cos(a) * width * preset->breathDelta, std::sin(a) * height * preset->breathDelta);
}

// Backdrops are found among the children of the pad's own parent, and each one there gets this
// pad's values. It must run after Wobble and Breathe, when the deformation is complete.
void cJumpad::PassToBackdrops()
{
    if (parent == nullptr)
        return;
    for (uint32_t i = 0; i < parent->GetChildren().count; ++i) {
        auto* back = dynamic_cast<cJumpadBack*>(parent->GetChildren().At<cInstance>(i));
        if (back == nullptr || back->GetProto() == nullptr || back->GetProto()->type != kTypeJumpadBack)
            continue;
        back->SetRotation(rotation);
        back->SetDeformation(deformation);
    }
}

// Turns the pad, steps the animation and rebuilds the deformation from zero. The state change
// comes before the wobble, so a pad may be idle again while it still swings.
void cJumpad::Update()
{
    if (preset == nullptr)
        return;
    // Turn speed is in hundredths of a degree per update: at 150, a rotation of 359.5 wraps to 1.
    if (turnSpeed != 0)
        rotation = std::fmod(rotation + float(turnSpeed) / 100.0f + 360.0f, 360.0f);
    StepAnimation(player);
    const bool ended = player.GetLoops() != player.GetPreviousLoops();
    if (state == JUMPAD_ACTIVE && ended && preset->destroy == 0) {
        state = JUMPAD_IDLE;
        StartIdle();
    }
    // Wobble and Breathe only add, so without clearing the offsets would pile up from update to
    // update.
    std::fill(deformation, deformation + 8, 0.0f);
    Wobble();
    Breathe();
    PassToBackdrops();
    // A pad that destroys itself skips the return to idle above, so it is still active here. It
    // goes in an update where an animation cycle ends and the wobble time has run out, so neither
    // is cut short.
    if (preset->destroy != 0 && launchTimer == 0 && ended && state == JUMPAD_ACTIVE)
        flags &= uint16_t(~INSTANCE_ENABLED);
}

// Passes the corner offsets left by the last Update; the position is divided by 1024 to get the
// cel.
void cJumpad::Draw()
{
    if (preset == nullptr || player.GetDesc() == nullptr || player.GetDesc()->image == nullptr)
        return;
    DrawImage(player.GetDesc()->image, player.GetPosition() / 1024, deformation);
}
