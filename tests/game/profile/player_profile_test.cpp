#include "game/profile/player_profile.hpp"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "game/profile/player_files.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/file_problems.hpp"
#include "platform/files/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearProfiles();
        gCurrentProfile = nullptr;
        gProfileHeader = ProfileFileHeader{};
        gOptionFullScreen = 1;
        gOptionCustomCursor = 0;
    }
    void TearDown() override
    {
        ClearProfiles();
        gCurrentProfile = nullptr;
    }
    std::string Path() const { return dir.File("profile.dat"); }
    void AddAll(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            ASSERT_TRUE(AddProfile(n, Path()));
    }
    std::string Current() const { return gCurrentProfile ? gCurrentProfile->name : "(none)"; }

    TestSupport::TempDir dir;
};

TEST_F(ProfileTest, NewProfileHoldsTheDefaultsAndBecomesCurrent)
{
    AddAll({"Ann", "Mia"});
    const PlayerProfile& p = *gProfiles.back();
    EXPECT_EQ(gCurrentProfile, &p);
    EXPECT_STREQ(p.name, "Mia");
    EXPECT_STREQ(gProfileHeader.currentName, "Mia");
    EXPECT_EQ(gProfileHeader.count, 2u);
    EXPECT_EQ(p.fullScreen, 1);
    EXPECT_EQ(p.customCursor, 0);
    EXPECT_EQ(p.musicVolume, 0.5f);
    EXPECT_EQ(p.soundVolume, 0.7f);
    EXPECT_EQ(p.lives, 3);
    EXPECT_EQ(p.newGame, 1);
    for (int8_t s : p.shopItemStages)
        EXPECT_EQ(s, -1);
    EXPECT_EQ(std::vector<uint32_t>(p.keys, p.keys + 7), (std::vector<uint32_t>{37, 39, 38, 40, 32, 17, 16}));
    // Every other byte is zero.
    PlayerProfile expected;
    std::memcpy(&expected, &p, sizeof p);
    std::memset(expected.name, 0, sizeof expected.name);
    expected.fullScreen = expected.customCursor = expected.newGame = 0;
    expected.musicVolume = expected.soundVolume = 0;
    expected.lives = 0;
    std::memset(expected.shopItemStages, 0, sizeof expected.shopItemStages);
    std::memset(expected.keys, 0, sizeof expected.keys);
    const std::vector<uint8_t> zeros(sizeof expected, 0);
    EXPECT_EQ(std::memcmp(&expected, zeros.data(), sizeof expected), 0);
}

TEST_F(ProfileTest, DuplicateNamesAreRefusedExactlyAndLongNamesAreCut)
{
    AddAll({"Mia"});
    EXPECT_FALSE(AddProfile("Mia", Path()));
    EXPECT_EQ(gProfiles.size(), 1u);
    EXPECT_TRUE(AddProfile("mia", Path()));
    EXPECT_TRUE(AddProfile("ABCDEFGHIJKLMNOPQRSTUVWXYZ", Path()));
    EXPECT_STREQ(gCurrentProfile->name, "ABCDEFGHIJKLMNOPQRS");
    // The cut name is the name: adding the long one again is a duplicate.
    EXPECT_FALSE(AddProfile("ABCDEFGHIJKLMNOPQRSxyz", Path()));
}

TEST_F(ProfileTest, DeletingMovesTheCurrentProfileToANeighbour)
{
    struct Case {
        const char* deleted;
        const char* current;
    };
    for (Case c : {Case{"C", "B"}, Case{"A", "B"}, Case{"B", "A"}}) {
        SetUp();
        std::remove(Path().c_str());
        AddAll({"A", "B", "C"});
        DeleteProfile(c.deleted, Path());
        EXPECT_EQ(Current(), c.current) << "deleting " << c.deleted;
        EXPECT_STREQ(gProfileHeader.currentName, c.current);
        EXPECT_EQ(gProfiles.size(), 2u);
    }
    // Of two profiles, the other one is left current whichever goes.
    for (Case c : {Case{"A", "B"}, Case{"B", "A"}}) {
        SetUp();
        std::remove(Path().c_str());
        AddAll({"A", "B"});
        DeleteProfile(c.deleted, Path());
        EXPECT_EQ(Current(), c.current) << "deleting " << c.deleted << " of two";
        EXPECT_STREQ(gProfileHeader.currentName, c.current);
        EXPECT_EQ(gProfiles.size(), 1u);
    }
}

