/*
 * Sends form bodies as HTTP POST requests and collects the replies without blocking. Start builds
 * the request and goes to Send on an idle socket or through Connect on a new one; Read then
 * alternates with Parse until Finish records the result. The callbacks run only inside Poll, so
 * replies arrive only while the caller keeps polling. An exchange sits in running_ from Start to
 * Finish, which either parks its socket in idle_ for a later Start or closes it. The caller
 * watches the shared Call, whose done flag also stops late callbacks.
 */
#include "server/MatchScriptHttpClient.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace server {

namespace {

constexpr size_t kMaxHeaderBytes = 16 * 1024;

// Text of white space alone gives an empty string. For " ab \r\n" b is 1 and the last kept index
// is 2, so the length is 2 - 1 + 1 = 2.
std::string Trimmed(const std::string& s) {
    const char* space = " \t\r\n\v\f";
    size_t b = s.find_first_not_of(space);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(space) - b + 1);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// The state of one request. The callbacks that capture it keep it alive, because Asio uses request
// and chunk in place until an operation completes.
struct MatchScriptHttpClient::Exchange {
    std::shared_ptr<Call> call = std::make_shared<Call>();
    std::unique_ptr<asio::ip::tcp::socket> socket;
    std::string request;
    std::string in;
    char chunk[4096];
    size_t headerEnd = std::string::npos;  // where the body starts
    bool sized = false;                    // a Content-Length was given
    size_t contentLength = 0;
    bool keepAlive = true;
};

MatchScriptHttpClient::MatchScriptHttpClient(std::string address, std::string basePath, size_t maxReplyBytes)
    : basePath_(std::move(basePath)), maxReplyBytes_(maxReplyBytes) {
    size_t colon = address.rfind(':');
    host_ = colon == std::string::npos ? address : address.substr(0, colon);
    port_ = colon == std::string::npos ? "80" : address.substr(colon + 1);
    while (!basePath_.empty() && basePath_.back() == '/') basePath_.pop_back();
}

// A call still running ends as done and not ok, with an empty error text, so whoever holds it does
// not wait forever.
MatchScriptHttpClient::~MatchScriptHttpClient() {
    for (auto& x : running_) {
        x->call->done = true;
        std::error_code ignored;
        x->socket->close(ignored);
    }
}

std::unique_ptr<asio::ip::tcp::socket> MatchScriptHttpClient::TakeIdle() {
    while (!idle_.empty()) {
        std::unique_ptr<asio::ip::tcp::socket> s = std::move(idle_.back());
        idle_.pop_back();
        // A connection the backend closed while it was idle (its keep-alive
        // time ran out) reads as the end or an error: dropped, never used.
        std::error_code ec;
        // Without non-blocking mode the peek would wait on a healthy connection. "Would block" is
        // the one good answer: open, with nothing unread. Leftover bytes also rule a connection
        // out, since they would be taken for the start of the next reply.
        s->non_blocking(true, ec);
        char c;
        s->receive(asio::buffer(&c, 1), asio::socket_base::message_peek, ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) return s;
        s->close(ec);
    }
    return nullptr;
}

std::shared_ptr<MatchScriptHttpClient::Call> MatchScriptHttpClient::Start(const std::string& scriptPath,
                                                                          const std::string& body) {
    auto x = std::make_shared<Exchange>();
    size_t slash = scriptPath.find_last_of('/');
    std::string script = slash == std::string::npos ? scriptPath : scriptPath.substr(slash + 1);
    x->request = "POST " + basePath_ + "/" + script + " HTTP/1.1\r\nHost: " + host_ +
                 "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;
    // Registered first, because Connect can fail at once and Finish then takes the exchange out
    // again; the returned call is in that case already done.
    running_.push_back(x);
    x->socket = TakeIdle();
    if (x->socket) Send(x);
    else Connect(x);
    return x->call;
}

void MatchScriptHttpClient::Connect(const std::shared_ptr<Exchange>& x) {
    std::error_code ec;
    asio::ip::address address = asio::ip::make_address(host_, ec);
    // Held as an int until the range check, since 65616 cut to 16 bits would become port 80.
    int port = std::atoi(port_.c_str());
    if (ec || port <= 0 || port > 65535) {
        Finish(x, false, "", "php_cgi_start_error: economy.http_address must be an IP address and a port");
        return;
    }
    x->socket = std::make_unique<asio::ip::tcp::socket>(io_);
    ++opened_;
    asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    x->socket->async_connect(endpoint, [this, x](const std::error_code& e) {
        // Abandon may have finished the call while this callback was pending; going on would
        // overwrite its result.
        if (x->call->done) return;
        if (e) return Finish(x, false, "", "php_cgi_start_error: cannot connect to " + host_ + ":" + port_ + ": " + e.message());
        std::error_code ignored;
        x->socket->set_option(asio::ip::tcp::no_delay(true), ignored);
        Send(x);
    });
}

void MatchScriptHttpClient::Send(const std::shared_ptr<Exchange>& x) {
    asio::async_write(*x->socket, asio::buffer(x->request), [this, x](const std::error_code& e, size_t) {
        if (x->call->done) return;
        if (e) return Finish(x, false, "", "php_cgi_start_error: " + e.message());
        Read(x);
    });
}

void MatchScriptHttpClient::Read(const std::shared_ptr<Exchange>& x) {
    x->socket->async_read_some(asio::buffer(x->chunk), [this, x](const std::error_code& e, size_t n) {
        if (x->call->done) return;
        x->in.append(x->chunk, n);
        Parse(x);
        // After Finish the socket may have moved to idle_, leaving x->socket null, so no further
        // read may start.
        if (x->call->done) return;
        if (e) {
            // Without a length the reply ends with the connection.
            if (e == asio::error::eof && x->headerEnd != std::string::npos && !x->sized) {
                x->keepAlive = false;
                return Finish(x, true, Trimmed(x->in.substr(x->headerEnd)), "");
            }
            return Finish(x, false, "", "http_reply_error: " + e.message());
        }
        Read(x);
    });
}

// Runs after each read on all the bytes so far. The headers are handled once, when their blank
// line has arrived, and headerEnd remembers that; later calls only compare the body's size.
void MatchScriptHttpClient::Parse(const std::shared_ptr<Exchange>& x) {
    if (x->headerEnd == std::string::npos) {
        size_t end = x->in.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (x->in.size() > kMaxHeaderBytes) Finish(x, false, "", "php_cgi_output_too_large");
            return;
        }
        x->headerEnd = end + 4;
        if (x->in.compare(0, 5, "HTTP/") != 0) return Finish(x, false, "", "http_reply_error: not an HTTP reply");
        // Set before the header loop, so that an explicit Connection header still has the last
        // word.
        if (x->in.compare(0, 8, "HTTP/1.0") == 0) x->keepAlive = false;
        size_t at = x->in.find("\r\n") + 2;
        while (at < end) {
            // The last header line ends at end itself, so this search succeeds on every pass, and
            // at then moves beyond end and stops the loop.
            size_t eol = x->in.find("\r\n", at);
            std::string line = x->in.substr(at, eol - at);
            at = eol + 2;
            size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = Lower(line.substr(0, colon));
            std::string value = Lower(Trimmed(line.substr(colon + 1)));
            if (name == "content-length") {
                x->sized = true;
                x->contentLength = static_cast<size_t>(std::strtoull(value.c_str(), nullptr, 10));
            } else if (name == "connection") {
                x->keepAlive = value != "close";
            } else if (name == "transfer-encoding") {
                return Finish(x, false, "", "http_reply_error: unsupported transfer encoding");
            }
        }
        if (x->sized && x->contentLength > maxReplyBytes_) return Finish(x, false, "", "php_cgi_output_too_large");
    }
    size_t have = x->in.size() - x->headerEnd;
    // Without a length only the closing of the connection marks the end, so just the size is
    // guarded here and Read finishes the call.
    if (!x->sized) {
        if (have > maxReplyBytes_) Finish(x, false, "", "php_cgi_output_too_large");
        return;
    }
    // With a length of 5 and 7 bytes received, the first 5 become the body and the surplus keeps
    // the socket out of idle_.
    if (have < x->contentLength) return;
    if (have > x->contentLength) x->keepAlive = false;  // more than asked for: not reused
    Finish(x, true, Trimmed(x->in.substr(x->headerEnd, x->contentLength)), "");
}

void MatchScriptHttpClient::Finish(const std::shared_ptr<Exchange>& x, bool ok, std::string body, std::string error) {
    x->call->done = true;
    x->call->ok = ok;
    x->call->body = std::move(body);
    x->call->error = std::move(error);
    running_.erase(std::remove(running_.begin(), running_.end(), x), running_.end());
    if (!x->socket) return;
    if (ok && x->keepAlive) {
        idle_.push_back(std::move(x->socket));
        return;
    }
    std::error_code ignored;
    x->socket->close(ignored);
}

void MatchScriptHttpClient::Poll() {
    io_.restart();  // it stops whenever it runs out of work
    io_.poll();
}

void MatchScriptHttpClient::Abandon(const std::shared_ptr<Call>& call) {
    for (const auto& x : running_) {
        if (x->call != call) continue;
        // The copy is needed because x refers to the very entry that Finish erases from running_.
        // The loop ends right after, as its iterators are no longer valid.
        std::shared_ptr<Exchange> keep = x;
        Finish(keep, false, "", "abandoned");  // closes the connection: never reused
        return;
    }
}

}  // namespace server
