/*
 * Carries out file operations on paths that may use '\' or the wrong letter case. Paths go through
 * ResolvePath before they reach a POSIX call, and an empty one is mostly turned away there. Files
 * kept for the player get stricter handling: ReadKeptFile tells apart the ways a read can fail,
 * WriteDamagedCopy and MoveDamagedFile set a damaged file aside under a name not yet taken, and
 * KeptFileLock makes writers take turns through a separate lock file. The observer, the fault
 * injector and the lock clock are plain globals without a lock, so set them before other threads
 * use these functions.
 */
#include "platform/files/files.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/web/browser_page.hpp"

namespace Platform {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat looks at a link itself, so a link whose target is gone still counts as existing and
    // keeps its name.
    return lstat(path.c_str(), &st) == 0;
}

// The case-insensitive match of one component inside a folder, or an empty
// string when there is none.
std::string FindComponent(const std::string& folder, const std::string& component)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return {};
    std::string best;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, component.c_str()) != 0)
            continue;
        // readdir gives names in no fixed order, so the smallest is kept: of "Save.dat" and
        // "SAVE.DAT" the second wins, because 'A' sorts before 'a'.
        if (best.empty() || strcmp(entry->d_name, best.c_str()) < 0)
            best = entry->d_name;
    }
    closedir(dir);
    return best;
}

// Independent of the locale; bytes outside 'A' to 'Z' pass unchanged.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

