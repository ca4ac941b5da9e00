#include "platform/files/settings_store.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/file_problems.hpp"
#include "platform/files/files.hpp"
#include "tests/support/held_file_lock.hpp"
#include "tests/support/temp_dir.hpp"

using Platform::SettingsStore;
using Platform::SettingValue;
namespace SettingType = Platform::SettingType;

namespace {

bool PutInt(SettingsStore& store, const char* key, const char* name, uint32_t v)
{
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return store.SetValue(key, name, SettingType::Integer, b, 4);
}

TEST(SettingsStoreTest, ValuesSurviveInAFreshStoreOnTheSameFileWithKeysAndNamesCaseInsensitive)
{
    TestSupport::TempDir dir;
    const std::string path = dir.File("cfg/orvo/settings.dat");  // folders are created
    {
        SettingsStore store(path);
        ASSERT_TRUE(PutInt(store, "SOFTWARE\\Maker\\Game", "MusicVolume", 85));
        ASSERT_TRUE(store.SetValue("SOFTWARE\\Maker\\Game\\Test3D", "RuntimeError", SettingType::String, "bad", 3));
        ASSERT_TRUE(store.SetValue("SOFTWARE\\Maker\\Game", "Blob", SettingType::Binary, "\0\1\2", 3));
    }
    SettingsStore again(path);
    SettingValue v;
    ASSERT_TRUE(again.GetValue("software/maker/GAME", "musicvolume", v));
    EXPECT_EQ(v.type, SettingType::Integer);
    EXPECT_EQ(v.data, (std::vector<uint8_t>{85, 0, 0, 0}));
    ASSERT_TRUE(again.GetValue("SOFTWARE\\Maker\\Game\\Test3D", "RuntimeError", v));
    EXPECT_EQ(v.type, SettingType::String);
    EXPECT_EQ(std::string(v.data.begin(), v.data.end()), "bad");
    ASSERT_TRUE(again.GetValue("SOFTWARE\\Maker\\Game", "Blob", v));
    EXPECT_EQ(v.data, (std::vector<uint8_t>{0, 1, 2}));
    // Parents of a written key exist; unknown keys and names do not.
    EXPECT_TRUE(again.KeyExists("SOFTWARE"));
    EXPECT_TRUE(again.KeyExists("SOFTWARE\\Maker"));
    EXPECT_FALSE(again.KeyExists("SOFTWARE\\Other"));
    EXPECT_FALSE(again.GetValue("SOFTWARE\\Maker\\Game", "Missing", v));
    EXPECT_FALSE(again.GetValue("SOFTWARE\\Other", "MusicVolume", v));
}

TEST(SettingsStoreTest, OverwriteDeleteAndCreateKey)
{
    TestSupport::TempDir dir;
    SettingsStore store(dir.File("s.dat"));
    ASSERT_TRUE(PutInt(store, "A\\B", "X", 1));
    ASSERT_TRUE(store.SetValue("A\\B", "x", SettingType::String, "two", 3));
    SettingValue v;
    ASSERT_TRUE(store.GetValue("A\\B", "X", v));
    EXPECT_EQ(v.type, SettingType::String);
    EXPECT_TRUE(store.DeleteValue("A\\B", "X"));
    EXPECT_FALSE(store.DeleteValue("A\\B", "X"));
    EXPECT_FALSE(store.GetValue("A\\B", "X", v));
    EXPECT_TRUE(store.KeyExists("A\\B"));  // an emptied key stays
    EXPECT_TRUE(store.CreateKey("C\\D"));
    SettingsStore again(dir.File("s.dat"));
    EXPECT_TRUE(again.KeyExists("c\\d"));
    EXPECT_TRUE(again.KeyExists("a\\b"));
}

// The file grows with its values, not with the parents of their key paths:
// a key of thousands of parts is one record, and its parents exist. A file
// that lists every parent as a record of its own (as older ones do) reads
// the same and is written back without them.
TEST(SettingsStoreTest, TheFileSizeIsBoundedByItsValuesNotByKeyParents)
{
    TestSupport::TempDir dir;
    SettingsStore store(dir.File("s.dat"));
    std::string deep = "Root";
    for (int i = 0; i < 3000; ++i)
        deep += "\\k";
    ASSERT_TRUE(PutInt(store, deep.c_str(), "V", 9));
    EXPECT_LT(dir.Read("s.dat").size(), deep.size() + 40);
    EXPECT_TRUE(store.KeyExists("root\\k\\k"));
    EXPECT_TRUE(store.KeyExists(deep));
    EXPECT_FALSE(store.KeyExists("root\\kk"));
    EXPECT_FALSE(store.KeyExists("roo"));
    SettingValue v;
    ASSERT_TRUE(store.GetValue(deep, "v", v));
    EXPECT_EQ(v.data[0], 9);

    // A file of the older layout: a record for "a", "a\\b" and "e", and a
    // value below "a\\b".
    Platform::SettingsContents old;
    old.keys["a"];
    old.keys["a\\b"];
    old.keys["a\\b\\c"]["x"] = SettingValue{SettingType::Integer, {5, 0, 0, 0}};
    old.keys["e"];
    std::vector<uint8_t> bytes = {'O', 'R', 'V', 'O', 'S', 'E', 'T', '1', 4, 0, 0, 0};
    for (const char* key : {"a", "a\\b"}) {
        bytes.insert(bytes.end(), {0, uint8_t(std::strlen(key)), 0});
        bytes.insert(bytes.end(), key, key + std::strlen(key));
    }
    const std::vector<uint8_t> rest = SettingsStore::Serialize(old);
    bytes.insert(bytes.end(), rest.begin() + 12, rest.end());
    dir.Write("old.dat", std::string(bytes.begin(), bytes.end()));
    SettingsStore older(dir.File("old.dat"));
    for (const char* key : {"A", "A\\B", "A\\B\\C", "E"})
        EXPECT_TRUE(older.KeyExists(key)) << key;
    ASSERT_TRUE(older.GetValue("A\\B\\C", "X", v));
    EXPECT_EQ(v.data[0], 5);
    ASSERT_TRUE(PutInt(older, "E", "Y", 6));
    Platform::SettingsContents now;
    std::string error;
    const std::string written = dir.Read("old.dat");
    ASSERT_TRUE(SettingsStore::Parse(reinterpret_cast<const uint8_t*>(written.data()), written.size(), now, error));
    std::vector<std::string> keys;
    for (const auto& [key, values] : now.keys)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"a\\b\\c", "e"}));
    EXPECT_TRUE(older.KeyExists("a"));
}

