// The report windows on the headless window system, driven by input as a
// user would: send, retry and wait paths against a server on loopback.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "framework/crash/crash_windows.hpp"
#include "framework/crash/http_transfer.hpp"
#include "framework/widgets/button_widget.hpp"
#include "platform/system/clock.hpp"
#include "platform/headless/headless_window.hpp"
#include "platform/window/window.hpp"
#include "tests/framework/crash/loopback_server.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace Orvo;
using CrashTest::LoopbackServer;

// Plays the user of the crash report windows: it injects mouse and key input into a headless
// window system, advances the application by hand, and checks pages, message boxes and the
// requests a loopback server received. Start builds the application from an Input and hands it the
// window system, so it has to come before Click or Steps. The application's clock is virtual while
// the upload's worker runs in real time, so tests wait for an upload through RunUntil, and the
// shutdown flag marks the end of a run.
class CrashWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before a test creates the application, so its settings go to this test's own
        // directory; the 1 replaces a value already set.
        setenv("ORVO_SETTINGS_FILE", mDir.File("settings.dat").c_str(), 1);
        Platform::UseVirtualClock(true, 1000);
    }
    void TearDown() override
    {
        // The application goes first, while the virtual clock it ran under is still in force.
        mApp.reset();
        Platform::UseVirtualClock(false, 0);
    }

    CrashWindowInput Input(const std::string& url, bool hadApp = true)
    {
        CrashWindowInput input;
        input.report = "Exception: Access Violation (code 0xc0000005)\r\nModule: orvogame\r\n";
        input.title = "Exception at 0002:00000234";
        input.hadApp = hadApp;
        input.reportUrl = url;
        input.productName = "Orvo";
        input.productVersion = "1.2";
        input.fields = {{"level", "3"}};
        return input;
    }

    void Start(const CrashWindowInput& input)
    {
        mApp = std::make_unique<CrashReportApp>(input);
        auto ws = std::make_unique<Platform::HeadlessWindowSystem>();
        mWindow = ws.get();
        mApp->SetWindowSystem(std::move(ws));
        mApp->closeUnseen = false;
        mApp->Init();
        // A failed ASSERT returns from this helper and not from the calling test, and it compiles
        // here because Start returns void.
        ASSERT_FALSE(mApp->shutdown);
        mWindow->InjectActivate(true);
        Steps(5);
    }

    void Steps(int n)
    {
        // The count is an upper limit: an application that has shut down gets no further update,
        // so Click can follow a closing button.
        for (int i = 0; i < n && !mApp->shutdown; ++i)
            mApp->UpdateAppStep(nullptr);
    }

    // Runs the loop until the condition holds (the upload's worker runs in
    // real time while the loop's clock is virtual); false after 10 s.
    template <typename Condition>
    bool RunUntil(Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition() && std::chrono::steady_clock::now() < end) {
            Steps(2);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more after the loop, so a condition met by the last steps counts even when
        // the time has run out.
        return condition();
    }

    void Click(int id)
    {
        ButtonWidget* b = mApp->GetButton(id);
        ASSERT_NE(b, nullptr) << id;
        // The middle of the button: one at x 8 with a width of 384 is clicked at 8 + 192 = 200.
        const int x = b->mX + b->mWidth / 2, y = b->mY + b->mHeight / 2;
        mWindow->InjectMouseMove(x, y);
        // The queue hands over one message per step, so each event gets a few steps to take effect
        // before the next one.
        Steps(3);
        mWindow->InjectMouseButton(1, true, x, y);
        Steps(3);
        mWindow->InjectMouseButton(1, false, x, y);
        Steps(3);
    }

    TestSupport::TempDir mDir;
    std::unique_ptr<CrashReportApp> mApp;
    // Not owned: it belongs to the application of the latest Start and must not be used between
    // mApp.reset() and the next Start.
    Platform::HeadlessWindowSystem* mWindow = nullptr;
};

TEST_F(CrashWindowsTest, WithoutAServerOnlyCloseIsOffered)
{
    Start(Input(""));
    EXPECT_FALSE(mApp->UploadOffered());
    EXPECT_EQ(mApp->GetButton(CrashReportApp::ID_SEND), nullptr);
    ButtonWidget* close = mApp->GetButton(CrashReportApp::ID_CLOSE);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->mX, 8);
    EXPECT_EQ(close->mWidth, 384);
    EXPECT_NE(mApp->GetReportBox()->GetText().find("Access Violation"), std::string::npos);
    // The report went to the clipboard.
    EXPECT_EQ(mWindow->GetClipboardText(), Input("").report);
    Click(CrashReportApp::ID_CLOSE);
    EXPECT_TRUE(mApp->shutdown);
}

