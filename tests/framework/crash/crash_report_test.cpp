// The crash record, the report composed from it, and the whole path: the
// sample application crashed by "-crash" leaves "crash.txt" through its
// reporter.
#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "framework/app/buffer.hpp"
#include "framework/app/demo_recording.hpp"
#include "framework/app/demo_stream.hpp"
#include "framework/app/orvo_app_base.hpp"
#include "framework/crash/crash_record.hpp"
#include "framework/crash/crash_report.hpp"
#include "framework/crash/crash_reporter.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace Orvo;

// The bytes are copied as they lie in memory, so tags and lengths have the byte order of the
// machine that runs the test.
std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// A field is a 4 byte tag, a 4 byte length and then the value without padding. A two byte value
// thus takes 10 bytes, and a reader can step over a tag it does not know by the length alone.
std::string Field(uint32_t tag, const std::string& value) { return U32(tag) + U32(uint32_t(value.size())) + value; }
std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// The text has the layout of /proc/self/maps. The program's executable range starts at
// 55d000001000, which the expected offsets are counted from; the third range has no file name and
// stands for memory that belongs to no module.
const char* const kMaps =
    "55d000000000-55d000001000 r--p 00000000 08:01 42 /opt/game/bin/orvogame\n"
    "55d000001000-55d000009000 r-xp 00001000 08:01 42 /opt/game/bin/orvogame\n"
    "7f0000000000-7f0000010000 rw-p 00000000 00:00 0 \n"
    "7f1000000000-7f1000100000 r-xp 00000000 08:01 77 /usr/lib/libc.so.6\n";

// Builds a complete record in memory: the magic, the fields and an end field. The exception code
// is put in as given, independent of the signal, so a test can pick the exception it wants to see
// in the report. Without withApp the application text is left out and its flag byte is 0.
std::string SampleRecordBytes(uint32_t code, bool withApp)
{
    CrashSignalInfo info;
    info.signal = SIGSEGV;
    info.signalCode = 1;
    info.exceptionCode = code;
    info.threadId = 0x1A2B;
    uint64_t regs[kCrashRegisterCount] = {};
    // Every register gets a value of its own, so a mixed up index shows in the report. Index 6
    // holds 0x7777 and index 7 holds 0x8888, which the report test expects as RBP and RSP.
    for (int i = 0; i < kCrashRegisterCount; ++i)
        regs[i] = 0x1111 * uint64_t(i + 1);
    regs[REG_X_RIP] = 0x55d000001234;
    // Four 16 bit selectors share this value: CS is the lowest (0x33), then GS and FS (both 0),
    // and SS is the highest (0x2B).
    regs[REG_X_CSGSFS] = 0x002B000000000033ull;
    // The first address lies in libc and plays the signal handler's frame. The second equals RIP,
    // which marks where the reported stack begins. The third is in the same module, and the last
    // falls into the range without a name.
    const uint64_t frames[] = {0x7f1000000100, 0x55d000001234, 0x55d000002000, 0x7f0000000010};
    std::string bytes(kCrashRecordMagic, sizeof(kCrashRecordMagic));
    bytes += Field(CRASH_TAG_SIGNAL, Bytes(&info, sizeof(info)));
    bytes += Field(CRASH_TAG_REGISTERS, Bytes(regs, sizeof(regs)));
    bytes += Field(CRASH_TAG_FRAMES, Bytes(frames, sizeof(frames)));
    bytes += Field(CRASH_TAG_MAPS, kMaps);
    bytes += Field(CRASH_TAG_HAD_APP, std::string(1, withApp ? 1 : 0));
    if (withApp)
        bytes += Field(CRASH_TAG_APP_INFO, "Product: Test\r\nVersion: 9\r\n");
    // The value is a name, a zero and the field's text: 5 + 1 + 1 = 7 bytes, counted because of
    // the zero inside. The literal is split since "\03" would be read as one octal escape.
    bytes += Field(CRASH_TAG_FIELD, std::string("level\0" "3", 7));
    // Sits before the end field, so a reader that gives up at an unknown tag misses the end, and
    // one that misjudges its length loses its place.
    bytes += Field(99, "a field of a later version");
    bytes += U32(CRASH_TAG_END) + U32(0);
    return bytes;
}

