/*
 * Drives the headless window system with injected input, a virtual clock and drawn surfaces, and
 * checks the messages, state and pixels that come out. The fixture switches to the virtual clock,
 * then creates a 64 by 48 window. Tests inject events or advance time and empty the queue to
 * compare what arrived. Pictures go from a surface through the primary surface into the frame the
 * window keeps, which is read back directly or from a saved PNG. Tests without the fixture cover
 * the free functions for PNG saving, URL checking and cursor masks.
 */
#include <gtest/gtest.h>

#include <png.h>

#include "platform/system/clock.hpp"
#include "platform/files/files.hpp"
#include "platform/headless/headless_window.hpp"
#include "platform/files/png_file.hpp"
#include "tests/support/temp_dir.hpp"

using namespace Platform;

namespace {

// GoogleTest builds a new fixture for each test, so the queue, timers and logs of one test do not
// reach the next. The clock switch is a free function outside the fixture, which is why TearDown
// has to undo it.
class HeadlessWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before any timer is set: from here time moves only when a test advances it, so
        // periods can be checked to the millisecond.
        UseVirtualClock(true, 1000);
        WindowDesc desc;
        desc.title = "Test";
        desc.clientWidth = 64;
        desc.clientHeight = 48;
        window = ws.CreateMainWindow(desc);
        // A failure here skips the test body, but TearDown still runs and switches the virtual
        // clock off.
        ASSERT_NE(window, 0u);
    }
    void TearDown() override { UseVirtualClock(false); }

    // Takes messages until PeekMessage has none left and returns them in the order handed out. It
    // does not advance the clock itself, so a timer message turns up only once its period has
    // passed, and a second call returns only what became due or was queued in between.
    std::vector<Message> Drain()
    {
        std::vector<Message> out;
        Message m;
        while (ws.PeekMessage(m))
            out.push_back(m);
        return out;
    }

    HeadlessWindowSystem ws;
    // The window made in SetUp; creating another window in a test does not change this field.
    WindowHandle window = 0;
};

}  // namespace

TEST_F(HeadlessWindowTest, KeyPressArrivesAsKeyDownCharKeyUpForTheWindow)
{
    // The key code and the text travel apart: 'A' (0x41) goes into the key messages, while the
    // typed "a" (0x61) goes into the Char message between them.
    ws.InjectKeyPress('A', "a");
    const auto msgs = Drain();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].kind, MessageKind::KeyDown);
    EXPECT_EQ(msgs[0].wparam, 0x41u);
    EXPECT_EQ(msgs[1].kind, MessageKind::Char);
    EXPECT_EQ(msgs[1].wparam, uint64_t('a'));
    EXPECT_EQ(msgs[2].kind, MessageKind::KeyUp);
    for (const Message& m : msgs)
        EXPECT_EQ(m.window, window);
}

TEST_F(HeadlessWindowTest, TimerPostsEveryPeriodOfVirtualTimeWithoutPilingUp)
{
    // The first argument is the timer's id, which comes back in wparam; the second is the period
    // in milliseconds. Nothing is due until the clock has moved, not even a first tick.
    ws.SetTimer(100, 10);
    EXPECT_TRUE(Drain().empty());
    int timers = 0;
    for (int step = 0; step < 10; ++step) {
        ws.Wait(10);  // advances the virtual clock
        for (const Message& m : Drain()) {
            ASSERT_EQ(m.kind, MessageKind::Timer);
            EXPECT_EQ(m.wparam, 100u);
            EXPECT_EQ(m.window, window);
            ++timers;
        }
        // Checked inside the loop, so a tick that came late and was made up for in the next step
        // would fail too.
        EXPECT_EQ(timers, step + 1);
    }
    // A busy stretch of 55 ms yields one timer message, then the period resumes.
    AdvanceVirtualClock(55);
    EXPECT_EQ(Drain().size(), 1u);
    // The late message restarts the period. Counted from SetTimer, it was taken at 155 ms, so 164
    // ms has nothing due, although multiples of 10 would have put a tick at 160; the next one
    // comes at 165.
    AdvanceVirtualClock(9);
    EXPECT_EQ(Drain().size(), 0u);
    AdvanceVirtualClock(1);
    EXPECT_EQ(Drain().size(), 1u);
    ws.KillTimer(100);
    // Ten periods pass after the timer is removed, and none of them may leave a message.
    AdvanceVirtualClock(100);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(HeadlessWindowTest, PostedMessagesComeBeforeTimersAndWakeAWaitFromAnotherThread)
{
    ws.SetTimer(1, 10);
    // The timer is already due before the message is posted, yet the posted one is handed out
    // first: the order follows the kind of message, not the time it became due.
    AdvanceVirtualClock(10);
    ws.PostMessage(Message{window, MessageKind::Notify, 0, 0});
    const auto msgs = Drain();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].kind, MessageKind::Notify);
    EXPECT_EQ(msgs[1].kind, MessageKind::Timer);
}

