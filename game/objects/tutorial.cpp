// cTutorial: the shared preset, the hero's range, talking and resting.
#include "game/objects/tutorial.hpp"

#include <memory>

#include "game/world/math_helpers.hpp"
#include "game/world/transfer.hpp"
#include "game/world/world.hpp"

// Runs a character that gestures and talks while the hero is near and asks the level context to
// show its tip. Init takes one shared preset from the context's list, loading it on first use,
// then plays its animation table and copies its talk sound. Update steps the animation, tests the
// hero's distance with HeroInRange and picks a random talk gesture or goes back to idle. Without a
// preset or a hero it only animates.
void cTutorialPreset::Load(const std::string& presetName, const std::string& iniPath)
{
    cPreset::Load(presetName, iniPath);
    const char* const sections[kTutorialActionCount] = {"idle",   "speak0", "speak1",      "speak2",       "speak3",
                                                        "speak4", "speak5", "direct_left", "direct_right", "direct_up"};
    for (int i = 0; i < kTutorialActionCount; ++i)
        ReadAnimDesc(iniPath, sections[i], animations[i]);
    LoadAmbientSound(talk, "snd_talk", iniPath);
    talk.last = 0;
}

cTutorialPreset* GetTutorialPreset(cPresetList& presets)
{
    // An entry under this key that is not a tutorial preset counts as not found, and a new one is
    // appended.
    if (auto* found = dynamic_cast<cTutorialPreset*>(FindPreset(presets, kTutorialPresetKey)))
        return found;
    auto preset = std::make_unique<cTutorialPreset>();
    preset->Load(kTutorialPresetKey, kTutorialIniPath);
    presets.push_back(std::move(preset));
    return static_cast<cTutorialPreset*>(presets.back().get());
}

cTutorial::cTutorial() = default;

std::unique_ptr<cInstance> cTutorial::Create() { return std::make_unique<cTutorial>(); }

bool cTutorial::Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    if (id == PROP_TUTORIAL_TIP_KEY) {
        TransferString(read, buffer, tipKey);
        return true;
    }
    return cActionUnit::Transfer(id, read, text, buffer, typeCode);
}

void cTutorial::Init()
{
    cActionUnit::Init();
    if (world == nullptr || world->GetOwner() == nullptr)
        return;
    preset = GetTutorialPreset(world->GetOwner()->GetPresets());
    SetAnimTable(preset->animations);
    SetAction(TUTORIAL_IDLE, true, false, true);
    // A copy, so that UpdateAmbientSound works on this guide's sound state and not on the shared
    // preset's.
    talk = preset->talk;
}

bool cTutorial::HeroInRange(float margin)
{
    cInstance* hero = world != nullptr && world->GetOwner() != nullptr ? world->GetOwner()->GetHero() : nullptr;
    if (hero == nullptr)
        return false;
    vec2 origin, size;
    hero->GetLocalBox(origin, size);
    const float heroLeft = hero->GetX() + origin.x, heroTop = hero->GetY() + origin.y;
    const float left = x + offsetX - margin, top = y + offsetY - margin;
    const float right = x + offsetX + width + margin, bottom = y + offsetY + height + margin;
    // With margin 150 a guide spanning x 400 to 500 reaches from 250 to 650: a hero whose right
    // edge is at 250 is out, at 251 in.
    return heroLeft < right && heroLeft + size.x > left && heroTop < bottom && heroTop + size.y > top;
}

void cTutorial::Update()
{
    const bool turned = StepAnimation(player);
    cContext* context = world != nullptr ? world->GetOwner() : nullptr;
    if (context == nullptr || context->GetHero() == nullptr || preset == nullptr)
        return;
    const bool shown = context->IsTutorialMessageShown();
    // The reach grows once a tip is up: a hero who came within 150 must get 170 away to end the
    // talk.
    const bool talking = HeroInRange(shown ? kTutorialRangeShown : kTutorialRange);
    if (talking) {
        UpdateAmbientSound(talk);
        context->RequestTutorialTip(tipKey);
        if (action != TUTORIAL_IDLE && !turned)
            return;
        // One of the nine talk animations with equal odds: 1 + (r x 9) >> 15.
        const int r = NextRandom(gRandomState, 32768);
        // The top draw, 32767, gives 294903 >> 15 = 8 and so action 9, the last table entry.
        SetAction(uint8_t(TUTORIAL_SPEAK0 + ((r * 9) >> 15)), false, false, false);
        return;
    }
    if (action != TUTORIAL_IDLE && turned)
        SetAction(TUTORIAL_IDLE, true, false, false);
}
