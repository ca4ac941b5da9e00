// A small HTTP server on 127.0.0.1 for the transfer and upload tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace CrashTest {

// Accepts connections on 127.0.0.1 and answers each with the given bytes,
// after reading the request's headers and its Content-Length body. With
// holdOpen the connection stays open after the answer until the test ends.
// A behaviour, when given, answers in place of the bytes: it is called with
// the connection and the server's stop flag, and returns when done.
// A TCP socket bound to a free port on 127.0.0.1; address and port say
// where.
inline int BindLoopback(sockaddr_in& address, int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

class LoopbackServer {
public:
    using Behaviour = std::function<void(int fd, const std::atomic<bool>& stop)>;

    explicit LoopbackServer(std::string answer, bool holdOpen = false)
        : mAnswer(std::move(answer)), mHoldOpen(holdOpen)
    {
        Listen();
    }
    explicit LoopbackServer(Behaviour behaviour) : mBehaviour(std::move(behaviour)) { Listen(); }
    // The behaviour takes each connection as soon as it is accepted, before
    // a byte of the request is read.
    struct AtAccept {};
    LoopbackServer(Behaviour behaviour, AtAccept) : mBehaviour(std::move(behaviour)), mAtAccept(true) { Listen(); }

    void Listen()
    {
        sockaddr_in a{};
        mListen = BindLoopback(a, mPort);
        ::listen(mListen, 4);
        mThread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer()
    {
        mStop = true;
        ::shutdown(mListen, SHUT_RDWR);
        ::close(mListen);
        mThread.join();
    }
    int Port() const { return mPort; }
    std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }
    // The last request received.
    std::string Request()
    {
        for (int i = 0; i < 200 && !mRequestDone; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard<std::mutex> lock(mLock);
        return mRequest;
    }
    int Requests()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mRequests;
    }

private:
    void Serve()
    {
        while (!mStop) {
            const int fd = ::accept(mListen, nullptr, nullptr);
            if (fd < 0)
                return;
            if (mAtAccept) {
                {
                    std::lock_guard<std::mutex> lock(mLock);
                    ++mRequests;
                }
                mBehaviour(fd, mStop);
                ::close(fd);
                continue;
            }
            std::string got;
            char buffer[4096];
            size_t bodyStart = std::string::npos;
            size_t need = 0;
            while (true) {
                const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                got.append(buffer, size_t(n));
                if (bodyStart == std::string::npos && (bodyStart = got.find("\r\n\r\n")) != std::string::npos) {
                    bodyStart += 4;
                    const size_t at = got.find("Content-Length: ");
                    need = at != std::string::npos && at < bodyStart ? std::stoul(got.substr(at + 16)) : 0;
                }
                if (bodyStart != std::string::npos && got.size() >= bodyStart + need)
                    break;
            }
            {
                std::lock_guard<std::mutex> lock(mLock);
                mRequest = got;
                ++mRequests;
            }
            mRequestDone = true;
            if (mBehaviour) {
                mBehaviour(fd, mStop);
                ::close(fd);
                continue;
            }
            ::send(fd, mAnswer.data(), mAnswer.size(), MSG_NOSIGNAL);
            if (mHoldOpen)
                while (!mStop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::close(fd);
        }
    }

    std::string mAnswer;
    bool mHoldOpen = false;
    Behaviour mBehaviour;
    bool mAtAccept = false;
    int mListen = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mRequestDone{false};
    std::mutex mLock;
    std::string mRequest;
    int mRequests = 0;
    std::thread mThread;
};

// Sends the bytes one at a time with the pause between them, until they
// are sent or the server stops.
inline void SendSlowly(int fd, const std::atomic<bool>& stop, const std::string& bytes, int pauseMs)
{
    for (size_t i = 0; i < bytes.size() && !stop; ++i) {
        if (::send(fd, bytes.data() + i, 1, MSG_NOSIGNAL) != 1)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

// Makes the close of the connection a reset: the peer's next send or
// receive fails rather than finding the end of the stream.
inline void ResetOnClose(int fd)
{
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

// Reads at least the given number of bytes (or up to the end of the
// stream), then resets the connection.
inline void ReadThenReset(int fd, size_t bytes)
{
    char buffer[65536];
    size_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ResetOnClose(fd);
}

// Holds the connection open without a word until the server stops.
inline void StaySilent(int, const std::atomic<bool>& stop)
{
    while (!stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A listening socket on 127.0.0.1 that never accepts, its queue filled by
// connections of its own, so that a further connection is never taken.
class UnacceptedListener {
public:
    UnacceptedListener()
    {
        sockaddr_in a{};
        mListen = BindLoopback(a, mPort);
        ::listen(mListen, 0);
        for (int& filler : mFillers) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~UnacceptedListener()
    {
        for (int filler : mFillers)
            ::close(filler);
        ::close(mListen);
    }
    int Port() const { return mPort; }

private:
    int mListen = -1;
    int mPort = 0;
    int mFillers[4] = {-1, -1, -1, -1};
};

}  // namespace CrashTest
