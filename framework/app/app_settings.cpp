// The application's settings: typed values below "SOFTWARE\" + registryKey
// in the settings store, and the values StoreSettings and RestoreSettings
// keep there.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "framework/app/orvo_app_base.hpp"
#include "framework/base/common.hpp"
#include "platform/files/settings_store.hpp"

namespace Orvo {

namespace {

void PutLittleEndian(uint8_t (&b)[4], uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(v >> (8 * i));
}

}  // namespace

Platform::SettingsStore* OrvoAppBase::GetSettingsStore()
{
    return settingsStore ? settingsStore : &Platform::SettingsStore::Default();
}

void OrvoAppBase::SplitValueName(const std::string& name, std::string& keyPath, std::string& valueName) const
{
    keyPath = "SOFTWARE\\" + registryKey;
    while (!keyPath.empty() && (keyPath.back() == '\\' || keyPath.back() == '/'))
        keyPath.pop_back();
    const size_t slash = name.rfind('\\');
    if (slash == std::string::npos) {
        valueName = name;
    } else {
        keyPath += "\\" + name.substr(0, slash);
        valueName = name.substr(slash + 1);
    }
}

bool OrvoAppBase::RegistryPutRaw(const std::string& name, int type, const uint8_t* data, int size)
{
    if (registryKey.empty() || size < 0)
        return false;
    // A demo plays back the recorded result; the store is not touched.
    if (playingDemo)
        return PlayRegistryWrite();
    std::string keyPath, valueName;
    SplitValueName(name, keyPath, valueName);
    // A write that does not reach the file reports failure.
    const bool written = GetSettingsStore()->SetValue(keyPath, valueName, uint32_t(type), data, size_t(size));
    RecordRegistryWrite(written);
    return written;
}

bool OrvoAppBase::RegistryWriteString(const std::string& name, const std::string& value)
{
    return RegistryPutRaw(name, REG_SZ, reinterpret_cast<const uint8_t*>(value.data()), int(value.size()));
}

bool OrvoAppBase::RegistryWriteInteger(const std::string& name, int value)
{
    uint8_t bytes[4];
    PutLittleEndian(bytes, uint32_t(value));
    return RegistryPutRaw(name, REG_DWORD, bytes, 4);
}

bool OrvoAppBase::RegistryWriteBoolean(const std::string& name, bool value)
{
    return RegistryWriteInteger(name, value ? 1 : 0);
}

bool OrvoAppBase::RegistryGetRaw(const std::string& name, int* type, uint8_t* data, int* size)
{
    if (registryKey.empty() || size == nullptr || *size < 0)
        return false;
    if (playingDemo)
        return PlayRegistryRead(type, data, size);
    std::string keyPath, valueName;
    SplitValueName(name, keyPath, valueName);
    Platform::SettingValue value;
    // A value larger than the caller's buffer is not cut: the read fails
    // and nothing is written.
    if (!GetSettingsStore()->GetValue(keyPath, valueName, value) || value.data.size() > size_t(*size) ||
        (data == nullptr && !value.data.empty())) {
        RecordRegistryRead(false, 0, nullptr, 0);
        return false;
    }
    RecordRegistryRead(true, int(value.type), value.data.data(), int(value.data.size()));
    if (!value.data.empty())
        std::memcpy(data, value.data.data(), value.data.size());
    *size = int(value.data.size());
    if (type != nullptr)
        *type = int(value.type);
    return true;
}

bool OrvoAppBase::RegistryReadInteger(const std::string& name, int* value)
{
    uint8_t bytes[4];
    int type = 0;
    int size = 4;
    if (!RegistryGetRaw(name, &type, bytes, &size) || type != REG_DWORD || size != 4)
        return false;
    *value = int(uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
                 (uint32_t(bytes[3]) << 24));
    return true;
}

bool OrvoAppBase::RegistryReadBoolean(const std::string& name, bool* value)
{
    int v = 0;
    if (!RegistryReadInteger(name, &v))
        return false;
    *value = v != 0;
    return true;
}

bool OrvoAppBase::RegistryReadString(const std::string& name, std::string* value, int maxLength)
{
    if (maxLength < 0)
        return false;
    std::string buffer(size_t(maxLength), '\0');
    int type = 0;
    int size = maxLength;
    if (!RegistryGetRaw(name, &type, reinterpret_cast<uint8_t*>(buffer.data()), &size) || type != REG_SZ)
        return false;
    // The string ends at its stored length (or an embedded terminator).
    buffer.resize(size_t(size));
    const size_t nul = buffer.find('\0');
    if (nul != std::string::npos)
        buffer.resize(nul);
    *value = buffer;
    return true;
}

void OrvoAppBase::RegistryEraseValue(const std::string& name)
{
    if (registryKey.empty())
        return;
    std::string keyPath, valueName;
    SplitValueName(name, keyPath, valueName);
    GetSettingsStore()->DeleteValue(keyPath, valueName);
}

void OrvoAppBase::WriteRendererError(const std::string& name, const std::string& text)
{
    std::lock_guard<std::mutex> guard(rendererErrorLock);
    if (text == rendererErrorWritten)
        return;
    // A write kept pending behind another program's lock counts as written.
    if (RegistryWriteString(name, text))
        rendererErrorWritten = text;
}

namespace {

// While the program runs, a settings write waits this long for a lock
// another program holds (as the saves of the player files do) and is then
// kept pending, written by the update loop once the lock is free.
constexpr int kPlaySettingsLockWaitMs = 500;
// At the end the pending changes wait this long more, then go to the
// settings file's journal, written at the next start: the end never waits
// on another program.
constexpr int kFinalSettingsLockWaitMs = 1000;
// The start waits this long for the locks to write a journal left by an
// earlier run; it stays for a later start otherwise.
constexpr int kJournalMergeWaitMs = 1000;

struct KeptSetting {
    const char* name;
    int value;  // as stored
};

}  // namespace

// The settings StoreSettings keeps, in its order, with their values now.
static std::vector<KeptSetting> KeptSettings(const OrvoAppBase& app)
{
    return {
        {"MusicVolume", int(app.musicVolume * 100)},
        {"SfxVolume", int(app.sfxVolume * 100)},
        {"Muted", app.muteCount - app.autoMuteCount > 0 ? 1 : 0},
        {"ScreenMode", app.windowed ? 0 : 1},
        {"PreferredX", app.preferredX},
        {"PreferredY", app.preferredY},
        {"CustomCursors", app.customCursors ? 1 : 0},
        {"WaitForVSync", app.waitForVSync ? 1 : 0},
    };
}

void OrvoAppBase::StoreSettings()
{
    // The settings are stored at the end of the run, all in one write after
    // those pending: the first change waits a moment for a lock another
    // program holds, the rest join it, and what cannot be written at the
    // last wait is kept in the journal for the next start.
    Platform::SettingsStore* store = GetSettingsStore();
    const int deferAfterMs = store->DeferAfterMs();
    // A second store at the end (Shutdown's, then Start's) does not wait
    // again for a lock the first found held.
    store->SetDeferAfterMs(store->KeptInJournal() ? 1 : kPlaySettingsLockWaitMs);
    // Only what this run changed is written: another program sharing the
    // settings may have changed the rest since this one read them.
    for (const KeptSetting& setting : KeptSettings(*this)) {
        auto kept = settingsKept.find(setting.name);
        if (kept != settingsKept.end() && kept->second.value == setting.value) {
            if (kept->second.stored)
                continue;
            // Not in the store when this run began: written unless another
            // program stored it since.
            int stored = 0;
            if (RegistryReadInteger(setting.name, &stored)) {
                kept->second.stored = true;
                continue;
            }
        }
        if (RegistryWriteInteger(setting.name, setting.value))
            settingsKept[setting.name] = {setting.value, true};
    }
    // The run ends normally: always this run's own news.
    RegistryWriteInteger("InProgress", 0);
    FinishPendingSettings();
    store->SetDeferAfterMs(deferAfterMs);
}

void OrvoAppBase::FinishPendingSettings()
{
    if (settingsRestored && !playingDemo && !registryKey.empty()) {
        Platform::SettingsStore* store = GetSettingsStore();
        store->FinishPending(store->KeptInJournal() ? 0 : kFinalSettingsLockWaitMs);
    }
}

void OrvoAppBase::SettingsAppliedAtStart(std::initializer_list<const char*> names)
{
    if (!settingsRestored)
        return;
    for (const KeptSetting& setting : KeptSettings(*this)) {
        const bool named = names.size() == 0 || std::any_of(names.begin(), names.end(), [&](const char* name) {
                               return std::strcmp(name, setting.name) == 0;
                           });
        if (named)
            settingsKept[setting.name].value = setting.value;  // whether it was stored stays as found
    }
}

void OrvoAppBase::RestoreSettings()
{
    settingsRestored = true;
    registryKey = GetString("RegistryKey", registryKey);
    if (registryKey.empty())
        return;
    // Changes an earlier run could not write at its end come first (a demo
    // being played leaves the store as it is).
    if (!playingDemo)
        GetSettingsStore()->MergeJournal(kJournalMergeWaitMs);
    // From now on a held lock never stalls the run.
    GetSettingsStore()->SetDeferAfterMs(kPlaySettingsLockWaitMs);

    // Which of the settings StoreSettings keeps the store held.
    std::set<std::string> found;
    auto read = [&](const char* name, int& value) {
        if (!RegistryReadInteger(name, &value))
            return false;
        found.insert(name);
        return true;
    };
    int value = 0;
    if (read("MusicVolume", value))
        musicVolume = value / 100.0;
    if (read("SfxVolume", value))
        sfxVolume = value / 100.0;
    // Only the user's own mute is stored; anything but 0 means muted once.
    if (read("Muted", value))
        muteCount = value != 0 ? 1 : 0;
    if (read("ScreenMode", value))
        windowed = value == 0;
    // A stored position beyond any desktop is brought within reach (-1, the
    // centre, stays as it is).
    constexpr int kMaxWindowCoordinate = 1 << 20;
    if (read("PreferredX", value))
        preferredX = std::clamp(value, -kMaxWindowCoordinate, kMaxWindowCoordinate);
    if (read("PreferredY", value))
        preferredY = std::clamp(value, -kMaxWindowCoordinate, kMaxWindowCoordinate);
    if (read("CustomCursors", value))
        EnableCustomCursors(value != 0);
    bool vsync = false;
    if (RegistryReadBoolean("WaitForVSync", &vsync)) {
        waitForVSync = vsync;
        found.insert("WaitForVSync");
    }
    if (RegistryReadInteger("InProgress", &value))
        lastRunCompleted = value == 0;
    settingsKept.clear();
    for (const KeptSetting& setting : KeptSettings(*this))
        settingsKept[setting.name] = {setting.value, found.count(setting.name) != 0};

    if (!screenSaverMode)
        RegistryWriteInteger("InProgress", 1);
}

}  // namespace Orvo
