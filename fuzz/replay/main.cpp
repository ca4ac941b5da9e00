// The entry of a fuzz target built where the compiler has no fuzzing
// runtime: it replays inputs through the target, so that a target that stops
// compiling or an input that crashes is still found. Each argument that is
// not an option ("-name=value", as the fuzzing runtime takes them) is a file
// or a folder of files; every file is passed to the target once.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// Runs the target on a copy of exactly the input's size, so that a read past
// its end is caught by the sanitizers. As with libFuzzer, the bytes are
// never at a null pointer, the empty input's neither.
void RunInput(const std::vector<uint8_t>& bytes)
{
    const std::unique_ptr<uint8_t[]> input(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), input.get());
    LLVMFuzzerTestOneInput(input.get(), bytes.size());
}

bool ReadInput(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bytes.clear();
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return true;
}

// Runs one file, or every file of a folder in name order; the number run.
int Replay(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "replay: no input %s\n", path.c_str());
        return 0;
    }
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        int count = 0;
        for (const std::string& name : names)
            count += Replay(path + "/" + name);
        return count;
    }
    std::vector<uint8_t> bytes;
    if (!ReadInput(path, bytes)) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return 0;
    }
    RunInput(bytes);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-')
            count += Replay(argv[i]);
    }
    // The empty input is every target's first case.
    RunInput({});
    std::printf("replay: %d inputs and the empty one ran\n", count);
    std::printf("stat::number_of_executed_units: %d\n", count + 1);
    return 0;
}
