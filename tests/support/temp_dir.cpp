/*
 * Gives a test its own uniquely named folder: the constructor creates it, Write and Read resolve
 * names inside it through File, and the destructor removes the tree.
 */
#include "tests/support/temp_dir.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/files/files.hpp"

namespace TestSupport {

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvo_test_XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable copy ending in a null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    mPath = name.data();
}

TempDir::~TempDir() { Platform::RemoveTree(mPath); }

std::string TempDir::File(const std::string& relative) const { return mPath + "/" + relative; }

void TempDir::Write(const std::string& relative, const std::string& bytes) const
{
    std::string path = File(relative);
    // File puts a slash after mPath, so one is always found: "a/b.txt" creates mPath + "/a", while
    // "b.txt" leaves mPath itself.
    size_t slash = path.find_last_of('/');
    Platform::CreateDirectories(path.substr(0, slash));
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

std::string TempDir::Read(const std::string& relative) const
{
    std::vector<uint8_t> bytes;
    // An empty file gives the same result as an unreadable one.
    if (!Platform::ReadWholeFile(File(relative), bytes))
        return {};
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace TestSupport
