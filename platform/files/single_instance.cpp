#include "platform/files/single_instance.hpp"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/system/debug_output.hpp"

namespace Platform {

namespace {

constexpr char kRequest[] = "notify\n";
// The time a peer has to send the whole request.
constexpr int kPeerTimeMs = 1000;

std::string SafeName(std::string_view name)
{
    std::string out;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_';
        out.push_back(ok ? c : '_');
    }
    if (out.empty() || out[0] == '.')
        out.insert(out.begin(), '_');
    // The socket path must fit a local socket address.
    if (out.size() > 48)
        out.resize(48);
    return out;
}

// The folder exists (created 0700 when missing), is a real folder (not a
// link) and belongs to this user with no access for others.
bool PrivateFolder(const std::string& folder)
{
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    return (st.st_mode & 0077) == 0;
}

std::string FolderOrDefault(std::string_view folder)
{
    return folder.empty() ? SingleInstance::DefaultFolder() : std::string(folder);
}

bool MakeAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

std::string SingleInstance::DefaultFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        struct stat st;
        if (stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid())
            return std::string(runtime);
    }
    return "/tmp/orvo-" + std::to_string(getuid());
}

std::string SingleInstance::FolderName(std::string_view product, std::string_view workingFolder)
{
    // 64-bit FNV-1a: the name stays short enough for a socket address
    // whatever the folder's path, and two folders practically never meet.
    uint64_t hash = 14695981039346656037ull;
    for (char c : workingFolder) {
        hash ^= uint8_t(c);
        hash *= 1099511628211ull;
    }
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash));
    return SafeName(product).substr(0, 30) + "-" + digest;
}

std::string SingleInstance::SocketPath(std::string_view name, std::string_view folder)
{
    return FolderOrDefault(folder) + "/" + SafeName(name) + ".sock";
}

bool SingleInstance::FolderIsWritable(std::string_view folder)
{
    const std::string path(folder.empty() ? std::string_view(".") : folder);
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}

std::string SingleInstance::FolderLockName(std::string_view product) { return "." + SafeName(product) + ".lock"; }

SingleInstance::~SingleInstance()
{
    StopListening();
    // Closing releases the locks; the files stay for the next start.
    if (mLockFd >= 0)
        close(mLockFd);
    if (mFolderLockFd >= 0)
        close(mFolderLockFd);
}

SingleInstance::Outcome SingleInstance::Acquire(std::string_view product, std::string_view workingFolder,
                                                std::string_view runtimeFolder)
{
    mError.clear();
    mName = FolderName(product, workingFolder);
    const Outcome inFolder = LockWorkingFolder(product, workingFolder);
    if (inFolder != Outcome::First)
        return inFolder;
    if (LockRuntimeFolder(runtimeFolder) == Outcome::AlreadyRunning) {
        // A run of this folder holds the runtime lock (one that reached the
        // folder by another path): it is running.
        if (mFolderLockFd >= 0)
            close(mFolderLockFd);
        mFolderLockFd = -1;
        return Outcome::AlreadyRunning;
    }
    return Outcome::First;
}

SingleInstance::Outcome SingleInstance::LockWorkingFolder(std::string_view product, std::string_view workingFolder)
{
    const std::string folder = workingFolder.empty() ? std::string(".") : std::string(workingFolder);
    const std::string path = folder + "/" + FolderLockName(product);
    // O_NONBLOCK: a pipe or a device put in the lock file's place never
    // holds the start; fstat below refuses it.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
    // A lock file this user may not write still takes a lock when read.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = open(path.c_str(), O_RDONLY | kFlags);
    if (fd < 0) {
        const int err = errno;
        if ((err == ENOENT || err == EACCES || err == EROFS) && access(folder.c_str(), W_OK) != 0) {
            // No run can write a file in this folder, so none can lose
            // another's: the start goes on without the folder's lock.
            DebugOutput("single instance: " + folder + " cannot be written to; it holds no lock\n");
            return Outcome::First;
        }
        mError = path + ": " + strerror(err);
        return Outcome::Failed;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        mError = path + ": not a regular file";
        return Outcome::Failed;
    }
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EINTR)
            continue;
        close(fd);
        if (err == EWOULDBLOCK)
            return Outcome::AlreadyRunning;
        mError = path + ": " + strerror(err);
        return Outcome::Failed;
    }
    mFolderLockFd = fd;
    return Outcome::First;
}

