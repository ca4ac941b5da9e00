/*
 * Checks whether the machine's 3D device draws correctly before the program relies on it, and
 * keeps the verdict as a record in the settings store. TestD3D drives a run: Init makes the
 * device, compares video memory with the limits, and either accepts a stored record or prepares a
 * small target and textures. The scenes then draw tiles with known colours, CopyRenderTarget
 * brings the target back as 32-bit pixels, and D3DTestImage counts the wrong ones. Steps report
 * through failureReason, which stops the run, and warning, which does not. Failed device calls
 * throw TestException, caught in Init and DrawScene. The record must be written before Cleanup,
 * which drops the settings key.
 */
#include "framework/graphics/d3d_tester.hpp"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "framework/base/common.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dx_result_names.hpp"
#include "platform/files/files.hpp"
#include "platform/files/settings_store.hpp"

namespace Orvo {

using namespace Platform;

// Set by Init once the device's formats are known. A run that stops earlier, including one that
// reuses a stored record, leaves the previous value.
uint8_t gTestTexturesA8R8G8B8 = 0;

namespace {

// Larger than one tile, so a tile drawn at or just left of the origin keeps its right and bottom
// edges inside the target.
constexpr int kTargetSize = 100;
constexpr int kTileSize = 64;
// A pixel farther than this from its colour is wrong.
constexpr int kMaxDistance = 768;
// ReadCache rejects a record with another number, so a change to what is stored or tested needs a
// new value here to make old records be tested again.
constexpr uint32_t kRecordVersion = 2;
// Longest stored text the record's reader takes.
constexpr size_t kMaxRecordText = 4096;

// Scans upward, so the last set bit found is the highest. An empty mask gives -1, which
// ChannelByte turns into a zero channel.
int HighestSetBit(uint32_t mask) {
    int bit = -1;
    for (int i = 0; i < 32; ++i) {
        if (mask & (1u << i))
            bit = i;
    }
    return bit;
}

// The channel's bits moved so that the mask's top bit lands on bit 7; the
// low bits of a narrow channel stay zero.
uint32_t ChannelByte(uint32_t pixel, uint32_t mask) {
    // Example: mask 0x1F has its top bit at 4, so a full channel 0x1F is shifted left by 3 and
    // gives 0xF8. Mask 0xF800 has its top bit at 15, so the bits move right by 8, also to 0xF8.
    // White read from a 16-bit target is therefore slightly dark, which the colour tolerance
    // absorbs.
    const int top = HighestSetBit(mask);
    if (top < 0)
        return 0;
    const uint32_t bits = pixel & mask;
    return (top >= 7 ? bits >> (top - 7) : bits << (7 - top)) & 0xFF;
}

// Keeps the upper four bits of each channel and drops the lower ones: 0x80FF4020 becomes 0x8F42.
uint32_t ToA4R4G4B4(uint32_t p) {
    return ((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) | ((p >> 8) & 0x00F0) | ((p >> 4) & 0x000F);
}

// Follows the system's link to the running executable. An error gives an empty path, which
// DriverFileYear answers with year 0.
std::string ProgramPath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

}  // namespace

// Squared distance over red, green and blue; alpha is ignored, so expected colours may leave it
// out. The largest result is 3 * 255 * 255 = 195075. Against the limit of 768, all three channels
// may be off by 16 (3 * 256 = 768), or a single one by 27 (729) but not by 28 (784).
int ColorDistanceSq(uint32_t a, uint32_t b) {
    const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// ---- test image -----------------------------------------------------------------

D3DTestImage::D3DTestImage() { Create(kTileSize, kTileSize); }

D3DTestImage::D3DTestImage(int w, int h) { Create(w, h); }

// Negative sizes become 0, and old content is replaced by zero pixels. The pixel count is always
// width * height, which the row arithmetic elsewhere depends on.
void D3DTestImage::Create(int w, int h) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    pixels.assign(size_t(width) * size_t(height), 0);
}

void D3DTestImage::Fill(uint32_t argb) { std::fill(pixels.begin(), pixels.end(), argb); }

// Even columns are opaque black and odd ones opaque white, so a picture shifted by one pixel is
// wrong in every column.
void D3DTestImage::FillStripes() {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] = (x & 1) ? 0xFFFFFFFFu : 0xFF000000u;
    }
}

