/*
 * Finds the folder for a user's data or settings by trying candidates in turn and proving each one
 * with a real file. UserDataFolder and UserConfigFolder differ just in the variable and default
 * they hand to ChooseUserFolder, which builds each path with Below and tests it with
 * CheckWritableFolder. A refused candidate leaves its cause in passedOver, so an empty path comes
 * with the reasons that Problem joins. With make set, folders made for a candidate that then fails
 * stay on the disk.
 */
#include "platform/files/user_folders.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

UserEntryHomeLookup gUserEntryHomeLookup = nullptr;

std::string SystemUserEntryHome()
{
    // Holds the strings that entry points to, so it must live until pw_dir has been copied into
    // the returned string.
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry and then leaves found null, so both are
    // tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return {};
    return found->pw_dir;
}

std::string UserEntryHome() { return gUserEntryHomeLookup != nullptr ? gUserEntryHomeLookup() : SystemUserEntryHome(); }

std::string WithoutTrailingSlashes(std::string path)
{
    // The size test keeps the root: "/data//" becomes "/data", but "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Below(const std::string& base, std::string_view sub)
{
    std::string folder = WithoutTrailingSlashes(base);
    // The root already ends in a slash, so "/" and "x" give "/x", while "/data/" and "x" give
    // "/data/x".
    if (!sub.empty())
        folder += (folder == "/" ? "" : "/") + std::string(sub);
    return folder;
}

// The candidates in their order: the variable's folder, then the home's
// default below $HOME, else below the user entry's home.
UserFolder ChooseUserFolder(const char* variable, const char* homeDefault, std::string_view sub, bool make)
{
    UserFolder result;
    std::string why;
    auto tryFolder = [&](const std::string& base) {
        const std::string folder = Below(base, sub);
        if (CheckWritableFolder(folder, make, why)) {
            result.path = folder;
            return true;
        }
        result.passedOver.push_back(why);
        return false;
    };
    // An empty variable counts as unset and leaves no cause behind.
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
        // The rules say a relative path is to be ignored.
        if (value[0] != '/')
            result.passedOver.push_back(std::string(variable) + " (\"" + value + "\") is not an absolute path");
        else if (tryFolder(value))
            return result;
    }
    const char* home = std::getenv("HOME");
    std::string homeFolder;
    if (home != nullptr && *home == '/') {
        homeFolder = home;
    } else {
        if (home != nullptr && *home != '\0')
            result.passedOver.push_back(std::string("HOME (\"") + home + "\") is not an absolute path");
        homeFolder = UserEntryHome();
        if (homeFolder.empty() || homeFolder[0] != '/') {
            result.passedOver.push_back("HOME is not set and the user's entry names no home folder");
            return result;
        }
    }
    // The last candidate, so its result needs no test: on failure path stays empty and the cause
    // is already in passedOver. For "/home/u" and sub "x" the data folder tried is
    // "/home/u/.local/share/x".
    tryFolder(Below(homeFolder, homeDefault));
    return result;
}

}  // namespace

std::string UserFolder::Problem() const
{
    std::string text;
    for (const std::string& cause : passedOver)
        text += (text.empty() ? "" : "; ") + cause;
    return text;
}

namespace {

// A file made and removed again: the one test of writing that holds for the
// superuser too.
bool CanMakeFileIn(const std::string& folder, std::string& why)
{
    std::string probe = folder + "/.write-test-XXXXXX";
    // mkstemp writes the name it chose over the X's in probe, which is why unlink below removes
    // the right file.
    const int fd = mkstemp(probe.data());
    if (fd < 0) {
        why = folder + ": " + strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

}  // namespace

bool CheckWritableFolder(const std::string& folder, bool make, std::string& why)
{
    why.clear();
    if (folder.empty() || folder[0] != '/') {
        why = "\"" + folder + "\" is not an absolute path";
        return false;
    }
    // Each folder on the way exists as a folder or is missing; the first
    // missing one is made (with the rest, when asked to) or, when not,
    // the folder above it must take new files.
    std::string existing = "/";
    // Stops at each slash and at the end: "/a/b" is tested as "/a", then "/a/b". The second test
    // below skips the empty part that a doubled or trailing slash makes.
    for (size_t end = 1; end <= folder.size(); ++end) {
        if (end < folder.size() && folder[end] != '/')
            continue;
        if (end > 1 && folder[end - 1] == '/')
            continue;  // "a//b"
        const std::string part = folder.substr(0, end);
        struct stat st;
        if (stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                why = part + ": " + strerror(ENOTDIR);
                return false;
            }
            existing = part;
            continue;
        }
        if (errno != ENOENT) {
            why = part + ": " + strerror(errno);
            return false;
        }
        if (!make)
            return CanMakeFileIn(existing, why);
        // EEXIST is accepted because another process may have made the folder since the stat
        // above.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            why = part + ": " + strerror(errno);
            return false;
        }
        existing = part;
    }
    return CanMakeFileIn(folder, why);
}

bool MakeWritableFolder(const std::string& folder, std::string& why) { return CheckWritableFolder(folder, true, why); }

UserFolder UserDataFolder(std::string_view sub, bool make)
{
    return ChooseUserFolder("XDG_DATA_HOME", ".local/share", sub, make);
}

UserFolder UserConfigFolder(std::string_view sub, bool make)
{
    return ChooseUserFolder("XDG_CONFIG_HOME", ".config", sub, make);
}

void SetUserEntryHomeLookup(UserEntryHomeLookup lookup) { gUserEntryHomeLookup = lookup; }

}  // namespace Platform