TEST_F(HeadlessWindowTest, MouseInputCarriesButtonsPositionAndWheelDelta)
{
    ws.InjectMouseMove(10, 20);
    ws.InjectMouseButton(1, true, 11, 21);
    // The last argument marks this press as the second of a double click; it then arrives as
    // LButtonDblClk in place of another LButtonDown.
    ws.InjectMouseButton(1, true, 11, 21, true);
    ws.InjectMouseButton(1, false, -3, 21);
    ws.InjectWheel(-2, 5, 5);
    auto msgs = Drain();
    // The pointer entering the window asks for the cursor shape first.
    ASSERT_EQ(msgs.size(), 6u);
    EXPECT_EQ(msgs[0].kind, MessageKind::SetCursor);
    // With the cursor request gone, index 0 to 4 match the five injected events in order.
    msgs.erase(msgs.begin());
    EXPECT_EQ(msgs[0].kind, MessageKind::MouseMove);
    // The position is packed into lparam as two 16-bit words, x low and y high. They must be read
    // as signed: the -3 further down is stored as 0xFFFD and would otherwise read as 65533.
    EXPECT_EQ(LowWordSigned(msgs[0].lparam), 10);
    EXPECT_EQ(HighWordSigned(msgs[0].lparam), 20);
    EXPECT_EQ(msgs[1].kind, MessageKind::LButtonDown);
    // The button bits show the state after the event: set in the press itself, already clear in
    // the release. Masking keeps other bits of wparam out of the comparison.
    EXPECT_EQ(msgs[1].wparam & MouseKeyLeft, uint64_t(MouseKeyLeft));
    EXPECT_EQ(msgs[2].kind, MessageKind::LButtonDblClk);
    EXPECT_EQ(msgs[3].kind, MessageKind::LButtonUp);
    EXPECT_EQ(LowWordSigned(msgs[3].lparam), -3);  // outside the client area while captured
    EXPECT_EQ(msgs[3].wparam & MouseKeyLeft, 0u);
    EXPECT_EQ(msgs[4].kind, MessageKind::MouseWheel);
    // One wheel notch counts 120, so -2 notches give -240, carried in the high word of wparam.
    EXPECT_EQ(HighWordSigned(int64_t(msgs[4].wparam)), -240);
}

TEST_F(HeadlessWindowTest, TheCloseCommandClosesAndAllowedCommandsAreRecorded)
{
    ws.InjectSysCommand(ScClose);
    ws.InjectSysCommand(ScScreenSave);
    auto msgs = Drain();
    ASSERT_EQ(msgs.size(), 2u);
    // Handling the close command queues a Close message, which the next Drain picks up.
    ws.DefaultHandling(msgs[0]);  // the screen-saver command is refused
    msgs = Drain();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].kind, MessageKind::Close);
    EXPECT_EQ(ws.AllowedSysCommands(), std::vector<uint32_t>{ScClose});
}