// Looks at the top left 10 by 10 pixels at most, well inside the tile, so its edges play no part.
// Returns the number of pixels too far from the expected colour. Uniformity is stricter: each
// pixel must equal the first exactly, so a block can pass on colour and still be uneven.
int D3DTestImage::CheckBlock(uint32_t expected, bool& uniform) const {
    uniform = true;
    int errors = 0;
    const int w = std::min(width, 10), h = std::min(height, 10);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = At(x, y);
            if (ColorDistanceSq(p, expected) > kMaxDistance)
                ++errors;
            if (p != At(0, 0))
                uniform = false;
        }
    }
    return errors;
}

int D3DTestImage::CountStripeErrors() const {
    int errors = 0;
    // A 64-pixel tile drawn at -2 covers target columns and rows 0 to 61; beyond these lies the
    // cleared background.
    const int w = std::min(width, 62), h = std::min(height, 62);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Drawn two pixels to the left, which keeps the parity.
            const uint32_t expected = (x & 1) ? 0xFFFFFFu : 0u;
            if (ColorDistanceSq(At(x, y), expected) > kMaxDistance)
                ++errors;
        }
    }
    return errors;
}

// ---- driver lists -----------------------------------------------------------------

bool DriverListMatches(std::string_view text, const std::string& description) {
    // Each line of the list is a name to look for anywhere in the description, ignoring case.
    // Blank lines are skipped, so an empty name cannot count as a match.
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // After a last line without a line break this lies one past the end, which ends the loop
        // before another substr.
        pos = end + 1;
        line = line.substr(0, std::min(line.find('\0'), kDriverListLineLength));
        const std::string name = Trim(std::string(line));
        if (!name.empty() && StrFindNoCase(description.c_str(), name.c_str()) >= 0)
            return true;
    }
    return false;
}

// ---- tester -----------------------------------------------------------------------

D3DTester::D3DTester() = default;

D3DTester::~D3DTester() { Cleanup(); }

// Both limits are in megabytes of 1048576 bytes, as Init computes them. They are also stored in
// the record, so changing either makes ReadCache refuse the old one.
void D3DTester::SetVidMemoryConstraints(uint32_t recommended, uint32_t minimum) {
    recVidMemory = recommended;
    minVidMemory = minimum;
}

// Returns false so that a caller can store the reason and stop in one statement.
bool D3DTester::SetFailure(const std::string& text) {
    failureReason = text;
    return false;
}

// Holds one text: a later warning replaces an earlier one.
bool D3DTester::SetWarning(const std::string& text) {
    warning = text;
    return true;
}

// Negative results are failures; zero and positive ones pass. The exception leaves the step at
// once, and its text becomes the failure reason in Init or DrawScene.
void D3DTester::CheckDX(const char* operation, int32_t result) {
    if (result < 0)
        throw TestException("DXError - " + std::string(operation) + ": " + DirectXResultName(result));
}

void D3DTester::Cleanup() {
    // Textures go before the device that counts them, the device before
    // the target it draws into.
    texture1.reset();
    texture2.reset();
    device.reset();
    renderTarget.reset();
    settings = nullptr;
    keyPath.clear();
}

// While a demo plays, no test is run and the current texts go straight to demoSync. Otherwise a
// false Init has two meanings, told apart by writeRecord: still false, the record was accepted or
// the run ended before reading it; true, the tests were needed but could not be prepared. With
// useRegistry off, nothing is written.
void D3DTester::TestD3D(const D3DTestEnvironment& environment) {
    env = environment;
    if (!env.playingDemo) {
        writeRecord = false;
        if (Init()) {
            RunTests();
        } else if (useRegistry && !writeRecord) {
            // The record was reused, or the test stopped before looking for
            // it: fresh unless a result was stored before.
            SettingValue stored;
            fresh = !(KeyOpen() && settings->GetValue(keyPath, "FailureReason", stored));
            writeRecord = true;
        }
        if (writeRecord)
            WriteCache();
        Cleanup();
    }
    if (env.demoSync)
        env.demoSync(failureReason, warning, fresh);
    env = D3DTestEnvironment();
}

