/*
 * Turns response bytes into an outcome with a state machine that works however the network splits
 * them. Feed appends to the pending bytes and repeats Step until a stage has to wait or an outcome
 * is set; the stages share the read position mPos and choose what follows them. Lines come through
 * TakeLine and body bytes through TakeBody, which keep the running totals within their limits. The
 * outcome is set in End alone, and after that Feed and ConnectionClosed change nothing.
 */
#include "framework/crash/http_response_parser.hpp"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace Orvo {

namespace {

// The header's value when the line carries that header (name compared
// without regard to case, as header names are).
bool HeaderValue(const std::string& line, const char* name, std::string& value)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    std::string key = line.substr(0, colon);
    // The sizes are compared first because strncasecmp looks at key.size() characters only:
    // without that, the key "Content" would pass for "Content-Length".
    if (key.size() != std::char_traits<char>::length(name) || ::strncasecmp(key.c_str(), name, key.size()) != 0)
        return false;
    size_t begin = colon + 1;
    size_t end = line.size();
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t'))
        ++begin;
    while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    value = line.substr(begin, end - begin);
    return true;
}

// An unsigned number in the base, at most limit; false on anything else.
bool ParseUnsigned(const std::string& text, int base, uint64_t limit, uint64_t& value)
{
    if (text.empty())
        return false;
    value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * uint64_t(base) + uint64_t(digit);
        // Checked after each digit, so the value is at most limit before it is multiplied again
        // and cannot wrap: with the 16 MiB cap the largest step is 16777216 * 16 + 15.
        if (value > limit)
            return false;
    }
    return true;
}

}  // namespace

HttpResponseParser::Outcome HttpResponseParser::Feed(const char* data, size_t size)
{
    if (mOutcome != Outcome::NeedMore)
        return mOutcome;
    mPending.append(data, size);
    // Both conditions are needed: a line handler may set an outcome while Step still returns true,
    // and Step returns false when a stage has to wait for the next Feed.
    while (mOutcome == Outcome::NeedMore && Step()) {
    }
    // Drop what has been read so the pending bytes stay small.
    if (mPos > 0) {
        mPending.erase(0, mPos);
        mPos = 0;
    }
    return mOutcome;
}

HttpResponseParser::Outcome HttpResponseParser::ConnectionClosed()
{
    if (mOutcome != Outcome::NeedMore)
        return mOutcome;
    // Feed has already used all it could, so only a body without a known length can be complete
    // here.
    if (mStage == Stage::BodyToClose)
        End(Outcome::Finished);
    else
        Fail(mStage == Stage::StatusLine && mPending.empty() ? "no answer at all" : "the answer was cut short");
    return mOutcome;
}

void HttpResponseParser::End(Outcome outcome)
{
    mOutcome = outcome;
    mStage = Stage::Done;
}

void HttpResponseParser::Fail(const std::string& problem)
{
    mProblem = problem;
    End(Outcome::Malformed);
}

bool HttpResponseParser::TakeLine(std::string& line)
{
    const bool header = mStage == Stage::StatusLine || mStage == Stage::Headers;
    const size_t end = mPending.find("\r\n", mPos);
    // An unfinished line is measured by what has arrived, so one that never ends fails at the
    // limit instead of filling mPending.
    const size_t length = end == std::string::npos ? mPending.size() - mPos : end - mPos;
    if (length > kMaxHeaderLine) {
        Fail(header ? "a header line over " + std::to_string(kMaxHeaderLine) + " bytes" : "a chunk line too long");
        return false;
    }
    // The status line and the headers together: so many lines, so many
    // bytes (a server that sends headers without end is cut off).
    if (header && mHeaderBytes + length > kMaxHeaderBytes) {
        Fail("headers over " + std::to_string(kMaxHeaderBytes) + " bytes");
        return false;
    }
    if (end == std::string::npos)
        return false;
    if (header) {
        // Added only once the line is complete, so a line that arrives over several Feed calls is
        // counted once. The 2 is its "\r\n".
        mHeaderBytes += length + 2;
        // The status line and the blank line after the headers come on top.
        if (++mHeaderLines > kMaxHeaderLines + 2) {
            Fail("more than " + std::to_string(kMaxHeaderLines) + " header lines");
            return false;
        }
    }
    line.assign(mPending, mPos, length);
    mPos = end + 2;
    return true;
}

size_t HttpResponseParser::TakeBody(size_t count)
{
    const size_t n = std::min(count, mPending.size() - mPos);
    // The cap holds for the whole body: two chunks of 9 MiB each pass ChunkSizeLine, but the
    // second one fails here. The 0 returned then looks like "nothing arrived", so a caller that
    // goes on must check mOutcome.
    if (mContent.size() + n > kMaxBody) {
        Fail("a body over " + std::to_string(kMaxBody) + " bytes");
        return 0;
    }
    mContent.append(mPending, mPos, n);
    mPos += n;
    return n;
}

