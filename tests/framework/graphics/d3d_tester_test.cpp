// The 3D capability test: its scenes on the software device, each failure
// and warning through a device with a fault, the record in the settings
// store and its reuse, the driver lists, the demo hand-over, and how the
// display turns the result into its 3D flag.
#include "framework/graphics/d3d_tester.hpp"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "framework/graphics/dx_result_names.hpp"
#include "platform/files/files.hpp"
#include "platform/files/settings_store.hpp"
#include "tests/framework/graphics/d3d_tester_support.hpp"
#include "tests/framework/graphics/dd_test_support.hpp"
#include "tests/support/temp_dir.hpp"

using namespace Orvo;
using OrvoTest::FaultyDevice3D;
namespace P = Platform;

namespace {

// The tester builds this path from the environment's registryKey: "OrvoTest\Tester\" gains
// "SOFTWARE\" in front and "Test3D" behind. The tests read and damage the record through it, so it
// must change together with registryKey in TestRun::Environment.
const char* const kRecordKey = "SOFTWARE\\OrvoTest\\Tester\\Test3D";

// The environment of one run: an 800 x 600 desktop of the depth, a device
// made by the recipe, no record unless a store is given, driver lists in
// the test's folder.
struct TestRun {
    // Holds the settings file and the driver lists of one run. The tests declare their store after
    // the run, so the store is destroyed before this folder object.
    TestSupport::TempDir dir;
    P::Device3DCaps caps;
    // Applied to each device as it is made, which lets a test swap or clear the fault between two
    // testers. Empty means a device without faults.
    std::function<void(FaultyDevice3D&)> setup;
    int devicesMade = 0;
    // Summed over all devices of the run through sceneTally. Tests that run a second tester set it
    // back to 0 first, so that 0 afterwards proves the record was used and nothing was drawn.
    int scenes = 0;
    uint32_t depth = 32;
    P::SettingsStore* store = nullptr;
    // In megabytes. Below the minimum the test fails, and from there up to the recommended amount
    // it only warns.
    uint32_t recommended = 14, minimum = 6;

    // Depth and store are copied at this call, but the factory reads caps and setup when a device
    // is made. A later change to caps therefore still reaches an environment built earlier, while
    // a later change to depth does not. The factory keeps a pointer to this run, so the run must
    // outlive the environment.
    D3DTestEnvironment Environment()
    {
        D3DTestEnvironment env;
        env.makeDevice = [this]() -> std::unique_ptr<P::Device3D> {
            ++devicesMade;
            auto device = std::make_unique<FaultyDevice3D>(caps);
            device->sceneTally = &scenes;
            // Runs after the tally is connected and before the tester sees the device, so a fault
            // can already hit the first GetCaps call.
            if (setup)
                setup(*device);
            return device;
        };
        env.desktopWidth = 800;
        env.desktopHeight = 600;
        env.desktopBitCount = depth;
        env.settings = store;
        env.registryKey = "OrvoTest\\Tester\\";
        env.listFolder = dir.Path();
        return env;
    }

