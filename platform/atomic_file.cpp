/*
 * Streams bytes into a temporary sibling of the target and puts it in place with a single rename.
 * The order is Open, any number of Write calls, then Commit. A short write sticks in mFailed, so a
 * later Commit deletes the temporary file instead of renaming it. A new Open or the destructor
 * drops whatever was not committed.
 */
#include "platform/atomic_file.hpp"

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

#include "platform/files.hpp"

namespace Platform {

namespace {

std::atomic<unsigned> gTempCounter{0};

}  // namespace

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::Open(std::string_view path)
{
    Abandon();
    mTarget = ResolvePath(path);
    if (mTarget.empty() || mTarget.back() == '/')
        return false;
    mTemp = mTarget + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(gTempCounter.fetch_add(1));
    // O_EXCL refuses a name that already exists; process id and counter keep concurrent writers
    // apart.
    int fd = open(mTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    mFile = fdopen(fd, "wb");
    if (mFile == nullptr) {
        close(fd);
        unlink(mTemp.c_str());
        return false;
    }
    mFailed = false;
    return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size)
{
    if (mFile == nullptr || mFailed)
        return false;
    if (size != 0 && fwrite(data, 1, size, mFile) != size)
        mFailed = true;
    return !mFailed;
}

bool AtomicFileWriter::Commit()
{
    if (mFile == nullptr)
        return false;
    bool ok = !mFailed && fflush(mFile) == 0 && fsync(fileno(mFile)) == 0;
    // fclose stands left of ok so that it runs even after a failed flush.
    ok = fclose(mFile) == 0 && ok;
    mFile = nullptr;
    if (ok)
        ok = rename(mTemp.c_str(), mTarget.c_str()) == 0;
    if (!ok)
        unlink(mTemp.c_str());
    mTemp.clear();
    return ok;
}

void AtomicFileWriter::Abandon()
{
    if (mFile != nullptr) {
        fclose(mFile);
        mFile = nullptr;
    }
    if (!mTemp.empty()) {
        unlink(mTemp.c_str());
        mTemp.clear();
    }
}

bool WriteFileAtomically(std::string_view path, const void* data, size_t size)
{
    AtomicFileWriter writer;
    return writer.Open(path) && writer.Write(data, size) && writer.Commit();
}

}  // namespace Platform
