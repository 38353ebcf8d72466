/*
 * Answers HTTP requests on a background thread, one connection after another, from a table of
 * bodies that the test fills in. Loop waits on the listening socket and on a pipe; a connection
 * goes to Answer, while a byte in the pipe ends the thread. The mutex guards the table, the
 * request counts and the two flags shared with the test's thread. The condition variable lets a
 * half-sent answer wait for either ReleaseHeld or the destructor.
 */
#include "tests/support/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vr::test {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int BoundSocket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose a free port, so parallel tests do not collide. getsockname
    // then reads back which one it was.
    sockaddr_in a = Loopback(0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("test server: bind failed");
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
    return fd;
}

// send may take only part of the data, so the rest is offered again until nothing is left. A
// client that has gone away ends the sending quietly, and MSG_NOSIGNAL keeps that from killing the
// process with SIGPIPE.
void SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

HttpServer::HttpServer() {
    listener_ = BoundSocket(port_);
    if (::listen(listener_, 16) != 0 || ::pipe2(wakePipe_, O_CLOEXEC) != 0) throw std::runtime_error("test server: listen failed");
    // The thread starts last because Loop uses the socket and the pipe at once.
    thread_ = std::thread([this] { Loop(); });
}

HttpServer::~HttpServer() {
    {
        // The flag is set under the mutex so that an Answer about to wait cannot miss it. The
        // notification frees a held answer, and the byte in the pipe wakes poll. The descriptors
        // are closed only after the join, when the thread no longer uses them.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    released_.notify_all();
    [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

std::string HttpServer::Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

std::string HttpServer::RefusingUrl(const std::string& path) {
    int port = 0;
    const int fd = BoundSocket(port);  // bound, never listening: connections to it are refused
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

void HttpServer::Serve(const std::string& path, std::string body, Mode mode) {
    std::lock_guard lock(mutex_);
    entries_[path] = {std::move(body), mode};
}

void HttpServer::ReleaseHeld() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

int HttpServer::RequestCount(const std::string& path) {
    std::lock_guard lock(mutex_);
    // A path never requested gets a new entry of 0, so this reads as zero but does change the map,
    // hence the lock.
    return counts_[path];
}

void HttpServer::Loop() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // Checked before accepting, so a shutdown wins over a connection that arrives at the same
        // moment.
        if (fds[1].revents) return;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        Answer(connection);
        ::close(connection);
    }
}

void HttpServer::Answer(int connection) {
    std::string request;
    char buffer[4096];
    // A request may arrive in several pieces, so reading goes on until the blank line that ends
    // the headers. A client that closes earlier gets no answer and is not counted.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
    }
    // The path is the text between the first two spaces: in "GET /a HTTP/1.1" start is 4, the next
    // space is at 6, and the two characters from 4 give "/a".
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    Entry entry;
    bool found = false;
    {
        std::lock_guard lock(mutex_);
        // Counted before the lookup, so requests answered with 404 count too.
        ++counts_[path];
        if (auto it = entries_.find(path); it != entries_.end()) {
            // The entry is copied so that the lock is not held while sending, and Serve may
            // replace the body meanwhile.
            entry = it->second;
            found = true;
        }
    }
    if (!found) {
        const std::string answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
        SendAll(connection, answer.data(), answer.size());
        return;
    }
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                             std::to_string(entry.body.size()) + "\r\nConnection: close\r\n\r\n";
    SendAll(connection, head.data(), head.size());
    // Rounded down: a body of 5 bytes is sent as 2 and then 3. The header has already promised all
    // 5, so a client can notice a cut.
    const size_t half = entry.body.size() / 2;
    if (entry.mode == Mode::Whole) {
        SendAll(connection, entry.body.data(), entry.body.size());
        return;
    }
    SendAll(connection, entry.body.data(), half);
    if (entry.mode == Mode::Cut) return;
    std::unique_lock lock(mutex_);
    // held_ starts true and is never set again, so after one ReleaseHeld later HoldHalf answers go
    // straight through.
    released_.wait(lock, [&] { return !held_ || stopping_; });
    if (stopping_) return;
    lock.unlock();
    SendAll(connection, entry.body.data() + half, entry.body.size() - half);
}

}  // namespace vr::test
