#pragma once
// One client connection of the HTTP server, over a plain or a TLS socket.
// Reads one request at a time within its deadline, runs it (on this I/O
// thread, or on the password lane for logins), writes the reply, then reads
// the next (bytes of pipelined requests wait in
// the buffer). Internal to HttpServer.cpp. Lifetime: shared by its pending
// operations; all socket work runs on the connection's strand.
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "backend/BackendConfig.h"
#include "backend/BackendService.h"
#include "backend/Form.h"
#include "backend/HttpShared.h"
#include "backend/ReplyText.h"
#include "engine/Log.h"

namespace backend {

namespace http = boost::beast::http;

// Limits of one request as it streams in.
struct HttpLimits {
    static constexpr size_t kHeaderBytes = 8 * 1024;
    static constexpr size_t kBufferBytes = 64 * 1024;
    // Bytes read and dropped after an error reply, so the client sees the
    // reply instead of a reset.
    static constexpr size_t kDrainBytes = 256 * 1024;
};

// The parts of a connection that do not depend on the socket type.
class HttpExchange {
public:
    // What to do with a complete request: a reply now, or work for a lane.
    struct Decision {
        int status = 200;
        engine::Json reply;          // set when answered at once
        bool close = false;          // close after this reply
        std::string script;          // set when a worker must run it
        bool match = false;          // a match script (HandleMatch), else a client script
        Form form;
        bool passwordLane = false;
    };
    static Decision Decide(const HttpShared& shared, const http::request<http::string_body>& req);
    static http::response<http::string_body> Response(int status, const engine::Json& body, bool keepAlive,
                                                      unsigned version);
    static engine::Json Envelope(const std::string& message);
    // The reply to a request that could not be read, and its status.
    static int ReadFailure(const boost::system::error_code& ec, std::string& message);
};

template <class Stream>
class HttpConnection : public HttpConnectionBase, public std::enable_shared_from_this<HttpConnection<Stream>> {
public:
    HttpConnection(HttpShared& shared, Stream stream, std::string address)
        : shared_(shared), stream_(std::move(stream)), address_(std::move(address)),
          buffer_(HttpLimits::kBufferBytes) {}
    ~HttpConnection() override { shared_.Release(this, address_); }

    void Start() {
        shared_.Register(this, this->shared_from_this());
        Handshake();
    }

    void Expire() override {
        boost::asio::post(stream_.get_executor(), [self = this->shared_from_this()] { self->CloseNow(); });
    }

private:
    using Self = HttpConnection<Stream>;
    static constexpr bool kTls = !std::is_same_v<Stream, boost::asio::ip::tcp::socket>;

    boost::asio::ip::tcp::socket& Socket() {
        if constexpr (kTls) return stream_.next_layer();
        else return stream_;
    }
    void SetDeadline(double seconds) { deadline = shared_.now() + seconds; }
    void NoDeadline() { deadline = std::numeric_limits<double>::infinity(); }

    void Handshake() {
        if constexpr (kTls) {
            SetDeadline(shared_.config.requestSeconds);
            stream_.async_handshake(boost::asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](const boost::system::error_code& ec) {
                                        if (ec) return self->CloseNow();
                                        self->AwaitRequest();
                                    });
        } else {
            AwaitRequest();
        }
    }

    // Idle until the first byte of the next request (unless it is already here).
    void AwaitRequest() {
        if (buffer_.size() > 0) return ReadRequest();
        SetDeadline(shared_.config.keepAliveSeconds);
        stream_.async_read_some(buffer_.prepare(4096), [self = this->shared_from_this()](
                                                           const boost::system::error_code& ec, size_t n) {
            if (ec) return self->CloseNow();
            self->buffer_.commit(n);
            self->ReadRequest();
        });
    }

    // The whole request, headers and body, within one deadline.
    void ReadRequest() {
        SetDeadline(shared_.config.requestSeconds);
        parser_.emplace();
        parser_->header_limit(HttpLimits::kHeaderBytes);
        parser_->body_limit(Form::kMaxBody);
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](const boost::system::error_code& ec, size_t) {
                             self->OnRequest(ec);
                         });
    }

    void OnRequest(const boost::system::error_code& ec) {
        if (ec) {
            std::string message;
            int status = HttpExchange::ReadFailure(ec, message);
            if (status == 0) return CloseNow();
            engine::Log::Warning("[Backend] request from " + address_ + " refused: " + ec.message());
            return Write(status, HttpExchange::Envelope(message), false, 11);
        }
        http::request<http::string_body> req = parser_->release();
        bool keepAlive = req.keep_alive();
        unsigned version = req.version();
        HttpExchange::Decision d = HttpExchange::Decide(shared_, req);
        if (d.script.empty()) return Write(d.status, d.reply, keepAlive && !d.close, version);
        if (d.passwordLane) {
            int waiting = shared_.passwordRequests.fetch_add(1);
            if (waiting >= shared_.config.passwordChecks + shared_.config.passwordQueue) {
                shared_.passwordRequests.fetch_sub(1);
                return Write(200, HttpExchange::Envelope("server_busy"), keepAlive, version);
            }
        }
        NoDeadline();
        if (!d.passwordLane) {
            // Database work runs here: the thread is busy only while there is work.
            engine::Json reply = Run(d);
            return Write(200, reply, keepAlive, version);
        }
        boost::asio::post(shared_.passwordLane, [self = this->shared_from_this(), d = std::move(d), keepAlive,
                                                 version]() mutable {
            engine::Json reply = self->Run(d);
            self->shared_.passwordRequests.fetch_sub(1);
            boost::asio::post(self->stream_.get_executor(), [self, reply = std::move(reply), keepAlive, version] {
                self->Write(200, reply, keepAlive, version);
            });
        });
    }

    engine::Json Run(const HttpExchange::Decision& d) {
        engine::Json reply = d.match ? shared_.service.HandleMatch(d.script, d.form)
                                     : shared_.service.HandleClient(d.script, d.form, address_);
        if (!reply.value("success", false))
            engine::Log::Info("[Backend] " + d.script + " refused: " + reply.value("message", std::string()));
        return reply;
    }

    void Write(int status, const engine::Json& body, bool keepAlive, unsigned version) {
        if (closed_) return;
        response_ = HttpExchange::Response(status, body, keepAlive, version);
        SetDeadline(shared_.config.requestSeconds);
        http::async_write(stream_, response_, [self = this->shared_from_this(), keepAlive](
                                                  const boost::system::error_code& ec, size_t) {
            if (ec) return self->CloseNow();
            if (keepAlive) return self->AwaitRequest();
            self->Drain();
        });
    }

    // After a reply that ends the connection: stop sending, read and drop
    // what the client still sends (bounded), then close.
    void Drain() {
        boost::system::error_code ignored;
        Socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
        DrainMore();
    }
    void DrainMore() {
        if (drained_ >= HttpLimits::kDrainBytes) return CloseNow();
        Socket().async_read_some(boost::asio::buffer(scratch_), [self = this->shared_from_this()](
                                                                    const boost::system::error_code& ec, size_t n) {
            self->drained_ += n;
            if (ec) return self->CloseNow();
            self->DrainMore();
        });
    }

    void CloseNow() {
        NoDeadline();
        if (closed_) return;
        closed_ = true;
        boost::system::error_code ignored;
        Socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        Socket().close(ignored);
    }

    HttpShared& shared_;
    Stream stream_;
    std::string address_;
    boost::beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> response_;
    char scratch_[4096];
    size_t drained_ = 0;
    bool closed_ = false;
};

}  // namespace backend
