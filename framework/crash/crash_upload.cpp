/*
 * Checks a report server setting and a demo file, and builds from them the multipart POST as a
 * list of pieces to send. The boundary is chosen once the texts and the demo are known, because it
 * must occur in none of them; the body is built around it, and the request last, because
 * Content-Length needs the finished body. The body and the request must be given the same
 * attachDemo and boundary, or the announced length and the parts would not match. Nothing here
 * opens a connection.
 */
#include "framework/crash/crash_upload.hpp"

#include "framework/crash/http_transfer.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <random>

#include "platform/files/files.hpp"

namespace Orvo {

namespace {

bool IsHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// The header begins with the line end that finishes the boundary line and ends with its own, so
// the "\r\n" added here makes the blank line before the value. The last "\r\n" belongs to the next
// boundary, not to the value.
void AppendPart(std::string& body, const std::string& boundary, const std::string& header, const std::string& value)
{
    body += "--" + boundary + header + "\r\n" + value + "\r\n";
}

std::string FieldHeader(const std::string& name)
{
    return "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n";
}

}  // namespace

// "reports:8080/in" gives the host "reports", the port 8080, the host header "reports:8080" and
// the path "/in". On false, out may be partly filled and must not be used.
bool ParseReportServer(const std::string& setting, ReportServer& out)
{
    out = ReportServer();
    std::string rest = setting;
    const size_t scheme = rest.find("://");
    if (scheme != std::string::npos) {
        // The whole text before "://" is compared, case included, so "https" and "HTTP" are both
        // refused.
        if (rest.compare(0, scheme, "http") != 0)
            return false;
        rest = rest.substr(scheme + 3);
    }
    const size_t slash = rest.find('/');
    std::string hostPort = rest.substr(0, slash);
    // A lone "/" at the end does not count as a path: "reports/" keeps the default one.
    if (slash != std::string::npos && slash + 1 < rest.size()) {
        out.path = rest.substr(slash);
        // The path is put into the request line as it stands, where a space would split the line
        // and a line end would finish it.
        for (char c : out.path)
            if (uint8_t(c) <= ' ' || uint8_t(c) >= 0x7F)
                return false;
    }
    const size_t colon = hostPort.find(':');
    out.host = hostPort.substr(0, colon);
    if (out.host.empty())
        return false;
    for (char c : out.host)
        if (!IsHostCharacter(c))
            return false;
    if (colon != std::string::npos && !ParsePort(hostPort.substr(colon + 1), out.port))
        return false;
    out.hostHeader = hostPort;
    return true;
}

DemoAttachment CheckDemoAttachment(const std::string& path)
{
    DemoAttachment demo;
    if (path.empty())
        return demo;
    FILE* file = Platform::OpenFile(path, "rb");
    if (file == nullptr)
        return demo;
    struct stat info {};
    // The size taken here is the one later counted in Content-Length. An empty file fails the test
    // too and leaves the path empty.
    if (::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        uint64_t(info.st_size) <= DemoAttachment::kMaxDemoBytes) {
        demo.path = path;
        demo.size = uint64_t(info.st_size);
    }
    std::fclose(file);
    return demo;
}

bool FileContains(const std::string& path, const std::string& text)
{
    if (text.empty())
        return true;
    FILE* file = Platform::OpenFile(path, "rb");
    if (file == nullptr)
        return false;
    // Each block is searched with the end of the one before it, so a text
    // that straddles two blocks is found.
    constexpr size_t kBlock = 64 * 1024;
    std::string window;
    std::string block(kBlock, '\0');
    bool found = false;
    for (;;) {
        const size_t got = std::fread(block.data(), 1, kBlock, file);
        if (got == 0)
            break;
        // The last block may be short; past got bytes it still holds the previous block's text.
        window.append(block, 0, got);
        if (window.find(text) != std::string::npos) {
            found = true;
            break;
        }
        // One character less than the text is kept: for a text of 10, the last 9. That is enough
        // for a match that straddles the blocks and too little to hold a whole one. A shorter
        // window is kept entire, which also keeps the subtraction from wrapping.
        if (window.size() >= text.size())
            window.erase(0, window.size() - (text.size() - 1));
    }
    std::fclose(file);
    return found;
}

std::string ChooseMultipartBoundary(const std::map<std::string, std::string>& fields, const CrashUploadTexts& texts,
                                    const DemoAttachment& demo)
{
    std::random_device device;
    for (;;) {
        // Sixteen hex digits and the terminator.
        char tail[17];
        std::snprintf(tail, sizeof(tail), "%08x%08x", unsigned(device()), unsigned(device()));
        const std::string boundary = std::string("---------------------------") + tail;
        bool clash = false;
        for (const std::string* value :
             {&texts.productName, &texts.productVersion, &texts.userText, &texts.title, &texts.report})
            clash = clash || value->find(boundary) != std::string::npos;
        for (const auto& [name, value] : fields)
            clash = clash || value.find(boundary) != std::string::npos || name.find(boundary) != std::string::npos;
        // The file is read only when the strings are free of the boundary, since this is the
        // costly test. A clash anywhere draws a new boundary.
        if (!clash && demo.size > 0)
            clash = FileContains(demo.path, boundary);
        if (!clash)
            return boundary;
    }
}

CrashReportBody BuildCrashReportBody(const std::string& boundary, const std::map<std::string, std::string>& fields,
                                     const CrashUploadTexts& texts, bool attachDemo)
{
    CrashReportBody body;
    for (const auto& [name, value] : fields) {
        if (name.find_first_of("\"\r\n") != std::string::npos)
            continue;
        AppendPart(body.head, boundary, FieldHeader(name), value);
    }
    AppendPart(body.head, boundary, FieldHeader("prod"), texts.productName);
    AppendPart(body.head, boundary, FieldHeader("version"), texts.productVersion);
    AppendPart(body.head, boundary, FieldHeader("usertext"), texts.userText);
    AppendPart(body.head, boundary, FieldHeader("errortitle"), texts.title);
    AppendPart(body.head, boundary, FieldHeader("errortext"), texts.report);
    if (attachDemo) {
        // The demo part: its header here, its bytes between head and tail.
        body.head += "--" + boundary +
                     "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tarvel.dmo\"\r\n"
                     "Content-Type: application/octet-stream\r\n\r\n";
        // Ends the demo's bytes, so that the closing boundary added below starts on a line of its
        // own.
        body.tail = "\r\n";
    }
    body.tail += "--" + boundary + "--\r\n";
    return body;
}

std::vector<RequestPiece> BuildCrashReportRequest(const ReportServer& server, const std::string& boundary,
                                                  const CrashReportBody& body, bool attachDemo,
                                                  const DemoAttachment& demo)
{
    const uint64_t demoBytes = attachDemo ? demo.size : 0;
    // A head of 900 bytes, a demo of 5000 and a tail of 50 give 5950. An attached demo of size 0
    // adds nothing here and gets no piece below, but its part header stays in the head, so the
    // form carries an empty file.
    const uint64_t length = body.head.size() + demoBytes + body.tail.size();
    std::vector<RequestPiece> pieces(1);
    pieces[0].bytes = "POST " + server.path + " HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + boundary +
                      "\r\nUser-Agent: Mozilla/4.0 (compatible; tarvel)\r\n" + "Host: " + server.hostHeader +
                      "\r\n" + "Content-Length: " + std::to_string(length) + "\r\n" + "Connection: close\r\n" +
                      "\r\n" + body.head;
    if (demoBytes > 0) {
        RequestPiece file;
        file.file = demo.path;
        file.fileSize = demoBytes;
        pieces.push_back(std::move(file));
    }
    RequestPiece tail;
    tail.bytes = body.tail;
    pieces.push_back(std::move(tail));
    return pieces;
}

}  // namespace Orvo
