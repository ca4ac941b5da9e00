// One HTTP/1.x request over a plain TCP connection, run on a worker thread
// while the caller polls a result code. The caller prepares the request
// text (or its pieces, files among them, read while they are sent); the
// transfer resolves the host, connects, sends and reads the response, all
// within an overall deadline. Results pass through the demo stream:
// recorded while a demo is recorded, taken from it (without any connection)
// while one plays back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Platform {
class TcpConnection;
}

namespace Orvo {

// Result codes of a transfer.
enum HttpResult : int32_t {
    HTTP_RESULT_DONE = 0,            // the response was read, status 200
    HTTP_RESULT_IDLE = 1,            // nothing started since construction or Reset
    HTTP_RESULT_RUNNING = 2,
    HTTP_RESULT_NOT_FOUND = 3,       // status 404
    HTTP_RESULT_HTTP_ERROR = 4,      // any status but 200 or 404
    HTTP_RESULT_ABORTED = 5,
    HTTP_RESULT_SOCKET_ERROR = 6,    // no socket, or the socket reported an error
    HTTP_RESULT_UNRESOLVED = 7,      // the host cannot be resolved, or the URL names no valid port
    HTTP_RESULT_CONNECT_FAILED = 8,
    HTTP_RESULT_SEND_FAILED = 9,
    HTTP_RESULT_BAD_RESPONSE = 10,   // no status line, a broken or over-long response, or one cut short
    HTTP_RESULT_TIMED_OUT = 11,      // connected, but the exchange did not end within the deadline
};

// One piece of a request: bytes, or a file whose first fileSize bytes are
// read in blocks while they are sent (a file that then holds fewer bytes
// makes the send fail).
struct RequestPiece {
    std::string bytes;
    std::string file;
    uint64_t fileSize = 0;
};

class HTTPTransfer {
public:
    HTTPTransfer();
    // Aborts and waits for the worker.
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    // The longest a transfer may take from its start to its end, connecting
    // included; a transfer that has not ended then stops (connect failed
    // while still connecting, else timed out).
    static constexpr int kDefaultDeadlineMs = 60000;
    void SetDeadlineMs(int ms) { deadlineMs = ms; }
    int GetDeadlineMs() const { return deadlineMs; }

    // Sends the request (complete HTTP text) to the URL's host and port.
    void SendRequestString(const std::string& url, const std::string& request);
    // Sends the request's pieces in order.
    void SendRequestPieces(const std::string& url, std::vector<RequestPiece> pieces);
    // The result after the demo stream had its say.
    int32_t GetResultCode();
    // Asks the worker to stop; it notices within about 100 ms.
    void Abort();
    // Aborts a running transfer, waits for it and returns to idle with a
    // new transfer id.
    void Reset();
    void WaitForFinish();

    // Read only after GetResultCode returned something other than 2.
    const std::string& GetContent() const { return content; }
    int32_t GetContentLength() const { return contentLength; }
    // The response's status line as it came (empty when none arrived, and
    // for a result taken from a demo).
    const std::string& GetStatusLine() const { return statusLine; }
    // What was wrong with a bad response, in a few words.
    const std::string& GetProblem() const { return problem; }
    // True once the connection to the server was made: a socket error after
    // that broke off an exchange under way, it did not keep one from
    // starting.
    bool WasConnected() const { return connectionMade; }

    // The URL's parts as Prepare split them.
    const std::string& GetScheme() const { return scheme; }
    const std::string& GetHost() const { return host; }
    int32_t GetPort() const { return port; }
    const std::string& GetPath() const { return path; }
    int32_t GetTransferId() const { return transferId; }
    bool IsRunning() const { return running; }

protected:
    void Prepare(const std::string& url);
    void StartTransfer();
    void Worker();
    // Sends every piece (a file's a block at a time): HTTP_RESULT_RUNNING
    // when all went out or a stop came, else the failure's result code.
    int32_t SendPieces(Platform::TcpConnection& connection);
    // Sets timedOut and stopRequested when the deadline passes before the
    // worker has finished.
    void WatchDeadline();
    void SetResult(int32_t code);
    // Records a changed result while recording a demo; takes this
    // transfer's recorded result while playing one back. Returns the result
    // that was recorded or taken (the one the caller is to see).
    int32_t UpdateDemoSync();
    void JoinWorker();

    int32_t transferId = 0;
    std::vector<RequestPiece> request;
    std::string url;
    std::string scheme;
    std::string host;
    int32_t port = 80;
    bool portValid = true;
    std::string path;
    int32_t contentLength = 0;
    std::string content;
    std::string statusLine;
    std::string problem;
    std::atomic<int> deadlineMs{kDefaultDeadlineMs};
    std::atomic<bool> timedOut{false};
    std::atomic<bool> connectionMade{false};
    std::mutex deadlineLock;
    std::condition_variable deadlineWake;
    bool workerDone = false;  // under deadlineLock
    std::atomic<bool> running{false};
    std::atomic<bool> threadStarted{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> aborted{false};
    std::atomic<int32_t> result{HTTP_RESULT_IDLE};
    int32_t lastDemoResult = HTTP_RESULT_IDLE;
    std::thread worker;
};

// A port of one to five digits in 1..65535; false for anything else.
bool ParsePort(const std::string& text, int32_t& port);

// The process-wide transfer that the crash report upload uses.
HTTPTransfer& GetHTTPTransfer();

}  // namespace Orvo
