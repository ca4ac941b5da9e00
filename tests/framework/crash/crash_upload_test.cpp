// The report server setting and the multipart request of the upload.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/crash/crash_upload.hpp"
#include "platform/files/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace Orvo;

TEST(CrashUploadTest, ReportServerSettingIsChecked)
{
    // Without a port the setting means 80, and the host header then carries the bare name; another
    // port is repeated in the header. A missing path and a lone "/" both give the default path.
    // Ports outside 1 to 65535 or with a letter in them are refused, and so are blanks and line
    // breaks, which would break up the request's lines.
    struct Case {
        const char* setting;
        bool ok;
        const char* host;
        int port;
        const char* hostHeader;
        const char* path;
    } cases[] = {
        {"reports.example.test", true, "reports.example.test", 80, "reports.example.test", "/vimbel_error.php"},
        {"reports.example.test:8080", true, "reports.example.test", 8080, "reports.example.test:8080",
         "/vimbel_error.php"},
        {"http://127.0.0.1:81/crash/submit", true, "127.0.0.1", 81, "127.0.0.1:81", "/crash/submit"},
        {"http://host/", true, "host", 80, "host", "/vimbel_error.php"},
        {"", false, "", 0, "", ""},
        {"https://host", false, "", 0, "", ""},  // no TLS here: never sent in the clear instead
        {"ftp://host", false, "", 0, "", ""},
        {"file:///etc/passwd", false, "", 0, "", ""},
        {"host\r\nX-Injected: 1", false, "", 0, "", ""},
        {"host name", false, "", 0, "", ""},
        {"host:0", false, "", 0, "", ""},
        {"host:65536", false, "", 0, "", ""},
        {"host:8o", false, "", 0, "", ""},
        {"http://host/a b", false, "", 0, "", ""},
        {":80", false, "", 0, "", ""},
    };
    for (const Case& c : cases) {
        ReportServer server;
        EXPECT_EQ(ParseReportServer(c.setting, server), c.ok) << c.setting;
        // For a refused setting the return value is all that counts; what the server object holds
        // then is left open, so the empty columns are not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(server.host, c.host);
        EXPECT_EQ(server.port, c.port);
        EXPECT_EQ(server.hostHeader, c.hostHeader);
        EXPECT_EQ(server.path, c.path);
    }
}

CrashUploadTexts SampleTexts()
{
    // The report ends with a line end of its own. In the body it is followed by the one that
    // closes the part, which is why two stand in a row there.
    CrashUploadTexts t;
    t.productName = "Orvo";
    t.productVersion = "1.2";
    t.userText = "It fell over.";
    t.title = "Exception at 0001:00000010";
    t.report = "Exception: Access Violation\r\n";
    return t;
}

// The request as the server receives it: the pieces in order, a file
// piece read from its file.
std::string Joined(const std::vector<RequestPiece>& pieces)
{
    std::string out;
    for (const RequestPiece& piece : pieces) {
        out += piece.bytes;
        if (!piece.file.empty()) {
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(Platform::ReadWholeFile(piece.file, bytes));
            // The size was taken when the attachment was checked, and Content-Length is built on
            // it. A file of another length would leave the server waiting for bytes or cut the
            // body short.
            EXPECT_EQ(bytes.size(), piece.fileSize);
            out.append(bytes.begin(), bytes.end());
        }
    }
    return out;
}

TEST(CrashUploadTest, BodyHoldsFivePartsInOrderThenTheClosingLine)
{
    // Head and tail are the body on either side of the place for the demo file. Without a demo
    // they join directly, and the tail is just the closing line.
    const CrashReportBody body = BuildCrashReportBody("BOUNDARY", {}, SampleTexts(), false);
    EXPECT_EQ(body.head + body.tail,
              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"prod\"\r\n\r\nOrvo\r\n"
              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"version\"\r\n\r\n1.2\r\n"
              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"usertext\"\r\n\r\nIt fell over.\r\n"
              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"errortitle\"\r\n\r\nException at 0001:00000010\r\n"
              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"errortext\"\r\n\r\nException: Access Violation\r\n\r\n"
              "--BOUNDARY--\r\n");
}

