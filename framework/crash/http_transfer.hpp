// One HTTP/1.x request over a plain TCP connection, run on a worker thread
// while the caller polls a result code. The caller prepares the request
// text; the transfer resolves the host, connects, sends and reads the
// response. Results pass through the demo stream: recorded while a demo is
// recorded, taken from it (without any connection) while one plays back.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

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
};

class HTTPTransfer {
public:
    HTTPTransfer();
    // Aborts and waits for the worker.
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    // Sends the request (complete HTTP text) to the URL's host and port.
    void SendRequestString(const std::string& url, const std::string& request);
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
    void SetResult(int32_t code);
    // Records a changed result while recording a demo; takes this
    // transfer's recorded result while playing one back.
    void UpdateDemoSync();
    void JoinWorker();

    int32_t transferId = 0;
    std::string request;
    std::string url;
    std::string scheme;
    std::string host;
    int32_t port = 80;
    bool portValid = true;
    std::string path;
    int32_t contentLength = 0;
    std::string content;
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
