// The crash report upload: the report server setting, checked before any
// use, and the HTTP multipart POST that carries the report, the user's
// description, the application's fields and an optional demo file (sent in
// pieces as it is read, never held whole).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/crash/http_transfer.hpp"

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

// The demo file attached to a report: sent as it stands on the disk, read
// while it is sent. A file that is missing, unreadable, not a regular file
// or larger than kMaxDemoBytes is sent empty (an empty path).
struct DemoAttachment {
    static constexpr uint64_t kMaxDemoBytes = 64u * 1024u * 1024u;
    std::string path;
    uint64_t size = 0;
};
DemoAttachment CheckDemoAttachment(const std::string& path);

// Whether the file holds the text anywhere; read in blocks, never whole.
bool FileContains(const std::string& path, const std::string& text);

// The multipart boundary: random, and never a part of any value sent (the
// demo file's bytes included).
std::string ChooseMultipartBoundary(const std::map<std::string, std::string>& fields, const CrashUploadTexts& texts,
                                    const DemoAttachment& demo);

// The form body around the demo file's bytes: head, the demo's bytes when
// attachDemo, then tail. The head holds the application's fields in name
// order, then prod, version, usertext, errortitle and errortext, and with
// attachDemo the demo part's header; the tail ends the demo part and closes
// the form. Field names that would break their part header (a quote or a
// line end) are left out.
struct CrashReportBody {
    std::string head;
    std::string tail;
};
CrashReportBody BuildCrashReportBody(const std::string& boundary, const std::map<std::string, std::string>& fields,
                                     const CrashUploadTexts& texts, bool attachDemo);

// The whole request in the pieces it is sent in: the headers (Content-Length
// counts the body only) with the body's head, the demo file read while it
// is sent (when attachDemo and it is not empty), and the body's tail.
std::vector<RequestPiece> BuildCrashReportRequest(const ReportServer& server, const std::string& boundary,
                                                  const CrashReportBody& body, bool attachDemo,
                                                  const DemoAttachment& demo);

}  // namespace Orvo