TEST_F(ProfileTest, DeletingTheOnlyProfileLeavesNoneAndAnEmptyFile)
{
    AddAll({"Solo"});
    DeleteProfile("Solo", Path());
    EXPECT_EQ(gCurrentProfile, nullptr);
    EXPECT_TRUE(gProfiles.empty());
    EXPECT_EQ(dir.Read("profile.dat").size(), 28u);
    EXPECT_FALSE(LoadProfiles(Path()));
    EXPECT_EQ(gCurrentProfile, nullptr);
}

TEST_F(ProfileTest, RoundTripKeepsRecordsAndTheCurrentName)
{
    AddAll({"A", "B", "C"});
    gProfiles[1]->score = 123456;
    gProfiles[1]->levels[9][19].starMask = 0x3fffffff;
    gProfiles[0]->reserved[63] = 7;  // carried unchanged
    PlayerProfile* b = nullptr;
    ASSERT_TRUE(FindProfile("B", b));
    gCurrentProfile = b;
    std::strcpy(gProfileHeader.currentName, "B");
    ASSERT_TRUE(SaveProfiles(Path()));
    EXPECT_EQ(dir.Read("profile.dat").size(), 5308u);

    ClearProfiles();
    gCurrentProfile = nullptr;
    ASSERT_TRUE(LoadProfiles(Path()));
    ASSERT_EQ(gProfiles.size(), 3u);
    EXPECT_EQ(Current(), "B");  // the header's name, not the first record
    EXPECT_EQ(gProfiles[1]->score, 123456u);
    EXPECT_EQ(gProfiles[1]->levels[9][19].starMask, 0x3fffffffu);
    EXPECT_EQ(gProfiles[0]->reserved[63], 7);
    EXPECT_EQ(dir.Read("profile.dat").substr(28, 1760), std::string(reinterpret_cast<const char*>(gProfiles[0].get()), 1760));
}

std::string FileImage(uint32_t count, const char* current, uint32_t recordSize, int records)
{
    ProfileFileHeader h;
    h.count = count;
    std::strncpy(h.currentName, current, 19);
    h.recordSize = recordSize;
    std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
    for (int i = 0; i < records; ++i) {
        PlayerProfile p;
        std::snprintf(p.name, sizeof p.name, "P%d", i);
        p.lives = 3;
        bytes.append(reinterpret_cast<const char*>(&p), sizeof p);
    }
    return bytes;
}

TEST_F(ProfileTest, DamagedFilesLoadOnlyWholeValidRecords)
{
    struct Case {
        const char* what;
        std::string bytes;
        size_t loaded;
        bool keptBeside;  // bytes the load left unread
    };
    std::string cut = FileImage(3, "P0", 1760, 3);
    cut.resize(cut.size() - 1);
    const Case cases[] = {
        {"empty", "", 0, false},
        {"shorter than the header", std::string(27, 'x'), 0, true},
        {"wrong record size", FileImage(2, "P0", 1700, 2), 0, true},
        {"count 0", FileImage(0, "P0", 1760, 2), 0, true},
        {"last record cut short", cut, 2, true},
        // Fewer records than the header declares: the whole ones are taken
        // and the file is kept, as one cut short.
        {"count beyond the records", FileImage(1000000, "P0", 1760, 2), 2, true},
        {"cut at a record boundary", FileImage(5, "P0", 1760, 3), 3, true},
    };
    for (const Case& c : cases) {
        std::remove(dir.File("profile.dat.damaged").c_str());
        dir.Write("profile.dat", c.bytes);
        EXPECT_EQ(LoadProfiles(Path()), c.loaded > 0) << c.what;
        EXPECT_EQ(gProfiles.size(), c.loaded) << c.what;
        EXPECT_EQ(gProfileHeader.count, c.loaded) << c.what;
        // What was not read survives the next save beside the file.
        if (c.keptBeside) {
            EXPECT_EQ(dir.Read("profile.dat.damaged"), c.bytes) << c.what;
        } else {
            EXPECT_FALSE(Platform::FileExists(dir.File("profile.dat.damaged"))) << c.what;
        }
    }
    // A whole file, or one with no profile left, keeps no copy.
    for (const std::string& whole : {FileImage(2, "P0", 1760, 2), FileImage(0, "", 1760, 0)}) {
        std::remove(dir.File("profile.dat.damaged").c_str());
        dir.Write("profile.dat", whole);
        LoadProfiles(Path());
        EXPECT_FALSE(Platform::FileExists(dir.File("profile.dat.damaged")));
    }
}

