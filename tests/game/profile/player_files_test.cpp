// The files kept for the player when they exist but cannot be read: never
// written over, never set aside as damaged, and told to the player once.
#include "game/profile/player_files.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/profile/highscores.hpp"
#include "game/profile/player_profile.hpp"
#include "platform/files/file_problems.hpp"
#include "platform/files/files.hpp"
#include "platform/files/settings_store.hpp"
#include "tests/support/held_file_lock.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// The file whose reads fail with EIO (the injected read error).
std::string gFaultyFile;
int InjectReadError(std::string_view path) { return path == gFaultyFile ? EIO : 0; }

// How a test makes an existing file unreadable: an injected read error, a
// folder in its place, or mode 000.
enum class Unreadable { ReadError, Folder, NoPermission };

// Root reads and writes every file whatever its mode, by two capabilities
// (overriding the mode, and reading and searching past it). While this
// lives, the calling thread holds neither in its effective set, so that
// mode 000 stops it as it stops any owner; they come back from the permitted
// set at the end. For another user the sets are empty and nothing changes.
class WithoutModeOverride {
public:
    WithoutModeOverride()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &header, mSaved) != 0) {
            mError = std::strerror(errno);
            return;
        }
        __user_cap_data_struct lowered[2] = {mSaved[0], mSaved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (syscall(SYS_capset, &header, lowered) != 0) {
            mError = std::strerror(errno);
            return;
        }
        mLowered = true;
    }
    ~WithoutModeOverride()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (mLowered)
            syscall(SYS_capset, &header, mSaved);
    }
    WithoutModeOverride(const WithoutModeOverride&) = delete;
    WithoutModeOverride& operator=(const WithoutModeOverride&) = delete;

    // Empty once the capabilities are out of the effective set.
    const std::string& Error() const { return mError; }

private:
    __user_cap_data_struct mSaved[2] = {};
    bool mLowered = false;
    std::string mError;
};

class PlayerFilesTest : public ::testing::TestWithParam<Unreadable> {
protected:
    void SetUp() override
    {
        Platform::ResetFileProblems();
        Platform::SetFileProblemHandler([this](const Platform::FileProblem& p) { problems.push_back(p); });
        ClearProfiles();
        gProfileHeader = ProfileFileHeader{};
        if (GetParam() == Unreadable::NoPermission) {
            // Also as root, as CI runs: the test's thread meets the file's mode.
            modeHolds = std::make_unique<WithoutModeOverride>();
            ASSERT_EQ(modeHolds->Error(), "");
        }
    }
    void TearDown() override
    {
        modeHolds.reset();
        Platform::SetReadFaultInjector(nullptr);
        Platform::SetFileProblemHandler(nullptr);
        Platform::ResetFileProblems();
        for (const char* name : {"profile.dat", "highscore.dat", "settings.dat"})
            chmod(dir.File(name).c_str(), 0644);
        ClearProfiles();
        gProfileHeader = ProfileFileHeader{};
    }
    // Puts the bytes in place as a file that cannot be read; what a reader
    // must leave as it is afterwards: the bytes, or the folder.
    void MakeUnreadable(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.File(name);
        switch (GetParam()) {
        case Unreadable::ReadError:
            dir.Write(name, bytes);
            gFaultyFile = path;
            Platform::SetReadFaultInjector(InjectReadError);
            break;
        case Unreadable::Folder:
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
            dir.Write(name + "/inside", bytes);
            break;
        case Unreadable::NoPermission: {
            dir.Write(name, bytes);
            ASSERT_EQ(chmod(path.c_str(), 0), 0);
            // The case is only made if the file really cannot be opened.
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const int error = errno;
            if (fd >= 0)
                close(fd);
            ASSERT_LT(fd, 0) << "mode 000 does not stop this user";
            ASSERT_EQ(error, EACCES);
            break;
        }
        }
    }
    // The file (or the folder's content) is byte for byte as it was, and
    // nothing was set aside.
    void ExpectKept(const std::string& name, const std::string& bytes)
    {
        chmod(dir.File(name).c_str(), 0644);
        Platform::SetReadFaultInjector(nullptr);
        EXPECT_EQ(dir.Read(GetParam() == Unreadable::Folder ? name + "/inside" : name), bytes) << name;
        EXPECT_FALSE(Platform::FileExists(dir.File(name + ".damaged"))) << name;
        // One message, of the file that could not be read, with the system's reason.
        ASSERT_EQ(problems.size(), 1u) << name;
        EXPECT_EQ(problems[0].kind, Platform::FileProblem::Unreadable);
        EXPECT_EQ(problems[0].path, dir.File(name));
        EXPECT_FALSE(problems[0].detail.empty());
    }

