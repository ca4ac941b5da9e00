// The HTTP transfer against a small server on the loopback interface that
// this test starts, and its response parser fed by hand.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/crash/http_response_parser.hpp"
#include "framework/crash/http_transfer.hpp"
#include "tests/framework/crash/loopback_server.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using Orvo::HTTPTransfer;
using Orvo::HttpResponseParser;
using Outcome = HttpResponseParser::Outcome;
using CrashTest::LoopbackServer;

// Checks the transfer and its response parser at two levels. The transfer tests send requests to
// loopback servers that answer, stall, reset or refuse, and compare the result code, the kept
// status line and the problem text. The parser tests feed bytes directly, without a socket, which
// lets them choose where a response is split and reach the size caps exactly. A transfer works in
// the background after a Send call, so the tests poll it through WaitForResult or block in
// WaitForFinish.
int WaitForResult(HTTPTransfer& transfer)
{
    // A thousand polls 10 ms apart give a transfer about ten seconds. After that the caller gets
    // the running code, which fails its comparison instead of hanging the test.
    for (int i = 0; i < 1000; ++i) {
        const int r = transfer.GetResultCode();
        if (r != Orvo::HTTP_RESULT_RUNNING)
            return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Orvo::HTTP_RESULT_RUNNING;
}

// Tests compare what the server received with this text byte for byte, so the transfer has to send
// it unchanged.
const std::string kGet = "GET /a HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

TEST(HttpTransferTest, UrlSplitsIntoSchemeHostPortAndPath)
{
    // A missing scheme stays empty, a missing port becomes 80 and a missing path becomes "/". In
    // "example.test:81" the colon introduces a port and is not taken for the end of a scheme.
    struct Case {
        std::string url, scheme, host;
        int port;
        std::string path;
    } cases[] = {
        {"http://example.test:8080/a/b", "http", "example.test", 8080, "/a/b"},
        {"example.test", "", "example.test", 80, "/"},
        {"example.test:81", "", "example.test", 81, "/"},
    };
    for (const Case& c : cases) {
        HTTPTransfer t;
        // The port is never reached: nothing listens and the test aborts.
        t.SendRequestString(c.url, "");
        // The parts of the URL are read after an abort, so they have to outlast the transfer's
        // end. Waiting first means that the worker is done when they are read.
        t.Abort();
        t.WaitForFinish();
        EXPECT_EQ(t.GetScheme(), c.scheme) << c.url;
        EXPECT_EQ(t.GetHost(), c.host) << c.url;
        EXPECT_EQ(t.GetPort(), c.port) << c.url;
        EXPECT_EQ(t.GetPath(), c.path) << c.url;
    }
}

TEST(HttpTransferTest, InvalidPortsAreRefusedWithoutAConnection)
{
    // 0 and 65536 lie just outside the valid range of 1 to 65535; the others have a trailing
    // letter, no digits or a sign. Each ends as unresolved, not as a failed connect.
    for (const char* url : {"127.0.0.1:0/", "127.0.0.1:65536/", "127.0.0.1:80x/", "127.0.0.1:/", "127.0.0.1:-1/"}) {
        HTTPTransfer t;
        t.SendRequestString(url, kGet);
        EXPECT_EQ(WaitForResult(t), Orvo::HTTP_RESULT_UNRESOLVED) << url;
    }
}

TEST(HttpTransferTest, ResponsesFromTheLoopbackServer)
{
    // Bytes past the announced length are dropped, so "abcdef" with length 3 gives "abc". In the
    // chunked case the size line "4;x=1" carries an extension that is ignored, and the chunks
    // "hello" and " abc" join to "hello abc". A body without a length is complete when the server
    // closes, but closing before an announced length or chunk is filled makes a bad response.
    struct Case {
        const char* name;
        std::string answer;
        int result;
        std::string content;
    } cases[] = {
        {"200 with a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", Orvo::HTTP_RESULT_DONE, "hello"},
        {"length shorter than the bytes", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", Orvo::HTTP_RESULT_DONE, "abc"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n4;x=1\r\n abc\r\n0\r\n\r\n",
         Orvo::HTTP_RESULT_DONE, "hello abc"},
        {"body to the close", "HTTP/1.0 200 OK\r\n\r\nall of it", Orvo::HTTP_RESULT_DONE, "all of it"},
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", Orvo::HTTP_RESULT_NOT_FOUND, ""},
        {"500", "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", Orvo::HTTP_RESULT_HTTP_ERROR, ""},
        {"closes mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf", Orvo::HTTP_RESULT_BAD_RESPONSE, ""},
        {"closes mid-chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nhalf",
         Orvo::HTTP_RESULT_BAD_RESPONSE, ""},
        {"no status line", "hello there\r\n\r\n", Orvo::HTTP_RESULT_BAD_RESPONSE, ""},
        {"nothing at all", "", Orvo::HTTP_RESULT_BAD_RESPONSE, ""},
    };
    for (const Case& c : cases) {
        LoopbackServer server(c.answer);
        HTTPTransfer t;
        t.SendRequestString(server.Url("/a"), kGet);
        EXPECT_EQ(WaitForResult(t), c.result) << c.name;
        // The content is compared for finished transfers alone; the empty strings in the other
        // rows are not checked.
        if (c.result == Orvo::HTTP_RESULT_DONE) {
            EXPECT_EQ(t.GetContent(), c.content) << c.name;
        }
        EXPECT_EQ(server.Request(), kGet) << c.name;
        t.WaitForFinish();
        EXPECT_FALSE(t.IsRunning());
    }
}

TEST(HttpTransferTest, AbortEndsAHangingTransferWithAborted)
{
    // The server sends 4 of the 100 announced bytes and keeps the connection open, so neither the
    // length nor a close can end the transfer.
    LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsome", true);
    HTTPTransfer t;
    t.SendRequestString(server.Url(), kGet);
    server.Request();
    // Gives the partial answer time to arrive, so that the abort meets a transfer in the middle of
    // a body.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(t.GetResultCode(), Orvo::HTTP_RESULT_RUNNING);
    t.Abort();
    EXPECT_EQ(WaitForResult(t), Orvo::HTTP_RESULT_ABORTED);
}

TEST(HttpTransferTest, RefusedAndUnresolvableHosts)
{
    // The port of a server that has stopped: nothing listens there.
    int port = 0;
    {
        LoopbackServer gone("");
        port = gone.Port();
    }
    HTTPTransfer refused;
    refused.SendRequestString("127.0.0.1:" + std::to_string(port), kGet);
    EXPECT_EQ(WaitForResult(refused), Orvo::HTTP_RESULT_CONNECT_FAILED);

    // The reserved top-level name never resolves.
    HTTPTransfer unresolved;
    unresolved.SendRequestString("http://no-such-host.invalid/", kGet);
    EXPECT_EQ(WaitForResult(unresolved), Orvo::HTTP_RESULT_UNRESOLVED);
}

TEST(HttpTransferTest, EveryMisbehavingServerEndsWithinTheDeadline)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kDeadlineMs = 1000;
    // Built once and captured by reference in the first case, so it has to outlive the servers
    // that send it.
    const std::string endless = [] {
        std::string lines = "HTTP/1.1 200 OK\r\n";
        for (int i = 0; i < 100000; ++i)
            lines += "X-Line: " + std::to_string(i) + "\r\n";
        return lines;
    }();
    struct Case {
        const char* name;
        LoopbackServer::Behaviour behaviour;
        int result;
        std::string statusLine;
        std::string problem;
    } cases[] = {
        {"endless header lines", [&](int fd, const std::atomic<bool>& stop) {
             ::send(fd, endless.data(), endless.size(), MSG_NOSIGNAL);
             // The connection stays open after the flood. The bad response therefore comes from
             // the cap on header lines and not from a close.
             CrashTest::StaySilent(fd, stop);
         },
         Orvo::HTTP_RESULT_BAD_RESPONSE, "HTTP/1.1 200 OK", "more than 100 header lines"},
        {"headers over the size cap", [](int fd, const std::atomic<bool>& stop) {
             std::string big = "HTTP/1.1 200 OK\r\n";
             // Each line has 7 + 4000 + 2 = 4009 bytes, so twenty make 80,180. That passes the cap
             // of 65,536 bytes while the number of lines stays far below 100.
             for (int i = 0; i < 20; ++i)
                 big += "X-Big: " + std::string(4000, 'b') + "\r\n";
             ::send(fd, big.data(), big.size(), MSG_NOSIGNAL);
             CrashTest::StaySilent(fd, stop);
         },
         Orvo::HTTP_RESULT_BAD_RESPONSE, "HTTP/1.1 200 OK", "headers over 65536 bytes"},
        {"one byte every 100 ms", [](int fd, const std::atomic<bool>& stop) {
             // The answer has 40 bytes and needs about four seconds at this pace. Steady progress
             // does not extend the deadline of one second, and by then the 17 bytes of the status
             // line have not all arrived, so the expected status line is empty.
             CrashTest::SendSlowly(fd, stop, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 100);
         },
         Orvo::HTTP_RESULT_TIMED_OUT, "", ""},
        {"a silent server", CrashTest::StaySilent, Orvo::HTTP_RESULT_TIMED_OUT, "", ""},
    };
    for (const Case& c : cases) {
        LoopbackServer server(c.behaviour);
        HTTPTransfer t;
        t.SetDeadlineMs(kDeadlineMs);
        const auto start = Clock::now();
        t.SendRequestString(server.Url(), kGet);
        EXPECT_EQ(WaitForResult(t), c.result) << c.name;
        // Within the deadline and the worker's 100 ms steps, with room for
        // a busy machine.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kDeadlineMs + 2000)) << c.name;
        EXPECT_EQ(t.GetStatusLine(), c.statusLine) << c.name;
        EXPECT_EQ(t.GetProblem(), c.problem) << c.name;
        t.WaitForFinish();
    }

    // A connection that is never accepted could not be made.
    CrashTest::UnacceptedListener listener;
    HTTPTransfer t;
    t.SetDeadlineMs(kDeadlineMs);
    const auto start = Clock::now();
    t.SendRequestString("127.0.0.1:" + std::to_string(listener.Port()), kGet);
    // The same deadline that gives a timeout on an established connection is told as a failed
    // connect here, because no connection was made.
    EXPECT_EQ(WaitForResult(t), Orvo::HTTP_RESULT_CONNECT_FAILED);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kDeadlineMs + 2000));
}

