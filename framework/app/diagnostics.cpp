/*
 * Measures what each registered image holds in memory and turns the figures into an HTML report,
 * thumbnails and a text summary of video memory; it also picks the next screenshot name.
 * MeasureImages builds the list, largest image first, and both ImageDumpHtml and AddTextureStats
 * work from it. An image's index in that list forms the file names the report links to, so the
 * dump files have to be numbered in the same order. AddTextureStats has to run before
 * VideoStatsText if the texture figures are to appear in the text.
 */
#include "framework/app/diagnostics.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "framework/base/common.hpp"
#include "framework/graphics/d3d_texture.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"
#include "platform/files/files.hpp"
#include "platform/system/threads.hpp"

namespace Orvo {

namespace {

// The position in this array is also the index into formatCount and formatBytes of VideoStats, so
// filling and printing the statistics both depend on this order.
constexpr int kTextureFormats[4] = {kTextureFormatA8R8G8B8, kTextureFormatA4R4G4B4, kTextureFormatR5G6B5,
                                    kTextureFormatPalette8};

// A cell with a label and a byte count, or an empty cell when the form is
// absent.
std::string BytesCell(const char* label, int64_t bytes, bool present)
{
    if (!present)
        return "<TD>&nbsp;</TD>\n";
    return std::string("<TD>") + label + "<BR>" + FormatBytes(bytes) + "</TD>\n";
}

std::string FlagCell(const char* label, bool on) { return std::string("<TD>") + (on ? label : "&nbsp;") + "</TD>\n"; }

std::string TotalCell(int64_t bytes) { return "<TD>" + FormatBytes(bytes) + "</TD>\n"; }

}  // namespace

// The count is narrowed to int for formatting, so anything above 2147483647 is shown as that
// number instead of wrapping to a negative one.
std::string FormatBytes(int64_t bytes)
{
    return FormatWithCommas(int(std::min<int64_t>(bytes, INT_MAX)));
}

std::string NextScreenshotPath(const std::string& folder)
{
    std::vector<Platform::DirEntry> entries;
    int highest = 0;
    if (Platform::ListDirectory(folder, "*.png", entries)) {
        for (const Platform::DirEntry& entry : entries) {
            // The number after "image" as a scan of "image%d.png" reads it,
            // saturated instead of overflowing.
            if (entry.isDirectory || entry.name.compare(0, 5, "image") != 0)
                continue;
            const char* digits = entry.name.c_str() + 5;
            char* end = nullptr;
            const long n = std::strtol(digits, &end, 10);
            // When strtol finds no number it leaves end at the start, which rules out a name like
            // imageabc.png. Text after the digits is ignored, so image12b.png counts as 12.
            if (end != digits)
                highest = int(std::clamp<long>(std::max(long(highest), n), INT_MIN, INT_MAX));
        }
    }
    // A number at the very top of the range is not continued into an
    // overflow.
    return folder + "image" + std::to_string(highest < INT_MAX ? highest + 1 : INT_MAX) + ".png";
}

// Works the sizes out from the dimensions and from which buffers are present. For a 64 x 32 image
// n is 2048, so the pixels count 8192 bytes and a palette 2048 + 1024 = 3072. The image must not
// be null.
ImageMemory MeasureImage(MemoryImage* image)
{
    ImageMemory m;
    m.image = image;
    m.width = image->GetWidth();
    m.height = image->GetHeight();
    const int64_t n = int64_t(m.width) * m.height;
    if (image->bits)
        m.bits = 4 * n;
    if (image->palette)
        m.palette = n + 1024;
    if (auto* dd = dynamic_cast<DDImage*>(image); dd != nullptr && dd->surface)
        m.surface = 4 * n;
    if (image->textureData != nullptr) {
        m.hasTexture = true;
        // The cast is unchecked, so textureData has to point to a TextureData whenever it is set.
        // The texture's own memory figure is used here instead of one derived from n.
        const auto* texture = static_cast<const TextureData*>(image->textureData);
        m.texture = texture->videoMemory;
        m.textureFormat = texture->format;
    }
    // With a palette the size is fixed, whatever the dimensions; without one it is four bytes for
    // each pixel.
    if (image->nativeAlphaData)
        m.nativeAlpha = image->palette ? 1024 : 4 * n;
    if (image->rlAlphaData)
        m.rlAlpha = n;
    if (image->rlAdditiveData)
        m.rlAdditive = n;
    m.total = m.bits + m.palette + m.surface + m.texture + m.nativeAlpha + m.rlAlpha + m.rlAdditive;
    m.isVolatile = image->isVolatile;
    m.forced = image->forcedMode;
    m.hasAlpha = image->hasAlpha;
    m.hasTrans = image->hasTrans;
    m.path = image->filePath;
    return m;
}

std::vector<ImageMemory> MeasureImages(ImageRegistry& registry)
{
    std::vector<ImageMemory> images;
    registry.ForEachImage([&images](MemoryImage* image) { images.push_back(MeasureImage(image)); });
    // The stable sort keeps images of equal size in the order the registry gave them.
    std::stable_sort(images.begin(), images.end(),
                     [](const ImageMemory& a, const ImageMemory& b) { return a.total > b.total; });
    return images;
}

// Four digits are a minimum, so names stay distinct in long lists: 7 gives img0007.png and 12345
// gives img12345.png.
std::string DumpImageName(int index) { return StrFormat("img%04d.png", index); }
std::string DumpThumbnailName(int index) { return StrFormat("thumb%04d.jpg", index); }

std::string ImageDumpHtml(const std::vector<ImageMemory>& images, const std::string& timeStamp)
{
    // The sums are needed before the table is built, because the total is printed above it.
    ImageMemory sum;
    for (const ImageMemory& m : images) {
        sum.total += m.total;
        sum.bits += m.bits;
        sum.palette += m.palette;
        sum.surface += m.surface;
        sum.texture += m.texture;
        sum.nativeAlpha += m.nativeAlpha;
        sum.rlAlpha += m.rlAlpha;
        sum.rlAdditive += m.rlAdditive;
    }

    std::string html = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>" + timeStamp + "</B></FONT><BR>\n";
    html += "Total Image Allocation: " + FormatBytes(sum.total) + " bytes<BR>";
    html += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";
    for (size_t i = 0; i < images.size(); ++i) {
        const ImageMemory& m = images[i];
        const int index = int(i);
        html += "<TR>\n";
        html += "<TD><A HREF=" + DumpImageName(index) + "><IMG SRC=" + DumpThumbnailName(index) + " WIDTH=" +
                std::to_string(kDumpThumbnailSize) + " HEIGHT=" + std::to_string(kDumpThumbnailSize) + "></A></TD>\n";
        html += "<TD ALIGN=RIGHT>" + StrFormat("%d x %d<BR>%s bytes", m.width, m.height, FormatBytes(m.total).c_str()) +
                "</TD>\n";
        html += BytesCell("mBits", m.bits, m.bits != 0);
        html += BytesCell("Palletized", m.palette, m.palette != 0);
        html += BytesCell("DDSurface", m.surface, m.surface != 0);
        // Tests the flag and not the byte count, so a texture that reports zero bytes still shows
        // its format.
        if (m.hasTexture)
            html += std::string("<TD>Texture<BR>") + FormatBytes(m.texture) + "<BR>" + TextureFormatName(m.textureFormat) +
                    "</TD>\n";
        else
            html += "<TD>&nbsp;</TD>\n";
        html += FlagCell("Volatile", m.isVolatile);
        html += FlagCell("Forced", m.forced);
        html += FlagCell("HasAlpha", m.hasAlpha);
        html += FlagCell("HasTrans", m.hasTrans);
        html += BytesCell("NativeAlpha", m.nativeAlpha, m.nativeAlpha != 0);
        html += BytesCell("RLAlpha", m.rlAlpha, m.rlAlpha != 0);
        html += BytesCell("RLAdditive", m.rlAdditive, m.rlAdditive != 0);
        // A path may contain characters such as & that have a meaning in HTML, so it is encoded.
        html += "<TD>" + (m.path.empty() ? std::string("&nbsp;") : XMLEncodeString(m.path)) + "</TD>\n";
        html += "</TR>";
    }
    // Has to keep the 14 columns of the image rows: the label, five sums, four blanks under the
    // flags, three more sums and a blank under the path.
    html += "<TR>\n<TD>Totals</TD>\n";
    for (int64_t bytes : {sum.total, sum.bits, sum.palette, sum.surface, sum.texture})
        html += TotalCell(bytes);
    for (int i = 0; i < 4; ++i)
        html += "<TD>&nbsp;</TD>\n";
    for (int64_t bytes : {sum.nativeAlpha, sum.rlAlpha, sum.rlAdditive})
        html += TotalCell(bytes);
    html += "<TD>&nbsp;</TD>\n</TR>";
    html += "</TABLE></CENTER></BODY></HTML>\n";
    return html;
}

// Scales by picking single pixels, without averaging, and stretches the image to a square whatever
// its proportions. A missing or empty image gives a thumbnail of zeros, so the result has the same
// size in each case.
std::vector<uint32_t> DumpThumbnail(const uint32_t* pixels, int width, int height)
{
    constexpr int size = kDumpThumbnailSize;
    std::vector<uint32_t> thumb(size_t(size) * size, 0);
    if (pixels == nullptr || width <= 0 || height <= 0)
        return thumb;
    for (int y = 0; y < size; ++y) {
        // The added half samples the middle of each thumbnail row and keeps the result below
        // height. With a size of 64 and a height of 128, y = 0 reads row 1 and y = 63 reads row
        // 127.
        const int row = int((y + 0.5) * height) / size;
        for (int x = 0; x < size; ++x) {
            const int column = int((x + 0.5) * width) / size;
            thumb[size_t(y) * size + size_t(x)] = pixels[size_t(row) * size_t(width) + size_t(column)];
        }
    }
    return thumb;
}

// An unknown format gives an empty string and not null, so callers can append the result directly.
const char* TextureFormatName(int format)
{
    switch (format) {
    case kTextureFormatA8R8G8B8: return "A8R8G8B8";
    case kTextureFormatA4R4G4B4: return "A4R4G4B4";
    case kTextureFormatR5G6B5: return "R5G6B5";
    case kTextureFormatPalette8: return "Palette8";
    default: return "";
    }
}

// Adds to what stats already holds, so a second call with the same list would count it twice. A
// texture in a format outside the four counts only towards textureBytes, and the format figures
// can then sum to less than the total.
void AddTextureStats(const std::vector<ImageMemory>& images, VideoStats& stats)
{
    for (const ImageMemory& m : images) {
        if (!m.hasTexture)
            continue;
        stats.textureBytes += m.texture;
        for (int i = 0; i < 4; ++i) {
            if (m.textureFormat == kTextureFormats[i]) {
                ++stats.formatCount[i];
                stats.formatBytes[i] += m.texture;
            }
        }
    }
}

std::string VideoStatsText(const VideoStats& stats)
{
    std::string text = StrFormat("3D-Mode is %s (3D is %s on this system)\r\n\r\n", stats.is3D ? "On" : "Off",
                                 stats.recommended ? "Recommended" : stats.supported ? "Supported" : "Unsupported");
    text += StrFormat("Num Images: %d\r\n", stats.numImages);
    text += StrFormat("Num Sounds: %d\r\n", stats.numSounds);
    // Used memory is the total minus the free part. The division drops the remainder, so 2047
    // bytes show as 1 KB.
    text += StrFormat("Video Memory: %s/%s KB\r\n", FormatBytes((stats.videoTotal - stats.videoFree) / 1024).c_str(),
                      FormatBytes(stats.videoTotal / 1024).c_str());
    text += StrFormat("Texture Memory: %s KB\r\n", FormatBytes(stats.textureBytes / 1024).c_str());
    // Prints a line for each of the four formats, even when its count is zero.
    for (int i = 0; i < 4; ++i)
        text += StrFormat("%s: %d - %s KB\r\n", TextureFormatName(kTextureFormats[i]), stats.formatCount[i],
                          FormatBytes(stats.formatBytes[i] / 1024).c_str());
    return text;
}

}  // namespace Orvo
