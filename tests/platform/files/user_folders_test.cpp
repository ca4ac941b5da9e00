// The user's data and configuration homes by the XDG rules: each unusable
// candidate (a relative path, a file, a read-only folder, a missing parent
// that cannot be made, no HOME) is passed over, with its real cause, for the
// next; none that cannot be written is ever taken.
#include "platform/files/user_folders.hpp"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/files/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// The superuser writes to a folder whatever its mode: while one of these
// lives, this process does without the two capabilities that let it, so
// that a read-only folder is read-only to it as to a player.
class AsAPlayer {
public:
    AsAPlayer() { Set(false); }
    ~AsAPlayer() { Set(true); }

private:
    static void Set(bool on)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capget, &header, data) != 0)
            return;
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
            const uint32_t bit = 1u << (cap % 32);
            if (on)
                data[cap / 32].effective |= data[cap / 32].permitted & bit;
            else
                data[cap / 32].effective &= ~bit;
        }
        syscall(SYS_capset, &header, data);
    }
};

// Sets or unsets an environment variable for the life of the object.
class EnvSetting {
public:
    EnvSetting(const char* name, std::optional<std::string> value) : mName(name)
    {
        if (const char* old = std::getenv(name))
            mOld = old;
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    ~EnvSetting() { mOld ? setenv(mName, mOld->c_str(), 1) : unsetenv(mName); }

private:
    const char* mName;
    std::optional<std::string> mOld;
};

std::string gEntryHome;
std::string EntryHome() { return gEntryHome; }

struct Home {
    const char* variable;
    const char* homeDefault;
    Platform::UserFolder (*choose)(std::string_view sub, bool make);
};
const Home kHomes[] = {
    {"XDG_DATA_HOME", "/.local/share", Platform::UserDataFolder},
    {"XDG_CONFIG_HOME", "/.config", Platform::UserConfigFolder},
};

TEST(UserFoldersTest, EachUnusableCandidateIsPassedOverWithItsCause)
{
    TestSupport::TempDir dir;
    dir.Write("file", "x");
    ASSERT_TRUE(Platform::CreateDirectories(dir.File("readonly")));
    ASSERT_TRUE(Platform::CreateDirectories(dir.File("home")));
    ASSERT_TRUE(Platform::CreateDirectories(dir.File("entry")));
    ASSERT_TRUE(Platform::CreateDirectories(dir.File("readonlyhome")));
    chmod(dir.File("readonly").c_str(), 0555);
    chmod(dir.File("readonlyhome").c_str(), 0555);
    gEntryHome = dir.File("entry");
    Platform::SetUserEntryHomeLookup(EntryHome);
    const std::string denied = strerror(EACCES);

    struct Case {
        const char* what;
        std::optional<std::string> xdg, home;
        // The folder taken ("" none), below dir, and the words of the causes
        // passed over, in order ('|' between words that each must hold: the
        // check names the nearest folder that exists, a make the first it
        // cannot make).
        std::string taken;
        std::vector<std::string> causes;
    };
    const Case cases[] = {
        {"an absolute folder is taken", dir.File("xdg"), dir.File("home"), "xdg/Orvo Cat", {}},
        {"a relative one is ignored", "rel/xdg", dir.File("home"), "home%/Orvo Cat", {"is not an absolute path"}},
        {"a file", dir.File("file"), dir.File("home"), "home%/Orvo Cat", {dir.File("file") + ": " + strerror(ENOTDIR)}},
        {"a read-only folder", dir.File("readonly"), dir.File("home"), "home%/Orvo Cat", {dir.File("readonly") + "|" + denied}},
        {"a missing parent that cannot be made", dir.File("readonly/a/b"), dir.File("home"), "home%/Orvo Cat",
         {dir.File("readonly") + "|" + denied}},
        {"no HOME: the user entry's home", std::nullopt, std::nullopt, "entry%/Orvo Cat", {}},
        {"a relative HOME: the user entry's home", std::nullopt, "rel", "entry%/Orvo Cat", {"HOME (\"rel\") is not an absolute path"}},
        {"none usable", "rel/xdg", dir.File("readonlyhome"), "",
         {"is not an absolute path", dir.File("readonlyhome") + "|" + denied}},
    };
    AsAPlayer player;
    for (const Home& h : kHomes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(h.variable) + ": " + c.what);
            EnvSetting xdg(h.variable, c.xdg);
            EnvSetting home("HOME", c.home);
            for (const bool make : {false, true}) {
                const Platform::UserFolder folder = h.choose("Orvo Cat", make);
                std::string taken = c.taken;
                if (const size_t at = taken.find('%'); at != std::string::npos)
                    taken.replace(at, 1, h.homeDefault);
                EXPECT_EQ(folder.path, taken.empty() ? "" : dir.File(taken));
                ASSERT_EQ(folder.passedOver.size(), c.causes.size()) << folder.Problem();
                for (size_t i = 0; i < c.causes.size(); ++i) {
                    const std::string& cause = c.causes[i];
                    for (size_t from = 0; from <= cause.size();) {
                        const size_t bar = std::min(cause.find('|', from), cause.size());
                        EXPECT_NE(folder.passedOver[i].find(cause.substr(from, bar - from)), std::string::npos)
                            << folder.passedOver[i];
                        from = bar + 1;
                    }
                }
                // Only a make makes the folder; a check leaves nothing behind.
                if (!taken.empty()) {
                    EXPECT_EQ(Platform::DirectoryExists(folder.path), make);
                }
                if (make && !folder.path.empty())
                    Platform::RemoveTree(dir.File(taken.substr(0, taken.find('/'))));
            }
        }
    }
    Platform::SetUserEntryHomeLookup(nullptr);
    chmod(dir.File("readonly").c_str(), 0755);
    chmod(dir.File("readonlyhome").c_str(), 0755);
}

// A save's lock in a folder the player may not write names that cause, not
// the lock file that is then missing too.
TEST(UserFoldersTest, ALockInAFolderThatCannotBeWrittenNamesThePermissionError)
{
    TestSupport::TempDir dir;
    ASSERT_TRUE(Platform::CreateDirectories(dir.File("readonly")));
    chmod(dir.File("readonly").c_str(), 0555);
    {
        AsAPlayer player;
        Platform::KeptFileLock lock;
        std::string error;
        EXPECT_FALSE(lock.Lock(dir.File("readonly/profile.dat"), error, 0));
        EXPECT_EQ(error, strerror(EACCES));
        std::string why;
        EXPECT_FALSE(Platform::MakeWritableFolder(dir.File("readonly/sub"), why));
        EXPECT_EQ(why, dir.File("readonly/sub") + ": " + strerror(EACCES));
    }
    chmod(dir.File("readonly").c_str(), 0755);
}

}  // namespace

// Every folder made on the way to the player's folder is the user's alone:
// the player's files are no one else's to read.
TEST(UserFoldersTest, TheFoldersMadeOnTheWayAreTheUsersAlone)
{
    TestSupport::TempDir dir;
    const mode_t mask = umask(0022);
    std::string why;
    const bool made = Platform::MakeWritableFolder(dir.File("a/b/Orvo Cat"), why);
    umask(mask);
    ASSERT_TRUE(made) << why;
    for (const char* folder : {"a", "a/b", "a/b/Orvo Cat"}) {
        struct stat st;
        ASSERT_EQ(stat(dir.File(folder).c_str(), &st), 0) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
}
