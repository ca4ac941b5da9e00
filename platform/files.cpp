/*
 * Turns paths written with either separator and in any letter case into names that exist on a
 * case-sensitive file system, and runs POSIX file and folder calls on them. The public calls that
 * touch the disk by path go through ResolvePath first, so a differently spelled path reaches the
 * entry already there. Failures come back as false, null or an empty result rather than as
 * exceptions of this code's own. Two process-wide hooks, both off while null, let a caller observe
 * missing files and inject read errors.
 */
#include "platform/files.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a dangling link counts as existing and its spelling is kept.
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
        // readdir gives no fixed order, so the smallest name in byte order wins: with both "Data"
        // and "DATA" present, "data" finds "DATA" on each run.
        if (best.empty() || strcmp(entry->d_name, best.c_str()) < 0)
            best = entry->d_name;
    }
    closedir(dir);
    return best;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

std::string NormalisePath(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (IsSeparator(c)) {
            // Runs of separators collapse to one, at the start too; a single trailing slash is
            // kept.
            if (!out.empty() && out.back() == '/')
                continue;
            out.push_back('/');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// An exact match is returned at once; otherwise the path is rebuilt component by component, each
// corrected against the folder resolved so far. With "data/maps" on disk, "Data\Maps\new.txt"
// becomes "data/maps/new.txt": the unmatched tail keeps the caller's spelling, so the result also
// serves for creating files.
std::string ResolvePath(std::string_view path)
{
    std::string normal = NormalisePath(path);
    if (normal.empty() || Exists(normal))
        return normal;

    std::string resolved;
    size_t pos = 0;
    if (normal[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    bool searching = true;
    while (pos < normal.size()) {
        size_t end = normal.find('/', pos);
        bool last = end == std::string::npos;
        std::string component = normal.substr(pos, last ? std::string::npos : end - pos);
        std::string candidate = resolved + component;
        if (searching && component != "." && component != ".." && !Exists(candidate)) {
            std::string found = FindComponent(resolved, component);
            // Nothing can exist below a missing component, so the remaining ones are appended
            // without further folder scans.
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
    // errno is still the one fopen left, so no other call may come between. Only read modes
    // report, and the observer gets the caller's spelling, not the resolved one.
    if (file == nullptr && sMissingFileObserver != nullptr && mode != nullptr && mode[0] == 'r' &&
        (errno == ENOENT || errno == ENOTDIR))
        sMissingFileObserver(path);
    return file;
}

bool FileExists(std::string_view path)
{
    struct stat st;
    std::string resolved = ResolvePath(path);
    // stat follows links, unlike Exists, so a link to a regular file counts as a file.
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
        // A short read means end of file or an error, and ferror tells which. A file of exactly
        // 65536 bytes takes a second read of 0 bytes to finish. After an error, out keeps what was
        // read before it.
        if (got < sizeof(chunk)) {
            ok = ferror(file) == 0;
            break;
        }
    }
    fclose(file);
    return ok;
}

// Separates a file that is absent from one that is there but can't be read. Bytes are handed over
// only with Read, and error is filled only with Unreadable.
FileRead ReadKeptFile(std::string_view path, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    error.clear();
    const std::string resolved = ResolvePath(path);
    if (resolved.empty())
        return FileRead::Missing;
    FILE* file = fopen(resolved.c_str(), "rb");
    if (file == nullptr) {
        if (errno == ENOENT)
            return FileRead::Missing;
        error = strerror(errno);
        return FileRead::Unreadable;
    }
    // A nonzero injected value stands in for errno and skips the read loop, then takes the same
    // path as a real failure.
    int failure = sReadFaultInjector != nullptr ? sReadFaultInjector(resolved) : 0;
    uint8_t chunk[65536];
    while (failure == 0) {
        const size_t got = fread(chunk, 1, sizeof(chunk), file);
        out.insert(out.end(), chunk, chunk + got);
        if (got < sizeof(chunk)) {
            if (ferror(file) != 0)
                failure = errno != 0 ? errno : EIO;
            break;
        }
    }
    fclose(file);
    if (failure == 0)
        return FileRead::Read;
    out.clear();
    error = strerror(failure);
    return FileRead::Unreadable;
}

void SetReadFaultInjector(ReadFaultInjector injector) { sReadFaultInjector = injector; }

// On a mismatch the last '*' takes one more character and matching resumes after it. For "a*c" and
// "abcc", the star first takes nothing, then "b", then "bc", and the final "c" matches. Case is
// ignored for ASCII letters only. The whole pattern "*.*" also accepts names without a dot.
bool MatchWildcard(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    // Iterative matcher with one backtrack point for the last '*'.
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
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
        // Because of lstat, a link to a folder is listed as not being a directory.
        item.isDirectory = lstat((prefix + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        out.push_back(std::move(item));
    }
    closedir(dir);
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return true;
}

bool CreateDirectory(std::string_view path)
{
    std::string resolved = ResolvePath(path);
    if (resolved.empty())
        return false;
    return mkdir(resolved.c_str(), 0777) == 0;
}

bool CreateDirectories(std::string_view path)
{
    std::string normal = NormalisePath(path);
    // Starting at 1 skips a leading slash. "a/b/c" tries "a", then "a/b", then the whole path;
    // single results are ignored since mkdir fails on folders that already exist, and the final
    // check decides.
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

bool RenameFile(std::string_view from, std::string_view to)
{
    std::string a = ResolvePath(from);
    std::string b = ResolvePath(to);
    return !a.empty() && !b.empty() && rename(a.c_str(), b.c_str()) == 0;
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
    // Names are gathered and the folder closed before anything is deleted, so recursion holds no
    // folder open and the listing isn't changed while being read.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    // The call stands left of && so that the other entries are still removed after one fails.
    for (const std::string& name : names)
        ok = RemoveResolved(path + "/" + name) && ok;
    return rmdir(path.c_str()) == 0 && ok;
}

}  // namespace

bool RemoveTree(std::string_view path)
{
    std::string resolved = ResolvePath(path);
    // With a trailing slash, the last component would look empty and lstat would follow a link to
    // a folder.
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

// Counts 100 ns units from 1601, the constant being the distance to 1970. 1 s and 250 ns give
// 116444736010000002; seconds before 1970 wrap in unsigned arithmetic and still come out right.
uint64_t UnixToFileTime(int64_t seconds, uint32_t nanoseconds)
{
    return uint64_t(seconds) * 10000000ull + nanoseconds / 100 + 116444736000000000ull;
}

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
        // ERANGE only means the buffer is too small, so it is doubled and tried again; other
        // errors give an empty string.
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return NormalisePath(buffer.data());
}

bool SetWorkingDirectory(std::string_view path)
{
    std::string resolved = ResolvePath(path);
    return !resolved.empty() && chdir(resolved.c_str()) == 0;
}

}  // namespace Platform
