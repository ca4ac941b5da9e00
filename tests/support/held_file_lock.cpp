/*
 * Stands in for another program by taking a real flock inside the test's own process, while
 * waiting on it only moves counters until the callback reaches the release time.
 */
#include "tests/support/held_file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/files/files.hpp"

namespace TestSupport {

void HeldFileLockTest::SetUp()
{
    Platform::ResetFileProblems();
    Platform::SetFileProblemHandler([this](const Platform::FileProblem& p) { problems.push_back(p); });
    Platform::SetLockWaitClock({[this] { return now; },
                                [this](int ms) {
                                    now += ms;
                                    waited += ms;
                                    // From 0, with a release time of 50 and waits of 20 ms, the
                                    // third wait reaches 60 and releases.
                                    if (releaseAtMs >= 0 && now >= releaseAtMs)
                                        Release();
                                }});
}

void HeldFileLockTest::TearDown()
{
    Release();
    Platform::SetLockWaitClock({});
    Platform::SetFileProblemHandler(nullptr);
    Platform::ResetFileProblems();
}

void HeldFileLockTest::Hold(const std::string& path)
{
    // flock belongs to this open, so it conflicts with a separate open of the lock file even
    // within one process.
    const int fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        FAIL() << "the lock of " << path << " is held already";
    }
    mHeld.push_back(fd);
}

void HeldFileLockTest::Release()
{
    for (const int fd : mHeld)
        close(fd);
    mHeld.clear();
    if (mReleaseTime == ReleaseTime::Forget)
        releaseAtMs = -1;
}

}  // namespace TestSupport
