#include "game/profile/player_files.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "framework/base/player_folder.hpp"
#include "framework/base/debug_printf.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/file_problems.hpp"
#include "platform/files/files.hpp"

namespace {

// The saves are the last of the run (SetFinalPlayerSaves).
bool gFinalSaves = false;

// Files that exist but were not read: what they hold is unknown, so nothing
// may replace them.
std::mutex gGuardLock;
std::set<std::string> gGuarded;
// The digest of the bytes last copied aside for each damaged file, so that a
// file read damaged again before it is replaced is not copied twice.
std::map<std::string, size_t> gSetAside;

void Guard(const std::string& path, bool on)
{
    const std::string resolved = Platform::ResolvePath(path);
    std::lock_guard<std::mutex> lock(gGuardLock);
    if (on)
        gGuarded.insert(resolved);
    else
        gGuarded.erase(resolved);
}

// A file far larger than any the game writes is damaged: it is moved to a
// copy name, under its lock, and the game goes on without it.
void MoveAsideTooLarge(const std::string& path, const std::string& why, bool underLock)
{
    OutputDebugPrintf("%s is not read: %s\n", path.c_str(), why.c_str());
    Platform::HeldFileProblems held;  // told once the lock is let go
    Platform::KeptFileLock lock;
    std::string kept, error;
    // The game waits no longer for the lock than a save does while it runs.
    if (!underLock && lock.Lock(path, error, gFinalSaves ? kFinalLockWaitMs : kPlayLockWaitMs)) {
        // Another process may have put a good file in its place meanwhile;
        // a save merges with that one.
        std::vector<uint8_t> none;
        std::string again;
        if (Platform::ReadKeptFile(path, none, again) != Platform::FileRead::TooLarge)
            return;
    }
    if ((underLock || lock.IsLocked()) && Platform::MoveDamagedFile(path, kept, error)) {
        Guard(path, false);
        Platform::ReportFileProblem(Platform::FileProblem::TooLarge, path, kept);
        return;
    }
    // Left in place, it is not written over either.
    Guard(path, true);
    Platform::ReportFileProblem(Platform::FileProblem::Unreadable, path, why + "; " + error);
}

}  // namespace

bool ReadPlayerFile(const std::string& path, std::vector<uint8_t>& bytes, bool underLock)
{
    bytes.clear();
    // Without a folder of player files there is none to read (the player
    // was told at the start).
    if (!Orvo::GetPlayerFolderProblem().empty())
        return false;
    std::string error;
    switch (Platform::ReadKeptFile(path, bytes, error)) {
    case Platform::FileRead::Read:
        Guard(path, false);
        return true;
    case Platform::FileRead::Missing:
        Guard(path, false);
        return false;
    case Platform::FileRead::Unreadable:
        break;
    case Platform::FileRead::TooLarge:
        MoveAsideTooLarge(path, error, underLock);
        return false;
    }
    Guard(path, true);
    Platform::ReportFileProblem(Platform::FileProblem::Unreadable, path, error);
    return false;
}

void SetAsideDamagedFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string resolved = Platform::ResolvePath(path);
    const size_t digest =
        std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    {
        std::lock_guard<std::mutex> lock(gGuardLock);
        auto it = gSetAside.find(resolved);
        if (it != gSetAside.end() && it->second == digest)
            return;  // these bytes are kept already
    }
    std::string kept, error;
    if (Platform::WriteDamagedCopy(path, bytes, kept, error)) {
        {
            std::lock_guard<std::mutex> lock(gGuardLock);
            gSetAside[resolved] = digest;
        }
        Platform::ReportFileProblem(Platform::FileProblem::SetAside, path, kept);
        return;
    }
    // Without a copy, replacing it would lose what could not be read.
    Guard(path, true);
    Platform::ReportFileProblem(Platform::FileProblem::SaveFailed, Platform::DamagedCopyName(path, 1), error);
}

bool MayReplacePlayerFile(const std::string& path)
{
    bool guarded = false;
    {
        const std::string resolved = Platform::ResolvePath(path);
        std::lock_guard<std::mutex> lock(gGuardLock);
        guarded = gGuarded.count(resolved) != 0;
    }
    if (guarded)
        OutputDebugPrintf("%s was not read: it is not saved over\n", path.c_str());
    return !guarded;
}

namespace {

// The saves deferred because another program held the file's lock, by the
// file's resolved path: the save to run again and when it is next due.
// Used on the main thread only.
struct DeferredSave {
    std::function<bool()> save;
    int64_t dueMs = 0;
};
std::map<std::string, DeferredSave> gDeferred;
bool gRetrying = false;  // a deferred save runs: it does not wait for the lock

}  // namespace

void ReportFailedSave(const std::string& path, const std::string& error)
{
    Platform::ReportFileProblem(Platform::FileProblem::SaveFailed, path, error, gFinalSaves);
}

bool LockAndReadPlayerFile(const std::string& path, Platform::KeptFileLock& lock, std::vector<uint8_t>& bytes,
                           std::function<bool()> retry, std::function<std::vector<uint8_t>()> keep)
{
    if (!MayReplacePlayerFile(path))
        return false;
    if (const std::string why = Orvo::GetPlayerFolderProblem(); !why.empty()) {
        ReportFailedSave(path, why);
        return false;
    }
    std::string error;
    const int waitMs = gFinalSaves ? kFinalLockWaitMs : gRetrying ? 0 : kPlayLockWaitMs;
    if (!lock.Lock(path, error, waitMs)) {
        if (lock.HeldElsewhere() && !gFinalSaves && retry) {
            // Nothing is lost yet: the changes stay in memory and the save
            // runs again once the lock is free.
            OutputDebugPrintf("%s: %s; the save is tried again later\n", path.c_str(), error.c_str());
            DeferredSave& deferred = gDeferred[Platform::ResolvePath(path)];
            deferred.save = std::move(retry);
            deferred.dueMs = Platform::LockWaitClockMs() + kDeferredSaveRetryMs;
            return false;
        }
        if (gFinalSaves) {
            // This save stands for any deferred before it: the end tries
            // each file once.
            gDeferred.erase(Platform::ResolvePath(path));
            std::string kept;
            if (keep && WritePlayerJournal(path, keep(), kept)) {
                Platform::ReportFileProblem(Platform::FileProblem::KeptForLater, path, error);
                return false;
            }
            if (keep)
                error += "; " + PlayerJournalPath(path) + ": " + kept;
        }
        ReportFailedSave(path, error);
        return false;
    }
    return ReadPlayerFile(path, bytes, true) || MayReplacePlayerFile(path);
}

