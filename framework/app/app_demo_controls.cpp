// The application's demo playback controls that need more than a field: the
// two jump dialogs and the sound switch. The time last typed into the jump
// dialog is kept as "DemoJumpTime" under the application's settings key; it
// is read and written in the settings store directly, so it is neither
// recorded into nor taken from a demo.
#include <string>
#include <vector>

#include "framework/app/demo_controls.hpp"
#include "framework/app/demo_dialogs.hpp"
#include "framework/app/orvo_app_base.hpp"
#include "platform/system/clock.hpp"
#include "platform/files/settings_store.hpp"

namespace Orvo {

void OrvoAppBase::ShowJumpPointList()
{
    JumpPointListDialog dialog(BuildDemoJumpList(demoJumpPoints, updateCount, demoEndTick, frameTime), updateCount);
    RunDemoDialog(*this, dialog);
    if (const std::optional<int32_t> target = dialog.GetJumpTarget())
        demoJumpTarget = *target;
    nextDrawTick = Platform::TickCount();
}

void OrvoAppBase::ShowJumpToTime()
{
    // The settings key counts as open when it exists; without an
    // application key there is none.
    std::string keyPath, valueName;
    SplitValueName(kDemoJumpTimeValue, keyPath, valueName);
    Platform::SettingsStore* store = GetSettingsStore();
    auto keyOpens = [&] { return !registryKey.empty() && store->KeyExists(keyPath); };

    std::string remembered;
    Platform::SettingValue value;
    if (keyOpens() && store->GetValue(keyPath, valueName, value))
        remembered = LimitStoredJumpTime(std::string(value.data.begin(), value.data.end()));

    JumpToTimeDialog dialog(remembered);
    RunDemoDialog(*this, dialog);
    if (dialog.IsConfirmed()) {
        const std::string& typed = dialog.GetTypedTime();
        if (keyOpens()) {
            // Stored as a string value with its terminating NUL.
            store->SetValue(keyPath, valueName, uint32_t(REG_SZ), typed.c_str(), typed.size() + 1);
        }
        demoJumpTarget = DemoJumpTargetForTime(typed, demoEndTick, frameTime);
    }
    nextDrawTick = Platform::TickCount();
}

void OrvoAppBase::ToggleDemoSound()
{
    DemoVolume music{GetMusicVolume(), musicVolume, savedMusicVolume};
    const double musicTarget = ToggleDemoVolume(music);
    savedMusicVolume = music.saved;
    SetMusicVolume(musicTarget);

    DemoVolume effects{GetSfxVolume(), sfxVolume, savedSfxVolume};
    const double effectsTarget = ToggleDemoVolume(effects);
    savedSfxVolume = effects.saved;
    SetSfxVolume(effectsTarget);
}

}  // namespace Orvo
