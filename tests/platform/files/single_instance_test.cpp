#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/headless/headless_window.hpp"
#include "platform/files/single_instance.hpp"
#include "tests/support/temp_dir.hpp"

using namespace Platform;

namespace {

std::string PrivateDir(const TestSupport::TempDir& dir, const char* name = "run")
{
    const std::string path = dir.File(name);
    mkdir(path.c_str(), 0700);
    return path;
}

// The working folder the runs of a test share.
std::string GameDir(const TestSupport::TempDir& dir)
{
    const std::string path = dir.File("game");
    mkdir(path.c_str(), 0755);
    return path;
}

}  // namespace

namespace {

// Waits on the real clock, generously for a loaded machine, until the
// condition holds; false when it never did.
template <typename Condition>
bool WaitFor(Condition done, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// A peer connected to the listener's socket that has sent nothing yet.
int ConnectSilently(const std::string& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Stops the listener, and fails rather than hangs when the stop does not
// end the listening thread: peers that connect and go then let its loop
// come round to the stop.
void StopWithin(SingleInstance& instance, const std::string& folder)
{
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        instance.StopListening();
        stopped = true;
    });
    if (!WaitFor([&] { return stopped.load(); }, std::chrono::seconds(10))) {
        ADD_FAILURE() << "the stop did not end the listening thread";
        while (!stopped) {
            const int fd = ConnectSilently(SingleInstance::SocketPath(instance.Name(), folder));
            if (fd >= 0)
                close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    stopper.join();
}

}  // namespace

// The first start of a game: it holds the lock and listens, counting the
// requests it is told of.
class SingleInstanceListening : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(first.Acquire("Game", GameDir(dir), folder), SingleInstance::Outcome::First);
        ASSERT_TRUE(first.Listen([this] { ++notified; }));
    }
    void TearDown() override { StopWithin(first, folder); }

    TestSupport::TempDir dir;
    const std::string folder = PrivateDir(dir);
    std::atomic<int> notified{0};
    SingleInstance first;
};

