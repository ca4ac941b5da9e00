// Writes a file so that a crash or a full disk never leaves a half-written
// file in place of a good one: the data go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target; the
// folder is synced after the rename, so that a power cut does not undo it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace Platform {

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();  // abandons an uncommitted file
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Starts writing the target (through the path resolver). False when the
    // temporary file cannot be created.
    bool Open(std::string_view path);
    // Appends bytes; false (and the writer is failed) on a short write.
    bool Write(const void* data, size_t size);
    // Flushes, syncs and renames over the target, then syncs the target's
    // folder. False, with the target untouched, when anything failed before
    // the rename. A failed sync of the folder leaves the new file in place
    // and readable: it is written to the debug output and the commit still
    // succeeds (the save is done; only its surviving a power cut is not
    // assured).
    bool Commit();
    // Removes the temporary file; the target is untouched.
    void Abandon();

    bool IsOpen() const { return mFile != nullptr; }
    // The system's description of the first failure since Open (empty when
    // nothing failed).
    std::string ErrorText() const;

private:
    void Fail();

    FILE* mFile = nullptr;
    std::string mTarget;
    std::string mTemp;
    bool mFailed = false;
    int mError = 0;
};

// The whole file in one call; on failure, error (when given) holds the
// system's description of it.
bool WriteFileAtomically(std::string_view path, const void* data, size_t size, std::string* error = nullptr);

// Removes the temporary files that writes of the target left behind when
// their program was killed before it could commit or abandon them: those
// named after the target whose writing process no longer runs. The number
// removed.
int RemoveStaleTemporaryFiles(std::string_view path);

// Test hook: called with the folder of every committed file once its rename
// is done, before the folder is synced; a non-zero answer is taken as the
// error number of a failed sync (and the folder is not synced). Null (the
// default) injects nothing. Set it while no other thread commits files.
using FolderSyncHook = int (*)(std::string_view folder);
void SetFolderSyncHook(FolderSyncHook hook);

}  // namespace Platform