bool HttpResponseParser::Step()
{
    std::string line;
    switch (mStage) {
    case Stage::StatusLine:
        if (!TakeLine(line))
            return false;
        TakeStatusLine(line);
        return true;
    case Stage::Headers:
        if (!TakeLine(line))
            return false;
        HeaderLine(line);
        return true;
    case Stage::LengthBody:
        mRemaining -= TakeBody(size_t(mRemaining));
        if (mOutcome != Outcome::NeedMore)
            return false;
        if (mRemaining == 0) {
            End(Outcome::Finished);
            return false;
        }
        return false;  // the rest has not arrived
    case Stage::ChunkSize:
        if (!TakeLine(line))
            return false;
        ChunkSizeLine(line);
        return true;
    case Stage::ChunkData:
        mRemaining -= TakeBody(size_t(mRemaining));
        if (mOutcome != Outcome::NeedMore)
            return false;
        if (mRemaining > 0)
            return false;
        mStage = Stage::ChunkEnd;
        return true;
    case Stage::ChunkEnd:
        // The two bytes may come in different Feed calls, so nothing is judged until both are
        // there.
        if (mPending.size() - mPos < 2)
            return false;
        if (mPending.compare(mPos, 2, "\r\n") != 0) {
            Fail("a chunk without its line end");
            return false;
        }
        mPos += 2;
        mStage = Stage::ChunkSize;
        return true;
    case Stage::BodyToClose:
        TakeBody(mPending.size() - mPos);
        return false;
    case Stage::Done:
        return false;
    }
    return false;
}

// In "HTTP/1.1 200 OK" the status is at index 9 to 11, between spaces at 8 and 12; a line that
// ends right after the status is taken too. Any status but 200 ends the response here, so its
// headers and body are not read and Content stays empty.
void HttpResponseParser::TakeStatusLine(const std::string& line)
{
    // "HTTP/1.x NNN reason": anything else is not a response.
    if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || line[8] != ' ' ||
        !std::isdigit(uint8_t(line[9])) || !std::isdigit(uint8_t(line[10])) || !std::isdigit(uint8_t(line[11])) ||
        (line.size() > 12 && line[12] != ' ')) {
        Fail("no HTTP status line");
        return;
    }
    // Kept as it came, without control characters, for telling the answer.
    for (const char c : line)
        mStatusLine += uint8_t(c) < 0x20 || c == 0x7F ? '?' : c;
    const std::string status = line.substr(9, 3);
    if (status == "404")
        End(Outcome::NotFound);
    else if (status != "200")
        End(Outcome::OtherStatus);
    else
        mStage = Stage::Headers;
}

void HttpResponseParser::HeaderLine(const std::string& line)
{
    std::string value;
    // The blank line decides how the body is read: chunked coding wins over a Content-Length, and
    // with neither the body runs until the server closes.
    if (line.empty()) {
        if (mChunked)
            mStage = Stage::ChunkSize;
        else if (mHaveLength && mRemaining == 0)
            End(Outcome::Finished);
        else
            mStage = mHaveLength ? Stage::LengthBody : Stage::BodyToClose;
        return;
    }
    if (HeaderValue(line, "Transfer-Encoding", value)) {
        // Any coding but identity is read as chunked.
        if (::strcasecmp(value.c_str(), "identity") != 0)
            mChunked = true;
    } else if (HeaderValue(line, "Content-Length", value)) {
        uint64_t length = 0;
        // A repeated header must give the same number: 12 and 12 pass, 12 and 13 fail.
        if (!ParseUnsigned(value, 10, kMaxBody, length) || (mHaveLength && int64_t(length) != mContentLength)) {
            Fail("a bad Content-Length");
            return;
        }
        mHaveLength = true;
        mContentLength = int64_t(length);
        mRemaining = length;
    }
}

void HttpResponseParser::ChunkSizeLine(const std::string& line)
{
    // The size in hexadecimal, then optional extensions after ';'.
    std::string size = line.substr(0, line.find(';'));
    // For "1A ;x" the part before ';' is "1A ", whose space ParseUnsigned would refuse; trimmed,
    // it reads as 1 * 16 + 10 = 26 bytes.
    while (!size.empty() && (size.back() == ' ' || size.back() == '\t'))
        size.pop_back();
    uint64_t count = 0;
    if (!ParseUnsigned(size, 16, kMaxBody, count)) {
        Fail("a bad chunk size");
        return;
    }
    if (count == 0) {
        // The last chunk; trailers after it are not needed.
        End(Outcome::Finished);
        return;
    }
    mRemaining = count;
    mStage = Stage::ChunkData;
}

}  // namespace Orvo
