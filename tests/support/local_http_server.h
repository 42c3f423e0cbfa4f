/*
 * Runs one background thread that polls a loopback socket and handles connections one after
 * another, while the test thread reads the port, the URL and the request count. The constructor
 * finishes the socket before it starts the thread, and the destructor joins the thread before it
 * closes the sockets. The stop flag and the counter are atomic because both threads use them; the
 * held connections need no lock, since the destructor reads them after the join.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 for tests of web requests: it answers every request with a
// given status, or accepts the connection and never answers (a hanging server). Started and
// stopped by the test; nothing leaves the machine.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace testing_net {

class LocalHttpServer {
public:
    enum class Mode { Answer, Hang };

    explicit LocalHttpServer(Mode mode, int status = 204) : _mode(mode), _status(status) {
        _listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, and getsockname below reads back which one it
        // was.
        a.sin_port = 0;
        ::bind(_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(_listen, reinterpret_cast<sockaddr*>(&a), &len);
        _port = ntohs(a.sin_port);
        ::listen(_listen, 16);
        _thread = std::thread([this] { Serve(); });
    }
    ~LocalHttpServer() {
        _stop = true;
        _thread.join();
        for (int c : _held) ::close(c);
        ::close(_listen);
    }
    int Port() const { return _port; }
    std::string Url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }
    int Requests() const { return _requests; }

    // A port on which nothing listens: connections are refused.
    static int ClosedPort() {
        // Binds to a port the system picks, notes its number and closes the socket without
        // listening.
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(s);
        return ntohs(a.sin_port);
    }

private:
    void Serve() {
        while (!_stop) {
            pollfd p{_listen, POLLIN, 0};
            // The 20 ms timeout makes an idle loop look at _stop again, so the destructor's join
            // is short.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept(_listen, nullptr, nullptr);
            if (c < 0) continue;
            // Counts accepted connections, before a byte of the request is read.
            ++_requests;
            if (_mode == Mode::Hang) {
                _held.push_back(c);  // kept open, never answered
                continue;
            }
            char buffer[2048];
            pollfd r{c, POLLIN, 0};
            // Waits up to a second for the request; its content does not affect the reply.
            if (::poll(&r, 1, 1000) > 0) (void)::read(c, buffer, sizeof buffer);
            const std::string reply = "HTTP/1.1 " + std::to_string(_status) +
                                      " Status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)::write(c, reply.data(), reply.size());
            ::close(c);
        }
    }

    Mode _mode;
    int _status;
    int _listen = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _requests{0};
    std::vector<int> _held;
    std::thread _thread;
};

}  // namespace testing_net