TEST(CrashRecordTest, SignalsStandForTheirExceptions)
{
    // The fault address and the stack pointer matter for telling a stack overflow from other
    // access violations: 0x7ffefff8 is 8 bytes below 0x7fff0000, while 0x10 is nowhere near it.
    // The rows for other signals leave both at 0.
    struct Case {
        int signal, code;
        uint64_t fault, sp;
        uint32_t exception;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0x10, 0x7fff0000, 0xC0000005},
        {SIGSEGV, SI_TKILL, 0, 0x7fff0000, 0xC0000005},  // raised, as "-crash" does
        {SIGSEGV, SEGV_ACCERR, 0x7ffefff8, 0x7fff0000, 0xC00000FD},  // just below the stack pointer
        {SIGFPE, FPE_INTDIV, 0, 0, 0xC0000094},
        {SIGFPE, FPE_FLTOVF, 0, 0, 0xC0000091},
        {SIGILL, ILL_ILLOPC, 0, 0, 0xC000001D},
        {SIGILL, ILL_PRVOPC, 0, 0, 0xC0000096},
        {SIGTRAP, TRAP_BRKPT, 0, 0, 0x80000003},
        {SIGBUS, BUS_ADRALN, 0, 0, 0x80000002},
        {SIGABRT, SI_TKILL, 0, 0, 0x40000015},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExceptionCodeForSignal(c.signal, c.code, c.fault, c.sp), c.exception) << c.signal << " " << c.code;
    EXPECT_STREQ(ExceptionName(0xC0000094), "Integer Divide by Zero");
    EXPECT_STREQ(ExceptionName(0xC00000FD), "Stack Overflow");
    // A code without a name gives null, so callers have to test the pointer before printing it.
    // The report writes "Unknown exception:" in that case.
    EXPECT_EQ(ExceptionName(0x40000015), nullptr);
}

TEST(CrashRecordTest, ReadsEveryFieldAndSkipsUnknownOnes)
{
    CrashRecord record;
    std::string error;
    ASSERT_TRUE(ParseCrashRecord(SampleRecordBytes(0xC0000005, true), record, error)) << error;
    EXPECT_TRUE(record.haveSignal);
    EXPECT_TRUE(record.haveRegisters);
    EXPECT_EQ(record.frames.size(), 4u);
    EXPECT_TRUE(record.hadApp);
    EXPECT_EQ(record.fields.at("level"), "3");
    EXPECT_EQ(record.registers[REG_X_RIP], 0x55d000001234u);
}

TEST(CrashRecordTest, TruncatedAndCorruptedRecordsFailOrReadSafely)
{
    const std::string full = SampleRecordBytes(0xC0000005, true);
    // Tries every length short of the full record. A cut inside the magic must fail; after it
    // either answer is accepted, because a crash may stop the writing at any point, but the frame
    // list has to stay within its limit.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        CrashRecord record;
        std::string error;
        const bool ok = ParseCrashRecord(full.substr(0, cut), record, error);
        if (cut < sizeof(kCrashRecordMagic)) {
            EXPECT_FALSE(ok);
        }
        EXPECT_LE(record.frames.size(), kMaxCrashFrames);
    }
    std::string huge = full;
    // Past the magic come the 4 tag bytes and then the length, hence the + 4. A length this near
    // 2^32 would wrap if added to a position in 32 bits (0xFFFFFFF0 + 16 is 0), so it must fail
    // against the bytes that are really there.
    huge.replace(sizeof(kCrashRecordMagic) + 4, 4, U32(0xFFFFFFF0u));  // the first field's length
    CrashRecord record;
    std::string error;
    EXPECT_FALSE(ParseCrashRecord(huge, record, error));
    EXPECT_FALSE(error.empty());
}