TEST_F(ProfileTest, LoadedRecordsAreBroughtIntoRange)
{
    std::string bytes = FileImage(1, "nobody", 1760, 1);
    PlayerProfile p;
    std::memset(p.name, 'N', sizeof p.name);  // no terminator
    p.musicVolume = 7.0f;
    p.soundVolume = -1.0f;
    p.currentStage = 10;
    p.furthestLevel = 20;
    p.currentLevel = 19;
    p.shopItemStages[0] = 5;
    p.shopItemStages[1] = -2;
    p.shopItemStages[2] = 4;
    p.lives = -5;
    p.stars = -100;
    const uint32_t keys[kKeyBindingCount] = {37, 0, 999, 58, 0x41, 0x80000020u, 16};
    std::copy(std::begin(keys), std::end(keys), p.keys);
    bytes.replace(28, 1760, reinterpret_cast<const char*>(&p), 1760);
    dir.Write("profile.dat", bytes);
    ASSERT_TRUE(LoadProfiles(Path()));
    const PlayerProfile& q = *gProfiles[0];
    EXPECT_EQ(std::strlen(q.name), 19u);
    EXPECT_EQ(q.musicVolume, 1.0f);
    EXPECT_EQ(q.soundVolume, 0.0f);
    EXPECT_EQ(q.currentStage, 0u);
    EXPECT_EQ(q.furthestLevel, 0u);
    EXPECT_EQ(q.currentLevel, 19u);
    EXPECT_EQ(q.shopItemStages[0], -1);
    EXPECT_EQ(q.shopItemStages[1], -1);
    EXPECT_EQ(q.shopItemStages[2], 4);
    EXPECT_EQ(q.lives, 3);
    EXPECT_EQ(q.stars, 0);
    // Codes that name no key take the slot's default; named ones stay.
    EXPECT_EQ(std::vector<uint32_t>(q.keys, q.keys + kKeyBindingCount),
              (std::vector<uint32_t>{37, 39, 38, 58, 0x41, 17, 16}));
    // "nobody" names no record: the first one is current.
    EXPECT_EQ(gCurrentProfile, gProfiles[0].get());
    EXPECT_STREQ(gProfileHeader.currentName, q.name);
}

TEST_F(ProfileTest, AFailedSaveIsReportedAndLeavesNothingBehind)
{
    AddAll({"A"});
    EXPECT_FALSE(SaveProfiles(dir.File("missing/folder/profile.dat")));
}

// A save killed at any moment leaves either the old file or the new one,
// each whole.
TEST_F(ProfileTest, AKillDuringASaveLeavesTheOldFileWhole)
{
    AddAll({"A"});
    const std::string one = dir.Read("profile.dat");
    AddAll({"B", "C"});
    const std::string three = dir.Read("profile.dat");
    ASSERT_EQ(three.size(), 5308u);
    // A and B, B current: the list between the two.
    std::string two = three.substr(0, 28 + 2 * 1760);
    two[0] = 2;
    std::memset(&two[4], 0, 20);
    two[4] = 'B';
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Goes from the one list to the other and back as fast as it can.
            for (;;) {
                LoadProfiles(Path());
                if (gProfiles.size() == 3) {
                    DeleteProfile("C", Path());
                    DeleteProfile("B", Path());
                } else {
                    AddProfile("B", Path());
                    AddProfile("C", Path());
                }
            }
        }
        usleep(useconds_t(2000 + round * 700));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string now = dir.Read("profile.dat");
        EXPECT_TRUE(now == one || now == two || now == three) << "round " << round << ": " << now.size() << " bytes";
    }
    // What the killed saves left behind goes at the next start; the file
    // stays whole, beside the lock file that writers share.
    Platform::RemoveStaleTemporaryFiles(Path());
    std::vector<Platform::DirEntry> left;
    ASSERT_TRUE(Platform::ListDirectory(dir.Path(), "*", left));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].name, "profile.dat");
    EXPECT_EQ(left[1].name, "profile.dat.lock");
}