TEST(CrashUploadTest, FieldsComeFirstByNameAndTheDemoFileLast)
{
    TestSupport::TempDir dir;
    // The length is given because of the zero byte inside; without it the text would end after the
    // "D". The zero and the line end also show that the file goes out byte for byte.
    const std::string demoBytes("D\0M\r\n", 5);
    dir.Write("run.dmo", demoBytes);
    const DemoAttachment demo = CheckDemoAttachment(dir.File("run.dmo"));
    ASSERT_EQ(demo.size, 5u);
    // The map hands out its names in sorted order, so "alpha" precedes "zeta" however they were
    // added. The quote in the third name would end the quoted name in the part's header too early,
    // and that field is left out altogether.
    const std::map<std::string, std::string> fields = {{"zeta", "z"}, {"alpha", "a"}, {"bad\"name", "x"}};
    ReportServer server;
    ASSERT_TRUE(ParseReportServer("reports.test", server));
    const CrashReportBody body = BuildCrashReportBody("B", fields, SampleTexts(), true);
    const std::vector<RequestPiece> pieces = BuildCrashReportRequest(server, "B", body, true, demo);
    // The file is a piece of its own: read while it is sent.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[1].file, dir.File("run.dmo"));
    const std::string request = Joined(pieces);
    // The first blank line ends the headers; the 4 steps over its "\r\n\r\n" to the first byte of
    // the body.
    const std::string bodyText = request.substr(request.find("\r\n\r\n") + 4);
    EXPECT_EQ(bodyText.rfind("--B\r\nContent-Disposition: form-data; name=\"alpha\"\r\n\r\na\r\n"
                             "--B\r\nContent-Disposition: form-data; name=\"zeta\"\r\n\r\nz\r\n"
                             "--B\r\nContent-Disposition: form-data; name=\"prod\"",
                             0),
              0u);
    EXPECT_EQ(bodyText.find("bad"), std::string::npos);
    // The part carries a fixed file name, not the "run.dmo" the demo has on disk, so the user's
    // own file names stay out of the request.
    const std::string tail = "--B\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tarvel.dmo\"\r\n"
                             "Content-Type: application/octet-stream\r\n\r\n" +
                             demoBytes + "\r\n--B--\r\n";
    EXPECT_EQ(bodyText.substr(bodyText.size() - tail.size()), tail);
    // The length has to include the 5 bytes of the file, although they are not in memory when the
    // headers are written.
    EXPECT_NE(request.find("Content-Length: " + std::to_string(bodyText.size()) + "\r\n"), std::string::npos);

    // A demo that cannot be sent goes empty: the part is there, no bytes.
    for (const std::string& path : {dir.File("none.dmo"), dir.Path()}) {
        // A missing file and a path that is a folder are treated alike. The two line ends in a row
        // after the part's blank line show a value of length zero.
        const DemoAttachment none = CheckDemoAttachment(path);
        EXPECT_EQ(none.size, 0u) << path;
        const std::string empty = Joined(BuildCrashReportRequest(server, "B", body, true, none));
        EXPECT_NE(empty.find("application/octet-stream\r\n\r\n\r\n--B--\r\n"), std::string::npos) << path;
    }
}

TEST(CrashUploadTest, RequestHeadersCountTheBodyOnly)
{
    ReportServer server;
    ASSERT_TRUE(ParseReportServer("reports.test:8080", server));
    const std::vector<RequestPiece> pieces =
        BuildCrashReportRequest(server, "B", CrashReportBody{"0123456", "789"}, false, DemoAttachment());
    EXPECT_EQ(Joined(pieces),
              "POST /vimbel_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=B\r\n"
              "User-Agent: Mozilla/4.0 (compatible; tarvel)\r\nHost: reports.test:8080\r\n"
              "Content-Length: 10\r\nConnection: close\r\n\r\n0123456789");
}

TEST(CrashUploadTest, BoundaryIsRandomAndNeverInsideAValueOrTheDemo)
{
    CrashUploadTexts texts = SampleTexts();
    // A boundary found inside a value would end that part early on the server, so the choice is
    // made with the fields, the texts and the demo at hand. Two calls with the same input must
    // still differ.
    const std::string first = ChooseMultipartBoundary({}, texts, {});
    const std::string second = ChooseMultipartBoundary({}, texts, {});
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind("---------------------------", 0), 0u);
    for (int i = 0; i < 20; ++i) {
        // Puts a text of exactly the boundary's form into the report, so the value that is
        // searched looks like what is being chosen.
        texts.report = "text " + ChooseMultipartBoundary({}, texts, {}) + " more";
        const std::string chosen = ChooseMultipartBoundary({{"f", "v"}}, texts, {});
        EXPECT_EQ(texts.report.find(chosen), std::string::npos);
    }
}

TEST(CrashUploadTest, AFileIsSearchedAcrossItsReadBlocks)
{
    TestSupport::TempDir dir;
    // The text straddles the first 64 KiB block's end.
    std::string bytes(64 * 1024 - 3, 'x');
    bytes += "needle";
    bytes += std::string(100, 'y');
    dir.Write("big", bytes);
    EXPECT_TRUE(FileContains(dir.File("big"), "needle"));
    EXPECT_TRUE(FileContains(dir.File("big"), "xneedley"));
    // Six of the seven letters match across the block's end and then "y" follows instead of "s". A
    // partial match carried over from one block to the next must not count as found.
    EXPECT_FALSE(FileContains(dir.File("big"), "needles"));
    // A file that cannot be read counts as not containing the text; the caller is not told the
    // difference.
    EXPECT_FALSE(FileContains(dir.File("none"), "x"));
}

}  // namespace
