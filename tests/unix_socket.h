#pragma once
// Sockets of a test's go-betweens in front of its print server, and of
// its stand-in servers.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// A socket listening at `path` (what stood there removed first): its
// descriptor, or -1.
inline int ListenOnUnixSocket(const std::string& path, int backlog)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ::unlink(path.c_str());
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, backlog) == 0)
        return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// A connection to the socket at `path`: its descriptor, or -1.
inline int ConnectToUnixSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// Connects `client` onward to the socket at `path` and runs `relay` on the
// two; nothing when the connection could not be made.
inline void PassOnward(const std::string& path, int client, const std::function<void(int client, int server)>& relay)
{
    const int server = ConnectToUnixSocket(path);
    if (server < 0)
        return;
    relay(client, server);
    ::close(server);
}

// Whether `fd` has something to read (or is closed) within `ms`.
inline bool ReadableWithin(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// A stand-in server on a socket of its own: it listens at `path`, takes
// each connection and hands it to `handler`, on a thread of its own (or,
// one at a time, on the thread that takes them), and closes it once the
// handler returns. Handlers end when `stopping()`. Going away, it stops
// taking connections, waits for the handlers, and closes the socket.
//
// Its owner declares it after every member its handler uses, so that the
// handlers are done before those go.
class UnixSocketServer {
public:
    enum class Serve { EachOnItsThread, OneAtATime };

    UnixSocketServer(const std::string& path, int backlog, std::function<void(int client)> handler,
                     Serve serve = Serve::EachOnItsThread)
        : handler_(std::move(handler)), serve_(serve), listener_(ListenOnUnixSocket(path, backlog))
    {
        if (listener_ >= 0)
            acceptor_ = std::thread([this] { run(); });
    }
    ~UnixSocketServer()
    {
        stop_.store(true);
        if (acceptor_.joinable())
            acceptor_.join();
        for (std::thread& t : connections_)
            t.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    UnixSocketServer(const UnixSocketServer&) = delete;
    UnixSocketServer& operator=(const UnixSocketServer&) = delete;

    bool listening() const { return listener_ >= 0; }
    bool stopping() const { return stop_.load(); }

private:
    void run()
    {
        while (!stop_.load()) {
            if (!ReadableWithin(listener_, 50))
                continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                continue;
            if (serve_ == Serve::OneAtATime) {
                serveOne(client);
                continue;
            }
            connections_.emplace_back([this, client] { serveOne(client); });
        }
    }

    void serveOne(int client)
    {
        handler_(client);
        ::close(client);
    }

    std::function<void(int)> handler_;
    Serve serve_;
    int listener_;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

}  // namespace testsupport
