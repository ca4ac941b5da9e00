#include "game/profile/player_files.hpp"

#include <mutex>
#include <set>

#include "framework/base/debug_printf.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_problems.hpp"
#include "platform/files.hpp"

namespace {

// Files that exist but were not read: what they hold is unknown, so nothing
// may replace them.
std::mutex gGuardLock;
std::set<std::string> gGuarded;

void Guard(const std::string& path, bool on)
{
    const std::string resolved = Platform::ResolvePath(path);
    std::lock_guard<std::mutex> lock(gGuardLock);
    if (on)
        gGuarded.insert(resolved);
    else
        gGuarded.erase(resolved);
}

}  // namespace

bool ReadPlayerFile(const std::string& path, std::vector<uint8_t>& bytes)
{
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
    }
    Guard(path, true);
    Platform::ReportFileProblem(Platform::FileProblem::Unreadable, path, error);
    return false;
}

void SetAsideDamagedFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string kept = path + kDamagedCopySuffix;
    std::string error;
    if (Platform::WriteFileAtomically(kept, bytes.data(), bytes.size(), &error)) {
        Platform::ReportFileProblem(Platform::FileProblem::SetAside, path, kept);
        return;
    }
    // Without a copy, replacing it would lose what could not be read.
    Guard(path, true);
    Platform::ReportFileProblem(Platform::FileProblem::SaveFailed, kept, error);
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

void ReportFailedSave(const std::string& path, const std::string& error)
{
    Platform::ReportFileProblem(Platform::FileProblem::SaveFailed, path, error);
}