TEST(CrashReportTest, ReportHasTheExceptionModuleStackRegistersAndApplicationLines)
{
    CrashRecord record;
    std::string error;
    ASSERT_TRUE(ParseCrashRecord(SampleRecordBytes(0xC0000094, true), record, error));
    const CrashReport report = ComposeCrashReport(record, "");
    const std::string& r = report.text;
    // rfind with position 0 tries the start of the text alone, so this is a "starts with" check.
    // The logical address is the fault address less the start of its range: 0x55d000001234 -
    // 0x55d000001000 = 0x234, in the module's second range.
    EXPECT_EQ(r.rfind("Exception: Integer Divide by Zero (code 0xc0000094) at address 000055D000001234 in thread 1A2B\r\n"
                      "Module: orvogame\r\nLogical Address: 0002:00000234\r\n\r\n",
                      0),
              0u)
        << r;
    EXPECT_EQ(report.title, "Exception at 0002:00000234");
    // The stack starts at the faulting frame (the handler's own frame before
    // it is left out); unknown memory has no module.
    EXPECT_EQ(r.find("00007F1000000100"), std::string::npos);
    EXPECT_NE(r.find("000055D000001234 0002:00000234 orvogame\r\n000055D000002000 0002:00001000 orvogame\r\n"
                     "00007F0000000010 0000:00000000 \r\n\r\n"),
              std::string::npos)
        << r;
    EXPECT_NE(r.find("RIP:000055D000001234 RSP:0000000000008888  RBP:0000000000007777\r\n"), std::string::npos) << r;
    EXPECT_NE(r.find("CS:0033 GS:0000 FS:0000 SS:002B\r\n"), std::string::npos) << r;
    EXPECT_NE(r.find("System Ver: "), std::string::npos);
    // The 29 characters are the line end before the block, the two lines of 13 and 10 characters
    // and their line ends: 2 + 13 + 2 + 10 + 2. The application's text is therefore the very last
    // thing in the report.
    EXPECT_EQ(r.substr(r.size() - 29), "\r\nProduct: Test\r\nVersion: 9\r\n");

    // The same record object is filled again on purpose. Parsing has to clear what the first
    // record left, or the old application text would turn up in a report for a record that has
    // none.
    ASSERT_TRUE(ParseCrashRecord(SampleRecordBytes(0xE06D7363, false), record, error));
    const std::string unknown = ComposeCrashReport(record, "").text;
    EXPECT_EQ(unknown.rfind("Unknown exception: (code 0xe06d7363) at address ", 0), 0u);
    EXPECT_EQ(unknown.find("Product:"), std::string::npos);
}

TEST(CrashReportTest, OnlyTheProgramsOwnMapNamesAddresses)
{
    TestSupport::TempDir dir;
    std::string mapLine = " 0002:00000200";
    // The name has to start in a fixed column, so the address is padded with spaces to 21
    // characters. The symbol lies at offset 0x200, and the fault at 0x234 becomes
    // "Crash::Here+0x34".
    mapLine.resize(21, ' ');
    dir.Write("orvogame.map", mapLine + "Crash::Here  00401000 f a.obj\n");
    // A level map beside it is never read as a linker map.
    dir.Write("level1.map", mapLine + "Wrong::Name  00401000 f a.obj\n");
    CrashRecord record;
    std::string error;
    ASSERT_TRUE(ParseCrashRecord(SampleRecordBytes(0xC0000005, true), record, error));
    const CrashWindowInput input = PrepareCrashReport(record, dir.File("orvogame"));
    EXPECT_NE(input.report.find("Logical Address: Crash::Here+0x34\r\n"), std::string::npos) << input.report;
    EXPECT_EQ(input.report.find("Wrong::Name"), std::string::npos);
    // The title keeps the plain section and offset even when the map supplies a name for the
    // report's own line.
    EXPECT_EQ(input.title, "Exception at 0002:00000234");
    EXPECT_TRUE(input.hadApp);
    EXPECT_EQ(input.fields.at("level"), "3");
}