// For example, Data\\maps\/x becomes Data/maps/x. A separator is dropped when the output already
// ends in '/', so mixed runs collapse too.
std::string NormalisePath(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (IsSeparator(c)) {
            if (!out.empty() && out.back() == '/')
                continue;
            out.push_back('/');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Example: the disk has data/maps, and Data\Maps\new.txt is asked for. "Data" is found as "data",
// then "Maps" inside it as "maps"; "new.txt" matches nothing and is appended as given, which makes
// data/maps/new.txt.
std::string ResolvePath(std::string_view path)
{
    std::string normal = NormalisePath(path);
    // A path spelled exactly right costs one lstat and no folder scan.
    if (normal.empty() || Exists(normal))
        return normal;

    std::string resolved;
    size_t pos = 0;
    if (normal[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    bool searching = true;
    // At the top of each round resolved is empty (the working folder) or ends in '/', so a
    // component can be appended directly. A path that ends in '/' leaves the loop here with its
    // slash already added.
    while (pos < normal.size()) {
        size_t end = normal.find('/', pos);
        bool last = end == std::string::npos;
        std::string component = normal.substr(pos, last ? std::string::npos : end - pos);
        std::string candidate = resolved + component;
        if (searching && component != "." && component != ".." && !Exists(candidate)) {
            std::string found = FindComponent(resolved, component);
            // A folder that cannot be opened gives the same empty answer as one without a match.
            // Nothing can be found below either, so the scans stop.
            if (found.empty())
                searching = false;
            else
                candidate = resolved + found;
        }
        resolved = candidate;
        if (last)
            break;
        resolved.push_back('/');
        pos = end + 1;
    }
    return resolved;
}

namespace {

MissingFileObserver sMissingFileObserver = nullptr;
ReadFaultInjector sReadFaultInjector = nullptr;

}  // namespace

void SetMissingFileObserver(MissingFileObserver observer) { sMissingFileObserver = observer; }

FILE* OpenFile(std::string_view path, const char* mode)
{
    std::string resolved = ResolvePath(path);
    if (resolved.empty())
        return nullptr;
    FILE* file = fopen(resolved.c_str(), mode);
    // errno is still the one fopen set. ENOTDIR means that a part of the path taken for a folder
    // is something else, so the file cannot exist either. Modes that start with 'w' or 'a' are not
    // reported.
    if (file == nullptr && sMissingFileObserver != nullptr && mode != nullptr && mode[0] == 'r' &&
        (errno == ENOENT || errno == ENOTDIR))
        sMissingFileObserver(path);
    return file;
}

bool FileExists(std::string_view path)
{
    struct stat st;
    std::string resolved = ResolvePath(path);
    // stat follows links, so a link to a regular file counts as a file.
    return stat(resolved.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path)
{
    struct stat st;
    std::string resolved = ResolvePath(path);
    return stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& out)
{
    out.clear();
    FILE* file = OpenFile(path, "rb");
    if (file == nullptr)
        return false;
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        size_t got = fread(chunk, 1, sizeof(chunk), file);
        out.insert(out.end(), chunk, chunk + got);
        // A short read means the end or an error, and ferror tells which. A file of exactly 65536
        // bytes takes a second round that reads 0. After an error, out keeps the bytes read before
        // it.
        if (got < sizeof(chunk)) {
            ok = ferror(file) == 0;
            break;
        }
    }
    fclose(file);
    return ok;
}

// Type and size are checked on the open descriptor, so they belong to the very file that is read.
// out holds bytes only when the answer is Read; error is filled for Unreadable and TooLarge and
// stays empty for Missing. A file of exactly maxSize bytes is accepted.
FileRead ReadKeptFile(std::string_view path, std::vector<uint8_t>& out, std::string& error, size_t maxSize)
{
    out.clear();
    error.clear();
    const std::string resolved = ResolvePath(path);
    if (resolved.empty())
        return FileRead::Missing;
    // O_NONBLOCK: the open of a pipe or a device returns at once; fstat then
    // tells it from a regular file before a byte is read.
    const int fd = open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Other errors, ENOTDIR included, count as Unreadable, so that a caller does not take a
        // file it merely cannot reach for an absent one.
        if (errno == ENOENT)
            return FileRead::Missing;
        error = strerror(errno);
        return FileRead::Unreadable;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? strerror(EISDIR) : "not a regular file";
        close(fd);
        return FileRead::Unreadable;
    }
    if (uint64_t(st.st_size) > maxSize) {
        error = "it holds " + std::to_string(uint64_t(st.st_size)) + " bytes, more than the " +
                std::to_string(maxSize) + " allowed";
        close(fd);
        return FileRead::TooLarge;
    }
    // An injected error skips the read loop and then takes the same way out as a real read error.
    int failure = sReadFaultInjector != nullptr ? sReadFaultInjector(resolved) : 0;
    // Read to the end, but never past the cap: the file may grow meanwhile.
    out.reserve(size_t(st.st_size));
    uint8_t chunk[65536];
    while (failure == 0) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failure = errno != 0 ? errno : EIO;
            break;
        }
        if (got == 0)
            break;
        // Tested before the append, so out never grows past the cap: with a maxSize of 100000, a
        // chunk of 65536 followed by one of 40000 would make 105536 and ends here.
        if (out.size() + size_t(got) > maxSize) {
            close(fd);
            out.clear();
            error = "it holds more than the " + std::to_string(maxSize) + " bytes allowed";
            return FileRead::TooLarge;
        }
        out.insert(out.end(), chunk, chunk + got);
    }
    close(fd);
    if (failure == 0)
        return FileRead::Read;
    out.clear();
    error = strerror(failure);
    return FileRead::Unreadable;
}

void SetReadFaultInjector(ReadFaultInjector injector) { sReadFaultInjector = injector; }

bool MatchWildcard(std::string_view pattern, std::string_view name)
{
    // The loop below would insist on a dot for "*.*" and so refuse a name such as "README".
    if (pattern == "*.*" || pattern == "*")
        return true;
    // Iterative matcher with one backtrack point for the last '*'.
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    // Example: "a*b" against "aXbYb". The star first stands for nothing; 'X' is not 'b', so it
    // takes in one more character. The 'b' after it matches, but the pattern is then used up with
    // "Yb" left, so the star grows again until the last 'b' ends both.
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // The name is used up: stars left over match nothing at all, while any other character left in
    // the pattern means no match.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool ListDirectory(std::string_view dirPath, std::string_view pattern, std::vector<DirEntry>& out)
{
    out.clear();
    std::string resolved = ResolvePath(dirPath);
    DIR* dir = opendir(resolved.empty() ? "." : resolved.c_str());
    if (dir == nullptr)
        return false;
    std::string prefix = resolved.empty() ? "" : (resolved.back() == '/' ? resolved : resolved + "/");
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || !MatchWildcard(pattern, name))
            continue;
        struct stat st;
        DirEntry item;
        item.name = name;
        // lstat again: a link to a folder is listed with isDirectory false, and so is an entry
        // that vanished since readdir named it.
        item.isDirectory = lstat((prefix + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        out.push_back(std::move(item));
    }
    closedir(dir);
    // Byte order, so "B" comes before "a".
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return true;
}

// False also when the folder already exists, since mkdir then fails.
bool CreateDirectory(std::string_view path)
{
    std::string resolved = ResolvePath(path);
    if (resolved.empty())
        return false;
    return mkdir(resolved.c_str(), 0777) == 0;
}

// For "a/b/c" this tries "a", then "a/b", then the whole path. The single results are ignored
// because mkdir fails on folders that already exist; the check at the end decides. Each prefix is
// resolved anew, so an existing "A" is used for "a". Starting at 1 skips the slash of an absolute
// path.
bool CreateDirectories(std::string_view path)
{
    std::string normal = NormalisePath(path);
    for (size_t i = 1; i < normal.size(); ++i) {
        if (normal[i] == '/')
            CreateDirectory(normal.substr(0, i));
    }
    CreateDirectory(normal);
    return DirectoryExists(normal);
}

bool RemoveFile(std::string_view path)
{
    std::string resolved = ResolvePath(path);
    return !resolved.empty() && unlink(resolved.c_str()) == 0;
}

bool RemoveDirectory(std::string_view path)
{
    std::string resolved = ResolvePath(path);
    return !resolved.empty() && rmdir(resolved.c_str()) == 0;
}

// The target is resolved too, so an existing file whose name differs only in case is the one
// replaced.
bool RenameFile(std::string_view from, std::string_view to)
{
    std::string a = ResolvePath(from);
    std::string b = ResolvePath(to);
    return !a.empty() && !b.empty() && rename(a.c_str(), b.c_str()) == 0;
}

// For "x.cfg", n = 1 gives "x.cfg.damaged" and n = 2 gives "x.cfg.damaged.2".
std::string DamagedCopyName(std::string_view path, int n)
{
    std::string name = std::string(path) + ".damaged";
    if (n > 1)
        name += "." + std::to_string(n);
    return name;
}

namespace {

// Copies of damaged files tried before giving up: far more than a player
// keeps, and the search for a free name stays short.
constexpr int kMaxDamagedCopies = 1000;

// write may take fewer bytes than asked: if it takes 4 of 10, the next round sends the other 6
// from offset 4. After a failed write errno is left for the caller to read.
bool WriteAllAndSync(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(n);
    }
    return Web::SyncFile(fd);
}

}  // namespace

// Files are opened under the resolved name, but kept is built from the path as given, so a message
// can show the name the program uses. The file at path itself is not touched.
bool WriteDamagedCopy(std::string_view path, const std::vector<uint8_t>& bytes, std::string& kept, std::string& error)
{
    kept.clear();
    error.clear();
    const std::string resolved = ResolvePath(path);
    for (int n = 1; n <= kMaxDamagedCopies; ++n) {
        const std::string name = DamagedCopyName(resolved, n);
        // O_EXCL: an earlier copy is never opened, let alone replaced.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error = strerror(errno);
            return false;
        }
        const bool ok = WriteAllAndSync(fd, bytes);
        // Saved first because close may overwrite errno. The close runs whether or not the write
        // worked; if either failed, the incomplete copy is removed.
        const int err = errno;
        if (close(fd) != 0 || !ok) {
            error = strerror(ok ? errno : err);
            unlink(name.c_str());
            return false;
        }
        kept = DamagedCopyName(path, n);
        return true;
    }
    error = "every name for a copy is taken";
    return false;
}