TEST(HttpTransferTest, TheServersAnswerIsKeptAsItCame)
{
    // A redirect is reported and not followed. The problem text stays empty for a readable answer
    // with an error status, and is filled when the answer itself cannot be used. A status line
    // that did arrive is kept even if the body is cut short.
    struct Case {
        std::string answer;
        int result;
        std::string statusLine;
        std::string problem;
    } cases[] = {
        {"HTTP/1.1 302 Found\r\nLocation: http://elsewhere.test/\r\n\r\n", Orvo::HTTP_RESULT_HTTP_ERROR,
         "HTTP/1.1 302 Found", ""},
        {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n", Orvo::HTTP_RESULT_HTTP_ERROR,
         "HTTP/1.1 500 Internal Server Error", ""},
        {"<html>garbage</html>\r\n", Orvo::HTTP_RESULT_BAD_RESPONSE, "", "no HTTP status line"},
        {"", Orvo::HTTP_RESULT_BAD_RESPONSE, "", "no answer at all"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf", Orvo::HTTP_RESULT_BAD_RESPONSE, "HTTP/1.1 200 OK",
         "the answer was cut short"},
    };
    for (const Case& c : cases) {
        LoopbackServer server(c.answer);
        HTTPTransfer t;
        t.SendRequestString(server.Url(), kGet);
        EXPECT_EQ(WaitForResult(t), c.result) << c.answer;
        EXPECT_EQ(t.GetStatusLine(), c.statusLine) << c.answer;
        EXPECT_EQ(t.GetProblem(), c.problem) << c.answer;
    }
}

