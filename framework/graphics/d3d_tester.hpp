// The 3D capability test: decides whether the machine's 3D device can draw
// the framework's frames. It checks the video memory, the device's name
// against the refused and accepted driver lists ("vhwb.dat", "vhw.dat" in
// the working folder), the texture formats, and then draws five small scenes
// with the renderer's blend modes into a 100 x 100 target, reads the pixels
// back and compares them with the colours they must have. The result is a
// failure reason (3D must not be used), a warning (3D works but is not
// recommended) and a freshness flag; it is kept in the settings store per
// device identity ("Test3D"), so that later starts skip the drawing.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/device3d.hpp"
#include "platform/draw/surface.hpp"

namespace Platform {
class SettingsStore;
}

namespace Orvo {

// 1 when the test textures are 8-8-8-8, 0 when they are 4-4-4-4.
extern uint8_t gTestTexturesA8R8G8B8;

// Squared distance of two colours over red, green and blue (alpha ignored).
int ColorDistanceSq(uint32_t a, uint32_t b);

// A picture of 0xAARRGGBB pixels: the source of a test draw, or the copy of
// the target read back after one.
class D3DTestImage {
public:
    // 64 x 64.
    D3DTestImage();
    D3DTestImage(int width, int height);
    virtual ~D3DTestImage() = default;

    void Create(int width, int height);
    void Fill(uint32_t argb);
    // Opaque columns, white at odd x and black at even x.
    void FillStripes();
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

    // Pixels of the top-left 10 x 10 farther than 768 from expected;
    // uniform when all 100 equal the first one exactly.
    int CheckBlock(uint32_t expected, bool& uniform) const;
    // Pixels of the top-left 62 x 62 farther than 768 from the stripes.
    int CountStripeErrors() const;

    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
};

// Lines of a driver list count up to this many characters; the rest of a
// longer line is ignored.
constexpr size_t kDriverListLineLength = 4000;

// True when a line of the list text, trimmed and not empty, occurs in the
// description without regard to case. A line ends at a line feed (a
// carriage return before it is trimmed away) or at a zero byte.
bool DriverListMatches(std::string_view listText, const std::string& description);

// What the test runs against.
struct D3DTestEnvironment {
    // Makes the 3D device to test; unset when the system has no 3D at all.
    std::function<std::unique_ptr<Platform::Device3D>()> makeDevice;
    // The desktop's size and bits per pixel (15 stands for 5-5-5).
    int desktopWidth = 0;
    int desktopHeight = 0;
    uint32_t desktopBitCount = 32;
    // Where the record is kept: "SOFTWARE\" + registryKey + "\Test3D" of
    // the store. No store or an empty key: no record.
    Platform::SettingsStore* settings = nullptr;
    std::string registryKey;
    // The folder of the driver lists; empty is the working folder.
    std::string listFolder;
    // While a demo plays back nothing is tested: the results come from the
    // demo through demoSync, which also records them into a demo.
    bool playingDemo = false;
    std::function<void(std::string& failureReason, std::string& warning, bool& fresh)> demoSync;
};

class D3DTester {
public:
    // A failed step of the test; its text becomes the failure reason.
    class TestException : public std::exception {
    public:
        explicit TestException(std::string text) : mText(std::move(text)) {}
        const char* what() const noexcept override { return mText.c_str(); }

    private:
        std::string mText;
    };

    D3DTester();
    virtual ~D3DTester();
    D3DTester(const D3DTester&) = delete;
    D3DTester& operator=(const D3DTester&) = delete;

    // Megabytes of video memory (desktop included) below which 3D is not
    // recommended, and below which it fails.
    void SetVidMemoryConstraints(uint32_t recommended, uint32_t minimum);
    // The whole test; the results are left in failureReason, warning and
    // fresh.
    void TestD3D(const D3DTestEnvironment& environment);

    // Store the text, replacing the previous one: false and true.
    bool SetFailure(const std::string& text);
    bool SetWarning(const std::string& text);
    // Throws TestException "DXError - " + operation + ": " + the result's
    // name for a failed result.
    void CheckDX(const char* operation, int32_t result);
    // Releases the device, the target and the textures, forgets the key.
    void Cleanup();

    // ---- results
    std::string failureReason;  // empty: no failure
    std::string warning;        // empty: no warning
    bool fresh = false;         // not taken from a complete matching record

    // ---- what the test found out
    std::array<uint8_t, 16> displayGuid{};
    std::string driverName;
    std::string description;
    uint32_t minVidMemory = 0;
    uint32_t recVidMemory = 0;
    bool useRegistry = true;
    bool writeRecord = false;
    int driverYear = 0;
    D3DTestImage readBack{100, 100};

private:
    bool Init();
    bool ReadCache();
    void WriteCache();
    bool IsDriver3DCapable(const std::string& adapterDescription);
    // Year of the driver file's last change (UTC); 0 when unknown.
    static int DriverFileYear(const std::string& name);
    bool ReadList(const char* name, std::string& text) const;
    bool KeyOpen() const { return settings != nullptr; }

    void RunTests();
    bool TestAlphaBlend();
    bool TestAdditiveBlend();
    bool TestAlphaAddBlend();
    bool TestAlphaModulatedBlend();
    bool TestClipping();
    // Draws one scene and reads the target back; a failed step ends the
    // scene and becomes the failure reason (false).
    bool DrawScene(const std::function<void()>& draw);
    struct BlockTest;
    bool RunBlockTest(const BlockTest& test);
    // Scene start, clear and the render states every test sets.
    void BeginTest(uint32_t srcBlend, const char* srcText, uint32_t destBlend, const char* destText);
    void DrawTestImage(const D3DTestImage& image, int x, int y, uint32_t vertexColor);
    void DrawTile(const D3DTestImage& image, int left, int top, int x, int y, uint32_t vertexColor);
    void CopyRenderTarget();

    D3DTestEnvironment env;
    std::unique_ptr<Platform::Device3D> device;
    std::unique_ptr<Platform::Surface> renderTarget;
    std::shared_ptr<Platform::Texture3D> texture1, texture2;
    // The open record key: the store and the key path (null: none).
    Platform::SettingsStore* settings = nullptr;
    std::string keyPath;
};

}  // namespace Orvo