TEST(SettingsStoreTest, UnusableRequestsFailWithoutWriting)
{
    TestSupport::TempDir dir;
    SettingsStore store(dir.File("s.dat"));
    EXPECT_FALSE(PutInt(store, "", "X", 1));                                          // no key
    EXPECT_FALSE(store.SetValue("K", "X", SettingType::Integer, "\1\2", 2));         // integer of 2 bytes
    std::vector<uint8_t> huge(SettingsStore::kMaxValueSize + 1);
    EXPECT_FALSE(store.SetValue("K", "X", SettingType::Binary, huge.data(), huge.size()));
    EXPECT_TRUE(dir.Read("s.dat").empty());
    // A folder that cannot be made: the write reports failure.
    dir.Write("file", "x");
    SettingsStore blocked(dir.File("file/sub/s.dat"));
    EXPECT_FALSE(PutInt(blocked, "K", "X", 1));
}

TEST(SettingsStoreTest, DefaultPathFollowsTheOverrideThenTheConfigurationHome)
{
    TestSupport::TempDir dir;
    const char* oldFile = std::getenv("ORVO_SETTINGS_FILE");
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedFile = oldFile ? oldFile : "";
    const std::string savedXdg = oldXdg ? oldXdg : "";
    setenv("ORVO_SETTINGS_FILE", "/tmp/x/set.dat", 1);
    setenv("XDG_CONFIG_HOME", dir.File("cfg").c_str(), 1);
    EXPECT_EQ(SettingsStore::DefaultPath(), "/tmp/x/set.dat");
    unsetenv("ORVO_SETTINGS_FILE");
    std::string problem = "x";
    EXPECT_EQ(SettingsStore::DefaultPath(&problem), dir.File("cfg") + "/orvo/settings.dat");
    EXPECT_EQ(problem, "");
    // Only named: the folder is made by the first write.
    EXPECT_FALSE(Platform::DirectoryExists(dir.File("cfg")));
    oldFile ? setenv("ORVO_SETTINGS_FILE", savedFile.c_str(), 1) : unsetenv("ORVO_SETTINGS_FILE");
    oldXdg ? setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

TEST(SettingsStoreTest, JournalsAreByteExactAndDamagedOnesAreRefused)
{
    using Change = SettingsStore::Change;
    const std::vector<Change> changes = {
        {Change::Set, "software\\g", "musicvolume", SettingValue{SettingType::Integer, {83, 0, 0, 0}}},
        {Change::Remove, "software\\g", "is3d", {}},
        {Change::MakeKey, "software\\g\\test3d", "", {}},
    };
    const std::vector<uint8_t> bytes = SettingsStore::SerializeChanges(changes);
    // clang-format off
    const std::vector<uint8_t> expected = {
        'O', 'R', 'V', 'O', 'S', 'J', 'R', '1', 3, 0, 0, 0,
        1, 10, 0, 's', 'o', 'f', 't', 'w', 'a', 'r', 'e', '\\', 'g', 11, 0, 'm', 'u', 's', 'i', 'c', 'v', 'o', 'l', 'u', 'm', 'e',
        4, 0, 0, 0, 4, 0, 0, 0, 83, 0, 0, 0,
        2, 10, 0, 's', 'o', 'f', 't', 'w', 'a', 'r', 'e', '\\', 'g', 4, 0, 'i', 's', '3', 'd',
        0, 17, 0, 's', 'o', 'f', 't', 'w', 'a', 'r', 'e', '\\', 'g', '\\', 't', 'e', 's', 't', '3', 'd', 0, 0,
    };
    // clang-format on
    EXPECT_EQ(bytes, expected);
    std::vector<Change> back;
    std::string error;
    ASSERT_TRUE(SettingsStore::ParseChanges(bytes.data(), bytes.size(), back, error)) << error;
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].value.data, changes[0].value.data);
    EXPECT_EQ(back[1].op, Change::Remove);
    EXPECT_EQ(back[2].key, "software\\g\\test3d");

    // Every cut, an unknown kind and a bad integer are refused, with words.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        error.clear();
        EXPECT_FALSE(SettingsStore::ParseChanges(bytes.data(), cut, back, error)) << cut;
        EXPECT_FALSE(error.empty());
    }
    std::vector<uint8_t> bad = bytes;
    bad[12] = 7;
    EXPECT_FALSE(SettingsStore::ParseChanges(bad.data(), bad.size(), back, error));
    EXPECT_NE(error.find("unknown kind"), std::string::npos) << error;
    bad = bytes;
    bad[42] = 3;  // an integer of 3 bytes
    EXPECT_FALSE(SettingsStore::ParseChanges(bad.data(), bad.size(), back, error));
    bad = bytes;
    bad.push_back(0);
    EXPECT_FALSE(SettingsStore::ParseChanges(bad.data(), bad.size(), back, error));
}