TEST(CrashReportTest, CrashFileFallsBackWhenTheFolderCannotBeWritten)
{
    TestSupport::TempDir dir;
    // The returned path tells where the report really went. The first folder does not exist and is
    // not created for it, so the second one is used.
    EXPECT_EQ(SaveCrashReport("report", dir.File("missing/folder"), dir.Path()), dir.File("crash.txt"));
    EXPECT_EQ(dir.Read("crash.txt"), "report\r\n");
    EXPECT_EQ(SaveCrashReport("report", dir.File("missing/folder"), ""), "");
}

TEST(CrashReportTest, ReporterLeavesAFileThatIsNotARecord)
{
    TestSupport::TempDir dir;
    dir.Write("notes.txt", "not a crash record");
    // The file must survive unchanged: the reporter may be handed a path by mistake, and it has to
    // recognise a record before it does anything to the file.
    EXPECT_EQ(RunCrashReporter(dir.File("notes.txt")), 1);
    EXPECT_EQ(dir.Read("notes.txt"), "not a crash record");
    EXPECT_EQ(RunCrashReporter(dir.File("missing.rec")), 1);
}

#ifdef ORVO_HAVE_SAMPLEAPP
// Takes the playback events and drops them, so a recording can be read to its end without an
// application to steer.
struct NullSink : DemoPlaybackSink {
    void DemoMouseMove(int, int) override {}
    void DemoMouseButton(int, int, int, bool) override {}
    void DemoActivation(bool) override {}
    void DemoMinimized(bool) override {}
    void DemoKeyDown(int) override {}
    void DemoKeyUp(int) override {}
    void DemoChar(int) override {}
    void DemoClose() override {}
    void DemoMouseEnter() override {}
    void DemoMouseLeave(int, int) override {}
    void DemoLoadingComplete() override {}
    void DemoMouseWheel(int) override {}
    void DemoDisplayMode(bool, int) override {}
    void DemoPlaybackStopped(const std::string&) override {}
};

// Runs the sample application in the folder, headless unless another video
// setting is given.
std::string RunCrashed(const TestSupport::TempDir& dir, const std::string& switches, int& exitCode,
                       const std::string& video = "ORVO_CRASH_WINDOW=off ORVO_VIDEO=headless")
{
    // The settings, the temporary files and the working folder all point into the test's folder,
    // so a run neither reads nor changes the user's own. The variables stand before the program in
    // the same shell command and hold for that one run.
    const std::string command = "cd '" + dir.Path() + "' && " + video + " ORVO_AUDIO=none " +
                                "ORVO_SETTINGS_FILE='" + dir.File("settings.dat") + "' TMPDIR='" + dir.Path() +
                                "' XDG_RUNTIME_DIR= '" + TestSupport::SampleAppProgram() + "' -changedir='" + dir.Path() + "' " +
                                switches;
    // The report is read as soon as the command returns, so it has to be complete by the time the
    // crashed program has ended.
    exitCode = TestSupport::RunProgram(command).exitCode;
    return dir.Read("crash.txt");
}

TEST(CrashCatcherTest, CrashSwitchLeavesAReportAndEndsAsACrash)
{
    TestSupport::TempDir dir;
    int exitCode = 0;
    // SDL's offscreen video: the reporter's window would be seen by nobody,
    // so it closes by itself.
    const std::string report = RunCrashed(dir, "-crash", exitCode, "ORVO_VIDEO=sdl SDL_VIDEODRIVER=offscreen");
    EXPECT_NE(exitCode, 0);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005) at address ", 0), 0u) << report;
    // The patterns begin with a line end so that they match at the start of a line. "00:00:" lets
    // the run take up to a minute without fixing the seconds.
    for (const char* line : {"\r\nModule: ", "\r\nLogical Address: ", "\r\nRAX:", "\r\nRIP:", "\r\nFlags:",
                             "\r\nSystem Ver: ", "\r\nProduct: OrvoSample\r\n", "\r\nVersion: ", "\r\nTime Loaded: 00:00:",
                             "\r\nFullscreen: No\r\n", "\r\nPrimary ThreadId: "})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    // The program's own functions are named in the stack.
    EXPECT_NE(report.find(" main+"), std::string::npos) << report;
}

