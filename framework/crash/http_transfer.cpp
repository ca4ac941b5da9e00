/*
 * Runs one request at a time on a worker thread and hands its end to the polling caller through
 * the atomic result. A send call goes through Prepare, which resets the object and splits the URL,
 * and StartTransfer, which starts Worker; Worker connects, sends the pieces and feeds what it
 * receives to the response parser, while a second thread watches the deadline. Abort, the deadline
 * and SetResult all stop the work through stopRequested. The plain strings are shared without a
 * lock, so they may be read only after the result has left HTTP_RESULT_RUNNING. UpdateDemoSync
 * stands between the result and the caller to record or replay it.
 */
#include "framework/crash/http_transfer.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "framework/app/orvo_app_base.hpp"
#include "framework/crash/http_response_parser.hpp"
#include "platform/files/files.hpp"
#include "platform/system/socket.hpp"

namespace Orvo {

namespace {

// Ids tie results to transfers in the demo stream, so playback has to take them in the same order
// as the recording. Construction, Reset and Prepare each take one: the first request of the first
// transfer runs under id 3.
std::atomic<int32_t> gNextTransferId{1};

// A file of a request is read and sent in blocks of this size.
constexpr size_t kFileBlockSize = 64 * 1024;

int32_t NextTransferId() { return gNextTransferId.fetch_add(1); }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int32_t StatusResult(Platform::SocketStatus status, int32_t otherwise)
{
    switch (status) {
    case Platform::SocketStatus::NoSocket: return HTTP_RESULT_SOCKET_ERROR;
    case Platform::SocketStatus::Unresolved: return HTTP_RESULT_UNRESOLVED;
    case Platform::SocketStatus::Refused: return HTTP_RESULT_CONNECT_FAILED;
    case Platform::SocketStatus::Reset:
    case Platform::SocketStatus::SendFailed: return HTTP_RESULT_SEND_FAILED;
    default: return otherwise;
    }
}

}  // namespace

// Five digits at most keep the value within 99999, so it cannot overflow before the range check.
// On failure port is left as it was; "08080" gives 8080, "65536" fails.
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

// A thread that has ended stays joinable until it is joined, and assigning to or destroying a
// joinable std::thread ends the program.
void HTTPTransfer::JoinWorker()
{
    if (worker.joinable())
        worker.join();
}

// Two flags, because stopRequested is also set by the deadline and by SetResult; aborted lets
// Worker tell the caller's stop from those.
void HTTPTransfer::Abort()
{
    aborted = true;
    stopRequested = true;
}

void HTTPTransfer::Reset()
{
    // Only a real worker is waited for: a replayed transfer may keep running set until its
    // recorded result comes. The fields below are cleared after the join, when no worker can write
    // them any more.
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
    statusLine.clear();
    problem.clear();
    stopRequested = false;
    aborted = false;
    timedOut = false;
    url.clear();
    request.clear();
    path.clear();
}

void HTTPTransfer::WaitForFinish()
{
    // The sync inside the loop is what ends the wait during playback, where UpdateDemoSync clears
    // running.
    while (running) {
        UpdateDemoSync();
        SleepMs(20);
    }
    JoinWorker();
    // The worker may have ended during the last pause: its final result
    // goes into a recorded demo before the caller goes on.
    UpdateDemoSync();
}

void HTTPTransfer::SetResult(int32_t code)
{
    result = code;
    stopRequested = true;
}

// For "h:8080/up" there is no "//", so the scheme stays empty; the slash at index 6 gives host
// "h:8080" and path "/up", and the colon then splits off port 8080. A bad port is only noted in
// portValid; StartTransfer turns it into a result.
void HTTPTransfer::Prepare(const std::string& newUrl)
{
    Reset();
    transferId = NextTransferId();
    url = newUrl;
    stopRequested = false;
    aborted = false;
    result = HTTP_RESULT_RUNNING;
    content.clear();
    statusLine.clear();
    problem.clear();
    timedOut = false;
    connectionMade = false;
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
    std::vector<RequestPiece> pieces(1);
    pieces[0].bytes = newRequest;
    SendRequestPieces(newUrl, std::move(pieces));
}

void HTTPTransfer::SendRequestPieces(const std::string& newUrl, std::vector<RequestPiece> pieces)
{
    Prepare(newUrl);
    // Set after Prepare, whose Reset clears the request.
    request = std::move(pieces);
    StartTransfer();
}

void HTTPTransfer::StartTransfer()
{
    // Set before the thread exists, so that a WaitForFinish called right after the start does not
    // return early.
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

// The deadline is fixed when this thread starts; a later SetDeadlineMs applies to the next
// transfer. The wait tests workerDone itself, so a worker that finished before the wait began is
// noticed as well.
void HTTPTransfer::WatchDeadline()
{
    std::unique_lock<std::mutex> lock(deadlineLock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs.load());
    if (!deadlineWake.wait_until(lock, deadline, [this] { return workerDone; })) {
        timedOut = true;
        stopRequested = true;
    }
}

// HTTP_RESULT_RUNNING does not tell a complete send from a stopped one, so the caller also has to
// look at stopRequested.
int32_t HTTPTransfer::SendPieces(Platform::TcpConnection& connection)
{
    std::string block;
    for (const RequestPiece& piece : request) {
        if (stopRequested)
            return HTTP_RESULT_RUNNING;
        Platform::SocketStatus sent = connection.SendAll(piece.bytes, stopRequested);
        if (sent == Platform::SocketStatus::Ok && !piece.file.empty()) {
            // The file goes out a block at a time: it is never held whole.
            FILE* file = Platform::OpenFile(piece.file, "rb");
            if (file == nullptr) {
                problem = "the file " + piece.file + " could not be read";
                return HTTP_RESULT_SEND_FAILED;
            }
            uint64_t left = piece.fileSize;
            while (left > 0 && sent == Platform::SocketStatus::Ok && !stopRequested) {
                // A fileSize of 150000 goes out as 65536, 65536 and 18928 bytes. A file that has
                // grown since is cut at fileSize.
                block.resize(size_t(std::min<uint64_t>(left, kFileBlockSize)));
                const size_t got = std::fread(block.data(), 1, block.size(), file);
                if (got == 0)
                    break;
                block.resize(got);
                sent = connection.SendAll(block, stopRequested);
                left -= got;
            }
            std::fclose(file);
            if (sent == Platform::SocketStatus::Ok && left > 0 && !stopRequested) {
                problem = "the file " + piece.file + " became shorter while it was sent";
                return HTTP_RESULT_SEND_FAILED;
            }
        }
        if (sent == Platform::SocketStatus::Stopped || stopRequested)
            return HTTP_RESULT_RUNNING;
        if (sent != Platform::SocketStatus::Ok)
            return StatusResult(sent, HTTP_RESULT_SEND_FAILED);
    }
    return HTTP_RESULT_RUNNING;
}

void HTTPTransfer::Worker()
{
    {
        // Cleared before the watchdog starts: a true left by the previous transfer would end the
        // watch at once.
        std::lock_guard<std::mutex> lock(deadlineLock);
        workerDone = false;
    }
    std::thread watchdog([this] { WatchDeadline(); });

    Platform::TcpConnection connection;
    HttpResponseParser parser;
    const Platform::SocketStatus connected = connection.Connect(host, port, stopRequested);
    // A deadline that passes while connecting is a connection that could
    // not be made; one the server reset at once was made, and broke off
    // before the request went out.
    const bool wasConnected = connected == Platform::SocketStatus::Ok || connected == Platform::SocketStatus::Reset;
    connectionMade = wasConnected;
    if (connected != Platform::SocketStatus::Ok && !stopRequested)
        SetResult(StatusResult(connected, HTTP_RESULT_CONNECT_FAILED));

    if (!stopRequested) {
        const int32_t sent = SendPieces(connection);
        if (sent != HTTP_RESULT_RUNNING && !stopRequested)
            SetResult(sent);
    }
    request.clear();

    // Kept apart from result, so that the caller does not see the end before the content has been
    // copied.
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
    {
        // Changed under the lock so the watchdog cannot miss it between its test and its wait.
        // After the join below timedOut no longer changes.
        std::lock_guard<std::mutex> lock(deadlineLock);
        workerDone = true;
    }
    deadlineWake.notify_all();
    watchdog.join();

    // Written only while no result has been given: the caller reads them
    // once the result has left 2.
    if (result == HTTP_RESULT_RUNNING) {
        contentLength = int32_t(parser.ContentLength());
        content = parser.Content();
        statusLine = parser.StatusLine();
        problem = parser.Problem();
    }

    // The body and its length are in place before the result leaves 2. An
    // answer that was complete before the deadline stands.
    if (aborted)
        SetResult(HTTP_RESULT_ABORTED);
    else if (result == HTTP_RESULT_RUNNING && outcome != HTTP_RESULT_RUNNING)
        SetResult(outcome);
    else if (result == HTTP_RESULT_RUNNING && timedOut)
        SetResult(wasConnected ? HTTP_RESULT_TIMED_OUT : HTTP_RESULT_CONNECT_FAILED);
    else if (result == HTTP_RESULT_RUNNING)
        SetResult(HTTP_RESULT_BAD_RESPONSE);
    threadStarted = false;
    running = false;
}

int32_t HTTPTransfer::GetResultCode() { return UpdateDemoSync(); }

int32_t HTTPTransfer::UpdateDemoSync()
{
    OrvoAppBase* app = gAppBase;
    if (app == nullptr)
        return result;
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
        return result;
    }
    // The worker may change the result at any moment: it is read once, and
    // the value recorded is the value the caller gets.
    const int32_t now = result;
    // Only changes are recorded. While the transfer runs, an empty string stands in for content,
    // which the worker may be writing.
    if (app->recordingDemo && now != lastDemoResult) {
        app->demoStream.RecordHttpResult(app->updateCount, transferId, now,
                                         now == HTTP_RESULT_RUNNING ? std::string() : content);
        lastDemoResult = now;
    }
    return now;
}

HTTPTransfer& GetHTTPTransfer()
{
    // Built on the first call, which is also when it takes its first id; its destructor aborts and
    // waits at program exit.
    static HTTPTransfer transfer;
    return transfer;
}

}  // namespace Orvo