TEST(SettingsStoreTest, SerialisedFileIsByteExact)
{
    Platform::SettingsContents c;
    c.keys["a\\b"]["v"] = SettingValue{SettingType::Integer, {7, 0, 0, 0}};
    c.keys["e"];
    const std::vector<uint8_t> bytes = SettingsStore::Serialize(c);
    const std::vector<uint8_t> expected = {
        'O', 'R', 'V', 'O', 'S', 'E', 'T', '1', 2, 0, 0, 0,          // signature, 2 records
        1, 3, 0, 'a', '\\', 'b', 1, 0, 'v', 4, 0, 0, 0, 4, 0, 0, 0,  // value record
        7, 0, 0, 0,                                                  //   its data
        0, 1, 0, 'e',                                                // empty key record
    };
    EXPECT_EQ(bytes, expected);
}

TEST(SettingsStoreTest, TruncatedAndCorruptedFilesAreRejectedWithAnError)
{
    Platform::SettingsContents c;
    c.keys["software\\game"]["musicvolume"] = SettingValue{SettingType::Integer, {85, 0, 0, 0}};
    c.keys["software\\game"]["name"] = SettingValue{SettingType::String, {'c', 'a', 't'}};
    const std::vector<uint8_t> good = SettingsStore::Serialize(c);
    Platform::SettingsContents out;
    std::string error;
    ASSERT_TRUE(SettingsStore::Parse(good.data(), good.size(), out, error));
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + ptrdiff_t(n));
        error.clear();
        EXPECT_FALSE(SettingsStore::Parse(cut.data(), cut.size(), out, error)) << n;
        EXPECT_FALSE(error.empty());
    }
    struct Case {
        size_t offset;
        uint8_t value;
    };
    // Signature, record count too large, unknown record kind, a huge data
    // length, an integer of the wrong size.
    const Case cases[] = {{0, 'X'}, {8, 9}, {12, 7}, {12 + 1 + 2 + 13 + 2 + 11 + 4 + 3, 0x7F}, {12 + 1 + 2 + 13 + 2 + 11 + 4, 5}};
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = good;
        ASSERT_LT(k.offset, bad.size());
        bad[k.offset] = k.value;
        error.clear();
        EXPECT_FALSE(SettingsStore::Parse(bad.data(), bad.size(), out, error)) << k.offset;
        EXPECT_FALSE(error.empty());
    }
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    EXPECT_FALSE(SettingsStore::Parse(trailing.data(), trailing.size(), out, error));
}