bool D3DTester::Init() {
    try {
        Cleanup();
        driverYear = 0;

        // The record's key, made when missing. The settings of an
        // application without a key are not kept anywhere.
        if (useRegistry && env.settings && !env.registryKey.empty()) {
            // The trailing slash is removed so that the joined path has a single separator. If the
            // key cannot be made, settings stays null and the tests go on without a record.
            const std::string path = "SOFTWARE\\" + RemoveTrailingSlash(env.registryKey) + "\\Test3D";
            if (env.settings->CreateKey(path)) {
                settings = env.settings;
                keyPath = path;
            }
        }

        if (!env.makeDevice)
            return SetFailure("No DirectDrawCreateEx");
        device = env.makeDevice();
        if (!device)
            CheckDX("DirectDrawCreateEx", D3DCode::Unsupported);

        Device3DCaps caps;
        CheckDX("GetDeviceIdentifier", device->GetCaps(caps));
        displayGuid = caps.deviceId;
        driverName = caps.driverName;
        description = caps.description;

        // The desktop's own picture takes its share of the memory.
        const uint32_t bits = env.desktopBitCount == 15 ? 16 : env.desktopBitCount;
        // An amount of zero is taken as unknown: it gives a warning and skips both limits instead
        // of failing the minimum.
        if (caps.videoMemory == 0) {
            SetWarning(StrFormat("GetAvailableVidMem failed: %s", DirectXResultName(D3DCode::Unsupported).c_str()));
        } else {
            // Computed in 64 bits so that large desktops do not overflow. Example: 1920 x 1080 at
            // 32 bits is 8294400 bytes; with 8388608 bytes reported free the sum is 16683008,
            // which the shift rounds down to 15 megabytes, so a minimum of 16 fails. Fifteen bits
            // count as 16 because 15 / 8 would give one byte per pixel.
            const uint64_t desktopBytes =
                uint64_t(bits / 8) * uint64_t(std::max(env.desktopWidth, 0)) * uint64_t(std::max(env.desktopHeight, 0));
            const uint64_t megabytes = (desktopBytes + caps.videoMemory) >> 20;
            if (megabytes < minVidMemory)
                return SetFailure("Not enough video memory.");
            if (megabytes < recVidMemory)
                SetWarning("Low video memory.");
        }
        // Kept through the reset below, so that low memory makes 3D not
        // recommended.
        const std::string memoryWarning = warning;

        if (useRegistry) {
            // False here means that no tests are needed, not that something failed. writeRecord is
            // still false at this point, which is how TestD3D recognises the case.
            if (ReadCache())
                return false;
            writeRecord = true;
        }
        // ReadCache may have loaded an old failure before asking for a new test. Left in place, it
        // would be stored again even if the tests now pass.
        failureReason.clear();
        warning = memoryWarning;

        // Must come before IsDriver3DCapable, which falls back on the year when there is no list
        // of supported cards.
        driverYear = DriverFileYear(driverName);
        if (!IsDriver3DCapable(description))
            SetWarning(StrFormat("Unsupported video card: %s", description.c_str()));

        // The target has the desktop's layout; the read-back handles only
        // 16 and 32 bits per pixel.
        PixelFormat format;
        switch (env.desktopBitCount) {
        case 32: format = PixelFormat::Xrgb8888(); break;
        case 16: format = PixelFormat::Rgb565(); break;
        case 15: format = PixelFormat::Rgb555(); break;
        case 24: throw TestException("Can't test 24-bit mode.");
        default: throw TestException("Invalid Color Depth");
        }
        renderTarget = std::make_unique<Surface>(kTargetSize, kTargetSize, format);
        if (!renderTarget->IsValid())
            CheckDX("CreateSurface (Primary)", D3DCode::OutOfMemory);
        // Same size as the target, so CopyRenderTarget replaces the whole picture and no pixels of
        // an earlier scene remain.
        readBack.Create(kTargetSize, kTargetSize);

        CheckDX("CreateDevice", device->SetRenderTarget(renderTarget.get()));
        CheckDX("CreateDevice", device->SetViewport({0, 0, kTargetSize, kTargetSize, 0.0f, 1.0f}));

        // The formats the device offers, classified as the renderer does.
        Device3DCaps formatCaps;
        CheckDX("EnumTextureFormats", device->GetCaps(formatCaps));
        uint32_t formats = 0;
        for (uint32_t bit = 1; bit <= 8; bit <<= 1) {
            if (formatCaps.textureFormats & bit)
                formats |= uint32_t(D3DInterface::ClassifyPixelFormat(D3DInterface::MakePixelFormat(int(bit))));
        }
        // One of the two formats is required, because DrawTile can write only these. The 32-bit
        // one is preferred; having just the 16-bit one costs a warning.
        if (!(formats & TextureA8R8G8B8)) {
            SetWarning("A8R8G8B8 texture format not supported.");
            if (!(formats & TextureA4R4G4B4))
                return SetFailure("A4R4G4B4 and A8R8G8B8 texture formats not supported.");
        }
        gTestTexturesA8R8G8B8 = (formats & TextureA8R8G8B8) ? 1 : 0;

        const uint32_t textureFormat = gTestTexturesA8R8G8B8 ? TextureA8R8G8B8 : TextureA4R4G4B4;
        CheckDX("CreateSurface (TextureSurface1)", device->CreateTexture(kTileSize, kTileSize, textureFormat, texture1));
        CheckDX("CreateSurface (TextureSurfacd2)", device->CreateTexture(kTileSize, kTileSize, textureFormat, texture2));
        return true;
    } catch (const TestException& e) {
        return SetFailure(e.what());
    }
}