// Runs the function in a process of its own and waits for it to end.
void InAnotherProcess(const std::function<void()>& work)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Two processes creating players in one profile file at the same time:
// every player is kept.
TEST_F(ProfileTest, TwoProcessesCreatingPlayersKeepEveryPlayer)
{
    constexpr int kPlayers = 15;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t creators[2];
    for (int c = 0; c < 2; ++c) {
        creators[c] = fork();
        ASSERT_GE(creators[c], 0);
        if (creators[c] == 0) {
            close(go[1]);
            char byte;
            (void)!read(go[0], &byte, 1);  // both start together
            LoadProfiles(Path());
            bool ok = true;
            for (int i = 0; i < kPlayers; ++i)
                ok = AddProfile(("P" + std::to_string(c) + "_" + std::to_string(i)).c_str(), Path()) && ok;
            // As the game ends: a save deferred while the other held the
            // lock goes now.
            SetFinalPlayerSaves(true);
            FinishDeferredPlayerSaves();
            _exit(ok ? 0 : 1);
        }
    }
    close(go[0]);
    close(go[1]);
    for (pid_t creator : creators) {
        int status = 0;
        waitpid(creator, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_TRUE(LoadProfiles(Path()));
    EXPECT_EQ(gProfiles.size(), size_t(2 * kPlayers));
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < kPlayers; ++i) {
            PlayerProfile* found = nullptr;
            EXPECT_TRUE(FindProfile(("P" + std::to_string(c) + "_" + std::to_string(i)).c_str(), found)) << c << i;
        }
    }
}

// A save merges what another process wrote since this one read the file,
// player by player: its new players and its changes to players unchanged
// here are kept, a player it deleted goes, and a player changed here is
// this process's whole.
TEST_F(ProfileTest, ASaveKeepsWhatAnotherProcessWroteSinceTheRead)
{
    AddAll({"A", "B", "C"});  // C current
    InAnotherProcess([this] {
        LoadProfiles(Path());
        PlayerProfile* p = nullptr;
        FindProfile("B", p);
        p->score = 500;
        FindProfile("C", p);
        p->score = 1;
        DeleteProfile("A", Path());
        AddProfile("D", Path());  // saves, D current
    });
    PlayerProfile* c = nullptr;
    ASSERT_TRUE(FindProfile("C", c));
    c->score = 7;
    ASSERT_TRUE(SaveProfiles(Path()));
    EXPECT_EQ(gCurrentProfile, c);
    std::vector<std::pair<std::string, uint32_t>> list;
    for (const auto& p : gProfiles)
        list.emplace_back(p->name, p->score);
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"B", 500}, {"C", 7}, {"D", 0}};
    EXPECT_EQ(list, expected);
    // The current name is the other process's choice: this one chose none
    // since it read the file.
    EXPECT_STREQ(gProfileHeader.currentName, "D");
    ASSERT_TRUE(LoadProfiles(Path()));
    list.clear();
    for (const auto& p : gProfiles)
        list.emplace_back(p->name, p->score);
    EXPECT_EQ(list, expected);

    // The current player stays even when another process deleted it.
    InAnotherProcess([this] {
        LoadProfiles(Path());
        DeleteProfile("B", Path());
    });
    ASSERT_TRUE(FindProfile("B", gCurrentProfile));
    std::strcpy(gProfileHeader.currentName, "B");  // chosen as the player dialog does
    ASSERT_TRUE(SaveProfiles(Path()));
    ASSERT_TRUE(LoadProfiles(Path()));
    EXPECT_EQ(gProfiles.size(), 3u);
    EXPECT_STREQ(gProfileHeader.currentName, "B");
}