    TestSupport::TempDir dir;
    std::vector<Platform::FileProblem> problems;
    std::unique_ptr<WithoutModeOverride> modeHolds;
};

TEST_P(PlayerFilesTest, AnUnreadableProfileFileIsNeitherSavedOverNorSetAside)
{
    const std::string path = dir.File("profile.dat");
    for (const char* name : {"Ann", "Bo", "Cy"})
        ASSERT_TRUE(AddProfile(name, path));
    const std::string three = dir.Read("profile.dat");
    ASSERT_EQ(three.size(), 28u + 3 * 1760);
    std::remove(path.c_str());
    MakeUnreadable("profile.dat", three);

    EXPECT_FALSE(LoadProfiles(path));
    EXPECT_TRUE(gProfiles.empty());
    // The game plays on with a new player in memory; nothing is written.
    EXPECT_TRUE(AddProfile("New", path));
    EXPECT_EQ(gProfiles.size(), 1u);
    EXPECT_FALSE(SaveProfiles(path));
    ExpectKept("profile.dat", three);
}

TEST_P(PlayerFilesTest, AnUnreadableHighscoreFileIsNeitherSavedOverNorSetAside)
{
    const std::string path = dir.File("highscore.dat");
    const std::string table(240, '\x07');
    MakeUnreadable("highscore.dat", table);
    EXPECT_FALSE(LoadHighscores(path));
    PlayerProfile player;
    std::strcpy(player.name, "Ann");
    player.score = 500;
    gCurrentProfile = &player;
    EXPECT_EQ(AddHighscore(path), 1);  // in memory
    gCurrentProfile = nullptr;
    EXPECT_EQ(gHighscores[0].score, 500u);
    ExpectKept("highscore.dat", table);
}

TEST_P(PlayerFilesTest, AnUnreadableSettingsFileIsNeitherSavedOverNorSetAside)
{
    const std::string path = dir.File("settings.dat");
    std::string settings;
    {
        Platform::SettingsStore good(path);
        ASSERT_TRUE(good.SetValue("Game", "Volume", Platform::SettingType::Integer, "\x01\x00\x00\x00", 4));
        settings = dir.Read("settings.dat");
        std::remove(path.c_str());
    }
    MakeUnreadable("settings.dat", settings);
    Platform::SettingsStore store(path);
    Platform::SettingValue value;
    EXPECT_FALSE(store.GetValue("Game", "Volume", value));
    EXPECT_FALSE(store.SetValue("Game", "Volume", Platform::SettingType::Integer, "\x02\x00\x00\x00", 4));
    EXPECT_FALSE(store.CreateKey("Other"));
    ExpectKept("settings.dat", settings);
}

INSTANTIATE_TEST_SUITE_P(Ways, PlayerFilesTest,
                         ::testing::Values(Unreadable::ReadError, Unreadable::Folder, Unreadable::NoPermission),
                         [](const ::testing::TestParamInfo<Unreadable>& info) {
                             switch (info.param) {
                             case Unreadable::ReadError: return std::string("ReadError");
                             case Unreadable::Folder: return std::string("FolderInItsPlace");
                             case Unreadable::NoPermission: return std::string("ModeZero");
                             }
                             return std::string();
                         });

