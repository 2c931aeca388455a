#pragma once
// A plain TCP client for the backend tests that need what an HTTP library
// hides: requests cut off before the reply, connections that send nothing or
// one header line at a time, chunked and compressed bodies, several requests
// in one write. Blocking sockets with bounded waits; one thread per object.
#include <string>
#include <vector>

namespace backendtest {

class RawHttp {
public:
    // Connects to 127.0.0.1:port; Ok() tells whether it worked.
    explicit RawHttp(int port);
    ~RawHttp();
    RawHttp(const RawHttp&) = delete;
    RawHttp& operator=(const RawHttp&) = delete;

    bool Ok() const { return fd_ >= 0; }
    // Sends all bytes, reading whatever replies arrive meanwhile; false when
    // the server closed or reset the connection first.
    bool Send(const std::string& bytes);
    // Reads until n whole replies (status line, headers, Content-Length body)
    // arrived, the connection closed, or waitSeconds passed.
    std::vector<std::string> Replies(size_t n, double waitSeconds = 10);
    // True when the server closed the connection within waitSeconds.
    bool ClosedByServer(double waitSeconds);
    void Close();

    // A form post with Content-Length.
    static std::string Post(const std::string& path, const std::string& body, const std::string& extraHeaders = "");
    // Status code and body of one reply.
    static int Status(const std::string& reply);
    static std::string Body(const std::string& reply);

private:
    bool ReadSome(int timeoutMs);

    int fd_ = -1;
    std::string in_;
    bool closed_ = false;
};

}  // namespace backendtest