SingleInstance::Outcome SingleInstance::LockRuntimeFolder(std::string_view runtimeFolder)
{
    const std::string folder = FolderOrDefault(runtimeFolder);
    if (!PrivateFolder(folder)) {
        DebugOutput("single instance: folder " + folder + " is not private to this user; a later start cannot " +
                    "bring this one forward\n");
        return Outcome::Failed;
    }
    const std::string lockPath = folder + "/" + SafeName(mName) + ".lock";
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return Outcome::Failed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(fd);
        return err == EWOULDBLOCK ? Outcome::AlreadyRunning : Outcome::Failed;
    }
    mLockFd = fd;
    mSocketPath = folder + "/" + SafeName(mName) + ".sock";
    return Outcome::First;
}

bool SingleInstance::Listen(std::function<void()> onNotify)
{
    if (mLockFd < 0 || mListenFd >= 0)
        return false;
    sockaddr_un addr;
    if (!MakeAddress(mSocketPath, addr))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // We hold the lock, so a socket file left here belongs to a run that ended.
    unlink(mSocketPath.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || chmod(mSocketPath.c_str(), 0600) != 0 ||
        listen(fd, 4) != 0) {
        close(fd);
        return false;
    }
    if (pipe2(mWakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        mWakeFds[0] = mWakeFds[1] = -1;
        close(fd);
        unlink(mSocketPath.c_str());
        return false;
    }
    mListenFd = fd;
    mOnNotify = std::move(onNotify);
    mThread = std::thread([this] { ListenLoop(); });
    return true;
}

void SingleInstance::StopListening()
{
    mStopping = true;
    // Wakes the listening thread wherever it waits: for a later start, or
    // for the request of one that connected. The byte stays unread, so
    // every wait after it ends at once too.
    if (mWakeFds[1] >= 0) {
        const char stop = 1;
        while (write(mWakeFds[1], &stop, 1) < 0 && errno == EINTR) {
        }
    }
    if (mThread.joinable())
        mThread.join();
    if (mListenFd >= 0) {
        close(mListenFd);
        mListenFd = -1;
        unlink(mSocketPath.c_str());
    }
    for (int& fd : mWakeFds) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

bool SingleInstance::WaitFor(int fd, int timeoutMs) const
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {mWakeFds[0], POLLIN, 0}};
    while (true) {
        const int n = poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        // Stopping ends every wait, whatever else is ready.
        return n > 0 && fds[1].revents == 0 && fds[0].revents != 0;
    }
}

void SingleInstance::ListenLoop()
{
    while (!mStopping) {
        if (!WaitFor(mListenFd, -1))
            return;  // stopping
        const int conn = accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (conn < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return;
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        const bool sameUser = getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
        bool request = false;
        if (sameUser) {
            // A peer has a second in all to send the request: one that sends
            // nothing, or a byte now and then, holds neither the requests
            // after it nor the stop.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPeerTimeMs);
            char buf[sizeof kRequest] = {};
            size_t got = 0;
            while (got < sizeof kRequest - 1) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now()).count();
                if (left <= 0 || !WaitFor(conn, int(left)))
                    break;
                const ssize_t n = recv(conn, buf + got, sizeof kRequest - 1 - got, 0);
                if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                    continue;
                if (n <= 0)
                    break;
                got += size_t(n);
            }
            request = got == sizeof kRequest - 1 && std::memcmp(buf, kRequest, got) == 0;
        }
        close(conn);
        if (request && !mStopping && mOnNotify)
            mOnNotify();
    }
}

bool SingleInstance::NotifyRunning(std::string_view name, std::string_view folder)
{
    sockaddr_un addr;
    if (!MakeAddress(SocketPath(name, folder), addr))
        return false;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            const ssize_t n = send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
            close(fd);
            return n == ssize_t(sizeof kRequest - 1);
        }
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace Platform
