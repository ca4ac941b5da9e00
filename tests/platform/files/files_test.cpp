#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/atomic_file.hpp"
#include "platform/files/files.hpp"
#include "tests/support/temp_dir.hpp"

using namespace Platform;
using TestSupport::TempDir;

TEST(PathResolver, NormalisesSeparators)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"data\\objects\\hero", "data/objects/hero"},
        {"a//b\\\\c", "a/b/c"},
        {"/abs\\dir/", "/abs/dir/"},
        {"", ""},
        {"\\\\", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalisePath(c.in), c.out) << c.in;
}

TEST(PathResolver, ResolvesEachComponentIgnoringCase)
{
    TempDir dir;
    dir.Write("data/objects/hero/cat.ini", "x");
    EXPECT_EQ(ResolvePath(dir.Path() + "\\DATA\\OBJECTS\\Hero\\CAT.INI"), dir.File("data/objects/hero/cat.ini"));
    // A missing leaf keeps its given name under the resolved folders.
    EXPECT_EQ(ResolvePath(dir.Path() + "/DATA/Objects/new.txt"), dir.File("data/objects/new.txt"));
    // Once a component matches nothing, the rest is kept as given.
    EXPECT_EQ(ResolvePath(dir.Path() + "/Nope/Objects"), dir.File("Nope/Objects"));
}

TEST(PathResolver, PrefersExactMatchThenSmallestName)
{
    // Folders that differ only in case are made with plain mkdir: through the
    // resolver the second would land in the first.
    TempDir dir;
    for (const char* name : {"Abc", "aBC", "abc"})
        ASSERT_EQ(mkdir(dir.File(name).c_str(), 0777), 0);
    dir.Write("aBC/x", "2");
    EXPECT_TRUE(FileExists(dir.File("aBC/x")));
    EXPECT_EQ(ResolvePath(dir.Path() + "/aBC/x"), dir.File("aBC/x"));
    // "ABC" exists nowhere: the smallest in byte order ("Abc") is chosen.
    EXPECT_EQ(ResolvePath(dir.Path() + "/ABC"), dir.File("Abc"));
}

TEST(PathResolver, OpenFileGoesThroughTheResolver)
{
    TempDir dir;
    dir.Write("Sub/File.TXT", "hello");
    FILE* file = OpenFile(dir.Path() + "\\sub\\file.txt", "rb");
    ASSERT_NE(file, nullptr);
    char buf[8] = {};
    EXPECT_EQ(fread(buf, 1, sizeof(buf), file), 5u);
    fclose(file);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(OpenFile(dir.Path() + "/missing", "rb"), nullptr);
}

namespace {

std::vector<std::string> gMissing;
void RecordMissing(std::string_view path) { gMissing.emplace_back(path); }

}  // namespace

TEST(PathResolver, ReportsEveryReadOpenThatFindsNoFileAsAsked)
{
    TempDir dir;
    dir.Write("Data/Hero.ini", "x");
    gMissing.clear();
    SetMissingFileObserver(&RecordMissing);
    FILE* found = OpenFile(dir.File("data\\hero.ini"), "rb");
    FILE* absent = OpenFile(dir.File("data\\cat.ini"), "r");
    FILE* noFolder = OpenFile(dir.File("nothing/here.ini"), "rb");
    // A write creates the file: nothing was missing.
    FILE* written = OpenFile(dir.File("data/new.ini"), "wb");
    SetMissingFileObserver(nullptr);
    FILE* unobserved = OpenFile(dir.File("data/gone.ini"), "rb");
    ASSERT_NE(found, nullptr);
    ASSERT_NE(written, nullptr);
    fclose(found);
    fclose(written);
    EXPECT_EQ(absent, nullptr);
    EXPECT_EQ(noFolder, nullptr);
    EXPECT_EQ(unobserved, nullptr);
    EXPECT_EQ(gMissing, (std::vector<std::string>{dir.File("data\\cat.ini"), dir.File("nothing/here.ini")}));
}

