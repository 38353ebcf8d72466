#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the download tests: it serves bodies by path, counts
// the requests it gets, and can misbehave on purpose (cut a body short, or hold it half-sent).
//
//     HttpServer server;
//     server.Serve("/missions.bundle", bytes);
//     request(server.Url("/missions.bundle"));
//     EXPECT_EQ(server.RequestCount("/missions.bundle"), 1);
//
// Unknown paths answer 404. One connection at a time, closed after each answer.

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace vr::test {

class HttpServer {
public:
    enum class Mode {
        Whole,     // the whole body
        Cut,       // the full Content-Length, then half the body, then the connection closes
        HoldHalf,  // half the body, then waits for ReleaseHeld() before the rest
    };

    HttpServer();
    ~HttpServer();

    int port() const { return port_; }
    std::string Url(const std::string& path) const;
    void Serve(const std::string& path, std::string body, Mode mode = Mode::Whole);
    void ReleaseHeld();
    int RequestCount(const std::string& path);
    // A loopback address where nothing listens (the connection is refused).
    static std::string RefusingUrl(const std::string& path);

private:
    void Loop();
    void Answer(int connection);

    struct Entry { std::string body; Mode mode; };
    int listener_ = -1;
    int port_ = 0;
    int wakePipe_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = true;
    bool stopping_ = false;
    std::map<std::string, Entry> entries_;
    std::map<std::string, int> counts_;
    std::thread thread_;
};

}  // namespace vr::test