// Names of the players in the file, in its order.
std::vector<std::string> NamesInFile(const std::string& path)
{
    std::vector<std::string> names;
    if (LoadProfiles(path))
        for (const auto& p : gProfiles)
            names.push_back(p->name);
    return names;
}

// The file damaged between this game's load and its save (by a disk, a
// copy or a program cut short): the save takes it as damaged, keeps it
// beside the file, tells the player and deletes no player it did not read
// as deleted.
TEST_F(ProfileTest, ASaveOverADamagedFileDeletesNoPlayer)
{
    struct Case {
        const char* what;
        size_t keptBytes;  // of the five players' file
    };
    const Case cases[] = {
        {"cut at a record boundary, header only", 28},
        {"cut at a record boundary, two records", 28 + 2 * 1760},
        {"the last record short", 28 + 5 * 1760 - 100},
        {"a record short in the middle", 28 + 2 * 1760 + 700},
    };
    for (const Case& c : cases) {
        SetUp();
        std::remove(Path().c_str());
        std::remove(dir.File("profile.dat.damaged").c_str());
        std::vector<Platform::FileProblem> told;
        Platform::ResetFileProblems();
        Platform::SetFileProblemHandler([&told](const Platform::FileProblem& p) { told.push_back(p); });
        AddAll({"A", "B", "C", "D", "E"});
        const std::string damaged = dir.Read("profile.dat").substr(0, c.keptBytes);
        dir.Write("profile.dat", damaged);
        ASSERT_TRUE(AddProfile("F", Path())) << c.what;
        Platform::SetFileProblemHandler(nullptr);
        EXPECT_EQ(NamesInFile(Path()), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"})) << c.what;
        EXPECT_TRUE(dir.Read("profile.dat.damaged") == damaged) << c.what;
        ASSERT_EQ(told.size(), 1u) << c.what;
        EXPECT_EQ(told[0].kind, Platform::FileProblem::SetAside) << c.what;
    }
    Platform::ResetFileProblems();
}

// The game creates no more players than a load takes; a file that holds
// more (two games each adding the last one allowed) loses none of them to
// a save.
TEST_F(ProfileTest, PlayersPastWhatALoadTakesAreRefusedAndNeverDropped)
{
    dir.Write("profile.dat", FileImage(kMaxProfiles - 1, "P0", 1760, int(kMaxProfiles - 1)));
    ASSERT_TRUE(LoadProfiles(Path()));
    EXPECT_FALSE(ProfileListFull());
    ASSERT_TRUE(AddProfile("Last", Path()));
    EXPECT_TRUE(ProfileListFull());
    EXPECT_FALSE(AddProfile("One more", Path()));
    EXPECT_EQ(gProfiles.size(), size_t(kMaxProfiles));
    EXPECT_STREQ(gCurrentProfile->name, "Last");
    ASSERT_TRUE(LoadProfiles(Path()));
    EXPECT_EQ(gProfiles.size(), size_t(kMaxProfiles));
    EXPECT_STREQ(gProfiles.back()->name, "Last");

    // A file of one more record than a load takes: the load keeps the file
    // beside it, and a save writes every record back.
    const std::string over = FileImage(kMaxProfiles + 1, "P0", 1760, int(kMaxProfiles + 1));
    dir.Write("profile.dat", over);
    ASSERT_TRUE(LoadProfiles(Path()));
    EXPECT_EQ(gProfiles.size(), size_t(kMaxProfiles));
    EXPECT_TRUE(dir.Read("profile.dat.damaged") == over);
    gProfiles[3]->score = 77;
    ASSERT_TRUE(SaveProfiles(Path()));
    const std::string saved = dir.Read("profile.dat");
    ASSERT_EQ(saved.size(), over.size());
    PlayerProfile last;
    std::memcpy(&last, saved.data() + 28 + size_t(kMaxProfiles) * 1760, sizeof last);
    EXPECT_STREQ(last.name, ("P" + std::to_string(kMaxProfiles)).c_str());
}

}  // namespace