TEST(Wildcards, MatchLikeTheFileSearch)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "README", true},   {"*.dmo", "12.DMO", true},    {"*.dmo", "12.dmo.bak", false},
        {"?.dmo", "1.dmo", true},  {"?.dmo", "12.dmo", false},   {"a*b*c", "aXbYbc", true},
        {"a*b*c", "aXbYb", false}, {"", "", true},              {"*", "", true},
        {"prof*", "PROFILE.DAT", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(Directories, ListCreateAndRemove)
{
    TempDir dir;
    ASSERT_TRUE(CreateDirectories(dir.Path() + "\\one\\two\\three"));
    EXPECT_TRUE(DirectoryExists(dir.File("one/two/three")));
    dir.Write("one/b.txt", "");
    dir.Write("one/a.TXT", "");
    dir.Write("one/c.bin", "");

    std::vector<DirEntry> entries;
    ASSERT_TRUE(ListDirectory(dir.File("ONE"), "*.txt", entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "a.TXT");
    EXPECT_EQ(entries[1].name, "b.txt");
    ASSERT_TRUE(ListDirectory(dir.File("one"), "*.*", entries));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[3].isDirectory);  // "two"
    EXPECT_FALSE(ListDirectory(dir.File("none"), "*", entries));

    EXPECT_TRUE(RemoveTree(dir.File("one")));
    EXPECT_FALSE(DirectoryExists(dir.File("one")));
}

TEST(Directories, RemoveTreeNeverFollowsLinks)
{
    TempDir outside;
    outside.Write("keep/precious.txt", "data");
    TempDir dir;
    dir.Write("tree/file", "x");
    ASSERT_EQ(symlink(outside.File("keep").c_str(), dir.File("tree/link").c_str()), 0);
    EXPECT_TRUE(RemoveTree(dir.File("tree")));
    EXPECT_FALSE(DirectoryExists(dir.File("tree")));
    EXPECT_EQ(outside.Read("keep/precious.txt"), "data");
}

TEST(Directories, RemoveTreeRefusesEmptyAndRoot)
{
    EXPECT_FALSE(RemoveTree(""));
    EXPECT_FALSE(RemoveTree("/"));
    EXPECT_FALSE(RemoveTree("\\\\"));
    TempDir dir;
    dir.Write("a/b/keep", "x");
    for (const std::string& path : {std::string("."), std::string("/."), std::string("/tmp/.."),
                                    dir.File("a/b/.."), dir.File("a/b/.")})
        EXPECT_FALSE(RemoveTree(path)) << path;
    EXPECT_EQ(dir.Read("a/b/keep"), "x");
}

TEST(FileTimes, ModifiedTimeInBothUnits)
{
    TempDir dir;
    dir.Write("f", "x");
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File("f").c_str(), times, 0), 0);
    int64_t seconds = 0;
    uint64_t fileTime = 0;
    ASSERT_TRUE(GetModifiedTime(dir.File("F"), seconds, fileTime));
    EXPECT_EQ(seconds, 1000000000);
    EXPECT_EQ(fileTime, 1000000000ull * 10000000ull + 5 + 116444736000000000ull);
    EXPECT_EQ(UnixToFileTime(0, 0), 116444736000000000ull);
    EXPECT_FALSE(GetModifiedTime(dir.File("missing"), seconds, fileTime));
    EXPECT_EQ(seconds, 0);
}

TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit)
{
    TempDir dir;
    dir.Write("profile.dat", "good");
    {
        AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(dir.File("PROFILE.DAT")));
        ASSERT_TRUE(writer.Write("half", 4));
        // Abandoned without Commit, as when the program dies mid-write.
    }
    EXPECT_EQ(dir.Read("profile.dat"), "good");
    std::vector<DirEntry> entries;
    ASSERT_TRUE(ListDirectory(dir.Path(), "*", entries));
    EXPECT_EQ(entries.size(), 1u) << "no temporary file is left behind";

    ASSERT_TRUE(WriteFileAtomically(dir.File("profile.dat"), "better", 6));
    EXPECT_EQ(dir.Read("profile.dat"), "better");
}

TEST(AtomicFile, FailsCleanlyWhereItCannotWrite)
{
    TempDir dir;
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(dir.File("no/such/folder/file"), "x", 1, &error));
    EXPECT_EQ(error, strerror(ENOENT));
    EXPECT_FALSE(WriteFileAtomically(dir.Path() + "/", "x", 1));
    AtomicFileWriter writer;
    EXPECT_FALSE(writer.Commit());
}

// What the folder-sync hook saw of each sync asked for: the folder, and the
// target's bytes and the folder's entries at that moment.
struct FolderSyncSeen {
    std::string folder;
    std::string target;
    size_t entries = 0;
};
std::vector<FolderSyncSeen> gFolderSyncs;
std::string gFolderSyncTarget;
int gFolderSyncAnswer = 0;