TEST(SingleInstance, SecondStartNotifiesTheFirstThroughAMessage)
{
    TestSupport::TempDir dir;
    const std::string folder = PrivateDir(dir);
    HeadlessWindowSystem ws;
    WindowDesc desc;
    const WindowHandle window = ws.CreateMainWindow(desc);

    SingleInstance first;
    ASSERT_EQ(first.Acquire("My Game/1", GameDir(dir), folder), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen([&] { ws.PostMessage(Message{window, MessageKind::Notify, 0, 0}); }));

    SingleInstance second;
    EXPECT_EQ(second.Acquire("My Game/1", GameDir(dir), folder), SingleInstance::Outcome::AlreadyRunning);
    ASSERT_TRUE(SingleInstance::NotifyRunning(first.Name(), folder));

    // The notify arrives on the listener thread; it wakes a waiting main thread.
    Message m;
    bool got = false;
    for (int i = 0; i < 200 && !got; ++i) {
        got = ws.PeekMessage(m);
        if (!got)
            ws.Wait(10);
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(m.kind, MessageKind::Notify);
    EXPECT_EQ(m.window, window);
    StopWithin(first, folder);
}

TEST(SingleInstance, LockIsFreedWhenTheFirstEndsAndOtherNamesAreIndependent)
{
    TestSupport::TempDir dir;
    const std::string folder = PrivateDir(dir);
    {
        SingleInstance first;
        ASSERT_EQ(first.Acquire("Game", GameDir(dir), folder), SingleInstance::Outcome::First);
        ASSERT_TRUE(first.Listen([] {}));
        SingleInstance other;
        EXPECT_EQ(other.Acquire("OtherGame", GameDir(dir), folder), SingleInstance::Outcome::First);
        SingleInstance elsewhere;
        EXPECT_EQ(elsewhere.Acquire("Game", dir.Path(), folder), SingleInstance::Outcome::First);
        StopWithin(first, folder);
    }
    SingleInstance again;
    EXPECT_EQ(again.Acquire("Game", GameDir(dir), folder), SingleInstance::Outcome::First);
    // Nobody listens: the request cannot be delivered.
    EXPECT_FALSE(SingleInstance::NotifyRunning(again.Name(), folder));
}

TEST_F(SingleInstanceListening, GarbageFromAPeerIsNotARequest)
{

    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = SingleInstance::SocketPath(first.Name(), folder);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    send(fd, "xx", 2, MSG_NOSIGNAL);
    close(fd);
    ASSERT_TRUE(SingleInstance::NotifyRunning(first.Name(), folder));
    // The listener's thread takes the request; the wait ends with it, and a
    // loaded machine may be slow to run that thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (notified == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(notified, 1);
}

// What the listener calls may be destroyed once it stopped: no request
// reaches it afterwards, and the locks still hold off a second start.
TEST_F(SingleInstanceListening, AStoppedListenerCallsNothingAndKeepsTheLocks)
{
    StopWithin(first, folder);
    EXPECT_FALSE(SingleInstance::NotifyRunning(first.Name(), folder));
    EXPECT_EQ(notified, 0);
    SingleInstance second;
    EXPECT_EQ(second.Acquire("Game", GameDir(dir), folder), SingleInstance::Outcome::AlreadyRunning);
    first.StopListening();  // a second stop does nothing
}

// The folder's own lock holds whatever runtime folder each start uses: one
// that cannot be used (open to others) only loses the bringing forward.
TEST(SingleInstance, ASecondStartInTheFolderIsRefusedWhateverItsRuntimeFolder)
{
    TestSupport::TempDir dir;
    const std::string open = dir.File("open");
    mkdir(open.c_str(), 0777);
    chmod(open.c_str(), 0777);
    SingleInstance first;
    ASSERT_EQ(first.Acquire("Game", GameDir(dir), PrivateDir(dir, "run1")), SingleInstance::Outcome::First);
    for (const std::string& runtime : {PrivateDir(dir, "run2"), open}) {
        SingleInstance second;
        EXPECT_EQ(second.Acquire("Game", GameDir(dir), runtime), SingleInstance::Outcome::AlreadyRunning) << runtime;
    }

    SingleInstance unprivate;
    EXPECT_EQ(unprivate.Acquire("Game", dir.Path(), open), SingleInstance::Outcome::First);
    EXPECT_FALSE(unprivate.Listen([] {}));
    SingleInstance again;
    EXPECT_EQ(again.Acquire("Game", dir.Path(), PrivateDir(dir, "run3")), SingleInstance::Outcome::AlreadyRunning);
}

// A lock file that cannot be used refuses the start (with the reason); a
// folder nobody may write to needs no lock.
TEST(SingleInstance, AFolderLockThatCannotBeUsedFailsWithItsReason)
{
    TestSupport::TempDir dir;
    const std::string runtime = PrivateDir(dir);
    const std::string game = GameDir(dir);
    const std::string lock = game + "/" + SingleInstance::FolderLockName("Game");
    ASSERT_EQ(SingleInstance::FolderLockName("Game"), ".Game.lock");

    ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
    SingleInstance onFifo;
    EXPECT_EQ(onFifo.Acquire("Game", game, runtime), SingleInstance::Outcome::Failed);
    EXPECT_EQ(onFifo.ErrorText(), lock + ": not a regular file");
    unlink(lock.c_str());

    ASSERT_EQ(symlink("elsewhere", lock.c_str()), 0);
    SingleInstance onLink;
    EXPECT_EQ(onLink.Acquire("Game", game, runtime), SingleInstance::Outcome::Failed);
    EXPECT_NE(onLink.ErrorText().find(lock + ": "), std::string::npos);
    unlink(lock.c_str());

    if (geteuid() != 0) {  // root writes to any folder
        chmod(game.c_str(), 0555);
        SingleInstance readOnly;
        EXPECT_EQ(readOnly.Acquire("Game", game, runtime), SingleInstance::Outcome::First);
        chmod(game.c_str(), 0755);
    }
}


// A peer that connects and says nothing is given up after a while: a
// later start's request is still answered, and the listener still stops
// promptly while that peer stays connected.
TEST_F(SingleInstanceListening, ASilentPeerHoldsNeitherALaterRequestNorTheStop)
{

    const int silent = ConnectSilently(SingleInstance::SocketPath(first.Name(), folder));
    ASSERT_GE(silent, 0);
    ASSERT_TRUE(SingleInstance::NotifyRunning(first.Name(), folder));
    EXPECT_TRUE(WaitFor([&] { return notified == 1; })) << "the request waited behind the silent peer";

    // A second silent peer, caught by the listener when it stops.
    const int silentAgain = ConnectSilently(SingleInstance::SocketPath(first.Name(), folder));
    ASSERT_GE(silentAgain, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        first.StopListening();
        stopped = true;
    });
    EXPECT_TRUE(WaitFor([&] { return stopped.load(); })) << "the stop waited for the silent peer";
    close(silentAgain);
    close(silent);
    // A stop that never ends the thread is ended by peers coming and going.
    while (!stopped) {
        const int fd = ConnectSilently(SingleInstance::SocketPath(first.Name(), folder));
        if (fd >= 0)
            close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stopper.join();
}

// A peer that sends a byte now and then, never the whole request, has a
// second in all: a later start's request is answered soon after, and a stop
// meanwhile ends at once rather than when the peer gives up. (Were each
// byte given a second of its own, the peer would hold the listener, and
// the stop, for some six seconds.)
TEST_F(SingleInstanceListening, APeerSendingAByteNowAndThenHoldsNeitherALaterRequestNorTheStop)
{
    using Clock = std::chrono::steady_clock;
    std::atomic<int> connected{0};
    const auto trickle = [&](std::atomic<bool>& over) {
        const int fd = ConnectSilently(SingleInstance::SocketPath(first.Name(), folder));
        if (fd < 0)
            return;
        ++connected;
        for (int i = 0; i < 8 && !over; ++i) {
            send(fd, "x", 1, MSG_NOSIGNAL);
            for (int t = 0; t < 80 && !over; ++t)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        close(fd);
    };
    std::atomic<bool> over{false};
    std::thread peer([&] { trickle(over); });
    // The peer connects first: the listener takes it before the request.
    ASSERT_TRUE(WaitFor([&] { return connected == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto asked = Clock::now();
    ASSERT_TRUE(SingleInstance::NotifyRunning(first.Name(), folder));
    EXPECT_TRUE(WaitFor([&] { return notified == 1; }));
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(3)) << "the request waited behind the slow peer";
    over = true;
    peer.join();

    std::atomic<bool> overAgain{false};
    std::thread peerAgain([&] { trickle(overAgain); });
    ASSERT_TRUE(WaitFor([&] { return connected == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stopping = Clock::now();
    StopWithin(first, folder);
    EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(2)) << "the stop waited for the slow peer";
    overAgain = true;
    peerAgain.join();
    EXPECT_EQ(notified, 1);
}

// A later start that asks while the first is still setting up its socket
// keeps asking for a while: the request is delivered once it listens.
TEST(SingleInstance, ARequestMadeBeforeTheFirstListensArrivesOnceItDoes)
{
    TestSupport::TempDir dir;
    const std::string folder = PrivateDir(dir);
    std::atomic<int> notified{0};
    SingleInstance first;
    ASSERT_EQ(first.Acquire("Game", GameDir(dir), folder), SingleInstance::Outcome::First);
    std::atomic<bool> delivered{false};
    std::thread later([&] { delivered = SingleInstance::NotifyRunning(first.Name(), folder); });
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_TRUE(first.Listen([&] { ++notified; }));
    later.join();
    EXPECT_TRUE(delivered);
    EXPECT_TRUE(WaitFor([&] { return notified == 1; }));
    StopWithin(first, folder);
}

// The socket is there, the user's alone, while the first listens, and gone
// once it stopped; the lock files stay for the next start.
TEST(SingleInstance, TheSocketIsTheUsersAloneAndGoesWhenListeningStops)
{
    TestSupport::TempDir dir;
    const std::string folder = PrivateDir(dir);
    SingleInstance first;
    ASSERT_EQ(first.Acquire("Game", GameDir(dir), folder), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen([] {}));
    const std::string socketPath = SingleInstance::SocketPath(first.Name(), folder);
    struct stat st;
    ASSERT_EQ(lstat(socketPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    StopWithin(first, folder);
    EXPECT_NE(lstat(socketPath.c_str(), &st), 0) << socketPath;
    EXPECT_EQ(lstat((GameDir(dir) + "/" + SingleInstance::FolderLockName("Game")).c_str(), &st), 0);
}

// A run that reached the folder by another way (one that could not write
// there, say) holds only the runtime lock. A later start in the folder is
// refused by that lock and lets go of the folder's lock it took: a start
// with another runtime folder then takes the folder.
TEST(SingleInstance, AStartRefusedByTheRuntimeLockLetsGoOfTheFoldersLock)
{
    TestSupport::TempDir dir;
    const std::string folder = PrivateDir(dir);
    const std::string game = GameDir(dir);
    const std::string runtimeLock = folder + "/" + SingleInstance::FolderName("Game", game) + ".lock";
    const int held = open(runtimeLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    SingleInstance refused;
    EXPECT_EQ(refused.Acquire("Game", game, folder), SingleInstance::Outcome::AlreadyRunning);
    SingleInstance elsewhere;
    EXPECT_EQ(elsewhere.Acquire("Game", game, PrivateDir(dir, "run2")), SingleInstance::Outcome::First);
    close(held);
}

// A run that was killed leaves its socket file behind: the next first start
// listens all the same (it holds the lock, so the file is no live run's),
// and a later start's request reaches it.
TEST(SingleInstance, ASocketLeftByARunThatWasKilledIsListenedOnAgain)
{
    TestSupport::TempDir dir;
    const std::string folder = PrivateDir(dir);
    std::atomic<int> notified{0};
    SingleInstance first;
    ASSERT_EQ(first.Acquire("Game", GameDir(dir), folder), SingleInstance::Outcome::First);
    const std::string path = SingleInstance::SocketPath(first.Name(), folder);
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        const int left = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(left, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        close(left);  // the file stays, as a killed run leaves it
    }
    ASSERT_TRUE(first.Listen([&] { ++notified; }));
    ASSERT_TRUE(SingleInstance::NotifyRunning(first.Name(), folder));
    EXPECT_TRUE(WaitFor([&] { return notified == 1; }));
    StopWithin(first, folder);
}

// The runtime folder must be the user's alone: one the user's group or
// others may enter gets no socket (a later start then only fails to bring
// the first forward; the folder's lock still refuses it).
TEST(SingleInstance, NoSocketInARuntimeFolderTheGroupOrOthersMayEnter)
{
    TestSupport::TempDir dir;
    for (const mode_t mode : {mode_t(0750), mode_t(0710), mode_t(0705), mode_t(0701), mode_t(0777)}) {
        SCOPED_TRACE(mode);
        const std::string runtime = dir.File("run" + std::to_string(mode));
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        ASSERT_EQ(chmod(runtime.c_str(), mode), 0);
        SingleInstance first;
        ASSERT_EQ(first.Acquire("Game", GameDir(dir), runtime), SingleInstance::Outcome::First);
        EXPECT_FALSE(first.Listen([] {}));
        struct stat st;
        EXPECT_NE(lstat(SingleInstance::SocketPath(first.Name(), runtime).c_str(), &st), 0);
    }
    SingleInstance own;
    const std::string ownFolder = PrivateDir(dir);
    ASSERT_EQ(own.Acquire("Game", GameDir(dir), ownFolder), SingleInstance::Outcome::First);
    EXPECT_TRUE(own.Listen([] {}));
    StopWithin(own, ownFolder);
}