namespace {

// The files whose journal this run took into memory.
std::set<std::string> gJournalsTaken;

}  // namespace

std::string PlayerJournalPath(const std::string& path) { return path + ".journal"; }

bool WritePlayerJournal(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    return Platform::WriteFileAtomically(PlayerJournalPath(path), bytes.data(), bytes.size(), &error);
}

bool ReadPlayerJournal(const std::string& path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (!Orvo::GetPlayerFolderProblem().empty())
        return false;
    const std::string journal = PlayerJournalPath(path);
    std::string error;
    switch (Platform::ReadKeptFile(journal, bytes, error)) {
    case Platform::FileRead::Read:
        return true;
    case Platform::FileRead::Missing:
        return false;
    case Platform::FileRead::TooLarge:
        SetAsideDamagedJournal(path);
        return false;
    case Platform::FileRead::Unreadable:
        break;
    }
    Platform::ReportFileProblem(Platform::FileProblem::Unreadable, journal, error);
    return false;
}

void SetAsideDamagedJournal(const std::string& path)
{
    const std::string journal = PlayerJournalPath(path);
    std::string kept, error;
    if (Platform::MoveDamagedFile(journal, kept, error))
        Platform::ReportFileProblem(Platform::FileProblem::SetAside, journal, kept);
    else
        Platform::ReportFileProblem(Platform::FileProblem::Unreadable, journal, error);
}

void PlayerJournalTaken(const std::string& path) { gJournalsTaken.insert(Platform::ResolvePath(path)); }

void PlayerFileSaved(const std::string& path)
{
    gDeferred.erase(Platform::ResolvePath(path));
    Platform::ForgetSaveFailures(path);
    // The save held the journal's changes: it is done with (removed under
    // the file's lock, which the caller still holds).
    if (gJournalsTaken.erase(Platform::ResolvePath(path)) != 0 && !Platform::RemoveFile(PlayerJournalPath(path)) &&
        Platform::FileExists(PlayerJournalPath(path)))
        OutputDebugPrintf("%s could not be removed\n", PlayerJournalPath(path).c_str());
}

void RetryDeferredPlayerSaves()
{
    if (gDeferred.empty() || gRetrying)
        return;
    const int64_t now = Platform::LockWaitClockMs();
    std::vector<std::function<bool()>> due;
    for (auto it = gDeferred.begin(); it != gDeferred.end();) {
        if (it->second.dueMs <= now) {
            due.push_back(std::move(it->second.save));
            it = gDeferred.erase(it);
        } else {
            ++it;
        }
    }
    gRetrying = true;
    for (const auto& save : due)
        save();  // deferred again when the lock is still held
    gRetrying = false;
}

bool PlayerSaveDeferred(const std::string& path) { return gDeferred.count(Platform::ResolvePath(path)) != 0; }

void SetFinalPlayerSaves(bool final) { gFinalSaves = final; }

void FinishDeferredPlayerSaves()
{
    std::map<std::string, DeferredSave> pending;
    pending.swap(gDeferred);
    for (auto& [path, deferred] : pending)
        deferred.save();
}

std::string PlayerFilePath(const char* name) { return Orvo::GetPlayerFolder() + name; }

std::vector<std::string> CopyOverPlayerFiles(const std::vector<std::string>& names,
                                             const std::vector<std::string>& sourceFolders)
{
    std::vector<std::string> copied;
    const std::string folder = Orvo::GetPlayerFolder();
    const std::string mark = folder + kPlayerFilesCopiedMark;
    if (folder.empty() || Platform::FileExists(mark))
        return copied;
    bool complete = true;
    std::string record;
    for (const std::string& name : names) {
        const std::string target = folder + name;
        if (Platform::FileExists(target))
            continue;  // the player's own file is never replaced
        for (const std::string& source : sourceFolders) {
            if (source.empty())
                continue;
            const std::string from = source + "/" + name;
            std::vector<uint8_t> bytes;
            std::string error;
            const Platform::FileRead read = Platform::ReadKeptFile(from, bytes, error);
            if (read == Platform::FileRead::Missing)
                continue;
            if (read != Platform::FileRead::Read) {
                // Left where it is, and tried again at the next start.
                Platform::ReportFileProblem(Platform::FileProblem::Unreadable, from, error);
                complete = false;
                break;
            }
            if (!Platform::WriteFileAtomically(target, bytes.data(), bytes.size(), &error)) {
                ReportFailedSave(target, error);
                complete = false;
                break;
            }
            OutputDebugPrintf("%s copied to %s\n", from.c_str(), target.c_str());
            record += name + " from " + source + "\n";
            copied.push_back(name);
            break;
        }
    }
    if (complete) {
        std::string error;
        if (!Platform::WriteFileAtomically(mark, record.data(), record.size(), &error))
            OutputDebugPrintf("%s: %s\n", mark.c_str(), error.c_str());
    }
    return copied;
}
