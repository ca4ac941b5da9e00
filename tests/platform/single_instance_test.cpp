/*
 * Checks the lock and the notify request by which a second start of a program finds the first,
 * with several SingleInstance objects in one process standing in for separate starts. Each test
 * works in a temporary folder of its own, so the names it uses meet no other test's. Acquire comes
 * first and decides the outcome; Listen then takes a callback, which NotifyRunning sets off
 * through the socket for the same name and folder.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/headless/headless_window.hpp"
#include "platform/single_instance.hpp"
#include "tests/support/temp_dir.hpp"

using namespace Platform;

namespace {

// Gives the folder mode 0700, since Acquire refuses one that others can write to, as the last test
// shows.
std::string PrivateDir(const TestSupport::TempDir& dir)
{
    const std::string path = dir.File("run");
    mkdir(path.c_str(), 0700);
    return path;
}

}  // namespace

TEST(SingleInstance, SecondStartNotifiesTheFirstThroughAMessage)
{
    TestSupport::TempDir dir;
    const std::string folder = PrivateDir(dir);
    HeadlessWindowSystem ws;
    WindowDesc desc;
    const WindowHandle window = ws.CreateMainWindow(desc);

    // Declared after ws, so it is destroyed before the window system its callback posts to.
    SingleInstance first;
    ASSERT_EQ(first.Acquire("My Game/1", folder), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen([&] { ws.PostMessage(Message{window, MessageKind::Notify, 0, 0}); }));

    SingleInstance second;
    EXPECT_EQ(second.Acquire("My Game/1", folder), SingleInstance::Outcome::AlreadyRunning);
    ASSERT_TRUE(SingleInstance::NotifyRunning("My Game/1", folder));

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
}

TEST(SingleInstance, LockIsFreedWhenTheFirstEndsAndOtherNamesAreIndependent)
{
    TestSupport::TempDir dir;
    const std::string folder = PrivateDir(dir);
    {
        // The block ends this object's life, which frees the name for the Acquire after it.
        SingleInstance first;
        ASSERT_EQ(first.Acquire("Game", folder), SingleInstance::Outcome::First);
        ASSERT_TRUE(first.Listen([] {}));
        SingleInstance other;
        EXPECT_EQ(other.Acquire("OtherGame", folder), SingleInstance::Outcome::First);
    }
    SingleInstance again;
    EXPECT_EQ(again.Acquire("Game", folder), SingleInstance::Outcome::First);
    // Nobody listens: the request cannot be delivered.
    EXPECT_FALSE(SingleInstance::NotifyRunning("Game", folder));
}

TEST(SingleInstance, GarbageFromAPeerIsNotARequest)
{
    TestSupport::TempDir dir;
    const std::string folder = PrivateDir(dir);
    // Atomic because the listener's thread adds to it while the test's thread reads it.
    std::atomic<int> notified{0};
    SingleInstance first;
    ASSERT_EQ(first.Acquire("Game", folder), SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen([&] { ++notified; }));

    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = SingleInstance::SocketPath("Game", folder);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    send(fd, "xx", 2, MSG_NOSIGNAL);
    close(fd);
    // A real request after the garbage shows that the listener still serves, and gives the wait
    // below something to end on.
    ASSERT_TRUE(SingleInstance::NotifyRunning("Game", folder));
    // The listener's thread takes the request; the wait ends with it, and a
    // loaded machine may be slow to run that thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (notified == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Leaves time for a wrong second call to show: had "xx" counted too, the total would be 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(notified, 1);
}

TEST(SingleInstance, FolderOpenToOthersIsRefused)
{
    TestSupport::TempDir dir;
    const std::string folder = dir.File("open");
    mkdir(folder.c_str(), 0777);
    // The umask trims mkdir's mode (022 turns 0777 into 0755), so chmod sets it in full.
    chmod(folder.c_str(), 0777);
    SingleInstance s;
    EXPECT_EQ(s.Acquire("Game", folder), SingleInstance::Outcome::Failed);
}