TEST(CrashCatcherTest, EachKindOfCrashIsNamed)
{
    // The overflow row needs a handler that runs on a stack of its own, since the normal one is
    // used up at that moment. The abort row is the one whose code has no name.
    struct Case {
        const char* kind;
        const char* firstLine;
    } cases[] = {
        {"overflow", "Exception: Stack Overflow (code 0xc00000fd) at address "},
        {"divide", "Exception: Integer Divide by Zero (code 0xc0000094) at address "},
        {"illegal", "Exception: Illegal Instruction (code 0xc000001d) at address "},
        {"abort", "Unknown exception: (code 0x40000015) at address "},
    };
    for (const Case& c : cases) {
        // A fresh folder for each kind keeps the "crash.txt" of the previous round from passing as
        // the result of this one.
        TestSupport::TempDir dir;
        int exitCode = 0;
        const std::string report = RunCrashed(dir, std::string("--crash-by=") + c.kind, exitCode);
        EXPECT_NE(exitCode, 0) << c.kind;
        EXPECT_EQ(report.rfind(c.firstLine, 0), 0u) << c.kind << "\n" << report;
        EXPECT_NE(report.find("\r\nProduct: OrvoSample\r\n"), std::string::npos) << c.kind;
    }
}

TEST(CrashCatcherTest, ACrashWhileTheApplicationIsDestroyedAsksItNothing)
{
    // Its own part is gone: asked for its facts, it would answer from a
    // half-destroyed object. The report tells the crash without them.
    TestSupport::TempDir dir;
    int exitCode = 0;
    // The program is told to quit by itself and to crash on the way out, so the abort comes after
    // the normal run.
    const std::string report = RunCrashed(dir, "--quit-after=3 --crash-on-exit=abort", exitCode);
    EXPECT_NE(exitCode, 0);
    EXPECT_EQ(report.rfind("Unknown exception: (code 0x40000015) at address ", 0), 0u) << report;
    EXPECT_EQ(report.find("Product:"), std::string::npos) << report;
}

TEST(CrashCatcherTest, ADemoBeingRecordedIsFinishedAndWritten)
{
    TestSupport::TempDir dir;
    int exitCode = 0;
    const std::string demo = dir.File("crashrun.dmo");
    RunCrashed(dir, "-record -demofile='" + demo + "' -crash", exitCode);
    EXPECT_NE(exitCode, 0);
    Buffer buffer;
    // The stream is built on the buffer before there is anything in it; the loading below fills
    // the buffer and sets up the stream. The buffer has to outlive the stream.
    DemoStream stream(buffer);
    int32_t seed = 0, endTick = 0;
    std::vector<DemoJumpPoint> jumps;
    std::string message;
    ASSERT_TRUE(LoadDemoRecording(demo, kOrvoProductVersion, buffer, stream, seed, jumps, endTick, message)) << message;
    // Played to its end, the last record read is the catcher's filler.
    NullSink sink;
    // The tick is far beyond the length of this short run, so one call plays everything. Ending on
    // the filler with no bytes left shows that the recording was closed properly and not cut
    // inside a record.
    stream.ProcessDue(1 << 30, sink);
    EXPECT_FALSE(stream.Stopped()) << stream.StopReason();
    EXPECT_FALSE(stream.ShortCommand());
    EXPECT_EQ(stream.Command(), DEMO_FILLER);
    EXPECT_EQ(stream.BytesLeft(), 0);
}
#endif

}  // namespace
