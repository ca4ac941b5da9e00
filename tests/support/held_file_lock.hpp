// A fixture for tests of files kept under a lock while another program
// holds that lock: the lock wait clock is virtual (a wait advances `now`
// and adds to `waited`, no real sleep), the lock is let go by the clock
// once it reaches `releaseAtMs` (never while that is negative), and every
// file problem told to the player is kept in `problems`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/file_problems.hpp"

namespace TestSupport {

class HeldFileLockTest : public ::testing::Test {
protected:
    // Whether Release() also forgets the release time: with Keep, a test
    // can still compare times with the moment the lock went; with Forget,
    // a lock held again after a release stays held until a new time is set.
    enum class ReleaseTime { Keep, Forget };
    explicit HeldFileLockTest(ReleaseTime releaseTime, int64_t startMs = 0)
        : now(startMs), mReleaseTime(releaseTime)
    {
    }

    void SetUp() override;
    void TearDown() override;

    // Takes the lock of the file at path the way another program does: an
    // open of the lock file (path + ".lock") of its own.
    void Hold(const std::string& path);
    // Lets go of every lock held.
    void Release();
    bool Held() const { return !mHeld.empty(); }

    std::vector<Platform::FileProblem> problems;
    int64_t now;
    int64_t waited = 0;
    int64_t releaseAtMs = -1;

private:
    ReleaseTime mReleaseTime;
    std::vector<int> mHeld;
};

}  // namespace TestSupport