// True only when the record fits this device and these limits and holds no failure. fresh stays
// true until the whole record has been read, so a missing or mismatched value counts as no record.
bool D3DTester::ReadCache() {
    fresh = true;
    if (!KeyOpen())
        return false;
    SettingValue value;
    auto readDword = [&](const char* name, uint32_t& out) {
        if (!settings->GetValue(keyPath, name, value) || value.data.size() != 4)
            return false;
        // Low byte first whatever the machine's byte order, matching WriteCache: bytes 2, 0, 0, 0
        // give 2.
        out = uint32_t(value.data[0]) | uint32_t(value.data[1]) << 8 | uint32_t(value.data[2]) << 16 |
              uint32_t(value.data[3]) << 24;
        return true;
    };
    // A text ends at its stored length or at a zero byte before it; a
    // longer text than the reader takes is a failed read.
    auto readText = [&](const char* name, std::string& out) {
        if (!settings->GetValue(keyPath, name, value) || value.data.size() > kMaxRecordText)
            return false;
        const auto* bytes = reinterpret_cast<const char*>(value.data.data());
        out.assign(bytes, value.data.size());
        // Without a zero byte, find returns the largest size_t, and the minimum keeps the full
        // length.
        out.resize(std::min(out.find('\0'), out.size()));
        return true;
    };

    uint32_t number = 0;
    if (!readDword("Version", number) || number != kRecordVersion)
        return false;
    if (!readDword("MinVidMemory", number) || number != minVidMemory)
        return false;
    if (!readDword("RecVidMemory", number) || number != recVidMemory)
        return false;
    // The sizes are compared first because std::equal reads as many stored bytes as displayGuid
    // has.
    if (!settings->GetValue(keyPath, "DisplayGUID", value) || value.data.size() != displayGuid.size() ||
        !std::equal(displayGuid.begin(), displayGuid.end(), value.data.begin()))
        return false;
    if (!readText("FailureReason", failureReason) || !readText("Warning", warning))
        return false;
    // Also cleared for a stored failure: the tests run again, but the result is not reported as a
    // first one.
    fresh = false;
    // A stored failure is tested again.
    return failureReason.empty();
}

// Stores the values ReadCache checks, under the same names and layouts, so the two must change
// together. Without an open key nothing is stored.
void D3DTester::WriteCache() {
    if (!KeyOpen())
        return;
    auto writeDword = [&](const char* name, uint32_t v) {
        const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        settings->SetValue(keyPath, name, SettingType::Integer, bytes, 4);
    };
    // Texts are stored with their terminating zero.
    auto writeText = [&](const char* name, const std::string& text) {
        // An empty text is stored as a single zero byte, which readText turns back into an empty
        // text. A passed test therefore still has a FailureReason value.
        settings->SetValue(keyPath, name, SettingType::String, text.c_str(), text.size() + 1);
    };
    writeDword("Version", kRecordVersion);
    writeDword("MinVidMemory", minVidMemory);
    writeDword("RecVidMemory", recVidMemory);
    settings->SetValue(keyPath, "DisplayGUID", SettingType::Binary, displayGuid.data(), displayGuid.size());
    writeText("FailureReason", failureReason);
    writeText("Warning", warning);
}