// A damaged file read whole is copied aside before anything replaces it, and
// the player is told once; a failed save is told once per cause.
TEST(PlayerFiles, DamagedFilesAreSetAsideAndFailedSavesToldOncePerCause)
{
    TestSupport::TempDir dir;
    std::vector<Platform::FileProblem> problems;
    Platform::ResetFileProblems();
    Platform::SetFileProblemHandler([&problems](const Platform::FileProblem& p) { problems.push_back(p); });

    const std::string shortTable(100, '\x01');
    dir.Write("highscore.dat", shortTable);
    EXPECT_TRUE(LoadHighscores(dir.File("highscore.dat")));
    EXPECT_EQ(dir.Read("highscore.dat.damaged"), shortTable);
    dir.Write("settings.dat", "ORVOSET1 but nothing after");
    Platform::SettingsStore store(dir.File("settings.dat"));
    EXPECT_TRUE(store.SetValue("Game", "Volume", Platform::SettingType::Integer, "\x02\x00\x00\x00", 4));
    EXPECT_EQ(dir.Read("settings.dat.damaged"), "ORVOSET1 but nothing after");
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].kind, Platform::FileProblem::SetAside);
    EXPECT_EQ(problems[0].detail, dir.File("highscore.dat.damaged"));
    EXPECT_EQ(problems[1].kind, Platform::FileProblem::SetAside);
    EXPECT_EQ(problems[1].path, dir.File("settings.dat"));

    // Twice the same failure, then another: two messages.
    problems.clear();
    ClearProfiles();
    ASSERT_TRUE(AddProfile("Ann", dir.File("profile.dat")));
    EXPECT_FALSE(SaveProfiles(dir.File("no/folder/profile.dat")));
    EXPECT_FALSE(SaveProfiles(dir.File("no/folder/profile.dat")));
    EXPECT_FALSE(SaveHighscores(dir.File("no/folder/highscore.dat")));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].kind, Platform::FileProblem::SaveFailed);
    EXPECT_EQ(problems[0].detail, std::strerror(ENOENT));
    EXPECT_EQ(problems[1].path, dir.File("no/folder/highscore.dat"));
    ClearProfiles();
    gProfileHeader = ProfileFileHeader{};
    Platform::SetFileProblemHandler(nullptr);
    Platform::ResetFileProblems();
}

// Each damage keeps a copy of its own, named in the message; the same
// damaged bytes read twice are copied once.
TEST(PlayerFiles, EveryDamageKeepsACopyOfItsOwn)
{
    TestSupport::TempDir dir;
    std::vector<Platform::FileProblem> problems;
    Platform::ResetFileProblems();
    Platform::SetFileProblemHandler([&problems](const Platform::FileProblem& p) { problems.push_back(p); });
    const std::string path = dir.File("profile.dat");
    const std::string first(40, '\x01'), second(50, '\x02');
    dir.Write("profile.dat", first);
    LoadProfiles(path);
    LoadProfiles(path);
    ASSERT_TRUE(AddProfile("Ann", path));
    dir.Write("profile.dat", second);
    LoadProfiles(path);
    ASSERT_TRUE(AddProfile("Bob", path));
    EXPECT_EQ(dir.Read("profile.dat.damaged"), first);
    EXPECT_EQ(dir.Read("profile.dat.damaged.2"), second);
    EXPECT_FALSE(Platform::FileExists(dir.File("profile.dat.damaged.3")));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].kind, Platform::FileProblem::SetAside);
    EXPECT_EQ(problems[0].detail, dir.File("profile.dat.damaged"));
    EXPECT_EQ(problems[1].detail, dir.File("profile.dat.damaged.2"));
    ClearProfiles();
    gProfileHeader = ProfileFileHeader{};
    Platform::SetFileProblemHandler(nullptr);
    Platform::ResetFileProblems();
}

// A profile file far larger than any real one, or a pipe in its place, is
// not read: the large one is moved aside (and told, with its new name), the
// pipe is left alone and never saved over.
TEST(PlayerFiles, AnOversizedProfileIsSetAsideUnreadAndAPipeIsRefused)
{
    TestSupport::TempDir dir;
    std::vector<Platform::FileProblem> problems;
    Platform::ResetFileProblems();
    Platform::SetFileProblemHandler([&problems](const Platform::FileProblem& p) { problems.push_back(p); });
    const std::string path = dir.File("profile.dat");
    const std::string huge(Platform::kMaxKeptFileSize + 1, '\x03');
    dir.Write("profile.dat", huge);
    EXPECT_FALSE(LoadProfiles(path));
    EXPECT_FALSE(Platform::FileExists(path));
    EXPECT_EQ(dir.Read("profile.dat.damaged").size(), huge.size());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, Platform::FileProblem::TooLarge);
    EXPECT_EQ(problems[0].detail, dir.File("profile.dat.damaged"));
    ASSERT_TRUE(AddProfile("Ann", path));
    EXPECT_EQ(dir.Read("profile.dat").size(), 28u + 1760u);

    const std::string pipe = dir.File("highscore.dat");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(LoadHighscores(pipe));
    EXPECT_FALSE(SaveHighscores(pipe));
    struct stat st;
    ASSERT_EQ(stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[1].kind, Platform::FileProblem::Unreadable);
    EXPECT_EQ(problems[1].detail, "not a regular file");
    ClearProfiles();
    gProfileHeader = ProfileFileHeader{};
    Platform::SetFileProblemHandler(nullptr);
    Platform::ResetFileProblems();
}

