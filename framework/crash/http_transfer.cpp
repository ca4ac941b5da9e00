#include "framework/crash/http_transfer.hpp"

#include <chrono>
#include <cstdlib>

#include "framework/app/orvo_app_base.hpp"
#include "framework/crash/http_response_parser.hpp"
#include "platform/socket.hpp"

namespace Orvo {

namespace {

std::atomic<int32_t> gNextTransferId{1};

int32_t NextTransferId() { return gNextTransferId.fetch_add(1); }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int32_t StatusResult(Platform::SocketStatus status, int32_t otherwise)
{
    switch (status) {
    case Platform::SocketStatus::NoSocket: return HTTP_RESULT_SOCKET_ERROR;
    case Platform::SocketStatus::Unresolved: return HTTP_RESULT_UNRESOLVED;
    case Platform::SocketStatus::Refused: return HTTP_RESULT_CONNECT_FAILED;
    case Platform::SocketStatus::SendFailed: return HTTP_RESULT_SEND_FAILED;
    default: return otherwise;
    }
}

}  // namespace

bool ParsePort(const std::string& text, int32_t& port)
{
    if (text.empty() || text.size() > 5)
        return false;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

HTTPTransfer::HTTPTransfer() : transferId(NextTransferId()) {}

HTTPTransfer::~HTTPTransfer()
{
    Abort();
    // A replayed transfer has no worker to wait for.
    if (threadStarted)
        while (running)
            SleepMs(20);
    JoinWorker();
}

void HTTPTransfer::JoinWorker()
{
    if (worker.joinable())
        worker.join();
}

void HTTPTransfer::Abort()
{
    aborted = true;
    stopRequested = true;
}

void HTTPTransfer::Reset()
{
    if (threadStarted) {
        Abort();
        WaitForFinish();
    }
    JoinWorker();
    running = false;
    transferId = NextTransferId();
    result = HTTP_RESULT_IDLE;
    lastDemoResult = HTTP_RESULT_IDLE;
    content.clear();
    stopRequested = false;
    aborted = false;
    url.clear();
    request.clear();
    path.clear();
}

void HTTPTransfer::WaitForFinish()
{
    while (running) {
        UpdateDemoSync();
        SleepMs(20);
    }
    JoinWorker();
}

void HTTPTransfer::SetResult(int32_t code)
{
    result = code;
    stopRequested = true;
}

void HTTPTransfer::Prepare(const std::string& newUrl)
{
    Reset();
    transferId = NextTransferId();
    url = newUrl;
    stopRequested = false;
    aborted = false;
    result = HTTP_RESULT_RUNNING;
    content.clear();
    contentLength = 0;
    port = 80;
    portValid = true;
    scheme.clear();

    size_t hostStart = 0;
    const size_t slashes = url.find("//");
    if (slashes != std::string::npos) {
        scheme = slashes > 0 ? url.substr(0, slashes - 1) : std::string();
        hostStart = slashes + 2;
    }
    const size_t slash = url.find('/', hostStart);
    if (slash == std::string::npos) {
        host = url.substr(hostStart);
        path.assign(1, '/');  // (a plain "/" assignment trips a false -Wrestrict in g++ 12)
    } else {
        host = url.substr(hostStart, slash - hostStart);
        path = url.substr(slash);
    }
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
        portValid = ParsePort(host.substr(colon + 1), port);
        host = host.substr(0, colon);
    }
}

void HTTPTransfer::SendRequestString(const std::string& newUrl, const std::string& newRequest)
{
    Prepare(newUrl);
    request = newRequest;
    StartTransfer();
}

void HTTPTransfer::StartTransfer()
{
    running = true;
    // While a demo plays back the result comes from the recording.
    if (gAppBase != nullptr && gAppBase->playingDemo)
        return;
    if (!portValid) {
        result = HTTP_RESULT_UNRESOLVED;
        running = false;
        return;
    }
    JoinWorker();
    threadStarted = true;
    worker = std::thread([this] { Worker(); });
}

void HTTPTransfer::Worker()
{
    Platform::TcpConnection connection;
    HttpResponseParser parser;
    const Platform::SocketStatus connected = connection.Connect(host, port, stopRequested);
    if (connected != Platform::SocketStatus::Ok && !stopRequested)
        SetResult(StatusResult(connected, HTTP_RESULT_CONNECT_FAILED));

    if (!stopRequested) {
        const Platform::SocketStatus sent = connection.SendAll(request, stopRequested);
        if (sent != Platform::SocketStatus::Ok && !stopRequested)
            SetResult(StatusResult(sent, HTTP_RESULT_SEND_FAILED));
        request.clear();
    }

    int32_t outcome = HTTP_RESULT_RUNNING;
    char chunk[4096];
    while (!stopRequested && outcome == HTTP_RESULT_RUNNING) {
        size_t received = 0;
        const Platform::SocketStatus status = connection.Receive(chunk, sizeof(chunk), received, stopRequested);
        HttpResponseParser::Outcome parsed;
        if (status == Platform::SocketStatus::Ok)
            parsed = parser.Feed(chunk, received);
        else if (status == Platform::SocketStatus::Closed)
            parsed = parser.ConnectionClosed();
        else if (status == Platform::SocketStatus::Stopped)
            break;
        else {
            SetResult(StatusResult(status, HTTP_RESULT_SOCKET_ERROR));
            break;
        }
        switch (parsed) {
        case HttpResponseParser::Outcome::NeedMore: break;
        case HttpResponseParser::Outcome::Finished: outcome = HTTP_RESULT_DONE; break;
        case HttpResponseParser::Outcome::NotFound: outcome = HTTP_RESULT_NOT_FOUND; break;
        case HttpResponseParser::Outcome::OtherStatus: outcome = HTTP_RESULT_HTTP_ERROR; break;
        case HttpResponseParser::Outcome::Malformed: outcome = HTTP_RESULT_BAD_RESPONSE; break;
        }
    }
    connection.Close();
    if (result == HTTP_RESULT_RUNNING) {
        contentLength = int32_t(parser.ContentLength());
        content = parser.Content();
    }

    // The body and its length are in place before the result leaves 2.
    if (aborted)
        SetResult(HTTP_RESULT_ABORTED);
    else if (result == HTTP_RESULT_RUNNING)
        SetResult(outcome == HTTP_RESULT_RUNNING ? HTTP_RESULT_BAD_RESPONSE : outcome);
    threadStarted = false;
    running = false;
}

int32_t HTTPTransfer::GetResultCode()
{
    UpdateDemoSync();
    return result;
}

void HTTPTransfer::UpdateDemoSync()
{
    OrvoAppBase* app = gAppBase;
    if (app == nullptr)
        return;
    if (app->playingDemo) {
        int recorded = 0;
        std::string recordedContent;
        if (app->demoStream.PlayHttpResult(app->updateCount, transferId, recorded, recordedContent)) {
            result = recorded;
            content = recordedContent;
            lastDemoResult = recorded;
        }
        // A replayed transfer has ended once its recorded result is final.
        if (!threadStarted && result != HTTP_RESULT_RUNNING)
            running = false;
    } else if (app->recordingDemo && result != lastDemoResult) {
        const int32_t now = result;
        app->demoStream.RecordHttpResult(app->updateCount, transferId, now,
                                         now == HTTP_RESULT_RUNNING ? std::string() : content);
        lastDemoResult = now;
    }
}

HTTPTransfer& GetHTTPTransfer()
{
    static HTTPTransfer transfer;
    return transfer;
}

}  // namespace Orvo
