// Fuzzes the resource manifest reader: the input is a manifest document.
#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/app/resource_manager.hpp"
#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = OrvoFuzz::WriteInputFile(data, size, "manifest.xml");
    if (path.empty())
        return 0;

    Orvo::ResourceManager manager(nullptr);
    manager.SetDisplayIs3D(size % 2 == 0);
    bool ok = manager.LoadManifest(path);
    if (ok == manager.HasFailed())
        __builtin_trap();
    return 0;
}
