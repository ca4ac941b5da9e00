// Fuzzes the resource manifest reader: the input is a manifest document.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "framework/app/resource_manager.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/orvo_fuzz_manifest_" + std::to_string(getpid()) + ".xml";
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    Orvo::ResourceManager manager(nullptr);
    manager.SetDisplayIs3D(size % 2 == 0);
    bool ok = manager.LoadManifest(path);
    if (ok == manager.HasFailed())
        __builtin_trap();
    return 0;
}
