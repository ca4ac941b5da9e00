// The crash report upload: the report server setting, checked before any
// use, and the HTTP multipart POST that carries the report, the user's
// description, the application's fields and an optional demo file.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Orvo {

// The report server as the setting names it: "host", "host:port" or
// "http://host[:port][/path]".
struct ReportServer {
    std::string host;         // letters, digits, '.', '-' and '_' only
    std::string hostHeader;   // host, and ":port" when one was given
    int32_t port = 80;
    std::string path = "/vimbel_error.php";
};
// False for an empty or unusable setting: another scheme than http (the
// upload has no TLS), a host or path with spaces or control characters, a
// port outside 1..65535.
bool ParseReportServer(const std::string& setting, ReportServer& out);

struct CrashUploadTexts {
    std::string productName;
    std::string productVersion;
    std::string userText;
    std::string title;
    std::string report;
};

// The multipart boundary: random, and never a part of any value sent.
std::string ChooseMultipartBoundary(const std::map<std::string, std::string>& fields, const CrashUploadTexts& texts,
                                    const std::string& demo);

// The form body: the application's fields in name order, then prod,
// version, usertext, errortitle and errortext, the demo file when
// attachDemo, and the closing boundary. Field names that would break their
// part header (a quote or a line end) are left out.
std::string BuildCrashReportBody(const std::string& boundary, const std::map<std::string, std::string>& fields,
                                 const CrashUploadTexts& texts, bool attachDemo, const std::string& demo);

// The whole request: headers (Content-Length counts the body only) and body.
std::string BuildCrashReportRequest(const ReportServer& server, const std::string& boundary, const std::string& body);

}  // namespace Orvo
