/*
 * Runs a TCP client on a non-blocking descriptor, so that waiting for the peer happens in Wait,
 * which polls in short steps and looks at the stop flag between them. Connect walks the resolved
 * addresses and leaves the chosen socket in mFd; SendAll and Receive then alternate Wait with one
 * send or recv. They need an open socket: poll ignores a negative descriptor, so a wait on a
 * closed connection ends only when stop is set.
 */
#include "platform/system/socket.hpp"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace Platform {

namespace {
constexpr int kWaitStepMs = 100;
}

TcpConnection::~TcpConnection() { Close(); }

void TcpConnection::Close()
{
    if (mFd >= 0)
        ::close(mFd);
    // The -1 makes a second Close do nothing, which matters because Connect, its failed attempts
    // and the destructor all call it.
    mFd = -1;
}

SocketStatus TcpConnection::Wait(bool forWrite, const std::atomic<bool>& stop)
{
    while (!stop) {
        pollfd p{mFd, short(forWrite ? POLLOUT : POLLIN), 0};
        const int n = ::poll(&p, 1, kWaitStepMs);
        if (n < 0) {
            // A signal cut the poll short; going round again also looks at stop again.
            if (errno == EINTR)
                continue;
            return SocketStatus::NoSocket;
        }
        if (n == 0)
            continue;
        // A readable socket that also hung up still has its last bytes to
        // give; an error condition ends the wait.
        if ((p.revents & (POLLERR | POLLNVAL)) != 0)
            return SocketStatus::NoSocket;
        // A hang-up counts as ready, so that Receive goes on to recv and learns there that the
        // stream has ended.
        if ((p.revents & (POLLIN | POLLOUT | POLLHUP)) != 0)
            return SocketStatus::Ok;
    }
    return SocketStatus::Stopped;
}

SocketStatus TcpConnection::Connect(const std::string& host, int port, const std::atomic<bool>& stop)
{
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (host.empty() || ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || list == nullptr)
        return SocketStatus::Unresolved;

    SocketStatus status = SocketStatus::NoSocket;
    for (addrinfo* a = list; a != nullptr && !stop; a = a->ai_next) {
        mFd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (mFd < 0) {
            status = SocketStatus::NoSocket;
            continue;
        }
        // EINPROGRESS is the usual answer of a non-blocking connect: the attempt goes on, and its
        // outcome is read after the wait. Other errors rule out this address only.
        if (::connect(mFd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            status = SocketStatus::Refused;
            Close();
            continue;
        }
        status = Wait(true, stop);
        if (status == SocketStatus::Ok || status == SocketStatus::NoSocket) {
            // Poll reports a refused non-blocking connect as an error
            // condition on the socket, and so a connection the server
            // accepted and reset at once: the socket's error tells them
            // apart (only a connection that was made can be reset).
            int error = 0;
            socklen_t length = sizeof(error);
            const bool known = ::getsockopt(mFd, SOL_SOCKET, SO_ERROR, &error, &length) == 0;
            if (known && error == 0 && status == SocketStatus::Ok)
                break;
            // A reset means that this server was reached, so the remaining addresses are not
            // tried.
            if (known && (error == ECONNRESET || error == EPIPE)) {
                status = SocketStatus::Reset;
                break;
            }
            status = SocketStatus::Refused;
        }
        if (status == SocketStatus::Stopped)
            break;
        Close();
    }
    ::freeaddrinfo(list);
    // With stop set before the first attempt the loop body never runs and status is still
    // NoSocket; the caller gets Stopped instead. A connection already made stays Ok.
    if (stop && status != SocketStatus::Ok)
        status = SocketStatus::Stopped;
    return status;
}

SocketStatus TcpConnection::SendAll(const std::string& bytes, const std::atomic<bool>& stop)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const SocketStatus waited = Wait(true, stop);
        if (waited != SocketStatus::Ok)
            return waited;
        // send may take only part: of 10,000 bytes it may accept 6,000, and the next round offers
        // the other 4,000. MSG_NOSIGNAL turns a broken connection into an error return instead of
        // a SIGPIPE that would end the process.
        const ssize_t n = ::send(mFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += size_t(n);
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        else
            return SocketStatus::SendFailed;
    }
    return SocketStatus::Ok;
}

SocketStatus TcpConnection::Receive(char* out, size_t capacity, size_t& received, const std::atomic<bool>& stop)
{
    received = 0;
    for (;;) {
        const SocketStatus waited = Wait(false, stop);
        if (waited != SocketStatus::Ok)
            return waited;
        const ssize_t n = ::recv(mFd, out, capacity, 0);
        if (n > 0) {
            received = size_t(n);
            return SocketStatus::Ok;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        // recv gives 0 at the end of the stream, but also for a capacity of 0, so capacity must be
        // above 0. Errors not retried above end here too.
        return SocketStatus::Closed;
    }
}

}  // namespace Platform