// Tries the names in turn, from n = 1, until one is free. kept is set only on success and error
// only on failure.
bool MoveDamagedFile(std::string_view path, std::string& kept, std::string& error)
{
    kept.clear();
    error.clear();
    const std::string resolved = ResolvePath(path);
    for (int n = 1; n <= kMaxDamagedCopies; ++n) {
        const std::string name = DamagedCopyName(resolved, n);
        // A rename that never replaces: a new link to the file under the
        // copy's name (refused when the name is taken), then the old name
        // goes.
        if (link(resolved.c_str(), name.c_str()) == 0) {
            // Between the link and this call both names lead to the same file, so a stop in
            // between loses no data.
            unlink(resolved.c_str());
            kept = DamagedCopyName(path, n);
            return true;
        }
        if (errno == EEXIST)
            continue;
        // These three errors lead on to the rename below; any other ends the search, since another
        // name would not help.
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV) {
            error = strerror(errno);
            return false;
        }
        // A file system without hard links: rename, after a check that the
        // name is free (the caller holds the file's lock).
        struct stat st;
        // rename would replace whatever has that name, so a taken one, even by a link that leads
        // nowhere, is passed over.
        if (lstat(name.c_str(), &st) == 0)
            continue;
        if (rename(resolved.c_str(), name.c_str()) != 0) {
            error = strerror(errno);
            return false;
        }
        kept = DamagedCopyName(path, n);
        return true;
    }
    error = "every name for a copy is taken";
    return false;
}

