// Writes a file so that a crash or a full disk never leaves a half-written
// file in place of a good one: the data go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target.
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
    // Flushes, syncs and renames over the target. False, with the target
    // untouched, when anything failed since Open.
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

}  // namespace Platform
