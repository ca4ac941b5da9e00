// Keeps the program to one running instance per user: the first start holds
// a lock file and listens on a local socket beside it; a second start finds
// the lock taken, connects and asks the first to come forward, then ends.
// Both files live in a folder private to the user ($XDG_RUNTIME_DIR, else a
// folder of its own under /tmp that is checked to belong to the user).
// Connections from other users are refused, and nothing a peer sends is
// used beyond recognising the request.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace Platform {

class SingleInstance {
public:
    enum class Outcome { First, AlreadyRunning, Failed };

    SingleInstance() = default;
    ~SingleInstance();  // stops listening and releases the lock
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the instance lock for the name (the product name; characters
    // other than letters, digits, '.', '-' and '_' become '_'). An empty
    // folder means the default private folder. Failed when the folder or
    // the lock file cannot be used: the program then runs unguarded.
    Outcome Acquire(std::string_view name, std::string_view folder = {});

    // After First: every request of a later start calls onNotify, on a
    // thread of its own (post a message from there). False when the socket
    // could not be set up.
    bool Listen(std::function<void()> onNotify);

    // For a later start: asks the running instance to come forward. Retries
    // for a short while, as the first instance may still be starting. True
    // when the request was delivered.
    static bool NotifyRunning(std::string_view name, std::string_view folder = {});

    // The instance name of a product run in a working folder: the product's
    // name and a digest of the folder's path. Runs in different folders keep
    // the files they write apart, so each folder has an instance of its own.
    static std::string FolderName(std::string_view product, std::string_view workingFolder);

    // The folder and file names in use (for diagnostics and tests).
    static std::string DefaultFolder();
    static std::string SocketPath(std::string_view name, std::string_view folder);

private:
    void ListenLoop();

    int mLockFd = -1;
    int mListenFd = -1;
    std::string mSocketPath;
    std::function<void()> mOnNotify;
    std::atomic<bool> mStopping{false};
    std::thread mThread;
};

}  // namespace Platform