// Year of the file's last change in UTC, or 0 when it has no folder in its name, cannot be opened
// or has no readable time. Zero fails the year check in IsDriver3DCapable.
int D3DTester::DriverFileYear(const std::string& name) {
    // A device that names no file is built into the program. A bare file
    // name would lie in a system folder, which this platform does not have.
    std::string path = name.empty() ? ProgramPath() : name;
    if (path.empty() || path.find_first_of("/\\") == std::string::npos)
        return 0;
    FILE* file = OpenFile(path, "rb");
    if (!file)
        return 0;
    std::fclose(file);
    int64_t seconds = 0;
    uint64_t fileTime = 0;
    if (!GetModifiedTime(path, seconds, fileTime))
        return 0;
    const std::time_t t = std::time_t(seconds);
    std::tm parts{};
    if (!gmtime_r(&t, &parts))
        return 0;
    // tm_year counts from 1900, so 124 means 2024.
    return parts.tm_year + 1900;
}

// With no list folder set, the bare name is opened relative to the working directory.
bool D3DTester::ReadList(const char* name, std::string& text) const {
    const std::string path = env.listFolder.empty() ? std::string(name) : env.listFolder + "/" + name;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// The list of rejected cards is asked first and wins over everything else. If the list of
// supported cards can be read, it alone decides, even when empty. Only without it do the driver
// year and the maker's name count. Init turns a false result into a warning, not a failure.
bool D3DTester::IsDriver3DCapable(const std::string& adapterDescription) {
    std::string list;
    if (ReadList("vhwb.dat", list) && DriverListMatches(list, adapterDescription))
        return false;
    if (!ReadList("vhw.dat", list)) {
        const char* d = adapterDescription.c_str();
        // The space after "ati" matters: without it the search would also hit words such as
        // "Corporation".
        return driverYear >= 2002 || StrFindNoCase(d, "nvidia") >= 0 || StrFindNoCase(d, "radeon") >= 0 ||
               StrFindNoCase(d, "ati ") >= 0;
    }
    return DriverListMatches(list, adapterDescription);
}

// ---- the scenes -------------------------------------------------------------------

struct D3DTester::BlockTest {
    // Each blend factor comes with the text reported when setting it fails.
    uint32_t srcBlend;
    const char* srcText;
    uint32_t destBlend;
    const char* destText;
    // Multiplies the texture's alpha by the vertex alpha in stage 0.
    bool modulateAlpha;
    // Fill colour and vertex colour of the image drawn first; the second pair is drawn over it at
    // the same place.
    uint32_t first, firstVertex;
    uint32_t second, secondVertex;
    // Compared without alpha, within the tolerance of CheckBlock.
    uint32_t expected;
    // A wrong colour ends the run with this text; an uneven but close block only sets the
    // notUniform warning.
    const char* failure;
    const char* notUniform;
};

namespace {

constexpr const char* kSrcAlpha = "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA";
constexpr const char* kInvSrcAlphaDest = "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA";

}  // namespace

// The chain stops at the first scene that returns false. The combined result can be dropped
// because the reason is already in failureReason.
void D3DTester::RunTests() {
    (void)(TestAlphaBlend() && TestAdditiveBlend() && TestAlphaAddBlend() && TestAlphaModulatedBlend() &&
           TestClipping());
}

// Half-transparent red over opaque blue: 0x80 / 255 is about 0.502, giving red 128 and blue 127,
// next to the expected 0x7F007F. In a 4-bit texture the alpha becomes 8 / 15, giving red 136 and
// blue 119; the distance 81 + 64 = 145 still passes.
bool D3DTester::TestAlphaBlend() {
    return RunBlockTest({BlendSrcAlpha, kSrcAlpha, BlendInvSrcAlpha, kInvSrcAlphaDest, false, 0xFF0000FF,
                         0xFFFFFFFF, 0x80FF0000, 0xFFFFFFFF, 0x7F007F, "Alpha blend Not Supported",
                         "Alpha blend test not uniform."});
}

// Both images are added in full: 0x40 on black, then 0x40 + 0x40 = 0x80 in each channel.
bool D3DTester::TestAdditiveBlend() {
    return RunBlockTest({BlendOne, "D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE", BlendOne,
                         "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE", false, 0xFF404040, 0xFFFFFFFF, 0xFF404040,
                         0xFFFFFFFF, 0x808080, "Additive blend not supported.", "Additive blend test not uniform."});
}

// The second image is scaled by its alpha before it is added: 0x80 * 0x80 / 255 is about 0x40, and
// with the 0x40 already there the sum is 0x80.
bool D3DTester::TestAlphaAddBlend() {
    return RunBlockTest({BlendSrcAlpha, kSrcAlpha, BlendOne, "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE", false,
                         0xFF404040, 0xFFFFFFFF, 0x80808080, 0xFFFFFFFF, 0x808080, "AlphaAdd blend not supported.",
                         "AlphaAdd blend test not uniform."});
}

// Here the texture is opaque and the vertex colour carries the alpha 0x80. The result matches the
// plain alpha blend only if the two are multiplied; with the vertex alpha ignored the block would
// be pure red.
bool D3DTester::TestAlphaModulatedBlend() {
    return RunBlockTest({BlendSrcAlpha, kSrcAlpha, BlendInvSrcAlpha, kInvSrcAlphaDest, true, 0xFF0000FF,
                         0xFFFFFFFF, 0xFFFF0000, 0x80FFFFFF, 0x7F007F, "AlphaModulated blend not supported.",
                         "AlphaModulated blend test not uniform."});
}

// Runs the drawing, ends the scene and then reads the target back, so readBack holds the finished
// picture when this returns true.
bool D3DTester::DrawScene(const std::function<void()>& draw) {
    try {
        draw();
        CheckDX("EndScene", device->EndScene());
        CopyRenderTarget();
    } catch (const TestException& e) {
        // A throw in the middle of drawing leaves the scene open; it is ended here so that the
        // device is not left inside it.
        if (device->InScene())
            device->EndScene();
        return SetFailure(e.what());
    }
    return true;
}

bool D3DTester::RunBlockTest(const BlockTest& t) {
    const bool drawn = DrawScene([&] {
        BeginTest(t.srcBlend, t.srcText, t.destBlend, t.destText);
        // This state is not put back. The clipping scene that follows draws with vertex alpha
        // 0xFF, where the multiplication changes nothing.
        if (t.modulateAlpha)
            CheckDX("D3DTSS_ALPHAOP, D3DTOP_MODULATE", device->SetStageState(0, StageState::AlphaOp, OpModulate));
        D3DTestImage image;
        image.Fill(t.first);
        DrawTestImage(image, 0, 0, t.firstVertex);
        image.Fill(t.second);
        DrawTestImage(image, 0, 0, t.secondVertex);
    });
    if (!drawn)
        return false;
    bool uniform = true;
    // A single wrong pixel of the hundred is enough to fail.
    if (readBack.CheckBlock(t.expected, uniform) > 0)
        return SetFailure(t.failure);
    if (!uniform)
        SetWarning(t.notUniform);
    return true;
}

// Draws the stripes partly outside the top left corner. The device must cut the overhang without
// shifting the rest: target column 0 shows image column 2, which is black. Wrong stripes only set
// a warning; just a failed device call makes this false.
bool D3DTester::TestClipping() {
    const bool drawn = DrawScene([&] {
        BeginTest(BlendSrcAlpha, kSrcAlpha, BlendInvSrcAlpha, kInvSrcAlphaDest);
        D3DTestImage image;
        image.FillStripes();
        DrawTestImage(image, -2, -2, 0xFFFFFFFF);
    });
    if (!drawn)
        return false;
    if (readBack.CountStripeErrors() > 0)
        SetWarning("Clip problem detected.");
    return true;
}

// Sets the blend factors anew for each scene, since the one before may have left others. The black
// clear matters for the colours too: the first image is already blended with what is on the
// target.
void D3DTester::BeginTest(uint32_t srcBlend, const char* srcText, uint32_t destBlend, const char* destText) {
    CheckDX("", device->BeginScene());
    CheckDX("Clear", device->Clear(0xFF000000));
    CheckDX("D3DRENDERSTATE_ALPHABLENDENABLE, TRUE", device->SetRenderState(RenderState::AlphaBlendEnable, 1));
    CheckDX(srcText, device->SetRenderState(RenderState::SrcBlend, srcBlend));
    CheckDX(destText, device->SetRenderState(RenderState::DestBlend, destBlend));
    CheckDX("D3DRENDERSTATE_CULLMODE, D3DCULL_NONE", device->SetRenderState(RenderState::CullMode, CullNone));
}

// Cuts the image into tiles of the texture's size; a width of 130 gives tiles of 64, 64 and 2
// pixels.
void D3DTester::DrawTestImage(const D3DTestImage& image, int x, int y, uint32_t vertexColor) {
    for (int top = 0; top < image.height; top += kTileSize) {
        for (int left = 0; left < image.width; left += kTileSize)
            DrawTile(image, left, top, x, y, vertexColor);
    }
}

void D3DTester::DrawTile(const D3DTestImage& image, int left, int top, int x, int y, uint32_t vertexColor) {
    const int w = std::min(kTileSize, image.width - left);
    const int h = std::min(kTileSize, image.height - top);
    TextureLock lock;
    // texture1 is refilled for each tile, so a tile must be drawn before the next one is written.
    CheckDX("Lock Texture", texture1->Lock(lock));
    // The quad covers the full tile even when the image part is smaller. Clearing the texture
    // first keeps pixels of the previous tile out of the remainder.
    if (w < kTileSize || h < kTileSize) {
        for (int row = 0; row < lock.height; ++row)
            std::memset(lock.pixels + size_t(row) * size_t(lock.pitch), 0,
                        size_t(lock.width) * size_t(TextureBytesPerPixel(lock.format)));
    }
    for (int row = 0; row < h; ++row) {
        // Rows are found by the pitch, which may be larger than the width in bytes.
        uint8_t* out = lock.pixels + size_t(row) * size_t(lock.pitch);
        for (int col = 0; col < w; ++col) {
            const uint32_t p = image.At(left + col, top + row);
            if (lock.format == TextureA8R8G8B8) {
                std::memcpy(out + 4 * col, &p, 4);
            } else {
                const uint16_t q = uint16_t(ToA4R4G4B4(p));
                std::memcpy(out + 2 * col, &q, 2);
            }
        }
    }
    CheckDX("Texture Unlock", texture1->Unlock());

    CheckDX("SetTexture theTexture", device->SetTexture(0, texture1.get()));
    // Pixel centres lie on integers: the quad's edges are half a pixel out.
    const float X = float(x + left) - 0.5f, Y = float(y + top) - 0.5f;
    // With x at 0 the quad runs from -0.5 to 63.5, so pixel 0 samples at 0.5 / 64, the middle of
    // the first texel, and texels map one to one onto pixels.
    const float size = float(kTileSize);
    const TLVertex quad[4] = {
        {X, Y, 0.0f, 1.0f, vertexColor, 0, 0.0f, 0.0f},
        {X, Y + size, 0.0f, 1.0f, vertexColor, 0, 0.0f, 1.0f},
        {X + size, Y, 0.0f, 1.0f, vertexColor, 0, 1.0f, 0.0f},
        {X + size, Y + size, 0.0f, 1.0f, vertexColor, 0, 1.0f, 1.0f},
    };
    CheckDX("DrawPrimitive", device->DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, quad, 4));
    CheckDX("SetTexture NULL", device->SetTexture(0, nullptr));
}