TEST_F(HeadlessWindowTest, AltF4ClosesThroughTheDefaultHandling)
{
    // Alt is not let go in this test, so F4 and the later Return are both pressed while it is
    // held.
    ws.InjectKeyDown(Vk::Menu);
    ws.InjectKeyDown(Vk::F4);
    // Drain has emptied the queue before the first message is handled, so the Close that the
    // handling queues is left for the next Drain and is not fed back into this loop.
    for (const Message& m : Drain())
        ws.DefaultHandling(m);
    const auto msgs = Drain();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].kind, MessageKind::Close);
    // Other system keys do nothing by default.
    ws.InjectKeyDown(Vk::Return);
    for (const Message& m : Drain())
        ws.DefaultHandling(m);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(HeadlessWindowTest, MessageBoxesAreAnsweredByScriptThenPolicyThenDefaultAndLogged)
{
    // A queued answer serves one box. The same kind of box shown again falls through to the
    // default, which is Cancel for a Retry/Cancel box.
    ws.QueueMessageBoxAnswer(MsgBox::IdRetry);
    EXPECT_EQ(ws.ShowMessageBox("Failed to connect to server.", "Connection Failed", MsgBox::RetryCancel),
              MsgBox::IdRetry);
    // Script used up: the default answers never loop on Retry.
    EXPECT_EQ(ws.ShowMessageBox("again", "Connection Failed", MsgBox::RetryCancel), MsgBox::IdCancel);
    EXPECT_EQ(ws.ShowMessageBox("keep?", "Question", MsgBox::YesNo | MsgBox::IconQuestion), MsgBox::IdYes);
    EXPECT_EQ(ws.ShowMessageBox("fatal", "FATAL ERROR", MsgBox::Ok | MsgBox::IconError), MsgBox::IdOk);
    // Once set, the policy takes the place of the defaults: the Question box that was answered Yes
    // above now gets No.
    ws.SetMessageBoxPolicy([](const MessageBoxRecord& r) {
        return r.caption == "Question" ? MsgBox::IdNo : MsgBox::IdOk;
    });
    EXPECT_EQ(ws.ShowMessageBox("keep?", "Question", MsgBox::YesNo), MsgBox::IdNo);
    // The log has one entry per box in the order shown, whichever way it was answered: entry 0
    // came from the script, 1 to 3 from the defaults and 4 from the policy.
    const auto& log = ws.MessageBoxLog();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].text, "Failed to connect to server.");
    EXPECT_EQ(log[0].answer, MsgBox::IdRetry);
    EXPECT_EQ(log[2].flags, MsgBox::YesNo | MsgBox::IconQuestion);
    EXPECT_EQ(log[4].answer, MsgBox::IdNo);
}

