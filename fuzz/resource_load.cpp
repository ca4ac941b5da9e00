// Fuzzes resource loading with an outside alpha file: the input is the file
// that supplies the alpha of one image and the alpha grid of another.
#include <cstdint>
#include <cstdio>
#include <string>
#include <memory>

#include "framework/app/resource_manager.hpp"
#include "framework/resources/image_lib.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

bool WriteFile(const std::string& path, const void* data, size_t size)
{
    // Mode "wb" empties the file first, so a short input keeps no tail of a longer earlier one.
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    fwrite(data, 1, size, file);
    fclose(file);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Must stay above prepared, whose initialiser reads it; both run once per process, so the
    // picture and manifest are written a single time.
    static const std::string folder = OrvoFuzz::ScratchSubfolder("resload");
    static bool prepared = [] {
        if (folder.empty())
            return false;
        std::unique_ptr<ImageLib::Image> image(ImageLib::AllocateImage(8, 4));
        // Opaque pixels with differing colours: the last, i = 31, is 0xFFD99B5D, and no channel
        // carries into the next.
        for (int i = 0; i < 32; ++i)
            image->mBits[i] = 0xFF000000u | uint32_t(i * 0x070503);
        // Both images use pic.png and take the input as mask.png, A through alphaimage and B
        // through alphagrid with two columns and two rows.
        std::string manifest =
            "<ResourceManifest><Resources id=\"G\"><SetDefaults path=\"" + folder +
            "\"/><Image id=\"A\" path=\"pic.png\" alphaimage=\"mask.png\" nopal=\"1\"/>"
            "<Image id=\"B\" path=\"pic.png\" variant=\"grid\" alphagrid=\"mask.png\" cols=\"2\" rows=\"2\"/>"
            "</Resources></ResourceManifest>";
        return ImageLib::SavePng(folder + "/pic.png", *image) &&
               WriteFile(folder + "/data.xml", manifest.data(), manifest.size());
    }();
    if (!prepared || !WriteFile(folder + "/mask.png", data, size))
        return 0;

    Orvo::ResourceManager manager(nullptr);
    // The manifest doesn't depend on the input, so a failure here is trapped.
    if (!manager.LoadManifest(folder + "/data.xml"))
        __builtin_trap();
    // A bad mask may make the group fail; what is checked is that the result and HasFailed
    // disagree.
    bool ok = manager.LoadGroup("G");
    if (ok == manager.HasFailed())
        __builtin_trap();
    return 0;
}