TEST_F(CrashWindowsTest, WithoutAnApplicationNothingCanBeSent)
{
    LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    // The URL is good and a server is running, so the disabled button comes from hadApp being
    // false. The server's count shows that no request arrived.
    Start(Input(server.Url("/"), false));
    ButtonWidget* send = mApp->GetButton(CrashReportApp::ID_SEND);
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(send->mDisabled);
    Click(CrashReportApp::ID_SEND);
    EXPECT_EQ(mApp->GetPage(), CrashReportApp::Page::Crash);
    EXPECT_TRUE(mWindow->GetClipboardText().empty());
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(CrashWindowsTest, SendDescribeAndContinueUploadsTheReport)
{
    LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    Start(Input("127.0.0.1:" + std::to_string(server.Port())));
    Click(CrashReportApp::ID_SEND);
    ASSERT_EQ(mApp->GetPage(), CrashReportApp::Page::Details);
    // Nothing is sent before "Continue".
    EXPECT_EQ(server.Requests(), 0);
    // Return adds a carriage return and a line feed to the edit box, and Backspace takes back one
    // character, so "froze" ends as "froz".
    mWindow->InjectText("It jumped");
    mWindow->InjectKeyPress(0x0D, "\r");
    mWindow->InjectText("and froze");
    mWindow->InjectKeyPress(0x08, "\b");
    // The queue replays one message per step.
    Steps(100);
    EXPECT_EQ(mApp->GetEditBox()->GetText(), "It jumped\r\nand froz");
    Click(CrashReportApp::ID_CONTINUE);
    EXPECT_EQ(mApp->GetUserText(), "It jumped\r\nand froz");
    ASSERT_TRUE(RunUntil([&] { return mApp->shutdown.load(); }));
    const std::string request = server.Request();
    EXPECT_EQ(request.rfind("POST /vimbel_error.php HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"), std::string::npos);
    // In a multipart body an empty line ends a part's headers, so this match covers the field's
    // name, its whole value and the line end after it.
    EXPECT_NE(request.find("name=\"usertext\"\r\n\r\nIt jumped\r\nand froz\r\n"), std::string::npos);
    EXPECT_NE(request.find("name=\"level\"\r\n\r\n3\r\n"), std::string::npos);
    EXPECT_NE(request.find("name=\"errortitle\"\r\n\r\nException at 0002:00000234\r\n"), std::string::npos);
    EXPECT_TRUE(mWindow->MessageBoxLog().empty());
}

TEST_F(CrashWindowsTest, AFailedConnectionAsksAndRetriesWithANewTransfer)
{
    // A port nothing listens on.
    int port = 0;
    {
        LoopbackServer gone("");
        port = gone.Port();
    }
    Start(Input("127.0.0.1:" + std::to_string(port)));
    // The answers are queued before the upload starts, because a message box takes its answer as
    // soon as it opens: Retry for the first failure, Cancel for the second.
    mWindow->QueueMessageBoxAnswer(Platform::MsgBox::IdRetry);
    mWindow->QueueMessageBoxAnswer(Platform::MsgBox::IdCancel);
    Click(CrashReportApp::ID_SEND);
    const int firstId = GetHTTPTransfer().GetTransferId();
    Click(CrashReportApp::ID_CONTINUE);
    EXPECT_NE(GetHTTPTransfer().GetTransferId(), firstId);
    const int uploadId = GetHTTPTransfer().GetTransferId();
    ASSERT_TRUE(RunUntil([&] { return mApp->GetUploadsStarted() == 2; }));
    EXPECT_NE(GetHTTPTransfer().GetTransferId(), uploadId);
    ASSERT_TRUE(RunUntil([&] { return mApp->shutdown.load(); }));
    ASSERT_EQ(mWindow->MessageBoxLog().size(), 2u);
    EXPECT_EQ(mWindow->MessageBoxLog()[0].text, "Failed to connect to server.");
    EXPECT_EQ(mWindow->MessageBoxLog()[0].caption, "Connection Failed");
    EXPECT_EQ(mWindow->MessageBoxLog()[0].flags & Platform::MsgBox::ButtonMask, Platform::MsgBox::RetryCancel);
}

TEST_F(CrashWindowsTest, TheServersAnswerIsToldAsItIs)
{
    // A port nothing listens on.
    int refusedPort = 0;
    {
        LoopbackServer gone("");
        refusedPort = gone.Port();
    }
    struct Case {
        const char* name;
        std::unique_ptr<LoopbackServer> server;  // none: the refused port
        std::string text;
        std::string caption;
    };
    Case cases[] = {
        {"refused", nullptr, "Failed to connect to server.", "Connection Failed"},
        {"302", std::make_unique<LoopbackServer>("HTTP/1.1 302 Found\r\nLocation: http://elsewhere.test/\r\n\r\n"),
         "The server answered \"302 Found\" and did not take the report.", "Upload Failed"},
        {"500", std::make_unique<LoopbackServer>("HTTP/1.1 500 Internal Server Error\r\n\r\n"),
         "The server answered \"500 Internal Server Error\" and did not take the report.", "Upload Failed"},
        {"garbage", std::make_unique<LoopbackServer>("garbage\r\n\r\n"),
         "The server's answer could not be read: no HTTP status line.", "Upload Failed"},
        {"silent", std::make_unique<LoopbackServer>(CrashTest::StaySilent),
         "The server did not answer within 1 second.", "Upload Failed"},
        // The server takes the request and resets the connection instead of
        // answering: the connection was made, so this is no failed connect.
        {"reset", std::make_unique<LoopbackServer>([](int fd, const std::atomic<bool>&) {
             // Lingering switched on with a time of zero makes closing the socket send a reset
             // instead of an orderly end.
             const linger reset{1, 0};
             ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
         }),
         "The connection to the server broke off before the server took the report.", "Upload Failed"},
    };
    for (Case& c : cases) {
        const int port = c.server != nullptr ? c.server->Port() : refusedPort;
        Start(Input("127.0.0.1:" + std::to_string(port)));
        // The short deadline must be in place before the upload begins. It also gives the silent
        // case its expected text: 1000 ms is told as "1 second".
        GetHTTPTransfer().SetDeadlineMs(1000);
        mWindow->QueueMessageBoxAnswer(Platform::MsgBox::IdCancel);
        Click(CrashReportApp::ID_SEND);
        Click(CrashReportApp::ID_CONTINUE);
        EXPECT_TRUE(RunUntil([&] { return mApp->shutdown.load(); })) << c.name;
        ASSERT_EQ(mWindow->MessageBoxLog().size(), 1u) << c.name;
        EXPECT_EQ(mWindow->MessageBoxLog()[0].text, c.text) << c.name;
        EXPECT_EQ(mWindow->MessageBoxLog()[0].caption, c.caption) << c.name;
        // Start builds the new application before its assignment destroys the old one. Resetting
        // here keeps two of them from existing at once.
        mApp.reset();
    }
    // The transfer is shared and outlives mApp, so the short deadline would otherwise carry over
    // to later tests.
    GetHTTPTransfer().SetDeadlineMs(HTTPTransfer::kDefaultDeadlineMs);
}

TEST_F(CrashWindowsTest, AConnectionResetAfterItWasMadeIsToldAsBrokenOff)
{
    // 8 MiB is 8,388,608 bytes, far more than the one megabyte the last case reads, so that reset
    // falls while the demo is still being sent.
    mDir.Write("run.dmo", std::string(8u << 20, 'd'));
    struct Case {
        const char* name;
        bool demo;  // an 8 MiB demo goes with the report
        LoopbackServer::Behaviour behaviour;
    } cases[] = {
        {"reset at accept", false, [](int fd, const std::atomic<bool>&) { CrashTest::ResetOnClose(fd); }},
        {"reset at accept of an upload with a demo", true,
         [](int fd, const std::atomic<bool>&) { CrashTest::ResetOnClose(fd); }},
        {"reset a megabyte into the demo", true,
         [](int fd, const std::atomic<bool>&) { CrashTest::ReadThenReset(fd, 1u << 20); }},
    };
    // A reset races the upload's steps: each case runs a few times.
    for (const Case& c : cases) {
        for (int round = 0; round < 5; ++round) {
            LoopbackServer server(c.behaviour, LoopbackServer::AtAccept{});
            CrashWindowInput input = Input("127.0.0.1:" + std::to_string(server.Port()));
            input.attachDemo = c.demo;
            input.demoPath = c.demo ? mDir.File("run.dmo") : std::string();
            Start(input);
            mWindow->QueueMessageBoxAnswer(Platform::MsgBox::IdCancel);
            Click(CrashReportApp::ID_SEND);
            Click(CrashReportApp::ID_CONTINUE);
            EXPECT_TRUE(RunUntil([&] { return mApp->shutdown.load(); })) << c.name;
            ASSERT_EQ(mWindow->MessageBoxLog().size(), 1u) << c.name;
            // Just the beginning is compared, since the rest of the sentence may depend on the
            // moment at which the reset is noticed.
            EXPECT_EQ(mWindow->MessageBoxLog()[0].text.rfind("The connection to the server broke off", 0), 0u)
                << c.name << ": " << mWindow->MessageBoxLog()[0].text;
            EXPECT_EQ(mWindow->MessageBoxLog()[0].caption, "Upload Failed") << c.name;
            mApp.reset();
        }
    }
}

TEST_F(CrashWindowsTest, TheDemoFileIsUploadedWhole)
{
    // The size, 307,205 bytes, is no multiple of a power-of-two block, and the pattern repeats
    // every 251 bytes, so it drifts against such blocks. A lost or swapped block would show.
    std::string demo(300 * 1024 + 5, '\0');
    for (size_t i = 0; i < demo.size(); ++i)
        demo[i] = char(i % 251);
    mDir.Write("run.dmo", demo);
    LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    CrashWindowInput input = Input("127.0.0.1:" + std::to_string(server.Port()));
    input.attachDemo = true;
    input.demoPath = mDir.File("run.dmo");
    Start(input);
    Click(CrashReportApp::ID_SEND);
    Click(CrashReportApp::ID_CONTINUE);
    ASSERT_TRUE(RunUntil([&] { return mApp->shutdown.load(); }));
    const std::string request = server.Request();
    // The part names the file tarvel.dmo whatever it is called on disk. The line end and dashes
    // after the demo show that no extra byte follows it.
    EXPECT_NE(request.find("filename=\"tarvel.dmo\"\r\nContent-Type: application/octet-stream\r\n\r\n" + demo +
                           "\r\n--"),
              std::string::npos);
    // The first empty line ends the HTTP headers and the 4 skips over it, so the rest is the body
    // whose size was announced.
    const size_t body = request.find("\r\n\r\n") + 4;
    EXPECT_NE(request.find("Content-Length: " + std::to_string(request.size() - body) + "\r\n"), std::string::npos);
    EXPECT_TRUE(mWindow->MessageBoxLog().empty());
}

TEST_F(CrashWindowsTest, WaitingCountsDotsAndAbortEnds)
{
    // The server takes the request and never answers.
    LoopbackServer server("", true);
    Start(Input("127.0.0.1:" + std::to_string(server.Port())));
    Click(CrashReportApp::ID_SEND);
    Click(CrashReportApp::ID_CONTINUE);
    ASSERT_EQ(mApp->GetPage(), CrashReportApp::Page::Progress);
    EXPECT_EQ(mApp->GetWaitText(), "Please Wait");
    // 13 seconds of updates: thirteen dots counted, shown modulo ten.
    const int start = mApp->updateCount;
    // At 100 updates per second, 1300 updates make 13 seconds, and 13 modulo 10 leaves the three
    // dots expected below. Virtual time lets this run faster than that.
    while (mApp->updateCount < start + 1300 && !mApp->shutdown)
        mApp->UpdateAppStep(nullptr);
    EXPECT_EQ(mApp->GetWaitText(), "Please Wait . . .");
    EXPECT_FALSE(mApp->shutdown);
    Click(CrashReportApp::ID_PROGRESS_ABORT);
    // The worker ends in real time, so shutdown may come some steps after the click. An abort
    // opens no message box.
    ASSERT_TRUE(RunUntil([&] { return mApp->shutdown.load(); }));
    EXPECT_TRUE(mWindow->MessageBoxLog().empty());
}

}  // namespace
