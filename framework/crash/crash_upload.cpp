#include "framework/crash/crash_upload.hpp"

#include "framework/crash/http_transfer.hpp"

#include <cstdio>
#include <random>

namespace Orvo {

namespace {

bool IsHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

void AppendPart(std::string& body, const std::string& boundary, const std::string& header, const std::string& value)
{
    body += "--" + boundary + header + "\r\n" + value + "\r\n";
}

std::string FieldHeader(const std::string& name)
{
    return "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n";
}

}  // namespace

bool ParseReportServer(const std::string& setting, ReportServer& out)
{
    out = ReportServer();
    std::string rest = setting;
    const size_t scheme = rest.find("://");
    if (scheme != std::string::npos) {
        if (rest.compare(0, scheme, "http") != 0)
            return false;
        rest = rest.substr(scheme + 3);
    }
    const size_t slash = rest.find('/');
    std::string hostPort = rest.substr(0, slash);
    if (slash != std::string::npos && slash + 1 < rest.size()) {
        out.path = rest.substr(slash);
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

std::string ChooseMultipartBoundary(const std::map<std::string, std::string>& fields, const CrashUploadTexts& texts,
                                    const std::string& demo)
{
    std::random_device device;
    for (;;) {
        char tail[17];
        std::snprintf(tail, sizeof(tail), "%08x%08x", unsigned(device()), unsigned(device()));
        const std::string boundary = std::string("---------------------------") + tail;
        bool clash = demo.find(boundary) != std::string::npos;
        for (const std::string* value :
             {&texts.productName, &texts.productVersion, &texts.userText, &texts.title, &texts.report})
            clash = clash || value->find(boundary) != std::string::npos;
        for (const auto& [name, value] : fields)
            clash = clash || value.find(boundary) != std::string::npos || name.find(boundary) != std::string::npos;
        if (!clash)
            return boundary;
    }
}

std::string BuildCrashReportBody(const std::string& boundary, const std::map<std::string, std::string>& fields,
                                 const CrashUploadTexts& texts, bool attachDemo, const std::string& demo)
{
    std::string body;
    for (const auto& [name, value] : fields) {
        if (name.find_first_of("\"\r\n") != std::string::npos)
            continue;
        AppendPart(body, boundary, FieldHeader(name), value);
    }
    AppendPart(body, boundary, FieldHeader("prod"), texts.productName);
    AppendPart(body, boundary, FieldHeader("version"), texts.productVersion);
    AppendPart(body, boundary, FieldHeader("usertext"), texts.userText);
    AppendPart(body, boundary, FieldHeader("errortitle"), texts.title);
    AppendPart(body, boundary, FieldHeader("errortext"), texts.report);
    if (attachDemo)
        AppendPart(body, boundary,
                   "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tarvel.dmo\"\r\n"
                   "Content-Type: application/octet-stream\r\n",
                   demo);
    body += "--" + boundary + "--\r\n";
    return body;
}

std::string BuildCrashReportRequest(const ReportServer& server, const std::string& boundary, const std::string& body)
{
    char length[32];
    std::snprintf(length, sizeof(length), "%d", int(body.size()));
    return "POST " + server.path + " HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + boundary +
           "\r\nUser-Agent: Mozilla/4.0 (compatible; tarvel)\r\n" + "Host: " + server.hostHeader + "\r\n" +
           "Content-Length: " + length + "\r\n" + "Connection: close\r\n" + "\r\n" + body;
}

}  // namespace Orvo