int SeeFolderSync(std::string_view folder)
{
    FolderSyncSeen seen;
    seen.folder = folder;
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(gFolderSyncTarget, bytes))
        seen.target.assign(bytes.begin(), bytes.end());
    std::vector<DirEntry> entries;
    ListDirectory(seen.folder, "*", entries);
    seen.entries = entries.size();
    gFolderSyncs.push_back(seen);
    return gFolderSyncAnswer;
}

// The folder of a committed file is synced after the rename (the new bytes
// are in place and the temporary file is gone when it is), once for each
// commit, and never for a write that failed.
TEST(AtomicFile, TheFolderIsSyncedAfterTheRename)
{
    TempDir dir;
    dir.Write("profile.dat", "good");
    gFolderSyncs.clear();
    gFolderSyncTarget = dir.File("profile.dat");
    gFolderSyncAnswer = 0;
    SetFolderSyncHook(SeeFolderSync);
    EXPECT_TRUE(WriteFileAtomically(dir.File("PROFILE.DAT"), "better", 6));
    {
        AtomicFileWriter abandoned;
        ASSERT_TRUE(abandoned.Open(dir.File("profile.dat")));
        ASSERT_TRUE(abandoned.Write("half", 4));
    }
    EXPECT_FALSE(WriteFileAtomically(dir.File("no/such/folder/file"), "x", 1));
    SetFolderSyncHook(nullptr);
    ASSERT_EQ(gFolderSyncs.size(), 1u);
    EXPECT_EQ(gFolderSyncs[0].folder, dir.Path());
    EXPECT_EQ(gFolderSyncs[0].target, "better");
    EXPECT_EQ(gFolderSyncs[0].entries, 1u) << "the temporary file is renamed before the sync";
}

// A folder that cannot be synced leaves the save done: the file is in place,
// the commit succeeds, and the debug output tells of it.
TEST(AtomicFile, AFolderThatCannotBeSyncedIsToldButTheSaveStands)
{
    TempDir dir;
    const std::string log = dir.File("debug.log");
    setenv("ORVO_DEBUG_LOG", log.c_str(), 1);
    gFolderSyncs.clear();
    gFolderSyncTarget = dir.File("highscore.dat");
    gFolderSyncAnswer = EIO;
    SetFolderSyncHook(SeeFolderSync);
    std::string error = "untouched";
    const bool saved = WriteFileAtomically(dir.File("highscore.dat"), "table", 5, &error);
    SetFolderSyncHook(nullptr);
    unsetenv("ORVO_DEBUG_LOG");
    EXPECT_TRUE(saved);
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(dir.Read("highscore.dat"), "table");
    EXPECT_EQ(gFolderSyncs.size(), 1u);
    const std::string told = dir.Read("debug.log");
    EXPECT_NE(told.find(dir.File("highscore.dat")), std::string::npos) << told;
    EXPECT_NE(told.find("folder could not be synced: " + std::string(strerror(EIO))), std::string::npos) << told;
}

// Temporary files of writers that were killed go; those of a writer that
// still runs, and every other file, stay.
TEST(AtomicFile, StaleTemporaryFilesOfKilledWritersAreRemoved)
{
    TempDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child), alive = std::to_string(getppid());
    const std::vector<std::string> gone = {"profile.dat.tmp" + dead + "_0", "profile.dat.tmp" + dead + "_17"};
    const std::vector<std::string> kept = {"profile.dat",          "profile.dat.tmp" + alive + "_3",
                                           "profile.dat.tmpx_1",   "profile.dat.tmp" + dead,
                                           "other.dat.tmp" + dead + "_0", "profile.dat.damaged"};
    for (const auto& name : gone)
        dir.Write(name, "half");
    for (const auto& name : kept)
        dir.Write(name, "keep");
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.File("profile.dat")), 2);
    for (const auto& name : gone)
        EXPECT_FALSE(FileExists(dir.File(name))) << name;
    for (const auto& name : kept)
        EXPECT_EQ(dir.Read(name), "keep") << name;
}

