// Linked into every fuzz target: "--help" and "-h" print the target's usage
// and end before libFuzzer starts (libFuzzer itself ignores flags that start
// with "--" and would begin fuzzing).
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i) {
        const char* arg = (*argv)[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            const char* slash = std::strrchr((*argv)[0], '/');
            const char* name = slash ? slash + 1 : (*argv)[0];
            std::printf("usage: %s [libFuzzer flags] [corpus folders or input files]\n"
                        "Feeds one of the program's readers with generated input until it crashes or\n"
                        "a time limit ends the run; given only files, runs each once.\n"
                        "scripts/fuzz.sh runs a target from its seed corpus. -help=1 lists libFuzzer's\n"
                        "flags; --help, -h: this text.\n",
                        name);
            std::exit(0);
        }
    }
    return 0;
}
