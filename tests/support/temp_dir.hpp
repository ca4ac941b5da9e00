// A fresh folder under the system's temporary folder for one test, removed
// with everything in it when the test ends.
#pragma once

#include <string>

namespace TestSupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, without a trailing separator.
    const std::string& Path() const { return mPath; }
    // Path() + "/" + relative.
    std::string File(const std::string& relative) const;
    // Writes a file (creating its folders) with the given bytes.
    void Write(const std::string& relative, const std::string& bytes) const;
    // The bytes of a file, or an empty string when it cannot be read.
    std::string Read(const std::string& relative) const;

private:
    std::string mPath;
};

}  // namespace TestSupport