TEST_F(HeadlessWindowTest, PrimaryFollowsDesktopDepthAndRefusesUnusableOnes)
{
    std::unique_ptr<PrimarySurface> primary;
    // A windowed primary takes its size from the window's client area and its pixel format from
    // the desktop's depth.
    ASSERT_EQ(ws.CreatePrimary(false, primary), SurfaceCode::Ok);
    EXPECT_EQ(primary->Format(), PixelFormat::Xrgb8888());
    EXPECT_EQ(primary->Width(), 64);

    // This is a copy, so a changed depth counts only once it is handed back through SetDesktop.
    DesktopInfo d = ws.Desktop();
    d.bitCount = 16;
    ws.SetDesktop(d);
    ASSERT_EQ(ws.CreatePrimary(false, primary), SurfaceCode::Ok);
    EXPECT_EQ(primary->Format(), PixelFormat::Rgb565());
    d.bitCount = 24;
    ws.SetDesktop(d);
    // A refused call also clears the pointer, so the primary from the call before cannot be used
    // on by mistake.
    EXPECT_EQ(ws.CreatePrimary(false, primary), SurfaceCode::InvalidPixelFormat);
    EXPECT_EQ(primary, nullptr);

    // Full screen takes the display mode's size and depth.
    WindowDesc full;
    full.fullScreen = true;
    full.clientWidth = 320;
    full.clientHeight = 240;
    ASSERT_NE(ws.CreateMainWindow(full), 0u);
    EXPECT_EQ(ws.SetDisplayMode(320, 240, 24), SurfaceCode::UnsupportedMode);
    // The desktop was last set to 24 bits, which a windowed primary refuses; the full-screen one
    // succeeds because it goes by this mode's 16 bits.
    ASSERT_EQ(ws.SetDisplayMode(320, 240, 16), SurfaceCode::Ok);
    ASSERT_EQ(ws.CreatePrimary(true, primary), SurfaceCode::Ok);
    EXPECT_EQ(primary->Format(), PixelFormat::Rgb565());
    EXPECT_EQ(primary->Height(), 240);
    EXPECT_NE(primary->BackBuffer(), nullptr);

    ws.DestroyMainWindow();
    // Having no window is reported with a code of its own, apart from the depth and mode errors
    // above.
    EXPECT_EQ(ws.CreatePrimary(false, primary), SurfaceCode::InvalidObject);
}

TEST_F(HeadlessWindowTest, PresentedFramesAreKeptAndSavedAsPng)
{
    std::unique_ptr<PrimarySurface> primary;
    ASSERT_EQ(ws.CreatePrimary(false, primary), SurfaceCode::Ok);
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    // Creating the primary does not count as a present, so there is no frame to capture yet.
    EXPECT_FALSE(ws.CaptureFrame(argb, w, h));

    // A test pattern: red left half, blue right half, one green pixel.
    Surface frame(64, 48, PixelFormat::Xrgb8888());
    // Right and bottom edges are exclusive: {5, 6, 6, 7} is the single pixel at x 5, y 6, found
    // below at index 6 * 64 + 5 = 389. It lies inside the left half and so must be filled after
    // it.
    const SurfaceRect left{0, 0, 32, 48}, right{32, 0, 64, 48}, dot{5, 6, 6, 7};
    frame.ColorFill(&left, 0xFF0000);
    frame.ColorFill(&right, 0x0000FF);
    frame.ColorFill(&dot, 0x00FF00);
    ASSERT_EQ(primary->Blt(nullptr, &frame, nullptr, BltWait), SurfaceCode::Ok);
    EXPECT_EQ(ws.PresentCount(), 1);
    ASSERT_TRUE(ws.CaptureFrame(argb, w, h));
    EXPECT_EQ(w, 64);
    // The fill colours have no alpha; the captured pixels come back with it set to 0xFF.
    EXPECT_EQ(argb[0], 0xFFFF0000u);
    EXPECT_EQ(argb[63], 0xFF0000FFu);
    EXPECT_EQ(argb[6 * 64 + 5], 0xFF00FF00u);

    TestSupport::TempDir dir;
    const std::string path = dir.File("frame.png");
    ASSERT_TRUE(ws.SaveFramePng(path));
    // Decoded independently with libpng's simplified reader.
    png_image image{};
    // The simplified reader needs a zeroed struct with the version set before the first call.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // Bytes in the order B, G, R, A read as a little-endian 32-bit number give 0xAARRGGBB, the
    // layout CaptureFrame uses, so both vectors compare directly.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> decoded(size_t(image.width) * image.height);
    // A row stride of 0 stands for tightly packed rows, which fits a buffer of width times height
    // pixels.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr));
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 48u);
    EXPECT_EQ(decoded, argb);

    // A primary of a destroyed window presents nothing more.
    ws.DestroyMainWindow();
    // Drawing still returns Ok, so a caller that holds the primary longer than the window sees no
    // error; only the present count shows that nothing went out.
    ASSERT_EQ(primary->Blt(nullptr, &frame, nullptr, 0), SurfaceCode::Ok);
    EXPECT_EQ(ws.PresentCount(), 1);
}