void D3DTester::CopyRenderTarget() {
    // Brings the device's drawing into the surface's memory; the lock below would otherwise read
    // older pixels.
    device->SyncTarget();
    SurfaceLock lock;
    CheckDX("CopyPrimary Lock", renderTarget->Lock(lock));
    const PixelFormat& f = lock.format;
    for (int y = 0; y < std::min(lock.height, readBack.height); ++y) {
        const uint8_t* row = lock.pixels + size_t(y) * size_t(lock.pitch);
        for (int x = 0; x < std::min(lock.width, readBack.width); ++x) {
            uint32_t s = 0;
            // Pixels are either four or two bytes here, as Init makes targets of 32 or 16 bits
            // only.
            if (f.bitCount == 32) {
                std::memcpy(&s, row + 4 * x, 4);
            } else {
                uint16_t q;
                std::memcpy(&q, row + 2 * x, 2);
                s = q;
            }
            // Alpha is forced to 0xFF, so the exact comparison in CheckBlock depends on colour
            // alone.
            readBack.pixels[size_t(y) * size_t(readBack.width) + size_t(x)] =
                0xFF000000u | ChannelByte(s, f.redMask) << 16 | ChannelByte(s, f.greenMask) << 8 |
                ChannelByte(s, f.blueMask);
        }
    }
    renderTarget->Unlock();
}

}  // namespace Orvo