// Another program holding the lock of the player files, on the lock wait
// clock of the test (no real sleeps). A release forgets the release time, so
// that a lock held again stays held until a test sets a new one.
class HeldLockTest : public TestSupport::HeldFileLockTest {
protected:
    HeldLockTest() : HeldFileLockTest(ReleaseTime::Forget, 1000000) {}

    void SetUp() override
    {
        HeldFileLockTest::SetUp();
        ClearProfiles();
        gProfileHeader = ProfileFileHeader{};
    }
    void TearDown() override
    {
        SetFinalPlayerSaves(false);
        HeldFileLockTest::TearDown();
        ClearProfiles();
        gProfileHeader = ProfileFileHeader{};
    }
    // The game's updates, one every 16 ms, for the given time.
    void Play(int64_t ms)
    {
        for (const int64_t end = now + ms; now < end; now += 16)
            RetryDeferredPlayerSaves();
    }
    // The names of the players in the profile file.
    std::vector<std::string> Names()
    {
        const std::string bytes = dir.Read("profile.dat");
        std::vector<std::string> names;
        for (size_t at = 28; at + 1760 <= bytes.size(); at += 1760)
            names.emplace_back(bytes.c_str() + at);
        return names;
    }
    uint32_t BestScore()
    {
        const std::string bytes = dir.Read("highscore.dat");
        uint32_t score = 0;
        if (bytes.size() >= 24)
            std::memcpy(&score, bytes.data() + 20, 4);
        return score;
    }

    TestSupport::TempDir dir;
    std::string profiles = dir.File("profile.dat");
    std::string scores = dir.File("highscore.dat");
};

// A lock held 15 to 90 s: every save meanwhile waits at most a moment and
// is deferred, nothing is told and nothing lost; the first update after the
// lock is free saves all of it, highscores too.
TEST_F(HeldLockTest, ALockHeldForLongDefersTheSavesAndLosesNothing)
{
    ASSERT_TRUE(AddProfile("Ann", profiles));
    std::vector<std::string> expected = {"Ann"};
    for (const int64_t heldMs : {15000, 40000, 90000}) {
        Hold(profiles);
        Hold(scores);
        expected.push_back("P" + std::to_string(heldMs));
        waited = 0;
        ASSERT_TRUE(AddProfile(expected.back().c_str(), profiles));
        gCurrentProfile->score = uint32_t(heldMs);
        EXPECT_EQ(AddHighscore(scores), 1);
        EXPECT_LE(waited, 2 * (kPlayLockWaitMs + 5)) << heldMs;
        EXPECT_TRUE(PlayerSaveDeferred(profiles));
        EXPECT_TRUE(PlayerSaveDeferred(scores));
        waited = 0;
        Play(heldMs);
        EXPECT_EQ(waited, 0) << "the retries do not wait";
        EXPECT_EQ(Names().size(), expected.size() - 1) << heldMs;
        Release();
        Play(kDeferredSaveRetryMs + 16);
        EXPECT_FALSE(PlayerSaveDeferred(profiles)) << heldMs;
        EXPECT_FALSE(PlayerSaveDeferred(scores)) << heldMs;
        EXPECT_EQ(Names(), expected) << heldMs;
        EXPECT_EQ(BestScore(), uint32_t(heldMs));
    }
    EXPECT_TRUE(problems.empty());
}

// An oversized file found while the game runs, its lock held by another
// program: the game waits no longer than a save, and the file is left in
// place.
TEST_F(HeldLockTest, AnOversizedFileWithItsLockHeldStallsNoLongerThanASave)
{
    dir.Write("profile.dat", std::string(Platform::kMaxKeptFileSize + 1, '\x03'));
    Hold(profiles);
    waited = 0;
    EXPECT_FALSE(LoadProfiles(profiles));
    EXPECT_LE(waited, kPlayLockWaitMs + 5);
    EXPECT_EQ(dir.Read("profile.dat").size(), Platform::kMaxKeptFileSize + 1);
}

