// cCheckpoint: the shared animations, the idle cycle and waking up.
#include "game/objects/checkpoint.hpp"

#include <memory>

#include "game/world/sound_table.hpp"
#include "game/world/unit.hpp"
#include "game/world/world.hpp"

void cCheckpointPreset::Load(const std::string& presetName, const std::string& iniPath)
{
    // The slot index is the action number, so this list has to keep the order of
    // eCheckpointAction: slot 0 is "sleep", slot 2 "idle1", slot 7 "idle6".
    cPreset::Load(presetName, iniPath);
    const char* const sections[kCheckpointActionCount] = {"sleep", "wake_up", "idle1", "idle2",
                                                          "idle3", "idle4",   "idle5", "idle6"};
    for (int i = 0; i < kCheckpointActionCount; ++i)
        ReadAnimDesc(iniPath, sections[i], animations[i]);
}

cCheckpointPreset* GetCheckpointPreset(cPresetList& presets)
{
    // The cast also fails for a preset of another type under this key; such an entry counts as not
    // found and a new one is appended.
    if (auto* found = dynamic_cast<cCheckpointPreset*>(FindPreset(presets, kCheckpointPresetKey)))
        return found;
    auto preset = std::make_unique<cCheckpointPreset>();
    preset->Load(kCheckpointPresetKey, kCheckpointIniPath);
    presets.push_back(std::move(preset));
    return static_cast<cCheckpointPreset*>(presets.back().get());
}

cCheckpoint::cCheckpoint()
{
    collisionCategory = 8;
}

std::unique_ptr<cInstance> cCheckpoint::Create() { return std::make_unique<cCheckpoint>(); }

void cCheckpoint::Init()
{
    cActionUnit::Init();
    activated = 0;
    // Without a level context the preset keeps its null, which Update and OnContact test before
    // they act.
    if (world == nullptr || world->GetOwner() == nullptr)
        return;
    preset = GetCheckpointPreset(world->GetOwner()->GetPresets());
    SetAnimTable(preset->animations);
    SetAction(CHECKPOINT_SLEEP, true, false, true);
}

void cCheckpoint::Update()
{
    cActionUnit::Update();
    if (preset == nullptr || player.GetLoops() == player.GetPreviousLoops())
        return;
    // One of the six idles with equal odds: 2 + (r x 6) >> 15.
    uint8_t next = CHECKPOINT_SLEEP;
    // A draw of 0 gives action 2 and 32767 gives 2 + 5 = 7, the last slot of the table.
    if (activated != 0)
        next = uint8_t(CHECKPOINT_IDLE1 + ((NextRandom(gRandomState, 32768) * 6) >> 15));
    SetAction(next, false, false, false);
}

void cCheckpoint::OnContact(cInstance* other)
{
    if (other == nullptr || other->GetProto() == nullptr || other->GetProto()->type != kTypeHero || activated != 0 ||
        preset == nullptr)
        return;
    activated = 1;
    SetAction(CHECKPOINT_WAKE_UP, false, false, false);
    // A non-null preset means that Init found a world with an owner, so this line leans on the
    // preset test above.
    if (auto* hero = dynamic_cast<cUnit*>(world->GetOwner()->GetHero()))
        hero->SetSpawn(vec2{x, y});
    PlayObjectSound(this, "CHECKPOINT", 1.0f);
}
