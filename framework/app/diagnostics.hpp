// The parts of the developer diagnostics that need no running application:
// the numbering of screenshot files, the memory accounting and HTML page of
// the image dump with its thumbnails, and the video statistics text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvo {

class ImageRegistry;
class MemoryImage;

// The next screenshot file in the folder (ending in a separator):
// "image" + (the highest number of the files "image%d.png" there, 0 when
// none) + 1 + ".png". Names that do not scan are ignored.
std::string NextScreenshotPath(const std::string& folder);

// The memory one live image holds in each of its forms, in bytes (0 for a
// form it lacks).
struct ImageMemory {
    MemoryImage* image = nullptr;
    int width = 0;
    int height = 0;
    int64_t bits = 0;
    int64_t palette = 0;
    int64_t surface = 0;
    bool hasTexture = false;  // it has a Direct3D texture record
    int64_t texture = 0;
    int textureFormat = 0;
    int64_t nativeAlpha = 0;
    int64_t rlAlpha = 0;
    int64_t rlAdditive = 0;
    int64_t total = 0;
    bool isVolatile = false;
    bool forced = false;
    bool hasAlpha = false;
    bool hasTrans = false;
    std::string path;
};

// The accounting of one image.
ImageMemory MeasureImage(MemoryImage* image);
// Every live image of the registry, measured under its display lock and
// ordered by total, largest first (equal totals keep the registry's order).
std::vector<ImageMemory> MeasureImages(ImageRegistry& registry);

// The file names of the i-th image of the dump and of its thumbnail.
std::string DumpImageName(int index);
std::string DumpThumbnailName(int index);

// The dump's page "imagelist.html": the time stamp (asctime's text, with
// its line end), the grand total, one row per image in the given order and
// the totals row. Paths are written with HTML escapes.
std::string ImageDumpHtml(const std::vector<ImageMemory>& images, const std::string& timeStamp);

// The 64 x 64 thumbnail of width x height ARGB pixels: cell (x, y) takes the
// pixel at column (int)((x + 0.5) * width) / 64, row (int)((y + 0.5) *
// height) / 64.
constexpr int kDumpThumbnailSize = 64;
std::vector<uint32_t> DumpThumbnail(const uint32_t* pixels, int width, int height);

// What "Video Stats" shows.
struct VideoStats {
    bool is3D = false;
    bool recommended = false;
    bool supported = false;
    int numImages = 0;
    int numSounds = 0;
    int64_t videoTotal = 0;
    int64_t videoFree = 0;
    // Count and bytes of textures per format 1, 2, 4 and 8.
    int formatCount[4] = {};
    int64_t formatBytes[4] = {};
    int64_t textureBytes = 0;
};
// Adds the textures of the measured images to the statistics.
void AddTextureStats(const std::vector<ImageMemory>& images, VideoStats& stats);
std::string VideoStatsText(const VideoStats& stats);

// The name of a texture format code (1, 2, 4, 8), empty for any other.
const char* TextureFormatName(int format);

// A byte count with commas between groups of three digits (counts beyond
// the int range read as its largest value).
std::string FormatBytes(int64_t bytes);

}  // namespace Orvo
