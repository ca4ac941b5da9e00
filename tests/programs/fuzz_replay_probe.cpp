// A fuzz target for the test of the replay entry (fuzz/replay/main.cpp): it
// stops with a message when handed its bytes at a null pointer, which
// libFuzzer never does (and which the C library's calls on the bytes,
// memcpy or fwrite of an empty input among them, do not allow).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (data == nullptr) {
        std::fprintf(stderr, "fuzz_replay_probe: an input of %zu bytes at a null pointer\n", size);
        std::abort();
    }
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum = uint8_t(sum + data[i]);
    return 0;
}
