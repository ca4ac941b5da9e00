// The report server setting and the multipart request of the upload.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "framework/crash/crash_upload.hpp"

namespace {

using namespace Orvo;

TEST(CrashUploadTest, ReportServerSettingIsChecked)
{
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
    CrashUploadTexts t;
    t.productName = "Orvo";
    t.productVersion = "1.2";
    t.userText = "It fell over.";
    t.title = "Exception at 0001:00000010";
    t.report = "Exception: Access Violation\r\n";
    return t;
}

TEST(CrashUploadTest, BodyHoldsFivePartsInOrderThenTheClosingLine)
{
    const std::string b = "BOUNDARY";
    const std::string body = BuildCrashReportBody(b, {}, SampleTexts(), false, "");
    EXPECT_EQ(body,
              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"prod\"\r\n\r\nOrvo\r\n"
              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"version\"\r\n\r\n1.2\r\n"
              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"usertext\"\r\n\r\nIt fell over.\r\n"
              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"errortitle\"\r\n\r\nException at 0001:00000010\r\n"
              "--BOUNDARY\r\nContent-Disposition: form-data; name=\"errortext\"\r\n\r\nException: Access Violation\r\n\r\n"
              "--BOUNDARY--\r\n");
}

TEST(CrashUploadTest, FieldsComeFirstByNameAndTheDemoLast)
{
    const std::map<std::string, std::string> fields = {{"zeta", "z"}, {"alpha", "a"}, {"bad\"name", "x"}};
    const std::string demo("D\0M\r\n", 5);
    const std::string body = BuildCrashReportBody("B", fields, SampleTexts(), true, demo);
    EXPECT_EQ(body.rfind("--B\r\nContent-Disposition: form-data; name=\"alpha\"\r\n\r\na\r\n"
                         "--B\r\nContent-Disposition: form-data; name=\"zeta\"\r\n\r\nz\r\n"
                         "--B\r\nContent-Disposition: form-data; name=\"prod\"",
                         0),
              0u);
    EXPECT_EQ(body.find("bad"), std::string::npos);
    const std::string tail = "--B\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tarvel.dmo\"\r\n"
                             "Content-Type: application/octet-stream\r\n\r\n" +
                             demo + "\r\n--B--\r\n";
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
}

TEST(CrashUploadTest, RequestHeadersCountTheBodyOnly)
{
    ReportServer server;
    ASSERT_TRUE(ParseReportServer("reports.test:8080", server));
    const std::string request = BuildCrashReportRequest(server, "B", "0123456789");
    EXPECT_EQ(request,
              "POST /vimbel_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=B\r\n"
              "User-Agent: Mozilla/4.0 (compatible; tarvel)\r\nHost: reports.test:8080\r\n"
              "Content-Length: 10\r\nConnection: close\r\n\r\n0123456789");
}

TEST(CrashUploadTest, BoundaryIsRandomAndNeverInsideAValue)
{
    CrashUploadTexts texts = SampleTexts();
    const std::string first = ChooseMultipartBoundary({}, texts, "");
    const std::string second = ChooseMultipartBoundary({}, texts, "");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind("---------------------------", 0), 0u);
    for (int i = 0; i < 20; ++i) {
        texts.report = "text " + ChooseMultipartBoundary({}, texts, "") + " more";
        const std::string chosen = ChooseMultipartBoundary({{"f", "v"}}, texts, "demo");
        EXPECT_EQ(texts.report.find(chosen), std::string::npos);
    }
}

}  // namespace
