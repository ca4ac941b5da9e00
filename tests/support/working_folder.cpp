/*
 * Switches the process's working folder for a test and restores the earlier one on destruction.
 */
#include "tests/support/working_folder.hpp"

#include <gtest/gtest.h>

#include "platform/files/files.hpp"

namespace TestSupport {

WorkingFolder::WorkingFolder() : mPrevious(Platform::GetWorkingDirectory()) {}

// Delegating first stores the old folder before Enter changes it.
WorkingFolder::WorkingFolder(const std::string& path) : WorkingFolder()
{
    EXPECT_TRUE(Enter(path)) << "cannot enter " << path;
}

WorkingFolder::~WorkingFolder()
{
    // An empty mPrevious leaves no folder to return to.
    if (!mPrevious.empty() && !Platform::SetWorkingDirectory(mPrevious))
        ADD_FAILURE() << "cannot return to " << mPrevious;
}

bool WorkingFolder::Enter(const std::string& path) { return Platform::SetWorkingDirectory(path); }

}  // namespace TestSupport