KeptFileLock::~KeptFileLock() { Unlock(); }

void KeptFileLock::Unlock()
{
    if (mFd >= 0)
        close(mFd);  // releases the lock; the lock file stays for the next writer
    // Marks that nothing is held, so a second Unlock, or the destructor, does not close a
    // descriptor number that has since been given to another file.
    mFd = -1;
}

namespace {

// Either function may be left empty; the real clock or the real sleep then stands in for that one.
LockWaitClock gLockWaitClock;

int64_t LockClockNow()
{
    if (gLockWaitClock.nowMs)
        return gLockWaitClock.nowMs();
    // The steady clock, so that a change of the system time neither shortens nor stretches a wait.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void LockClockSleep(int ms)
{
    if (gLockWaitClock.sleepMs)
        gLockWaitClock.sleepMs(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

void SetLockWaitClock(LockWaitClock clock) { gLockWaitClock = std::move(clock); }

int64_t LockWaitClockMs() { return LockClockNow(); }

// Releases a lock this object already holds before it takes the new one. The lock lies on a
// separate file, path + ".lock", because a rename over the kept file, as AtomicFileWriter does,
// would leave a lock on the file that was replaced. After a failure nothing is held, and
// mHeldElsewhere is true only when the wait ran out.
bool KeptFileLock::Lock(std::string_view path, std::string& error, int maxWaitMs)
{
    Unlock();
    error.clear();
    mHeldElsewhere = false;
    const std::string lockPath = ResolvePath(std::string(path) + ".lock");
    // O_NOFOLLOW makes the open fail when the lock file's name is a symbolic link. O_NONBLOCK
    // keeps the open of a pipe from waiting for its other end, so that the fstat check below can
    // refuse it.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
    int cause = errno;
    // A lock file this user may not write still takes a lock when read.
    if (fd < 0 && (cause == EACCES || cause == EROFS || cause == EPERM)) {
        fd = open(lockPath.c_str(), O_RDONLY | kFlags);
        // No lock file to read: the first failure (a folder the user may
        // not write) is the cause, not the missing file.
        if (fd < 0 && errno != ENOENT)
            cause = errno;
    }
    if (fd < 0) {
        error = strerror(cause);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = "its lock file " + lockPath + " is not a regular file";
        return false;
    }
    // Polled rather than a blocking wait, so that a writer that never lets
    // go cannot hold this one for ever.
    const int64_t start = LockClockNow();
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error = strerror(errno);
            close(fd);
            return false;
        }
        // Checked only after a failed try, so a maxWaitMs of 0 still tries once. With 20, it tries
        // about every 5 ms until 20 ms have gone by.
        if (errno == EWOULDBLOCK && LockClockNow() - start >= maxWaitMs) {
            error = "another program holds its lock file " + lockPath;
            mHeldElsewhere = true;
            close(fd);
            return false;
        }
        LockClockSleep(5);
    }
    // The object takes over the descriptor only here, with the lock held; the failures above close
    // it themselves.
    mFd = fd;
    return true;
}

namespace {

// Removes one resolved path; folders are emptied first. lstat keeps links
// from being followed: a link to a folder is unlinked, its target untouched.
bool RemoveResolved(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return unlink(path.c_str()) == 0;

    bool ok = true;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return false;
    // The names are gathered and the folder closed before anything is removed: removing entries
    // during readdir may upset the listing, and a deep tree would keep one folder open per level.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    // The call stands left of &&, so the remaining entries are still removed after one has failed.
    for (const std::string& name : names)
        ok = RemoveResolved(path + "/" + name) && ok;
    return rmdir(path.c_str()) == 0 && ok;
}

}  // namespace

bool RemoveTree(std::string_view path)
{
    std::string resolved = ResolvePath(path);
    // With a slash at its end, a link to a folder would be followed by lstat and its target
    // emptied. The slash would also hide a last component of "..", as in "a/../". A lone "/" is
    // kept and refused below.
    while (resolved.size() > 1 && resolved.back() == '/')
        resolved.pop_back();
    // Refuse the root and any path whose last component is "." or "..":
    // those name the working folder or one of its parents.
    size_t slash = resolved.find_last_of('/');
    std::string last = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
    if (resolved.empty() || resolved == "/" || last == "." || last == "..")
        return false;
    return RemoveResolved(resolved);
}

uint64_t UnixToFileTime(int64_t seconds, uint32_t nanoseconds)
{
    // The constant is 1970-01-01 in ticks since 1601. 1 second and 500 ns give 10000000 + 5 on top
    // of it, 116444736010000005. A time before 1970 wraps in the unsigned product and comes right
    // again in the sum: -1 gives 116444735990000000.
    return uint64_t(seconds) * 10000000ull + nanoseconds / 100 + 116444736000000000ull;
}

// Both results are 0 when this fails. For a link, the time is that of the file it leads to.
bool GetModifiedTime(std::string_view path, int64_t& unixSeconds, uint64_t& fileTime)
{
    unixSeconds = 0;
    fileTime = 0;
    struct stat st;
    std::string resolved = ResolvePath(path);
    if (resolved.empty() || stat(resolved.c_str(), &st) != 0)
        return false;
    unixSeconds = st.st_mtim.tv_sec;
    fileTime = UnixToFileTime(st.st_mtim.tv_sec, uint32_t(st.st_mtim.tv_nsec));
    return true;
}

std::string GetWorkingDirectory()
{
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means the buffer is too small, so it doubles from 4096 to 8192 and so on. Any
        // other error, such as a working folder that has been removed, gives an empty string.
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return NormalisePath(buffer.data());
}

bool SetWorkingDirectory(std::string_view path)
{
    std::string resolved = ResolvePath(path);
    // The working folder belongs to the whole process, so relative paths used by other threads
    // change their meaning as well.
    return !resolved.empty() && chdir(resolved.c_str()) == 0;
}

}  // namespace Platform
