#include "platform/files/atomic_file.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/system/debug_output.hpp"
#include "platform/files/files.hpp"
#include "platform/web/browser_page.hpp"

namespace Platform {

namespace {

std::atomic<unsigned> gTempCounter{0};
FolderSyncHook gFolderSyncHook = nullptr;

// Temporary files are named target + ".tmp" + writer's process id + "_" +
// counter.
constexpr const char* kTempMark = ".tmp";

std::string TempName(const std::string& target)
{
    return target + kTempMark + std::to_string(getpid()) + "_" + std::to_string(gTempCounter.fetch_add(1));
}

// The process id of a temporary file's name for the target's base name, or
// 0 when the name is not one.
pid_t TempFileWriter(std::string_view name, std::string_view base)
{
    const std::string prefix = std::string(base) + kTempMark;
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
        return 0;
    std::string_view rest = name.substr(prefix.size());
    const size_t split = rest.find('_');
    if (split == 0 || split == std::string_view::npos || split + 1 == rest.size())
        return 0;
    long long pid = 0;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (i == split)
            continue;
        if (rest[i] < '0' || rest[i] > '9')
            return 0;
        if (i < split && pid < (1LL << 31))
            pid = pid * 10 + (rest[i] - '0');
    }
    return pid > 0 && pid < (1LL << 31) ? pid_t(pid) : 0;
}

// The folder a resolved path lies in.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return path.substr(0, slash == 0 ? 1 : slash);
}

// Syncs a folder's entries to disk (a rename in it is only durable once its
// folder is); 0, or the error number of the failure.
int SyncFolder(const std::string& folder)
{
    if (gFolderSyncHook != nullptr) {
        if (const int injected = gFolderSyncHook(folder))
            return injected;
    }
    // In the browser the folder's files reach the disk when the page writes
    // them to its storage (IndexedDB).
    if (Web::InBrowser()) {
        Web::PersistFolder(folder);
        return 0;
    }
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    const int result = fsync(fd) == 0 ? 0 : (errno != 0 ? errno : EIO);
    close(fd);
    return result;
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::Open(std::string_view path)
{
    Abandon();
    mTarget = ResolvePath(path);
    mFailed = false;
    mError = 0;
    if (mTarget.empty() || mTarget.back() == '/') {
        errno = EISDIR;
        Fail();
        return false;
    }
    mTemp = TempName(mTarget);
    int fd = open(mTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        Fail();
        mTemp.clear();
        return false;
    }
    mFile = fdopen(fd, "wb");
    if (mFile == nullptr) {
        Fail();
        close(fd);
        unlink(mTemp.c_str());
        mTemp.clear();
        return false;
    }
    return true;
}

void AtomicFileWriter::Fail()
{
    if (!mFailed)
        mError = errno != 0 ? errno : EIO;
    mFailed = true;
}

std::string AtomicFileWriter::ErrorText() const { return mError != 0 ? strerror(mError) : std::string(); }

bool AtomicFileWriter::Write(const void* data, size_t size)
{
    if (mFile == nullptr || mFailed)
        return false;
    if (size != 0 && fwrite(data, 1, size, mFile) != size)
        Fail();
    return !mFailed;
}

bool AtomicFileWriter::Commit()
{
    if (mFile == nullptr)
        return false;
    bool ok = !mFailed && fflush(mFile) == 0 && Web::SyncFile(fileno(mFile));
    if (!ok)
        Fail();
    if (fclose(mFile) != 0) {
        Fail();
        ok = false;
    }
    mFile = nullptr;
    if (ok && rename(mTemp.c_str(), mTarget.c_str()) != 0) {
        Fail();
        ok = false;
    }
    if (!ok)
        unlink(mTemp.c_str());
    mTemp.clear();
    if (ok) {
        // The file is in place and whole whatever happens now: a folder that
        // cannot be synced is told, not taken for a lost save.
        if (const int error = SyncFolder(FolderOf(mTarget)))
            DebugOutput("\"" + mTarget + "\" is saved, but its folder could not be synced: " + strerror(error) + "\n");
    }
    return ok;
}

void AtomicFileWriter::Abandon()
{
    if (mFile != nullptr) {
        fclose(mFile);
        mFile = nullptr;
    }
    if (!mTemp.empty()) {
        unlink(mTemp.c_str());
        mTemp.clear();
    }
}

bool WriteFileAtomically(std::string_view path, const void* data, size_t size, std::string* error)
{
    AtomicFileWriter writer;
    if (writer.Open(path) && writer.Write(data, size) && writer.Commit())
        return true;
    if (error != nullptr)
        *error = writer.ErrorText();
    return false;
}

void SetFolderSyncHook(FolderSyncHook hook) { gFolderSyncHook = hook; }

int RemoveStaleTemporaryFiles(std::string_view path)
{
    const std::string target = ResolvePath(path);
    const size_t slash = target.find_last_of('/');
    const std::string dir = FolderOf(target);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty())
        return 0;
    std::vector<DirEntry> entries;
    if (!ListDirectory(dir, base + kTempMark + "*", entries))
        return 0;
    int removed = 0;
    for (const DirEntry& entry : entries) {
        const pid_t writer = TempFileWriter(entry.name, base);
        // A writer that still runs may be about to commit it.
        if (entry.isDirectory || writer == 0 || writer == getpid() || kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        if (unlink((dir + "/" + entry.name).c_str()) == 0)
            ++removed;
    }
    return removed;
}

}  // namespace Platform
