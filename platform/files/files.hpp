// File-system services of the platform layer: the one path resolver every
// file open goes through, directory listing and creation, tree removal,
// modification times and whole-file reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Turns every '\' into '/' and collapses runs of separators into one. A
// leading '/' (absolute path) and a trailing one are kept.
std::string NormalisePath(std::string_view path);

// Normalises the path and, when it does not exist exactly, resolves each
// component case-insensitively against the folder it lies in: an exact match
// wins; among names that differ only in case the smallest in byte order is
// taken, so the choice is the same on every run. From the first component
// that matches nothing on, the path is kept as given (a file about to be
// created keeps its name, under its resolved folder).
std::string ResolvePath(std::string_view path);

// fopen through the resolver.
FILE* OpenFile(std::string_view path, const char* mode);

// Called with the path (as asked for) of every open for reading that finds
// no file, so that a check of a data set can list what a program asked for
// and did not get. Null (the default) reports nothing. Set it while no other
// thread opens files.
using MissingFileObserver = void (*)(std::string_view path);
void SetMissingFileObserver(MissingFileObserver observer);

bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);

// The cap on a file the program keeps for the player (settings, profiles,
// highscores): far above any such file it writes (the largest, a profile
// file of 256 players, is 440 KiB).
constexpr size_t kMaxKeptFileSize = size_t(4) << 20;

// Reads a whole file through the resolver; false when it cannot be opened or
// read.
bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& out);

// What a read of a file the program keeps found: the file was read whole,
// there is no such file, it exists and could not be read (no permission,
// a folder, a pipe or a device in its place, a read error), or it is larger
// than the cap the reader gave. Only a missing file may be written afresh
// without losing anything; one too large is set aside before it is.
enum class FileRead { Read, Missing, Unreadable, TooLarge };
// ReadWholeFile for the files the program keeps: regular files only (the
// open never waits on a pipe or a device), at most maxSize bytes. For an
// unreadable or too large one, error holds why in words.
FileRead ReadKeptFile(std::string_view path, std::vector<uint8_t>& out, std::string& error,
                      size_t maxSize = kMaxKeptFileSize);

// Test hook: called with the resolved path of every ReadKeptFile; a non-zero
// answer is taken as the error number of a failed read (as a disk that
// cannot deliver the file's bytes gives). Null (the default) injects
// nothing. Set it while no other thread reads files.
using ReadFaultInjector = int (*)(std::string_view resolvedPath);
void SetReadFaultInjector(ReadFaultInjector injector);

struct DirEntry {
    std::string name;
    bool isDirectory = false;
};

// True when the name matches the pattern, '*' standing for any run of
// characters and '?' for one, compared without regard to ASCII case. "*.*"
// matches every name, dotted or not, as the original file search did.
bool MatchWildcard(std::string_view pattern, std::string_view name);

// Entries of a folder whose names match the pattern, "." and ".." excluded,
// sorted by name. False when the folder cannot be read.
bool ListDirectory(std::string_view dir, std::string_view pattern, std::vector<DirEntry>& out);

// Creates the folder and every missing folder above it. True when the folder
// exists afterwards.
bool CreateDirectories(std::string_view path);

bool CreateDirectory(std::string_view path);
bool RemoveFile(std::string_view path);
bool RemoveDirectory(std::string_view path);
bool RenameFile(std::string_view from, std::string_view to);

// The name of the nth copy of a damaged file: path + ".damaged" for the
// first, then path + ".damaged.2", ".damaged.3", ...
std::string DamagedCopyName(std::string_view path, int n);
// Keeps the bytes of a damaged file in the first free copy name (an earlier
// copy is never replaced); its name in kept. False, with error, when no copy
// could be written.
bool WriteDamagedCopy(std::string_view path, const std::vector<uint8_t>& bytes, std::string& kept,
                      std::string& error);
// Moves a damaged file to the first free copy name, never replacing an
// earlier copy; its name in kept. False, with error, when it could not.
bool MoveDamagedFile(std::string_view path, std::string& kept, std::string& error);

// The clock a lock's wait runs on: the steady clock and a real sleep when
// a function is not set (tests run the wait on a clock of their own).
struct LockWaitClock {
    std::function<int64_t()> nowMs;
    std::function<void(int ms)> sleepMs;
};
// Set it while no other thread waits for a lock.
void SetLockWaitClock(LockWaitClock clock);
// The lock wait clock's time now, in milliseconds.
int64_t LockWaitClockMs();

// An exclusive lock between processes on a file the program keeps, held
// while it reads the file afresh and writes it back: a lock file beside it
// (path + ".lock") is locked with flock, so that no two writers, in this
// process or another, read and write it at the same time.
class KeptFileLock {
public:
    // A writer holds the lock for one read and one write: ten seconds is
    // far beyond that.
    static constexpr int kDefaultWaitMs = 10000;

    KeptFileLock() = default;
    ~KeptFileLock();  // releases the lock
    KeptFileLock(const KeptFileLock&) = delete;
    KeptFileLock& operator=(const KeptFileLock&) = delete;

    // Waits for the lock, at most maxWaitMs (0: one try). False, with error
    // (in words that follow "could not be saved: "), when the lock file
    // cannot be used or the wait ran out (HeldElsewhere then).
    bool Lock(std::string_view path, std::string& error, int maxWaitMs = kDefaultWaitMs);
    void Unlock();
    bool IsLocked() const { return mFd >= 0; }
    // The last Lock failed because another holder kept the lock all along.
    bool HeldElsewhere() const { return mHeldElsewhere; }

private:
    int mFd = -1;
    bool mHeldElsewhere = false;
};

// Removes a folder and everything in it. Symbolic links are removed as links
// and never followed. Refuses (false, nothing touched) an empty path and the
// root folder. True when everything was removed.
bool RemoveTree(std::string_view path);

// Last modification time of a file, in seconds and in 100 ns ticks since
// 1601-01-01 (the FILETIME value some file formats store). False when the
// file does not exist.
bool GetModifiedTime(std::string_view path, int64_t& unixSeconds, uint64_t& fileTime);

// Seconds since 1970 plus nanoseconds, as a FILETIME tick count.
uint64_t UnixToFileTime(int64_t seconds, uint32_t nanoseconds);

// The working folder as a normalised path, and changing it (through the
// resolver).
std::string GetWorkingDirectory();
bool SetWorkingDirectory(std::string_view path);

}  // namespace Platform
