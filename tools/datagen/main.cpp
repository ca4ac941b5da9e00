// datagen: writes the sample data set (a "data" folder and "main.pak") into
// the given folder.
//   datagen <output folder>
//   datagen --help
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/files.hpp"
#include "tools/datagen/sample_data.hpp"

namespace {

constexpr const char* kUsage = "usage: datagen <output folder>\n";

}  // namespace

int main(int argc, char** argv)
{
    const std::string_view argument = argc == 2 ? argv[1] : "";
    if (argument == "--help" || argument == "-h") {
        printf("%s", kUsage);
        return 0;
    }
    // Anything that looks like a switch is refused rather than taken as
    // the output folder.
    if (argc != 2 || argument.empty() || argument[0] == '-') {
        fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const std::string folder = argv[1];
    DataGen::GeneratorContext ctx;
    ctx.workFolder = folder + "/work";
    Platform::RemoveTree(ctx.workFolder);
    if (!Platform::CreateDirectories(ctx.workFolder)) {
        fprintf(stderr, "datagen: cannot create %s\n", ctx.workFolder.c_str());
        return 1;
    }
    bool ok = DataGen::GenerateSampleData(ctx);
    Platform::RemoveTree(ctx.workFolder);
    std::string error = ctx.error;
    if (ok)
        ok = DataGen::WriteSampleData(ctx, folder, &error);
    if (!ok) {
        fprintf(stderr, "datagen: %s\n", error.c_str());
        return 1;
    }
    printf("datagen: %zu files and main.pak written to %s\n", ctx.files.Files().size(), folder.c_str());
    return 0;
}