    // The thresholds go in first because the test both judges the memory by them and compares them
    // with the stored record.
    void Test(D3DTester& tester)
    {
        tester.SetVidMemoryConstraints(recommended, minimum);
        tester.TestD3D(Environment());
    }
};

std::string Name(P::D3DResult r) { return DirectXResultName(r); }

// Sets the file's modification time to the middle of the year (UTC).
void SetFileYear(const std::string& path, int year)
{
    std::tm t{};
    // The year counts from 1900 and the month from 0, so 2001 becomes 101 and month 6 is July.
    // Noon on July 1 stays in the same year in whatever time zone the date is read back.
    t.tm_year = year - 1900;
    t.tm_mon = 6;
    t.tm_mday = 1;
    t.tm_hour = 12;
    // timegm reads the fields as UTC, where mktime would apply the local time zone of the machine.
    const time_t when = timegm(&t);
    const timeval times[2] = {{when, 0}, {when, 0}};
    // A failed assertion leaves only this helper. The calling test goes on, and its own year check
    // then fails as well.
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

// Returns the bytes as stored, with the terminating zero if there is one, so a caller can tell an
// empty text (one zero byte) from a missing value.
std::string StoredText(P::SettingsStore& store, const char* name)
{
    P::SettingValue v;
    if (!store.GetValue(kRecordKey, name, v))
        return "<missing>";
    return std::string(v.data.begin(), v.data.end());
}

uint32_t StoredDword(P::SettingsStore& store, const char* name)
{
    P::SettingValue v;
    // A missing value and one of the wrong size both give this marker, which differs from the
    // versions and thresholds the tests expect.
    if (!store.GetValue(kRecordKey, name, v) || v.data.size() != 4)
        return 0xDEADBEEF;
    // The value is stored lowest byte first: the bytes 0E 00 00 00 give 14. Putting it together by
    // shifts keeps the result independent of the machine's own byte order.
    return uint32_t(v.data[0]) | uint32_t(v.data[1]) << 8 | uint32_t(v.data[2]) << 16 | uint32_t(v.data[3]) << 24;
}

}  // namespace

// ---- the scenes and their checks ------------------------------------------------

TEST(D3DTesterTest, SoftwareDevicePassesInEveryDesktopDepth)
{
    for (uint32_t depth : {32u, 16u, 15u}) {
        SCOPED_TRACE(depth);
        TestRun run;
        run.depth = depth;
        D3DTester tester;
        run.Test(tester);
        EXPECT_EQ(tester.failureReason, "");
        EXPECT_EQ(tester.warning, "");
        EXPECT_TRUE(tester.fresh);
        // Five scenes is a full run: four blend checks and the stripes. Other tests use 5 as the
        // sign that nothing was skipped and 0 as the sign that the record was reused.
        EXPECT_EQ(run.scenes, 5);
        EXPECT_EQ(gTestTexturesA8R8G8B8, 1);
        // The last scene's stripes are what was read back.
        EXPECT_EQ(tester.readBack.At(0, 0) & 0xFFFFFF, 0u);
        // Even columns are black and odd ones bright. Only "not black" is asked here, with the top
        // byte masked off, since the loop also covers desktops with fewer bits per colour.
        EXPECT_NE(tester.readBack.At(1, 0) & 0xFFFFFF, 0u);
    }
}

TEST(D3DTesterTest, EachFaultGivesItsFailureOrWarning)
{
    using Dev = FaultyDevice3D;
    // One fault and what it must lead to. Failure and warning are separate texts and can both be
    // set: without 8-8-8-8 and 4-4-4-4 textures the warning is already there when the failure
    // stops the test.
    struct Case {
        const char* label;
        std::function<void(TestRun&)> arrange;
        std::string failure;
        std::string warning;
        // A refused BeginScene is not counted, so "no scene" expects 0, while a failing Clear
        // expects 1 because its scene had already begun. A warning does not stop the test, hence
        // the 5 in those rows.
        int scenes;  // begun before the test stopped
    };
    // Turns a device fault into a change of the run. The inner lambda holds its own copy of f,
    // since the parameter is gone by the time the case is arranged.
    auto device = [](std::function<void(Dev&)> f) { return [f](TestRun& r) { r.setup = f; }; };
    // The numbers given to Fail follow the tester's order of calls: the first GetCaps serves the
    // identity and the second the texture formats, and the fifth draw falls in the third scene. A
    // call added to the tester earlier in that order shifts these rows.
    const Case cases[] = {
        {"inverse source alpha drawn as zero",
         device([](Dev& d) {
             // The state is changed for the length of one draw and then restored, so the tester's
             // own settings remain in the device. Matching on the blend factors limits the fault
             // to the scene that uses them.
             d.alterState = [](P::Device3DState& s) {
                 if (s.Render(P::RenderState::DestBlend) == P::BlendInvSrcAlpha)
                     s.render[size_t(P::RenderState::DestBlend)] = P::BlendZero;
             };
         }),
         "Alpha blend Not Supported", "", 1},
        {"additive drops the destination",
         device([](Dev& d) {
             // Both factors are compared because the alpha-add scene also has One as its
             // destination factor. Matching on that alone would break the third scene too.
             d.alterState = [](P::Device3DState& s) {
                 if (s.Render(P::RenderState::SrcBlend) == P::BlendOne &&
                     s.Render(P::RenderState::DestBlend) == P::BlendOne)
                     s.render[size_t(P::RenderState::DestBlend)] = P::BlendZero;
             };
         }),
         "Additive blend not supported.", "", 2},
        {"alpha-add drops the destination",
         device([](Dev& d) {
             // Differs from the additive fault only in the source factor, so the first two scenes
             // pass and the third one fails.
             d.alterState = [](P::Device3DState& s) {
                 if (s.Render(P::RenderState::SrcBlend) == P::BlendSrcAlpha &&
                     s.Render(P::RenderState::DestBlend) == P::BlendOne)
                     s.render[size_t(P::RenderState::DestBlend)] = P::BlendZero;
             };
         }),
         "AlphaAdd blend not supported.", "", 3},
        {"alpha stage ignores the vertex alpha",
         device([](Dev& d) {
             d.alterState = [](P::Device3DState& s) {
                 // Applies to every draw, yet the first three scenes still pass. Only the fourth
                 // depends on the texture's alpha being multiplied by the vertex alpha.
                 s.stage[0][size_t(P::StageState::AlphaOp)] = P::OpSelectArg1;
             };
         }),
         "AlphaModulated blend not supported.", "", 4},
        {"draws left of the target land a pixel off", device([](Dev& d) { d.shiftLeftOf = -1.0f; }), "",
         "Clip problem detected.", 5},
        {"first scene not uniform", device([](Dev& d) { d.nudgeScene = 1; }), "", "Alpha blend test not uniform.",
         5},
        {"second scene not uniform", device([](Dev& d) { d.nudgeScene = 2; }), "",
         "Additive blend test not uniform.", 5},
        {"third scene not uniform", device([](Dev& d) { d.nudgeScene = 3; }), "", "AlphaAdd blend test not uniform.",
         5},
        {"fourth scene not uniform", device([](Dev& d) { d.nudgeScene = 4; }), "",
         "AlphaModulated blend test not uniform.", 5},
        {"no 8-8-8-8 textures", [](TestRun& r) { r.caps.textureFormats = P::TextureA4R4G4B4 | P::TextureR5G6B5; }, "",
         "A8R8G8B8 texture format not supported.", 5},
        {"neither 8-8-8-8 nor 4-4-4-4 textures", [](TestRun& r) { r.caps.textureFormats = P::TextureR5G6B5; },
         "A4R4G4B4 and A8R8G8B8 texture formats not supported.", "A8R8G8B8 texture format not supported.", 0},
        // 4 x 800 x 600 bytes of desktop and 4 MB of memory make 5 MB.
        {"too little video memory", [](TestRun& r) { r.caps.videoMemory = 4u << 20; }, "Not enough video memory.", "",
         0},
        {"less than the recommended memory", [](TestRun& r) { r.caps.videoMemory = 8u << 20; }, "",
         "Low video memory.", 5},
        {"the memory is not reported", device([](Dev& d) { d.hideMemory = true; }), "",
         "GetAvailableVidMem failed: " + Name(P::D3DCode::Unsupported), 5},
        {"a 24-bit desktop", [](TestRun& r) { r.depth = 24; }, "Can't test 24-bit mode.", "", 0},
        {"an 8-bit desktop", [](TestRun& r) { r.depth = 8; }, "Invalid Color Depth", "", 0},
        {"no identity", device([](Dev& d) { d.Fail(Dev::GetCapsCall, P::D3DCode::Generic, 1); }),
         "DXError - GetDeviceIdentifier: " + Name(P::D3DCode::Generic), "", 0},
        {"no formats", device([](Dev& d) { d.Fail(Dev::GetCapsCall, P::D3DCode::Generic, 2); }),
         "DXError - EnumTextureFormats: " + Name(P::D3DCode::Generic), "", 0},
        {"the target is refused", device([](Dev& d) { d.Fail(Dev::SetTargetCall, P::D3DCode::InvalidPixelFormat); }),
         "DXError - CreateDevice: " + Name(P::D3DCode::InvalidPixelFormat), "", 0},
        {"no first texture", device([](Dev& d) { d.Fail(Dev::TextureCall, P::D3DCode::OutOfVideoMemory, 1); }),
         "DXError - CreateSurface (TextureSurface1): " + Name(P::D3DCode::OutOfVideoMemory), "", 0},
        {"no second texture", device([](Dev& d) { d.Fail(Dev::TextureCall, P::D3DCode::OutOfVideoMemory, 2); }),
         "DXError - CreateSurface (TextureSurfacd2): " + Name(P::D3DCode::OutOfVideoMemory), "", 0},
        {"no scene", device([](Dev& d) { d.Fail(Dev::BeginCall, P::D3DCode::SceneInScene); }),
         "DXError - : " + Name(P::D3DCode::SceneInScene), "", 0},
        {"no clear", device([](Dev& d) { d.Fail(Dev::ClearCall, P::D3DCode::Generic); }),
         "DXError - Clear: " + Name(P::D3DCode::Generic), "", 1},
        {"the texture cannot be locked", device([](Dev& d) { d.Fail(Dev::LockCall, P::D3DCode::SurfaceBusy); }),
         "DXError - Lock Texture: " + Name(P::D3DCode::SurfaceBusy), "", 1},
        {"the third scene's draw fails", device([](Dev& d) { d.Fail(Dev::DrawCall, P::D3DCode::Generic, 5); }),
         "DXError - DrawPrimitive: " + Name(P::D3DCode::Generic), "", 3},
        {"the scene cannot end", device([](Dev& d) { d.Fail(Dev::EndCall, P::D3DCode::SceneNotInScene, 1); }),
         "DXError - EndScene: " + Name(P::D3DCode::SceneNotInScene), "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new run for each case starts the scene count at 0 and has no store, so no result
        // carries over from one case to the next.
        TestRun run;
        c.arrange(run);
        D3DTester tester;
        run.Test(tester);
        EXPECT_EQ(tester.failureReason, c.failure);
        EXPECT_EQ(tester.warning, c.warning);
        EXPECT_EQ(run.scenes, c.scenes);
    }
}

TEST(D3DTesterTest, WithoutAnyDeviceTheTestFails)
{
    // The two ways to have no device are told apart: an environment without a factory, and a
    // factory that returns null. The second is reported as an Unsupported result.
    D3DTester none;
    D3DTestEnvironment env;
    none.TestD3D(env);
    EXPECT_EQ(none.failureReason, "No DirectDrawCreateEx");
    EXPECT_TRUE(none.fresh);

    D3DTester refused;
    env.makeDevice = [] { return std::unique_ptr<P::Device3D>(); };
    refused.TestD3D(env);
    EXPECT_EQ(refused.failureReason, "DXError - DirectDrawCreateEx: " + Name(P::D3DCode::Unsupported));
}

TEST(D3DTesterTest, FourBitTexturesStillPassTheScenes)
{
    TestRun run;
    // Leaves 4-4-4-4 as the only format. The test then falls back to it, which costs a warning but
    // no failure.
    run.caps.textureFormats = P::TextureA4R4G4B4;
    D3DTester tester;
    run.Test(tester);
    EXPECT_EQ(gTestTexturesA8R8G8B8, 0);
    EXPECT_EQ(tester.failureReason, "");
    EXPECT_EQ(tester.warning, "A8R8G8B8 texture format not supported.");
    EXPECT_EQ(run.scenes, 5);
    // Four-bit white widens to full white.
    EXPECT_EQ(tester.readBack.At(1, 0), 0xFFFFFFFFu);
    // An even column is exact black with full alpha. Exact values can be asked because the run
    // keeps its default 32-bit desktop.
    EXPECT_EQ(tester.readBack.At(2, 0), 0xFF000000u);
}

TEST(D3DTesterTest, ImageChecksCountPixelsBeyondTheDistance)
{
    EXPECT_EQ(ColorDistanceSq(0xFF102030, 0x00102030), 0);  // alpha ignored
    // Each channel differs by 16, and 3 x 16 x 16 = 768. The result is the squared distance,
    // without a root.
    EXPECT_EQ(ColorDistanceSq(0x000000, 0x101010), 768);

    D3DTestImage image(100, 100);
    image.Fill(0xFF7F007F);
    // Starts as false so that the first check proves CheckBlock sets it. The return value is the
    // number of wrong pixels, and uniform is a separate answer.
    bool uniform = false;
    EXPECT_EQ(image.CheckBlock(0x7F007F, uniform), 0);
    EXPECT_TRUE(uniform);
    // Within the distance but different: not uniform, no error.
    image.pixels[3 * 100 + 4] = 0xFF8F007F;
    // Red went from 7F to 8F, a difference of 16 and a squared distance of 256, which is still
    // tolerated.
    EXPECT_EQ(image.CheckBlock(0x7F007F, uniform), 0);
    EXPECT_FALSE(uniform);
    // Beyond it, and outside the 10 x 10 block nothing counts.
    image.pixels[9 * 100 + 9] = 0xFFA0007F;
    // Red A0 at row 9, column 9 is 33 away, or 1089 squared, and lies in the last corner of the
    // block. This white pixel is one step outside it, so the count below is 1 and not 2.
    image.pixels[10 * 100 + 10] = 0xFFFFFFFF;
    EXPECT_EQ(image.CheckBlock(0x7F007F, uniform), 1);

    D3DTestImage stripes(100, 100);
    stripes.FillStripes();
    EXPECT_EQ(stripes.CountStripeErrors(), 0);
    // Column 61 is odd and therefore white, so black is an error there. In an even column black
    // would be the right colour and the test would prove nothing.
    stripes.pixels[61 * 100 + 61] = 0xFF000000;  // inside the 62 x 62 part
    // Column 63 is odd for the same reason: the pixel has the wrong colour and is left out only
    // because of its position.
    stripes.pixels[62 * 100 + 63] = 0xFF000000;  // outside it
    EXPECT_EQ(stripes.CountStripeErrors(), 1);
}

// ---- the record ------------------------------------------------------------------

TEST(D3DTesterTest, RecordIsWrittenReusedAndInvalidated)
{
    TestRun run;
    P::SettingsStore store(run.dir.File("settings.dat"));
    run.store = &store;
    // The identifier is made from these three texts. Changing just the last one, as done further
    // down, is enough to make it another device.
    run.caps.deviceId = P::DeviceIdentifier("Acme", "Acme Graphics", "1.0");

    D3DTester first;
    run.Test(first);
    EXPECT_TRUE(first.fresh);
    EXPECT_EQ(run.scenes, 5);
    EXPECT_EQ(StoredDword(store, "Version"), 2u);
    EXPECT_EQ(StoredDword(store, "MinVidMemory"), 6u);
    EXPECT_EQ(StoredDword(store, "RecVidMemory"), 14u);
    P::SettingValue guid;
    ASSERT_TRUE(store.GetValue(kRecordKey, "DisplayGUID", guid));
    EXPECT_EQ(guid.type, P::SettingType::Binary);
    // The form of std::equal with four iterators also compares the lengths, so a shortened
    // identifier does not pass.
    EXPECT_TRUE(std::equal(guid.data.begin(), guid.data.end(), run.caps.deviceId.begin(), run.caps.deviceId.end()));
    // Texts are stored with their terminating zero.
    EXPECT_EQ(StoredText(store, "FailureReason"), std::string(1, '\0'));
    EXPECT_EQ(StoredText(store, "Warning"), std::string(1, '\0'));

    // The next start on the same device reuses it and draws nothing.
    run.scenes = 0;
    D3DTester second;
    run.Test(second);
    // Fresh is false because a matching record was found, and the missing scenes show that its
    // texts were taken over without drawing.
    EXPECT_FALSE(second.fresh);
    EXPECT_EQ(run.scenes, 0);
    EXPECT_EQ(second.failureReason, "");
    EXPECT_EQ(second.warning, "");

    // Another recommended memory, another device or another minimum: the
    // scenes run again, afresh, and the new thresholds are stored.
    const std::function<void()> changes[] = {
        [&] { run.recommended = 16; },
        [&] { run.caps.deviceId = P::DeviceIdentifier("Acme", "Acme Graphics", "1.1"); },
        [&] { run.minimum = 8; },
    };
    for (const auto& change : changes) {
        // The changes add up, and each run stores its new values. Every round therefore differs
        // from the record in one point: recommended 14 to 16, then version 1.0 to 1.1, then
        // minimum 6 to 8.
        change();
        run.scenes = 0;
        D3DTester again;
        run.Test(again);
        EXPECT_TRUE(again.fresh);
        EXPECT_EQ(run.scenes, 5);
        EXPECT_EQ(StoredDword(store, "RecVidMemory"), run.recommended);
        EXPECT_EQ(StoredDword(store, "MinVidMemory"), run.minimum);
    }
}

TEST(D3DTesterTest, StoredFailureIsTestedAgainAndReplaced)
{
    TestRun run;
    P::SettingsStore store(run.dir.File("settings.dat"));
    run.store = &store;
    run.setup = [](FaultyDevice3D& d) {
        // The fault from the fourth scene, so the record gets a failure found by drawing and not
        // one from the checks before it.
        d.alterState = [](P::Device3DState& s) { s.stage[0][size_t(P::StageState::AlphaOp)] = P::OpSelectArg1; };
    };
    D3DTester failing;
    run.Test(failing);
    EXPECT_EQ(failing.failureReason, "AlphaModulated blend not supported.");
    EXPECT_EQ(StoredText(store, "FailureReason"), std::string("AlphaModulated blend not supported.") + '\0');

    // The driver got better: the stored failure is not trusted.
    run.setup = nullptr;
    run.scenes = 0;
    D3DTester fixed;
    run.Test(fixed);
    EXPECT_EQ(run.scenes, 5);
    // Fresh does not mean that the scenes were drawn. They ran again here, but the record matched
    // the device and the thresholds, so the result does not count as a first one.
    EXPECT_FALSE(fixed.fresh);
    EXPECT_EQ(fixed.failureReason, "");
    EXPECT_EQ(StoredText(store, "FailureReason"), std::string(1, '\0'));
}

TEST(D3DTesterTest, EarlyFailureIsStoredAndLaterNotFresh)
{
    TestRun run;
    P::SettingsStore store(run.dir.File("settings.dat"));
    run.store = &store;
    // 1 MB of memory and the 1.8 MB of the desktop stay below the minimum of 6, so the test stops
    // before the first scene. The record must be written on this path too.
    run.caps.videoMemory = 1u << 20;
    D3DTester first;
    run.Test(first);
    EXPECT_EQ(first.failureReason, "Not enough video memory.");
    EXPECT_TRUE(first.fresh);
    EXPECT_EQ(StoredText(store, "FailureReason"), std::string("Not enough video memory.") + '\0');
    D3DTester second;
    run.Test(second);
    EXPECT_EQ(second.failureReason, "Not enough video memory.");
    // The failure is tested again and comes out the same. It is not fresh, because a matching
    // record of it already existed.
    EXPECT_FALSE(second.fresh);
}

TEST(D3DTesterTest, StoredTextsEndAtTheirLengthAndAreCapped)
{
    // The text put into the record, whether the record is still used, and the warning the second
    // tester must end up with. For a refused record that is the empty warning of the new run.
    struct Case {
        const char* label;
        std::string warning;
        bool reused;
        std::string expected;
    };
    // The length is given wherever a text holds a zero: "Low", the zero and "junk" make 8 bytes,
    // and without the 8 the string would end after "Low".
    const Case cases[] = {
        {"no terminator", "Low", true, "Low"},
        {"bytes after the terminator", std::string("Low\0junk", 8), true, "Low"},
        {"empty value", "", true, ""},
        {"the longest text read", std::string(4096, 'w'), true, std::string(4096, 'w')},
        {"longer than the reader takes", std::string(5000, 'w'), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestRun run;
        P::SettingsStore store(run.dir.File("settings.dat"));
        run.store = &store;
        D3DTester first;
        run.Test(first);
        // Only the warning is replaced, so the rest of the record still matches. The size is
        // passed as it is and no terminating zero is added, which is what the first case needs.
        ASSERT_TRUE(store.SetValue(kRecordKey, "Warning", P::SettingType::String, c.warning.data(), c.warning.size()));
        run.scenes = 0;
        D3DTester second;
        run.Test(second);
        EXPECT_EQ(second.warning, c.expected);
        // A text that is too long is not cut short. It makes the whole record unusable, so the
        // scenes run again and the result is fresh.
        EXPECT_EQ(second.fresh, !c.reused);
        EXPECT_EQ(run.scenes, c.reused ? 0 : 5);
    }
}

TEST(D3DTesterTest, BrokenRecordValuesMakeTheScenesRunAgain)
{
    // A wrong version, a version of 2 bytes, a minimum whose first four bytes are right but which
    // has a fifth, and an identifier of 15 bytes. The explicit lengths keep the zero bytes, which
    // would otherwise end the strings.
    const std::pair<const char*, std::string> damage[] = {
        {"Version", std::string("\x03\0\0\0", 4)},
        {"Version", std::string("\x02\0", 2)},
        {"MinVidMemory", std::string("\x06\0\0\0\0", 5)},
        {"DisplayGUID", std::string(15, '\0')},
    };
    for (const auto& [name, bytes] : damage) {
        SCOPED_TRACE(name);
        TestRun run;
        P::SettingsStore store(run.dir.File("settings.dat"));
        run.store = &store;
        D3DTester first;
        run.Test(first);
        ASSERT_TRUE(store.SetValue(kRecordKey, name, P::SettingType::Binary, bytes.data(), bytes.size()));
        run.scenes = 0;
        D3DTester second;
        run.Test(second);
        EXPECT_TRUE(second.fresh);
        EXPECT_EQ(run.scenes, 5);
        // Matters for the two damaged versions: the new run has to write 2 over them. In the other
        // cases the version was not touched.
        EXPECT_EQ(StoredDword(store, "Version"), 2u);
    }
}

TEST(D3DTesterTest, WithoutARegistryKeyNothingIsKept)
{
    TestRun run;
    P::SettingsStore store(run.dir.File("settings.dat"));
    run.store = &store;
    D3DTester tester;
    tester.SetVidMemoryConstraints(14, 6);
    D3DTestEnvironment env = run.Environment();
    // The store stays set, so this shows that a store alone is not enough for a record. The
    // environment is built by hand here because run.Test would put the key back.
    env.registryKey.clear();
    tester.TestD3D(env);
    EXPECT_EQ(tester.failureReason, "");
    EXPECT_TRUE(tester.fresh);
    // Neither reading nor finishing the test may create the file, so its absence shows that
    // nothing was stored.
    EXPECT_FALSE(P::FileExists(run.dir.File("settings.dat")));
}

// ---- driver lists ----------------------------------------------------------------

TEST(D3DTesterTest, DriverListLinesMatchTrimmedAndWithoutCase)
{
    struct Case {
        std::string list;
        bool matches;
    };
    const std::string card = "Acme Radeon 7000 Series";
    // A line matches when its trimmed text occurs anywhere in the card's name. The two long cases
    // lie on either side of the line limit: 3990 blanks and "Radeon" end at 3996 characters and
    // still fit, while after 4000 blanks the word is no longer seen.
    const Case cases[] = {
        {"  RADEON 7000 \t\n", true},
        {"Other\r\nradeon\r\n", true},
        {"\n\n   \n", false},  // empty lines never match
        {"", false},
        {"Radeon 9000\nGeForce", false},
        {"Radeon 7000", true},  // no line feed at the end
        {std::string("Radeon\0 7000 junk\n", 18), true},  // the line's text ends at a zero
        {std::string(4000, ' ') + "Radeon\n", false},     // beyond the line length
        {std::string(3990, ' ') + "Radeon\n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriverListMatches(c.list, card), c.matches) << c.list.substr(0, 40);
}

TEST(D3DTesterTest, DriverListSurvivesDamagedInput)
{
    const std::string good = "Acme\nRadeon 7000\n";
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // Runs up to and including the full size, which covers the empty list, a cut after each byte
    // and the whole text. Only coming back without a crash is asked, so the answers are dropped.
    for (size_t cut = 0; cut <= good.size(); ++cut)
        DriverListMatches(good.substr(0, cut), "Acme Radeon 7000 Series");
    for (int round = 0; round < 200; ++round) {
        std::string bytes(random() % 300, '\0');
        for (char& b : bytes)
            b = char(random());
        // No answer can be expected here, as random bytes may happen to hold a line that occurs in
        // the card's name.
        const bool found = DriverListMatches(bytes, "Acme Radeon 7000 Series");
        (void)found;
    }
    // A long run without a line end is read once, not per byte.
    EXPECT_FALSE(DriverListMatches(std::string(1 << 20, 'x'), "Acme"));
}

TEST(D3DTesterTest, DriverListsDecideWhetherTheCardIsSupported)
{
    // A null list means that the file does not exist, which differs from an empty file: an
    // accepted list that exists but is empty supports no card.
    struct Case {
        const char* label;
        const char* refused;   // null: no "vhwb.dat"
        const char* accepted;  // null: no "vhw.dat"
        int driverYear;
        const char* card;
        bool supported;
    };
    // The rows fix the order of the rules. The refused list wins over everything. Then an accepted
    // list, if present, decides alone. Without one, a driver from 2002 or later or a known maker
    // is enough. "Satin 2000" holds "ati" but not "ati" with a blank after it, so it is no known
    // maker.
    const Case cases[] = {
        {"old driver, unknown card", nullptr, nullptr, 2001, "Acme Graphics 2000", false},
        {"driver of 2002", nullptr, nullptr, 2002, "Acme Graphics 2000", true},
        {"known maker with an old driver", nullptr, nullptr, 2001, "Acme NVIDIA Clone", true},
        {"radeon with an old driver", nullptr, nullptr, 2001, "Acme Radeon", true},
        {"ati with its blank", nullptr, nullptr, 2001, "ATI Rage", true},
        {"ati without its blank", nullptr, nullptr, 2001, "Acme Satin 2000", false},
        {"refused even when accepted", "  RADEON 7000  \n", "Radeon 7000\n", 2024, "Acme Radeon 7000 Series", false},
        {"refused list without the card", "Radeon 7000\n", nullptr, 2024, "Acme Graphics 2000", true},
        {"accepted list names the card", nullptr, "other\nacme graphics\n", 2001, "Acme Graphics 2000", true},
        {"accepted list without the card", nullptr, "Radeon\n", 2024, "Acme Graphics 2000", false},
        {"empty accepted list", nullptr, "", 2024, "Acme NVIDIA", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestRun run;
        if (c.refused)
            run.dir.Write("vhwb.dat", c.refused);
        if (c.accepted)
            run.dir.Write("vhw.dat", c.accepted);
        run.dir.Write("driver.so", "x");
        // Must come after the write, which sets the file's time to now.
        SetFileYear(run.dir.File("driver.so"), c.driverYear);
        run.caps.driverName = run.dir.File("driver.so");
        run.caps.description = c.card;
        D3DTester tester;
        run.Test(tester);
        EXPECT_EQ(tester.driverYear, c.driverYear);
        EXPECT_EQ(tester.failureReason, "");
        // An unsupported card is only a warning that ends with the card's description. The failure
        // above stays empty, so the test itself still passes.
        EXPECT_EQ(tester.warning, c.supported ? std::string() : std::string("Unsupported video card: ") + c.card);
    }
}

TEST(D3DTesterTest, DriverYearIsZeroWithoutAReadableFile)
{
    for (const std::string& driver : {std::string("libacme.so"), std::string("/no/such/driver.so")}) {
        TestRun run;
        // One name has no folder and one path does not exist. Both give year 0, which counts as
        // older than 2002, so a card of an unknown maker ends up unsupported.
        run.caps.driverName = driver;
        run.caps.description = "Acme Graphics 2000";
        D3DTester tester;
        run.Test(tester);
        EXPECT_EQ(tester.driverYear, 0) << driver;
        EXPECT_EQ(tester.warning, "Unsupported video card: Acme Graphics 2000");
    }
    // A device built into the program dates from the program.
    TestRun run;
    D3DTester tester;
    run.Test(tester);
    EXPECT_GE(tester.driverYear, 2024);
}

// ---- demos -----------------------------------------------------------------------

TEST(D3DTesterTest, DemoPlaybackTakesTheRecordedResultsWithoutTesting)
{
    TestRun run;
    D3DTestEnvironment env = run.Environment();
    env.playingDemo = true;
    // The hook gets references to the tester's three results. During playback it fills them in,
    // and while recording it reads what the test has found.
    env.demoSync = [](std::string& failure, std::string& warning, bool& fresh) {
        failure = "Alpha blend Not Supported";
        warning = "";
        fresh = true;
    };
    D3DTester tester;
    tester.TestD3D(env);
    // Not even the device is made, so a demo plays back the same way whatever the hardware of the
    // machine.
    EXPECT_EQ(run.devicesMade, 0);
    EXPECT_EQ(tester.failureReason, "Alpha blend Not Supported");
    EXPECT_TRUE(tester.fresh);

    // While recording, the results of the real test are handed over.
    std::string seenFailure = "?", seenWarning = "?";
    bool seenFresh = false;
    D3DTestEnvironment rec = run.Environment();
    // Set after the environment was built and still effective, because the factory reads caps when
    // it makes the device. 8 MB and the desktop's 1.8 MB lie between the minimum of 6 and the
    // recommended 14.
    run.caps.videoMemory = 8u << 20;
    rec.demoSync = [&](std::string& failure, std::string& warning, bool& fresh) {
        seenFailure = failure;
        seenWarning = warning;
        seenFresh = fresh;
    };
    D3DTester recorded;
    recorded.SetVidMemoryConstraints(14, 6);
    recorded.TestD3D(rec);
    EXPECT_EQ(seenFailure, "");
    EXPECT_EQ(seenWarning, "Low video memory.");
    EXPECT_TRUE(seenFresh);
}

// ---- the display ------------------------------------------------------------------

namespace {

// Lets a test give the display a store and count the calls of the hook. With a null store there is
// no record to reuse.
struct TestHost : DisplayHost {
    P::SettingsStore* store = nullptr;
    int freshHooks = 0;
    void Fresh3DTestHook() override { ++freshHooks; }
    P::SettingsStore* GetD3DTestSettings(std::string& key) override
    {
        // Has no backslash at the end, unlike the key in TestRun. The record still lands in
        // "OrvoTest\Display\Test3D", so the separator is added on the way.
        key = "OrvoTest\\Display";
        return store;
    }
};

}  // namespace

TEST(D3DTesterTest, DisplayTurnsTheResultIntoItsThreeDFlag)
{
    // The two host flags, the 3D flag before the test, the fault, whether the test runs, and the
    // 3D flag after it.
    struct Case {
        const char* label;
        bool autoEnable, autoEnabled;
        bool startWith3D;
        std::function<void(FaultyDevice3D&)> fault;
        bool ran, is3D;
    };
    // One fault that leads to a warning and one that leads to a failure. With autoEnable either of
    // them switches 3D off when the result is fresh.
    auto warn = [](FaultyDevice3D& d) { d.nudgeScene = 1; };
    auto fail = [](FaultyDevice3D& d) { d.Fail(FaultyDevice3D::BeginCall, P::D3DCode::Generic); };
    // With autoEnable the result sets the flag in both directions. With only autoEnabled the test
    // still runs, but the flag keeps its start value, which is why a passing test leaves it false
    // and a failing one leaves it true.
    const Case cases[] = {
        {"not asked for", false, false, true, nullptr, false, true},
        {"passed", true, false, false, nullptr, true, true},
        {"failed", true, false, true, fail, true, false},
        {"fresh warning", true, false, true, warn, true, false},
        {"enabled before: the result changes nothing", false, true, false, nullptr, true, false},
        {"enabled before, failing", false, true, true, fail, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OrvoTest::DisplayRig rig;
        rig.host.autoEnable3D = c.autoEnable;
        rig.host.d3dAutoEnabled = c.autoEnabled;
        rig.dd->is3D = c.startWith3D;
        // A copy for the factory to capture. For the rows with nullptr it is an empty function, so
        // it is checked before the call.
        auto fault = c.fault;
        rig.dd->d3dTestDeviceFactory = [fault]() -> std::unique_ptr<P::Device3D> {
            auto d = std::make_unique<FaultyDevice3D>();
            if (fault)
                fault(*d);
            return d;
        };
        EXPECT_EQ(rig.dd->RunD3DTest(rig.ws.MainWindow()), c.ran);
        EXPECT_EQ(rig.dd->is3D, c.is3D);
        // The tester exists only once the test has run, so callers have to expect null.
        EXPECT_EQ(rig.dd->GetD3DTester() != nullptr, c.ran);
        // Once per display.
        EXPECT_FALSE(rig.dd->RunD3DTest(rig.ws.MainWindow()));
    }
}

TEST(D3DTesterTest, DisplayKeepsAStoredWarningFromSwitchingThreeDOff)
{
    TestSupport::TempDir dir;
    P::SettingsStore store(dir.File("settings.dat"));
    // Each round stands for one start of the program: window system, host and display are new, and
    // only the store lives on.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        P::HeadlessWindowSystem ws;
        P::DesktopInfo desktop;
        desktop.width = 800;
        desktop.height = 600;
        ws.SetDesktop(desktop);
        ImageRegistry registry;
        TestHost host;
        host.windowSystem = &ws;
        host.imageRegistry = &registry;
        host.store = &store;
        host.autoEnable3D = true;
        // Not much memory: 3D works but is not recommended.
        P::Device3DCaps caps;
        // With the 800 x 600 desktop this gives the low memory warning on both starts, so only the
        // freshness of the result differs.
        caps.videoMemory = 8u << 20;
        DDInterface dd(&host);
        dd.d3dTestDeviceFactory = [caps] { return std::make_unique<FaultyDevice3D>(caps); };
        // Set to true before each start, so that a false afterwards can only come from the test.
        dd.is3D = true;
        ASSERT_TRUE(dd.RunD3DTest(0));
        EXPECT_EQ(dd.GetD3DTester()->warning, "Low video memory.");
        // Fresh the first time (3D off); from the record the second time,
        // when the choice already made stands.
        EXPECT_EQ(dd.GetD3DTester()->fresh, start == 0);
        // Off after the first start, and left on at the second although the warning is the same,
        // because it now comes from the record.
        EXPECT_EQ(dd.is3D, start == 1);
    }
    P::SettingValue v;
    EXPECT_TRUE(store.GetValue("SOFTWARE\\OrvoTest\\Display\\Test3D", "Warning", v));
}

TEST(D3DTesterTest, DisplayCallsTheFreshHookOnlyForAFreshResult)
{
    TestSupport::TempDir dir;
    P::SettingsStore store(dir.File("settings.dat"));
    for (int start = 0; start < 2; ++start) {
        OrvoTest::DisplayRig rig;
        TestHost host;
        host.windowSystem = &rig.ws;
        host.imageRegistry = &rig.registry;
        host.width = 64;
        host.height = 48;
        host.store = &store;
        // Makes the test run without letting its result touch the 3D flag, so the hook is looked
        // at on its own.
        host.d3dAutoEnabled = true;
        DDInterface dd(&host);
        dd.d3dTestDeviceFactory = [] { return std::make_unique<FaultyDevice3D>(); };
        // Here the test is started by Init and not by a direct call, so the hook is checked on the
        // path of a normal start.
        EXPECT_EQ(dd.Init(rig.ws.MainWindow(), true), DDInterface::RESULT_OK);
        // The first round finds an empty store and calls the hook once. The second reuses the
        // record of the first, so its new host counts 0.
        EXPECT_EQ(host.freshHooks, start == 0 ? 1 : 0) << start;
        // Initialising again runs no second test.
        EXPECT_EQ(dd.Init(rig.ws.MainWindow(), true), DDInterface::RESULT_OK);
        EXPECT_EQ(host.freshHooks, start == 0 ? 1 : 0) << start;
    }
}