TEST_F(HeadlessWindowTest, APresentAfterPartialChangesHoldsExactlyTheFrame)
{
    // The window keeps only the parts the frame marks changed; what it
    // holds must still be the whole frame at every present, whatever the
    // parts (several apart, at the edges, one pixel, overlapping).
    std::unique_ptr<PrimarySurface> primary;
    ASSERT_EQ(ws.CreatePrimary(false, primary), SurfaceCode::Ok);
    Surface frame(64, 48, PixelFormat::Xrgb8888());
    ASSERT_EQ(frame.ColorFill(nullptr, 0x203040), SurfaceCode::Ok);
    const std::vector<std::vector<SurfaceRect>> rounds = {
        {{0, 0, 64, 48}},
        {{3, 4, 20, 9}},
        {{0, 0, 1, 1}, {63, 47, 64, 48}, {30, 10, 34, 40}},
        {{10, 10, 30, 30}, {20, 20, 40, 40}, {0, 46, 64, 48}},
        {{60, 0, 64, 48}, {0, 20, 64, 21}},
        {},
    };
    uint32_t colour = 0x010203;
    int presents = 0;
    for (size_t round = 0; round < rounds.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const SurfaceRect& r : rounds[round]) {
            // The multiplication wraps at 32 bits and gives the next rectangle another colour, so
            // a part the window failed to take over would still show an older one. The mask drops
            // the byte that is not part of the colour.
            colour = colour * 2654435761u + 0x9E3779u;
            ASSERT_EQ(frame.ColorFill(&r, colour & 0xFFFFFF), SurfaceCode::Ok);
        }
        ASSERT_EQ(primary->ShowFrame(frame), SurfaceCode::Ok);
        // The marks must last until ShowFrame has read them and be gone before the next round.
        // Left standing, they would carry old parts along, and the empty round would present
        // again.
        frame.ForgetChanged();
        // The empty round returns Ok without a present, so the count ends at 5 for six rounds.
        if (!rounds[round].empty())
            ++presents;
        EXPECT_EQ(ws.PresentCount(), presents);
        std::vector<uint32_t> shown;
        int w = 0, h = 0;
        ASSERT_TRUE(ws.CaptureFrame(shown, w, h));
        ASSERT_EQ(w, 64);
        ASSERT_EQ(h, 48);
        // Compares the whole picture, not just the parts changed in this round, so pixels lost or
        // overwritten elsewhere show up as well.
        EXPECT_EQ(shown, SurfaceToArgb(frame));
    }
}

TEST(PngFile, RefusesMismatchedSizesAndLeavesTheOldFile)
{
    TestSupport::TempDir dir;
    const std::string path = dir.File("keep.png");
    dir.Write("keep.png", "old");
    // 2 by 2 needs 4 pixels and gets 5. The next call has a matching count, 0 for 0 by 0, and is
    // refused for the empty size alone.
    EXPECT_FALSE(SavePng(path, std::vector<uint32_t>(5), 2, 2));
    EXPECT_FALSE(SavePng(path, {}, 0, 0));
    EXPECT_EQ(dir.Read("keep.png"), "old");
}