TEST(SettingsStoreTest, ADamagedFileIsKeptAsideAndNotOverwritten)
{
    TestSupport::TempDir dir;
    const std::string damaged("ORVOSET1\5\0\0\0garbage", 19);
    dir.Write("s.dat", damaged);
    SettingsStore store(dir.File("s.dat"));
    SettingValue v;
    EXPECT_FALSE(store.GetValue("K", "X", v));
    EXPECT_FALSE(store.LastError().empty());
    ASSERT_TRUE(PutInt(store, "K", "X", 3));
    EXPECT_EQ(dir.Read("s.dat.damaged"), damaged);
    EXPECT_TRUE(store.GetValue("K", "X", v));

    // A second damage keeps its own copy beside the first.
    const std::string again("ORVOSET1 again", 14);
    dir.Write("s.dat", again);
    ASSERT_TRUE(PutInt(store, "K", "Y", 4));
    EXPECT_EQ(dir.Read("s.dat.damaged"), damaged);
    EXPECT_EQ(dir.Read("s.dat.damaged.2"), again);
}

// The player is told of a damaged file once the write has let go of the
// file's lock: a message box left open never holds another program's save.
TEST(SettingsStoreTest, AProblemIsToldAfterTheLockIsReleased)
{
    TestSupport::TempDir dir;
    dir.Write("s.dat", "damaged");
    int told = 0;
    bool lockFree = false;
    Platform::ResetFileProblems();
    Platform::SetFileProblemHandler([&](const Platform::FileProblem&) {
        ++told;
        const int fd = open(dir.File("s.dat.lock").c_str(), O_RDONLY);
        lockFree = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            close(fd);
    });
    SettingsStore store(dir.File("s.dat"));
    EXPECT_TRUE(PutInt(store, "K", "X", 1));
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(lockFree);
    Platform::SetFileProblemHandler(nullptr);
    Platform::ResetFileProblems();
}

