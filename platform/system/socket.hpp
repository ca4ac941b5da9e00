// A TCP client connection over POSIX sockets: name resolution, a
// non-blocking connect and waits that wake every 100 ms so the caller can
// notice a stop request.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace Platform {

enum class SocketStatus {
    Ok,
    Stopped,       // the stop flag was set while waiting
    NoSocket,      // the socket could not be made or waited on, or it reported an error
    Unresolved,    // the host name has no IPv4 or IPv6 address
    Refused,       // the connection could not be made
    Reset,         // the connection was made, and the peer reset it before a byte was sent
    SendFailed,
    Closed,        // the peer closed the connection (receive)
};

class TcpConnection {
public:
    TcpConnection() = default;
    ~TcpConnection();  // closes the socket
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Resolves the host and connects to its first address that accepts,
    // waiting in steps of 100 ms until connected or stop becomes true.
    // Reset when the server accepted the connection and at once reset it.
    SocketStatus Connect(const std::string& host, int port, const std::atomic<bool>& stop);
    // Sends every byte (stop ends it early with Stopped).
    SocketStatus SendAll(const std::string& bytes, const std::atomic<bool>& stop);
    // Waits for data and receives at most capacity bytes into out; received
    // is the count. Closed when the peer closed the connection.
    SocketStatus Receive(char* out, size_t capacity, size_t& received, const std::atomic<bool>& stop);
    void Close();
    bool IsOpen() const { return mFd >= 0; }

private:
    // Waits until the socket is readable or writable: Ok, Stopped or NoSocket.
    SocketStatus Wait(bool forWrite, const std::atomic<bool>& stop);
    int mFd = -1;
};

}  // namespace Platform