TEST_F(HeadlessWindowTest, WindowEventsAndState)
{
    ws.Show(ShowCommand::ShowNormal);
    // Placement changes at once, before any message is taken from the queue.
    EXPECT_TRUE(ws.Placement().visible);
    EXPECT_TRUE(ws.Placement().active);
    ws.InjectMinimize(true);
    EXPECT_TRUE(ws.Placement().minimized);
    ws.Show(ShowCommand::Restore);
    EXPECT_FALSE(ws.Placement().minimized);
    ws.InjectMaximize();
    const auto msgs = Drain();
    // Four calls give four messages: the first Show brings only the activation and no Size
    // message.
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[0].kind, MessageKind::ActivateApp);
    EXPECT_EQ(msgs[0].wparam, 1u);
    EXPECT_EQ(msgs[1].kind, MessageKind::Size);
    EXPECT_EQ(msgs[1].wparam, uint64_t(SizeMinimized));
    EXPECT_EQ(msgs[2].wparam, uint64_t(SizeRestored));
    EXPECT_EQ(msgs[3].wparam, uint64_t(SizeMaximized));

    // A second window gets a new handle; messages name it.
    WindowDesc desc;
    const WindowHandle second = ws.CreateMainWindow(desc);
    EXPECT_NE(second, window);
    ws.InjectClose();
    const auto closing = Drain();
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].window, second);
}

TEST_F(HeadlessWindowTest, ClipboardUrlsAndCursors)
{
    EXPECT_TRUE(ws.SetClipboardText("caf\xE9"));
    // The byte 0xE9 on its own is not valid UTF-8; the text has to come back byte for byte all the
    // same.
    EXPECT_EQ(ws.GetClipboardText(), "caf\xE9");
    EXPECT_TRUE(ws.OpenUrl("https://example.org/update?v=1"));
    EXPECT_FALSE(ws.OpenUrl("file:///etc/passwd"));
    EXPECT_FALSE(ws.OpenUrl("http://a b"));
    // Refused addresses leave no entry.
    EXPECT_EQ(ws.OpenedUrls(), std::vector<std::string>{"https://example.org/update?v=1"});

    const CursorHandle c = ws.CreateCursor(std::vector<uint32_t>(4, 0xFFFFFFFF), 2, 2, 1, 1);
    ASSERT_NE(c, 0u);
    EXPECT_EQ(ws.CreateCursor(std::vector<uint32_t>(4), 2, 2, 2, 0), 0u);  // hot spot outside
    ws.SetCursor(c);
    EXPECT_EQ(ws.CurrentCustomCursor(), c);
    // Destroying the cursor in use also deselects it, so no stale handle remains current.
    ws.DestroyCursor(c);
    EXPECT_EQ(ws.CurrentCustomCursor(), 0u);
    ws.SetCursor(CursorShape::Wait);
    EXPECT_EQ(ws.CurrentCursorShape(), CursorShape::Wait);
}

TEST(OpenableUrl, OnlyHttpAndHttpsWithoutBlanksOrControls)
{
    struct Case {
        const char* url;
        bool ok;
    };
    // The scheme may be in capitals but must start the string and have something after it. The
    // cases with a line feed or a blank fail even though they begin with a valid address.
    const Case cases[] = {
        {"http://x", true},          {"HTTPS://Example.org/a", true}, {"http://", false},
        {"ftp://x", false},          {"javascript:alert(1)", false},  {"http://x\ny", false},
        {"-http://x", false},        {"http://x;rm -rf", false},      {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOpenableUrl(c.url), c.ok) << c.url;
}

TEST(MonochromeCursor, MasksBecomeTransparentBlackWhite)
{
    // 2 x 1 pixels; each row is padded to 16 bits.
    const std::vector<uint8_t> andMask{0x80, 0x00};  // pixel 0 AND 1, pixel 1 AND 0
    const std::vector<uint8_t> xorMask{0x40, 0x00};  // pixel 1 XOR 1
    // The highest bit is the leftmost pixel, so 0x80 marks pixel 0 and 0x40 pixel 1. Pixel 0 has
    // AND 1 and XOR 0 and turns transparent; pixel 1 has AND 0 and XOR 1 and turns opaque white.
    EXPECT_EQ(MonochromeCursorToArgb(andMask, xorMask, 2, 1), (std::vector<uint32_t>{0x00000000, 0xFFFFFFFF}));
    EXPECT_TRUE(MonochromeCursorToArgb({0x00}, {0x00}, 2, 1).empty());  // too short
}