// Two processes writing one settings file at the same time: every value
// each wrote is there at the end (each write reads the file afresh under
// the file's lock).
TEST(SettingsStoreTest, TwoProcessesWritingOneFileLoseNoValue)
{
    TestSupport::TempDir dir;
    constexpr int kValues = 100;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            close(go[1]);
            char c;
            (void)!read(go[0], &c, 1);  // both start together
            SettingsStore store(dir.File("s.dat"));
            bool ok = true;
            for (int i = 0; i < kValues; ++i)
                ok = PutInt(store, "Shared", ("w" + std::to_string(w) + "_" + std::to_string(i)).c_str(), i) && ok;
            _exit(ok ? 0 : 1);
        }
    }
    close(go[0]);
    close(go[1]);  // the end of the pipe starts both
    for (pid_t writer : writers) {
        int status = 0;
        waitpid(writer, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    SettingsStore store(dir.File("s.dat"));
    int missing = 0;
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < kValues; ++i) {
            SettingValue v;
            if (!store.GetValue("Shared", "w" + std::to_string(w) + "_" + std::to_string(i), v) ||
                v.data != std::vector<uint8_t>{uint8_t(i), 0, 0, 0})
                ++missing;
        }
    }
    EXPECT_EQ(missing, 0);
}

// What a settings file may be: a pipe or a device is refused at once and
// never replaced; a file past the cap is moved aside unread; a value past
// the value cap is neither written nor read (a file holding one is copied
// aside before it is written without it). None of it waits for a lock: the
// lock waits run on a virtual clock that counts them, so that a slow
// machine is not taken for a wait.
TEST(SettingsStoreTest, PipesDevicesAndOversizedFilesAndValuesAreRefused)
{
    TestSupport::TempDir dir;
    struct CountedWaits {
        int64_t now = 0, waitedMs = 0;
        CountedWaits()
        {
            Platform::SetLockWaitClock({[this] { return now; },
                                        [this](int ms) {
                                            now += ms;
                                            waitedMs += ms;
                                        }});
        }
        ~CountedWaits() { Platform::SetLockWaitClock({}); }
    } waits;
    ASSERT_EQ(mkfifo(dir.File("pipe.dat").c_str(), 0600), 0);
    for (const std::string& path : {dir.File("pipe.dat"), std::string("/dev/zero")}) {
        SettingsStore store(path);
        SettingValue v;
        EXPECT_FALSE(store.GetValue("K", "X", v)) << path;
        EXPECT_NE(store.LastError().find("not a regular file"), std::string::npos) << store.LastError();
        EXPECT_FALSE(PutInt(store, "K", "X", 1)) << path;
    }
    struct stat st;
    ASSERT_EQ(stat(dir.File("pipe.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    const std::string huge(Platform::kMaxKeptFileSize + 1, 'x');
    dir.Write("big.dat", huge);
    SettingsStore big(dir.File("big.dat"));
    SettingValue v;
    EXPECT_FALSE(big.GetValue("K", "X", v));
    ASSERT_TRUE(PutInt(big, "K", "X", 5));
    EXPECT_EQ(dir.Read("big.dat.damaged").size(), huge.size());
    ASSERT_TRUE(big.GetValue("K", "X", v));
    EXPECT_EQ(waits.waitedMs, 0);

    // Values: 64 KiB is taken, one byte more is not; a 1 MiB value in a file
    // is left out when read.
    SettingsStore store(dir.File("s.dat"));
    std::vector<uint8_t> value(SettingsStore::kMaxValueSize, 7);
    EXPECT_TRUE(store.SetValue("K", "Max", SettingType::Binary, value.data(), value.size()));
    value.push_back(7);
    EXPECT_FALSE(store.SetValue("K", "Over", SettingType::Binary, value.data(), value.size()));
    Platform::SettingsContents c;
    c.keys["k"]["small"] = SettingValue{SettingType::Integer, {1, 0, 0, 0}};
    c.keys["k"]["mega"] = SettingValue{SettingType::Binary, std::vector<uint8_t>(1 << 20, 9)};
    const std::vector<uint8_t> withMega = SettingsStore::Serialize(c);
    dir.Write("m.dat", std::string(withMega.begin(), withMega.end()));
    SettingsStore mega(dir.File("m.dat"));
    EXPECT_FALSE(mega.GetValue("K", "Mega", v));
    EXPECT_TRUE(mega.GetValue("K", "Small", v));
    ASSERT_TRUE(PutInt(mega, "K", "New", 2));
    EXPECT_EQ(dir.Read("m.dat.damaged"), std::string(withMega.begin(), withMega.end()));
    EXPECT_LT(dir.Read("m.dat").size(), 100u);
    EXPECT_TRUE(mega.GetValue("K", "Small", v));
}

}  // namespace

// Another program holds the settings file's lock while the program runs,
// on a virtual lock wait clock: the lock is let go once the clock reaches
// releaseAtMs (never when negative), and the tests compare times with that
// moment after the lock went.
class HeldSettingsLockTest : public TestSupport::HeldFileLockTest {
protected:
    HeldSettingsLockTest() : HeldFileLockTest(ReleaseTime::Keep) {}

    // The value as a fresh store reads it from the file (pending changes of
    // another store are not in it).
    int64_t InFile(const char* name)
    {
        SettingsStore fresh(dir.File("s.dat"));
        SettingValue value;
        if (!fresh.GetValue("App", name, value) || value.data.size() != 4)
            return -1;
        return int64_t(value.data[0]) | int64_t(value.data[1]) << 8;
    }

    TestSupport::TempDir dir;
};

TEST_F(HeldSettingsLockTest, AWriteInPlayWaitsBrieflyAndReachesTheFileOnceTheLockGoes)
{
    for (const int heldSeconds : {15, 40, 90}) {
        SCOPED_TRACE(heldSeconds);
        Release();
        now = 0;
        unlink(dir.File("s.dat").c_str());
        SettingsStore store(dir.File("s.dat"));
        store.SetDeferAfterMs(500);
        ASSERT_TRUE(PutInt(store, "App", "Kept", 7));
        Hold(dir.File("s.dat"));
        releaseAtMs = heldSeconds * 1000;

        // Two writes in play (the second while the first is pending), and a
        // delete of the value written before the lock was taken.
        waited = 0;
        EXPECT_TRUE(PutInt(store, "App", "InProgress", 1));
        EXPECT_LE(waited, 500);
        waited = 0;
        EXPECT_TRUE(PutInt(store, "App", "Is3D", 1));
        EXPECT_TRUE(store.DeleteValue("App", "Kept"));
        EXPECT_LE(waited, 500);
        EXPECT_TRUE(store.HasPending());
        // The program reads what it wrote.
        SettingValue value;
        EXPECT_TRUE(store.GetValue("App", "Is3D", value));
        EXPECT_FALSE(store.GetValue("App", "Kept", value));
        EXPECT_EQ(InFile("Is3D"), -1);

        // The update loop: frames of 16 ms, each retry without a wait.
        int64_t writtenAt = -1;
        while (now < releaseAtMs + 5000 && writtenAt < 0) {
            now += 16;
            if (Held() && now >= releaseAtMs)
                Release();
            waited = 0;
            store.RetryPending();
            EXPECT_EQ(waited, 0);
            if (!store.HasPending())
                writtenAt = now;
        }
        EXPECT_GE(writtenAt, releaseAtMs);
        EXPECT_LE(writtenAt, releaseAtMs + SettingsStore::kPendingRetryMs + 16);
        EXPECT_EQ(InFile("InProgress"), 1);
        EXPECT_EQ(InFile("Is3D"), 1);
        EXPECT_EQ(InFile("Kept"), -1);
        EXPECT_TRUE(problems.empty());
    }
}

// At the end the pending changes wait a moment; still locked then, they are
// kept in the journal beside the file (two programs ending at once both keep
// theirs, in their order) and told once, as kept. The next start writes the
// journal into the file under both locks and removes it: nothing is lost,
// and nothing is written twice.
TEST_F(HeldSettingsLockTest, AtTheEndLockedChangesAreKeptInTheJournalAndWrittenAtTheNextStart)
{
    struct Case {
        int64_t releaseAtMs;  // -1: held beyond the wait
        bool kept;
    };
    for (const Case& c : {Case{600, false}, Case{-1, true}}) {
        SCOPED_TRACE(c.releaseAtMs);
        Release();
        problems.clear();
        Platform::ResetFileProblems();
        now = 0;
        releaseAtMs = -1;
        unlink(dir.File("s.dat").c_str());
        unlink(dir.File("s.dat.journal").c_str());
        SettingsStore store(dir.File("s.dat")), other(dir.File("s.dat"));
        store.SetDeferAfterMs(500);
        other.SetDeferAfterMs(500);
        ASSERT_TRUE(PutInt(store, "App", "Muted", 1));
        ASSERT_TRUE(PutInt(store, "App", "Kept", 5));
        Hold(dir.File("s.dat"));
        EXPECT_TRUE(PutInt(store, "App", "Is3D", 1));
        EXPECT_TRUE(PutInt(store, "App", "Muted", 0));
        EXPECT_TRUE(store.DeleteValue("App", "Kept"));
        EXPECT_TRUE(PutInt(other, "App", "MusicVolume", 83));
        EXPECT_TRUE(PutInt(other, "App", "Is3D", 0));
        releaseAtMs = c.releaseAtMs;
        const int64_t endAt = now;
        EXPECT_TRUE(store.FinishPending(1000));
        EXPECT_TRUE(other.FinishPending(1000));
        EXPECT_LE(now - endAt, 2 * 1000 + 2 * SettingsStore::kJournalLockWaitMs);
        EXPECT_FALSE(store.HasPending());
        EXPECT_EQ(Platform::FileExists(dir.File("s.dat.journal")), c.kept);
        EXPECT_EQ(InFile("Muted"), c.kept ? 1 : 0);
        // Told once: both ends met the same cause.
        ASSERT_EQ(problems.size(), c.kept ? 1u : 0u);
        for (const Platform::FileProblem& p : problems) {
            EXPECT_EQ(p.kind, Platform::FileProblem::KeptForLater);
            EXPECT_EQ(p.path, dir.File("s.dat"));
            EXPECT_NE(p.detail.find("another program holds its lock file"), std::string::npos) << p.detail;
        }
        if (!c.kept)
            continue;

        // The next start, while the lock is still held, leaves the journal;
        // a lock let go within its wait, it writes it.
        SettingsStore next(dir.File("s.dat"));
        EXPECT_FALSE(next.MergeJournal(1000));
        EXPECT_TRUE(Platform::FileExists(dir.File("s.dat.journal")));
        releaseAtMs = now + 300;
        EXPECT_TRUE(next.MergeJournal(1000));
        EXPECT_LE(now, releaseAtMs + 100) << "the merge waited past the lock's release";
        EXPECT_FALSE(Platform::FileExists(dir.File("s.dat.journal")));
        EXPECT_EQ(InFile("Muted"), 0);
        EXPECT_EQ(InFile("Kept"), -1);
        EXPECT_EQ(InFile("MusicVolume"), 83);
        EXPECT_EQ(InFile("Is3D"), 0) << "the later program's change is the last";
        // Written once: a value changed since stays.
        ASSERT_TRUE(PutInt(next, "App", "MusicVolume", 40));
        EXPECT_TRUE(next.MergeJournal(1000));
        EXPECT_EQ(InFile("MusicVolume"), 40);
        EXPECT_EQ(problems.size(), 1u);
    }
}

TEST_F(HeldSettingsLockTest, ADamagedJournalIsSetAsideAndTheFileKept)
{
    ASSERT_TRUE(PutInt(*std::make_unique<SettingsStore>(dir.File("s.dat")), "App", "Muted", 1));
    dir.Write("s.dat.journal", "ORVOSJR1\x05");
    SettingsStore next(dir.File("s.dat"));
    EXPECT_TRUE(next.MergeJournal(1000));
    EXPECT_FALSE(Platform::FileExists(dir.File("s.dat.journal")));
    EXPECT_EQ(dir.Read("s.dat.journal.damaged"), "ORVOSJR1\x05");
    EXPECT_EQ(InFile("Muted"), 1);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, Platform::FileProblem::SetAside);
}

// A pending change that cannot be written once the lock goes, for another
// cause (the file's place taken by a folder, which not even root writes
// over), stays pending with those made after it: retried every second and
// written once the cause goes, or kept in the journal at the end.
TEST_F(HeldSettingsLockTest, APendingChangeKeptByAnotherCauseIsRetriedAndToldAtTheEnd)
{
    for (const bool causeGoes : {true, false}) {
        SCOPED_TRACE(causeGoes);
        Release();
        problems.clear();
        Platform::ResetFileProblems();
        now = 0;
        releaseAtMs = 15000;
        std::filesystem::remove_all(dir.File("s.dat"));
        SettingsStore store(dir.File("s.dat"));
        store.SetDeferAfterMs(500);
        Hold(dir.File("s.dat"));
        EXPECT_TRUE(PutInt(store, "App", "Is3D", 1));
        ASSERT_TRUE(store.HasPending());
        dir.Write("s.dat/in", "x");
        const auto play = [&](int64_t until) {
            for (; now < until; now += 16) {
                if (now >= releaseAtMs)
                    Release();
                store.RetryPending();
            }
        };
        play(20000);
        EXPECT_TRUE(store.HasPending());
        // A change made meanwhile joins the pending ones.
        EXPECT_TRUE(PutInt(store, "App", "Muted", 1));
        play(25000);
        EXPECT_TRUE(store.HasPending());
        EXPECT_TRUE(problems.empty()) << "nothing is lost yet";
        if (causeGoes) {
            std::filesystem::remove_all(dir.File("s.dat"));
            play(now + SettingsStore::kPendingRetryMs + 16);
            EXPECT_FALSE(store.HasPending());
            EXPECT_EQ(InFile("Is3D"), 1);
            EXPECT_EQ(InFile("Muted"), 1);
            EXPECT_TRUE(problems.empty());
        } else {
            // The same cause told before the end is told again there.
            SettingsStore other(dir.File("s.dat"));
            SettingValue value;
            EXPECT_FALSE(other.GetValue("App", "Is3D", value));
            ASSERT_EQ(problems.size(), 1u);
            // At the end they are kept in the journal, told so with the cause.
            EXPECT_TRUE(store.FinishPending(1000));
            EXPECT_FALSE(store.HasPending());
            ASSERT_EQ(problems.size(), 2u);
            EXPECT_EQ(problems[1].path, dir.File("s.dat"));
            EXPECT_EQ(problems[1].kind, Platform::FileProblem::KeptForLater);
            EXPECT_NE(problems[1].detail.find(strerror(EISDIR)), std::string::npos) << problems[1].detail;
            std::vector<uint8_t> journal;
            std::string error;
            std::vector<SettingsStore::Change> kept;
            ASSERT_TRUE(Platform::ReadWholeFile(dir.File("s.dat.journal"), journal));
            ASSERT_TRUE(SettingsStore::ParseChanges(journal.data(), journal.size(), kept, error)) << error;
            EXPECT_EQ(kept.size(), 2u);
        }
    }
}

// Without deferral (the default) a write fails when the lock stays held:
// nothing is kept that no one would write.
TEST_F(HeldSettingsLockTest, WithoutDeferralAHeldLockFailsTheWrite)
{
    SettingsStore store(dir.File("s.dat"));
    store.SetLockWaitMs(2000);
    Hold(dir.File("s.dat"));
    EXPECT_FALSE(PutInt(store, "App", "Is3D", 1));
    EXPECT_FALSE(store.HasPending());
    EXPECT_GE(now, 2000);
    EXPECT_EQ(problems.size(), 1u);
}

