/*
 * Speaks HTTP over one loopback TCP socket with request bytes passed on unchanged, so the caller
 * decides what goes out and when. Incoming bytes gather in one buffer, filled both while sending
 * and while waiting for replies, and whole replies are cut off its front in order. Reads and sends
 * wait in poll with a limit. End of stream or a receive error is remembered, and no read or send
 * is tried after it.
 */
#include "RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace backendtest {

namespace {

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Length of the first whole reply in text, or 0 while it is incomplete.
size_t WholeReply(const std::string& text) {
    size_t end = text.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    size_t length = 0;
    std::string head = text.substr(0, end);
    // Header names are case-insensitive, so the search runs on a lowercased copy.
    for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = head.find("content-length:");
    if (at != std::string::npos) length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
    // With the blank line at offset 40 and a length of 5, the reply is 40 + 4 + 5 = 49 bytes; 48
    // buffered bytes still give 0.
    size_t total = end + 4 + length;
    return text.size() >= total ? total : 0;
}

}  // namespace

RawHttp::RawHttp(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Close();
}

RawHttp::~RawHttp() { Close(); }

void RawHttp::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

bool RawHttp::ReadSome(int timeoutMs) {
    if (fd_ < 0 || closed_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[65536];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    in_.append(buf, static_cast<size_t>(n));
    return true;
}

bool RawHttp::Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (fd_ < 0 || closed_) return false;
        pollfd p{fd_, POLLIN | POLLOUT, 0};
        if (poll(&p, 1, 10000) <= 0) return false;
        // Draining replies here keeps both sides from stalling: a server blocked on writing
        // replies would stop reading requests.
        if (p.revents & POLLIN) ReadSome(0);
        if (p.revents & (POLLERR | POLLHUP)) return false;
        if (p.revents & POLLOUT) {
            // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. MSG_DONTWAIT
            // takes only what fits, and the loop goes on from sent.
            ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
            if (n > 0) sent += static_cast<size_t>(n);
        }
    }
    return true;
}

std::vector<std::string> RawHttp::Replies(size_t n, double waitSeconds) {
    std::vector<std::string> out;
    double until = Seconds() + waitSeconds;
    for (;;) {
        // Runs before the closed check, so replies buffered before the connection ended are still
        // returned. Bytes beyond n replies stay for the next call.
        while (out.size() < n) {
            size_t whole = WholeReply(in_);
            if (whole == 0) break;
            out.push_back(in_.substr(0, whole));
            in_.erase(0, whole);
        }
        if (out.size() >= n || closed_ || Seconds() > until) return out;
        ReadSome(50);
    }
}

bool RawHttp::ClosedByServer(double waitSeconds) {
    double until = Seconds() + waitSeconds;
    while (!closed_ && Seconds() < until) ReadSome(20);
    return closed_;
}

std::string RawHttp::Post(const std::string& path, const std::string& body, const std::string& extraHeaders) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

int RawHttp::Status(const std::string& reply) {
    if (reply.size() < 12) return 0;
    // In "HTTP/1.1 200" the code starts at offset 9 and ends at 12, the shortest length accepted.
    return std::atoi(reply.c_str() + 9);
}

std::string RawHttp::Body(const std::string& reply) {
    size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? "" : reply.substr(end + 4);
}

}  // namespace backendtest