// A missing file is told apart from one that exists but cannot be read.
TEST(KeptFile, MissingAndUnreadableFilesAreToldApart)
{
    TempDir dir;
    dir.Write("good", "bytes");
    ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_EQ(ReadKeptFile(dir.File("good"), bytes, error), FileRead::Read);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "bytes");
    EXPECT_EQ(ReadKeptFile(dir.File("none"), bytes, error), FileRead::Missing);
    EXPECT_EQ(ReadKeptFile(dir.File("folder"), bytes, error), FileRead::Unreadable);
    EXPECT_EQ(error, strerror(EISDIR));
    SetReadFaultInjector([](std::string_view) { return EIO; });
    EXPECT_EQ(ReadKeptFile(dir.File("good"), bytes, error), FileRead::Unreadable);
    SetReadFaultInjector(nullptr);
    EXPECT_EQ(error, strerror(EIO));
    EXPECT_TRUE(bytes.empty());
}

// Only regular files are read, and only up to the cap: a pipe no program
// writes to, a device and a file past the cap are refused at once. A
// writer that opens the pipe after two seconds ends a read that waits on it
// (and the test with it).
TEST(KeptFile, PipesDevicesAndFilesPastTheCapAreRefusedAtOnce)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        sleep(2);
        const int fd = open(dir.File("pipe").c_str(), O_WRONLY | O_NONBLOCK);
        _exit(fd >= 0 ? 0 : 1);
    }
    dir.Write("big", std::string(1000, 'x'));
    dir.Write("fits", std::string(999, 'x'));
    struct Case {
        std::string path;
        size_t cap;
        FileRead expected;
        const char* error;
    };
    const Case cases[] = {
        {dir.File("pipe"), kMaxKeptFileSize, FileRead::Unreadable, "not a regular file"},
        {"/dev/zero", kMaxKeptFileSize, FileRead::Unreadable, "not a regular file"},
        {dir.File("big"), 999, FileRead::TooLarge, "it holds 1000 bytes, more than the 999 allowed"},
        {dir.File("fits"), 999, FileRead::Read, ""},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_EQ(ReadKeptFile(c.path, bytes, error, c.cap), c.expected) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_EQ(bytes.size(), c.expected == FileRead::Read ? 999u : 0u) << c.path;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
}

// Every copy of a damaged file gets a name of its own: a second damage never
// replaces the first copy, whether the copy is written or the file moved.
TEST(KeptFile, DamagedCopiesAreNumberedAndNeverReplaced)
{
    TempDir dir;
    const std::string path = dir.File("kept.dat");
    EXPECT_EQ(DamagedCopyName(path, 1), path + ".damaged");
    EXPECT_EQ(DamagedCopyName(path, 3), path + ".damaged.3");
    std::string kept, error;
    const std::vector<uint8_t> first = {'o', 'n', 'e'}, second = {'t', 'w', 'o'};
    ASSERT_TRUE(WriteDamagedCopy(path, first, kept, error)) << error;
    EXPECT_EQ(kept, path + ".damaged");
    ASSERT_TRUE(WriteDamagedCopy(path, second, kept, error)) << error;
    EXPECT_EQ(kept, path + ".damaged.2");
    dir.Write("kept.dat", "three");
    ASSERT_TRUE(MoveDamagedFile(path, kept, error)) << error;
    EXPECT_EQ(kept, path + ".damaged.3");
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(dir.Read("kept.dat.damaged"), "one");
    EXPECT_EQ(dir.Read("kept.dat.damaged.2"), "two");
    EXPECT_EQ(dir.Read("kept.dat.damaged.3"), "three");
    // Where no copy can be made, nothing is moved.
    EXPECT_FALSE(MoveDamagedFile(dir.File("none/kept.dat"), kept, error));
    EXPECT_FALSE(error.empty());
}

// The lock between writers: a second holder waits until the first lets go,
// also in another process; a lock file that cannot be used is an error.
TEST(KeptFile, TheLockIsHeldAgainstOtherProcessesUntilReleased)
{
    TempDir dir;
    const std::string path = dir.File("kept.dat");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        KeptFileLock lock;
        std::string error;
        const bool locked = lock.Lock(path, error);
        (void)!write(ready[1], "x", 1);
        usleep(300000);
        _exit(locked ? 0 : 1);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    const auto start = std::chrono::steady_clock::now();
    KeptFileLock lock;
    std::string error;
    EXPECT_TRUE(lock.Lock(path, error)) << error;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(ready[0]);
    close(ready[1]);
    lock.Unlock();

    ASSERT_EQ(mkfifo((path + "2.lock").c_str(), 0600), 0);
    KeptFileLock onPipe;
    EXPECT_FALSE(onPipe.Lock(path + "2", error));
    EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
}