// At the end of the run a save waits a moment for a held lock, and each
// file is tried once (a save deferred before goes with it): what is still
// locked then is kept in the file's journal, told once. The next start
// merges the journal over what another program wrote meanwhile and saves
// it: every change is kept, and none is written twice.
TEST_F(HeldLockTest, TheLastSavesKeepWhatIsLockedForTheNextStart)
{
    EXPECT_FALSE(LoadHighscores(scores));  // an empty table
    ASSERT_TRUE(AddProfile("Ann", profiles));
    gCurrentProfile->score = 700;
    ASSERT_EQ(AddHighscore(scores), 1);
    // A lock let go within the moment: saved.
    Hold(profiles);
    ASSERT_TRUE(AddProfile("Bob", profiles));
    EXPECT_TRUE(PlayerSaveDeferred(profiles));
    SetFinalPlayerSaves(true);
    releaseAtMs = now + kFinalLockWaitMs / 2;
    FinishDeferredPlayerSaves();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_TRUE(problems.empty());
    SetFinalPlayerSaves(false);

    // Never let go: a player, a score and a clear of the table wait.
    Hold(profiles);
    Hold(scores);
    ASSERT_TRUE(AddProfile("Dan", profiles));
    gCurrentProfile->score = 900;
    ClearHighscores();
    EXPECT_EQ(AddHighscore(scores), 1);
    EXPECT_TRUE(PlayerSaveDeferred(scores));
    SetFinalPlayerSaves(true);
    waited = 0;
    EXPECT_FALSE(SaveProfiles(profiles));
    FinishDeferredPlayerSaves();
    EXPECT_LE(waited, 2 * (kFinalLockWaitMs + 5)) << "each file waits once";
    EXPECT_FALSE(PlayerSaveDeferred(profiles));
    EXPECT_FALSE(PlayerSaveDeferred(scores));
    ASSERT_EQ(problems.size(), 2u);
    for (const Platform::FileProblem& p : problems)
        EXPECT_EQ(p.kind, Platform::FileProblem::KeptForLater);
    EXPECT_EQ(problems[0].path, profiles);
    EXPECT_EQ(problems[1].path, scores);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(BestScore(), 700u);
    SetFinalPlayerSaves(false);
    Release();

    // Meanwhile another program adds a player.
    std::string file = dir.Read("profile.dat");
    std::string cid = file.substr(28, 1760);
    std::memcpy(cid.data(), "Cid\0", 4);
    file[0] = 3;
    dir.Write("profile.dat", file + cid);

    // The next start.
    problems.clear();
    ClearProfiles();
    ASSERT_TRUE(LoadProfiles(profiles));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob", "Dan", "Cid"}));
    EXPECT_STREQ(gCurrentProfile->name, "Dan");
    EXPECT_EQ(gCurrentProfile->score, 900u);
    // A start while the scores' lock is still held keeps the journal for
    // later, and the table it shows holds the clear as well.
    Hold(scores);
    LoadHighscores(scores);
    EXPECT_EQ(gHighscores[0].score, 900u);
    EXPECT_EQ(gHighscores[1].score, 0u) << "the cleared entry shows again";
    EXPECT_TRUE(Platform::FileExists(scores + ".journal"));
    Release();
    problems.clear();
    EXPECT_TRUE(LoadHighscores(scores));
    EXPECT_EQ(BestScore(), 900u);
    EXPECT_EQ(dir.Read("highscore.dat").substr(24, 24), std::string(24, '\0')) << "the clear is kept";
    EXPECT_FALSE(Platform::FileExists(profiles + ".journal"));
    EXPECT_FALSE(Platform::FileExists(scores + ".journal"));
    EXPECT_TRUE(problems.empty());
    // Written once: the next start has nothing to add.
    const std::string saved = dir.Read("profile.dat");
    ClearProfiles();
    ASSERT_TRUE(LoadProfiles(profiles));
    EXPECT_EQ(dir.Read("profile.dat"), saved);
}

// Every save that fails while the game runs is told: a failure told once is
// told again after a save of the file went through.
TEST_F(HeldLockTest, AFailureIsToldAgainAfterASaveWentThrough)
{
    // While the game runs, a failure told once is told again after a save
    // of the file went through.
    problems.clear();
    const std::string blocked = dir.File("no/folder/profile.dat");
    EXPECT_FALSE(SaveProfiles(blocked));
    EXPECT_FALSE(SaveProfiles(blocked));
    EXPECT_EQ(problems.size(), 1u);
    ASSERT_TRUE(Platform::CreateDirectories(dir.File("no/folder")));
    EXPECT_TRUE(SaveProfiles(blocked));
    ASSERT_TRUE(Platform::RemoveTree(dir.File("no")));
    EXPECT_FALSE(SaveProfiles(blocked));
    EXPECT_EQ(problems.size(), 2u);
}

}  // namespace
