#line 2 "mod_val_program.cpp"
// A program with tunable uses, for the tests of the re-read. Its uses name
// this file without a folder (the line above, which keeps the line numbers
// as they are): the tests run it in a folder holding a copy of this file and
// edit that copy.
//
// Steps, in the order given on the command line:
//   show       print the values of the uses
//   reparse    re-read the sources; print the result
//   edit=FILE  put FILE in place of this program's source, dated two
//              seconds after the last re-read's time
#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/app/mod_val_use.hpp"
#include "platform/files/files.hpp"

#define M2(value) ORVO_MODVAL(value)

namespace {

// Looks like a use, but a letter stands before the M.
int XM(int value) { return value; }

int Count() { return M(42); }
double Speed() { return M(-2.5f); }
int Mask() { return M(0x1F); }
const char* Label() { return M("tab\there"); }
int Second() { return M2(7); }

void Show()
{
    // Decoys the re-read passes over: "M(3)" // M(4)
    /* M(5) */ const int decoy = XM(6);
    std::printf("count=%d speed=%g mask=%d label=[%s] second=%d decoy=%d\n", Count(), Speed(), Mask(), Label(),
                Second(), decoy);
}

bool Edit(const char* replacement)
{
    std::vector<uint8_t> bytes;
    if (!Platform::ReadWholeFile(replacement, bytes))
        return false;
    const char* source = "mod_val_program.cpp";
    FILE* f = std::fopen(source, "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    timeval times[2] = {};
    times[0].tv_sec = times[1].tv_sec = time_t(Orvo::GetModValueCheckTime() + 2);
    return written && utimes(source, times) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: mod_val_program [show] [reparse] [edit=FILE] ...\n"
                        "A test helper with tunable values: shows them, re-reads its source, or puts\n"
                        "FILE in place of its source, in the order given. --help, -h: this text.\n");
            return 0;
        }
    }
    Orvo::SetModValueMessageBox([](const std::string& text, const std::string& caption, uint32_t) {
        std::printf("box %s: %s\n", caption.c_str(), text.c_str());
    });
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "show") == 0)
            Show();
        else if (std::strcmp(argv[i], "reparse") == 0)
            std::printf("reparse %s\n", Orvo::ReparseModValues() ? "true" : "false");
        else if (std::strncmp(argv[i], "edit=", 5) == 0)
            std::printf("edit %s\n", Edit(argv[i] + 5) ? "done" : "failed");
    }
    return 0;
}
