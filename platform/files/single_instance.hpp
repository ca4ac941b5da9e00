// Keeps the program to one running instance per working folder: the first
// start holds a lock file in the folder itself, so that a second start there
// is refused whatever its environment. Beside it, the first start holds a
// lock and listens on a local socket in a folder private to the user
// ($XDG_RUNTIME_DIR, else a folder of its own under /tmp that is checked to
// belong to the user): a second start connects there and asks the first to
// come forward. Connections from other users are refused, and nothing a peer
// sends is used beyond recognising the request.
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

    // Takes the lock of the working folder for the product (the file
    // FolderLockName(product) in it), then the instance lock of the runtime
    // folder (empty: the default private folder) under the name
    // FolderName(product, workingFolder). AlreadyRunning when either is held
    // by another run. Failed (with ErrorText) when the folder's lock cannot
    // be used: the program must not run unguarded. A folder this user cannot
    // write to holds no lock and needs none (no run can save there); a
    // runtime folder that cannot be used only loses the bringing forward.
    Outcome Acquire(std::string_view product, std::string_view workingFolder, std::string_view runtimeFolder = {});
    // Why the last Acquire failed.
    const std::string& ErrorText() const { return mError; }
    // The instance name the last Acquire used (for NotifyRunning).
    const std::string& Name() const { return mName; }

    // After First: every request of a later start calls onNotify, on a
    // thread of its own (post a message from there). False when the socket
    // could not be set up.
    bool Listen(std::function<void()> onNotify);
    // Ends the listening thread (onNotify is never called once this has
    // returned) and removes the socket; the locks stay held.
    void StopListening();

    // For a later start: asks the running instance to come forward. Retries
    // for a short while, as the first instance may still be starting. True
    // when the request was delivered.
    static bool NotifyRunning(std::string_view name, std::string_view folder = {});

    // The instance name of a product run in a working folder: the product's
    // name and a digest of the folder's path. Runs in different folders keep
    // the files they write apart, so each folder has an instance of its own.
    static std::string FolderName(std::string_view product, std::string_view workingFolder);

    // The name of the lock file a product's run holds in its working folder.
    static std::string FolderLockName(std::string_view product);

    // True when the folder exists and this user may make files in it: a
    // folder that is not holds no lock and no player file.
    static bool FolderIsWritable(std::string_view folder);

    // The folder and file names in use (for diagnostics and tests).
    static std::string DefaultFolder();
    static std::string SocketPath(std::string_view name, std::string_view folder);

private:
    Outcome LockWorkingFolder(std::string_view product, std::string_view workingFolder);
    Outcome LockRuntimeFolder(std::string_view runtimeFolder);
    void ListenLoop();
    // Waits until fd can be read (or, on a listening socket, accepted from)
    // for at most timeoutMs (-1: no limit); false on a stop, at the time
    // limit or on an error.
    bool WaitFor(int fd, int timeoutMs) const;

    std::string mName;
    std::string mError;
    int mFolderLockFd = -1;
    int mLockFd = -1;
    int mListenFd = -1;
    int mWakeFds[2] = {-1, -1};  // a pipe: StopListening writes, the listener's waits end
    std::string mSocketPath;
    std::function<void()> mOnNotify;
    std::atomic<bool> mStopping{false};
    std::thread mThread;
};

}  // namespace Platform
