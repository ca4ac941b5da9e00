// The working folder of one test: it remembers the folder the test started
// in, enters another, and returns when it goes, also when an assertion
// ended the test early.
#pragma once

#include <string>

namespace TestSupport {

class WorkingFolder {
public:
    // Remembers the working folder; Enter moves.
    WorkingFolder();
    // Remembers the working folder and enters the path; a folder that cannot
    // be entered fails the test.
    explicit WorkingFolder(const std::string& path);
    // Back to the remembered folder.
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    // Makes the path the working folder; false when it cannot be entered.
    bool Enter(const std::string& path);

private:
    std::string mPrevious;
};

}  // namespace TestSupport