TEST(HttpTransferTest, AFilePieceIsSentAsItIsRead)
{
    TestSupport::TempDir dir;
    // Three blocks and a bit, every byte value.
    std::string bytes(3 * 64 * 1024 + 17, '\0');
    // As 7 is odd, each full run of 256 bytes holds every byte value once, and i / 256 shifts the
    // start of the next run: byte 0 is 0 and byte 256 is 1.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 256);
    dir.Write("demo.dmo", bytes);
    // The 4 counts the two markers around the file, "<<" and ">>", so 196,625 file bytes are
    // announced as 196,629.
    const std::string head = "POST /a HTTP/1.1\r\nContent-Length: " + std::to_string(bytes.size() + 4) + "\r\n\r\n";
    std::vector<Orvo::RequestPiece> pieces(3);
    pieces[0].bytes = head + "<<";
    pieces[1].file = dir.File("demo.dmo");
    pieces[1].fileSize = bytes.size();
    pieces[2].bytes = ">>";
    LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    HTTPTransfer t;
    t.SendRequestPieces(server.Url(), pieces);
    EXPECT_EQ(WaitForResult(t), Orvo::HTTP_RESULT_DONE);
    EXPECT_EQ(server.Request(), head + "<<" + bytes + ">>");

    // A file that holds fewer bytes than announced fails the send.
    pieces[1].fileSize = bytes.size() + 10;
    LoopbackServer second("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    HTTPTransfer shorter;
    shorter.SendRequestPieces(second.Url(), pieces);
    // The file ends 10 bytes before its announced size. The transfer reports a failed send even
    // though this server has a good answer ready.
    EXPECT_EQ(WaitForResult(shorter), Orvo::HTTP_RESULT_SEND_FAILED);
    EXPECT_EQ(shorter.GetProblem(), "the file " + dir.File("demo.dmo") + " became shorter while it was sent");
}

TEST(HttpTransferTest, AConnectionResetAfterItWasMadeIsNoFailedConnect)
{
    TestSupport::TempDir dir;
    const size_t demoBytes = 8u << 20;
    dir.Write("demo.dmo", std::string(demoBytes, 'd'));
    std::vector<Orvo::RequestPiece> upload(2);
    upload[0].bytes = "POST /a HTTP/1.1\r\nContent-Length: " + std::to_string(demoBytes) + "\r\n\r\n";
    upload[1].file = dir.File("demo.dmo");
    upload[1].fileSize = demoBytes;
    std::vector<Orvo::RequestPiece> get(1);
    get[0].bytes = kGet;
    struct Case {
        const char* name;
        LoopbackServer::Behaviour behaviour;
        // A reference, so the rows share the request vectors above, which have to outlive the
        // cases.
        const std::vector<Orvo::RequestPiece>& request;
    } cases[] = {
        {"reset at accept", [](int fd, const std::atomic<bool>&) { CrashTest::ResetOnClose(fd); }, get},
        {"reset at accept during an upload", [](int fd, const std::atomic<bool>&) { CrashTest::ResetOnClose(fd); },
         upload},
        {"reset a megabyte into an upload", [](int fd, const std::atomic<bool>&) { CrashTest::ReadThenReset(fd, 1u << 20); },
         upload},
    };
    // A reset races the client's steps: each case runs a few times.
    for (const Case& c : cases) {
        for (int round = 0; round < 5; ++round) {
            LoopbackServer server([&](int fd, const std::atomic<bool>& stop) { c.behaviour(fd, stop); },
                                  LoopbackServer::AtAccept{});
            HTTPTransfer t;
            t.SendRequestPieces(server.Url(), c.request);
            const int result = WaitForResult(t);
            // Broken while the request was sent, or while the answer was
            // awaited: never a connection that could not be made.
            EXPECT_TRUE(result == Orvo::HTTP_RESULT_SEND_FAILED || result == Orvo::HTTP_RESULT_SOCKET_ERROR)
                << c.name << ": " << result;
            // The result code varies with the moment of the reset, but this flag has to be set in
            // each round. It separates a broken connection from one that was never made.
            EXPECT_TRUE(t.WasConnected()) << c.name;
            t.WaitForFinish();
        }
    }
}

TEST(HttpTransferTest, ResetGivesANewIdAndIdleState)
{
    LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    HTTPTransfer t;
    EXPECT_EQ(t.GetResultCode(), Orvo::HTTP_RESULT_IDLE);
    t.SendRequestString(server.Url(), kGet);
    const int first = t.GetTransferId();
    EXPECT_EQ(WaitForResult(t), Orvo::HTTP_RESULT_DONE);
    t.Reset();
    EXPECT_EQ(t.GetResultCode(), Orvo::HTTP_RESULT_IDLE);
    // Reset gives the transfer a new id, so records kept under the old one cannot be taken for
    // those of the next request.
    EXPECT_NE(t.GetTransferId(), first);
    EXPECT_TRUE(t.GetContent().empty());
}

// Feeds the response in pieces of the given size.
Outcome FeedInPieces(HttpResponseParser& p, const std::string& bytes, size_t piece, bool close)
{
    // The last piece may be shorter: 10 bytes in pieces of 3 go in as 3, 3, 3 and 1. Feeding goes
    // on after the parser has reached an outcome, so later bytes must not change it.
    for (size_t i = 0; i < bytes.size(); i += piece)
        p.Feed(bytes.data() + i, std::min(piece, bytes.size() - i));
    return close ? p.ConnectionClosed() : p.GetOutcome();
}

TEST(HttpResponseParserTest, ResponsesInAnySplitGiveTheSameResult)
{
    // Close tells whether the connection ends after the bytes, which the identity case needs
    // because its body has no other end. The chunk size of twenty F digits would take 80 bits,
    // more than a 64-bit number holds, and must be refused rather than wrap to a small size.
    // Header names match in any case, and the gzip coding is read as chunks while identity is not.
    struct Case {
        const char* name;
        std::string bytes;
        bool close;
        Outcome outcome;
        std::string content;
    } cases[] = {
        {"gzip coding reads as chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n2\r\nhi\r\n0\r\n\r\n", false,
         Outcome::Finished, "hi"},
        {"header names ignore case", "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nokEXTRA", false, Outcome::Finished, "ok"},
        {"identity is not chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\nraw", true,
         Outcome::Finished, "raw"},
        {"zero length ends at the headers", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, Outcome::Finished,
         ""},
        {"chunk size not hexadecimal", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
         Outcome::Malformed, ""},
        {"negative chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\n", false,
         Outcome::Malformed, ""},
        {"chunk over the cap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n", false,
         Outcome::Malformed, ""},
        {"length over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", false, Outcome::Malformed,
         ""},
        {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: 3x\r\n\r\n", false, Outcome::Malformed, ""},
        {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", false,
         Outcome::Malformed, ""},
        {"chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhiXX0\r\n\r\n", false,
         Outcome::Malformed, ""},
        {"closed inside the headers", "HTTP/1.1 200 OK\r\nContent-Le", true, Outcome::Malformed, ""},
        {"status line too short", "HTTP/1.1 20\r\n\r\n", false, Outcome::Malformed, ""},
        {"status 2000", "HTTP/1.1 2000 OK\r\n\r\n", false, Outcome::Malformed, ""},
        // Only 200 is taken as the answer; 404 is told as not found.
        {"status 201", "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n", false, Outcome::OtherStatus, ""},
        {"status 204", "HTTP/1.1 204 No Content\r\n\r\n", false, Outcome::OtherStatus, ""},
        {"status 404", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false, Outcome::NotFound, ""},
    };
    for (const Case& c : cases) {
        // Single bytes split every line end, pieces of 3 cut at changing places, and 1000 is
        // longer than each of these responses, so it feeds them whole.
        for (size_t piece : {size_t(1), size_t(3), size_t(1000)}) {
            HttpResponseParser p;
            EXPECT_EQ(FeedInPieces(p, c.bytes, piece, c.close), c.outcome) << c.name << " in pieces of " << piece;
            if (c.outcome == Outcome::Finished) {
                EXPECT_EQ(p.Content(), c.content) << c.name;
            }
        }
    }
}

TEST(HttpResponseParserTest, HeaderLinesAndHeaderBytesAreCapped)
{
    const std::string status = "HTTP/1.1 200 OK\r\n";
    // The 5 stands for "X: " and the line end, so each line has exactly lineLength bytes. A length
    // below 5 would wrap around, as size_t is unsigned.
    auto headers = [&](size_t lines, size_t lineLength) {
        std::string out = status;
        for (size_t i = 0; i < lines; ++i)
            out += "X: " + std::string(lineLength - 5, 'h') + "\r\n";
        return out;
    };
    // The rows sit on both sides of each cap. Eight lines of 8000 bytes and the 17 of the status
    // line make 64,017, below 65,536; nine lines make 72,017. The 5000 short lines take 50,017
    // bytes, so the line count stops them and not the size. Accepted headers still give NeedMore,
    // because without a length the body runs until the close.
    struct Case {
        const char* name;
        std::string bytes;
        Outcome outcome;
        std::string problem;
    } cases[] = {
        {"100 header lines", headers(100, 10) + "\r\nok", Outcome::NeedMore, ""},
        {"101 header lines", headers(101, 10) + "\r\n", Outcome::Malformed, "more than 100 header lines"},
        {"endless header lines", headers(5000, 10), Outcome::Malformed, "more than 100 header lines"},
        {"headers of 64 KiB in long lines", headers(8, 8000) + "\r\n", Outcome::NeedMore, ""},
        {"headers over 64 KiB in long lines", headers(9, 8000) + "\r\n", Outcome::Malformed,
         "headers over 65536 bytes"},
    };
    for (const Case& c : cases) {
        HttpResponseParser p;
        EXPECT_EQ(FeedInPieces(p, c.bytes, 997, false), c.outcome) << c.name;
        EXPECT_EQ(p.Problem(), c.problem) << c.name;
        EXPECT_EQ(p.StatusLine(), "HTTP/1.1 200 OK") << c.name;
    }
}

TEST(HttpResponseParserTest, BodyToTheCloseStopsAtTheCap)
{
    HttpResponseParser p;
    const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
    p.Feed(head.data(), head.size());
    // Sixteen blocks of 1 MiB fill the body to exactly 16,777,216 bytes, which is still accepted.
    // The single byte after them is the first one over the cap. The head announces no length, so
    // nothing else would stop the body.
    const std::string block(1024 * 1024, 'x');
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.Feed(block.data(), block.size()), Outcome::NeedMore);
    EXPECT_EQ(p.Feed("y", 1), Outcome::Malformed);
}

TEST(HttpResponseParserTest, AnOverLongHeaderLineIsMalformed)
{
    HttpResponseParser p;
    // The header line is 13 bytes over the limit, 3 for "X: " and 10 more, and has no line end.
    // The parser has to refuse it at once instead of storing more while it waits for that end.
    const std::string line = "HTTP/1.1 200 OK\r\nX: " + std::string(HttpResponseParser::kMaxHeaderLine + 10, 'a');
    EXPECT_EQ(p.Feed(line.data(), line.size()), Outcome::Malformed);
}

}  // namespace
