// Reads an HTTP/1.x response as its bytes arrive: the status line, the
// headers, then the body by Content-Length, chunked transfer coding or up to
// the end of the connection. The body, each header line, the number of
// header lines and their total size are capped, and a response that stops
// short or breaks the format is an error, never a finished transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Orvo {

class HttpResponseParser {
public:
    // The largest body taken, the longest header line, the most header
    // lines and the most bytes of status line and headers together.
    static constexpr size_t kMaxBody = 16u * 1024u * 1024u;
    static constexpr size_t kMaxHeaderLine = 8192;
    static constexpr size_t kMaxHeaderLines = 100;
    static constexpr size_t kMaxHeaderBytes = 64u * 1024u;

    enum class Outcome {
        NeedMore,     // the response goes on
        Finished,     // status 200 and the whole body read
        NotFound,     // status 404 (the body is not read)
        OtherStatus,  // any status but 200 or 404
        Malformed,    // no status line, a broken header or chunk, a body over the cap, or cut short
    };

    // Takes the next bytes of the response; the outcome stays once it is
    // not NeedMore, and later bytes are ignored.
    Outcome Feed(const char* data, size_t size);
    // The server closed the connection: a body read to the close finishes,
    // anything else still expected makes the response malformed.
    Outcome ConnectionClosed();

    Outcome GetOutcome() const { return mOutcome; }
    // The status line as the server sent it ("HTTP/1.1 302 Found"); empty
    // before it has arrived or when it was not one.
    const std::string& StatusLine() const { return mStatusLine; }
    // Why the response is Malformed, in a few words ("more than 100 header
    // lines"); empty otherwise.
    const std::string& Problem() const { return mProblem; }
    const std::string& Content() const { return mContent; }
    // The Content-Length header's value; 0 when there was none.
    int64_t ContentLength() const { return mContentLength; }

private:
    enum class Stage { StatusLine, Headers, LengthBody, ChunkSize, ChunkData, ChunkEnd, BodyToClose, Done };

    // One step over the pending bytes; false when more bytes are needed.
    bool Step();
    // The next "\r\n"-ended line from the pending bytes; false when it has
    // not arrived (or, over the line limit, the response is malformed).
    bool TakeLine(std::string& line);
    void TakeStatusLine(const std::string& line);
    void HeaderLine(const std::string& line);
    void ChunkSizeLine(const std::string& line);
    // Moves up to count pending bytes into the body; returns how many.
    size_t TakeBody(size_t count);
    void End(Outcome outcome);
    void Fail(const std::string& problem);

    Stage mStage = Stage::StatusLine;
    Outcome mOutcome = Outcome::NeedMore;
    std::string mPending;
    size_t mPos = 0;  // read position in mPending
    std::string mContent;
    std::string mStatusLine;
    std::string mProblem;
    size_t mHeaderLines = 0;
    size_t mHeaderBytes = 0;
    int64_t mContentLength = 0;
    bool mHaveLength = false;
    bool mChunked = false;
    uint64_t mRemaining = 0;  // of the announced length or the current chunk
};

}  // namespace Orvo
