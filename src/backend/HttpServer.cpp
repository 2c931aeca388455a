/*
 * Accepts connections, deals them out to one I/O context per thread, and decides for each parsed
 * request whether it is answered at once or run as a script. Bind must succeed before Serve, which
 * otherwise returns immediately. Serve blocks while it runs context 0 on the calling thread and
 * the other contexts on extra threads. Accepting, retrying, sweeping and signal handling all run
 * on context 0, so their handlers never overlap. Stopping the contexts is what makes Serve return.
 */
#include "backend/HttpServer.h"

#include <boost/algorithm/string/predicate.hpp>
#include <chrono>
#include <vector>

#include "backend/HttpConnection.h"

namespace backend {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

engine::Json HttpExchange::Envelope(const std::string& message) {
    engine::Json j = engine::Json::object();
    j["success"] = false;
    j["message"] = message;
    return j;
}

http::response<http::string_body> HttpExchange::Response(int status, const engine::Json& body, bool keepAlive,
                                                         unsigned version) {
    http::response<http::string_body> res{static_cast<http::status>(status), version};
    res.set(http::field::content_type, "application/json; charset=utf-8");
    // Depends on the version set above: HTTP/1.1 keeps a connection open by default, while 1.0
    // needs a header to say so.
    res.keep_alive(keepAlive);
    res.body() = ReplyText::Of(body);
    // Must follow the body, since it derives Content-Length from it.
    res.prepare_payload();
    return res;
}

// Returns 0 when no reply can be sent, which OnRequest takes as an order to close. The category
// test separates HTTP parsing errors from socket and TLS errors; parsing errors not handled
// earlier become 400.
int HttpExchange::ReadFailure(const boost::system::error_code& ec, std::string& message) {
    if (ec == http::error::body_limit) {
        message = "request_too_large";
        return 413;
    }
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
        message = "request_too_large";
        return 431;
    }
    // The client went away or the deadline closed the socket: nobody to answer.
    if (ec == http::error::end_of_stream || ec == http::error::partial_message ||
        ec.category() != http::make_error_code(http::error::body_limit).category())
        return 0;
    message = "invalid_input";
    return 400;
}

// The order of checks shapes the answer: an unknown path is 404 whatever its method, while a known
// script called without POST gets "post_required" with the default status 200. d.script is filled
// in only at the end, because OnRequest treats an empty script as already answered.
HttpExchange::Decision HttpExchange::Decide(const HttpShared& shared, const http::request<http::string_body>& req) {
    Decision d;
    // Bodies are read as they are: a compressed one is refused, never inflated.
    auto encoding = req.find(http::field::content_encoding);
    if (encoding != req.end() && !boost::iequals(encoding->value(), "identity")) {
        d.status = 415;
        d.reply = Envelope("unsupported_encoding");
        d.close = true;
        return d;
    }
    std::string target(req.target());
    // Without a '?', find gives npos and substr keeps the whole target.
    std::string path = target.substr(0, target.find('?'));
    // A base of "/" becomes empty so that the slash added below is not doubled. With "/api", the
    // path "/api/player_start.php" yields "player_start.php", while "/api/" and
    // "/apix/player_start.php" leave script empty and end as 404.
    std::string base = shared.config.basePath == "/" ? "" : shared.config.basePath;
    std::string script;
    if (path.size() > base.size() + 1 && path.compare(0, base.size() + 1, base + "/") == 0)
        script = path.substr(base.size() + 1);
    // With matchScriptsOverHttp off, a match script gets the same 404 as an unknown name.
    bool match = shared.config.matchScriptsOverHttp && BackendService::IsMatchScript(script);
    if (!BackendService::IsClientScript(script) && !match) {
        d.status = 404;
        d.reply = Envelope("not_found");
        return d;
    }
    if (req.method() != http::verb::post) {
        d.reply = Envelope("post_required");
        return d;
    }
    if (!d.form.Parse(req.body())) {
        engine::Log::Warning("[Backend] " + script + ": malformed form body");
        d.reply = Envelope("invalid_input");
        return d;
    }
    d.script = script;
    d.match = match;
    d.passwordLane = !match && BackendService::ChecksPassword(script, d.form);
    return d;
}

struct HttpServer::Impl {
    Impl(const BackendConfig& c, BackendService& s) : shared(c, s, c.passwordChecks) {
        // A steady clock counted from construction, so changes to the system time do not move
        // connection deadlines.
        auto start = std::chrono::steady_clock::now();
        shared.now = [start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
    }
    // Logins already on the lane finish (their replies go nowhere), so
    // nothing the lane holds outlives the I/O contexts.
    ~Impl() {
        StopAll();
        shared.passwordLane.join();
    }

    // Makes each run() return soon without working through the handlers still queued. It does not
    // wait for the threads, so it can be called from a handler.
    void StopAll() {
        for (auto& io : ios) io->stop();
    }

    // Each thread runs a context of its own (no shared queue to contend on);
    // connections are dealt to them in turn.
    void Accept() {
        // With three contexts the sockets go to 0, 1, 2, 0 and so on. Only the accepted socket
        // belongs to next; the completion handler runs on the acceptor's context, so nextContext
        // is touched by one thread at a time.
        asio::io_context& next = *ios[nextContext++ % ios.size()];
        acceptor->async_accept(next, [this](const boost::system::error_code& ec, tcp::socket s) {
            if (ec) {
                // The acceptor was closed or cancelled, so the accept chain ends here.
                if (ec == asio::error::operation_aborted) return;
                // Out of descriptors or similar: try again shortly, not in a tight loop.
                retry.expires_after(std::chrono::milliseconds(50));
                retry.async_wait([this](const boost::system::error_code& e) {
                    if (!e) Accept();
                });
                return;
            }
            Open(std::move(s));
            Accept();
        });
    }

    void Open(tcp::socket s) {
        boost::system::error_code ec;
        // Fails if the peer has already gone. Nothing has been admitted yet, so the socket can
        // simply be dropped.
        tcp::endpoint peer = s.remote_endpoint(ec);
        if (ec) return;
        std::string address = peer.address().to_string();
        // An admitted address is given back by Release in the connection's destructor, so from
        // here on a connection object has to be created.
        if (!shared.Admit(address)) {
            s.close(ec);  // over a cap: dropped before anything is read
            return;
        }
        s.set_option(tcp::no_delay(true), ec);
        if (tls) {
            using Stream = asio::ssl::stream<tcp::socket>;
            // Start calls shared_from_this, so the object must already be owned by a shared_ptr.
            // Its pending operations then keep it alive after this temporary owner is gone.
            std::make_shared<HttpConnection<Stream>>(shared, Stream(std::move(s), *tls), address)->Start();
        } else {
            std::make_shared<HttpConnection<tcp::socket>>(shared, std::move(s), address)->Start();
        }
    }

    void Sweep() {
        sweep.expires_after(std::chrono::milliseconds(50));
        sweep.async_wait([this](const boost::system::error_code& ec) {
            if (ec) return;
            shared.Sweep();
            // Armed again only after the pass has finished, so passes never overlap.
            Sweep();
        });
    }

    // The member order matters. ios reads shared.config, io needs at least one context, and the
    // acceptor and timers are built on io. Destruction runs in reverse, so handlers still held by
    // the contexts release their connections while shared, which those connections call, still
    // exists.
    HttpShared shared;
    std::unique_ptr<asio::ssl::context> tls;
    std::vector<std::unique_ptr<asio::io_context>> ios = Contexts(shared.config.threads);
    asio::io_context& io = *ios[0];  // the acceptor's, the sweep's and the signals'
    size_t nextContext = 0;
    std::unique_ptr<tcp::acceptor> acceptor;
    asio::steady_timer retry{io};
    asio::steady_timer sweep{io};
    std::unique_ptr<asio::signal_set> signals;

    static std::vector<std::unique_ptr<asio::io_context>> Contexts(int n) {
        std::vector<std::unique_ptr<asio::io_context>> out;
        // The hint 1 tells Asio that a single thread runs each context.
        for (int i = 0; i < n; ++i) out.push_back(std::make_unique<asio::io_context>(1));
        return out;
    }
};

HttpServer::HttpServer(const BackendConfig& config, BackendService& service)
    : impl_(std::make_unique<Impl>(config, service)) {}

HttpServer::~HttpServer() { Stop(); }

Status HttpServer::Bind() {
    const BackendConfig& c = impl_->shared.config;
    if (!c.tlsCert.empty() && !c.tlsKey.empty()) {
        // These Asio calls report errors by throwing; the catch turns that into a Status like the
        // other failures.
        try {
            auto ctx = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
            ctx->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                             asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                             asio::ssl::context::no_tlsv1_1);
            ctx->use_certificate_chain_file(c.tlsCert);
            ctx->use_private_key_file(c.tlsKey, asio::ssl::context::pem);
            impl_->tls = std::move(ctx);
        } catch (const std::exception& e) {
            return Status::Failure(std::string("cannot set up the server (certificate or key unreadable?): ") + e.what());
        }
    }
    boost::system::error_code ec;
    asio::ip::address address = asio::ip::make_address(c.address, ec);
    if (ec) return Status::Failure("http.address '" + c.address + "' is not an IP address");
    auto acceptor = std::make_unique<tcp::acceptor>(impl_->io);
    tcp::endpoint endpoint(address, static_cast<unsigned short>(c.port));
    acceptor->open(endpoint.protocol(), ec);
    // Each step runs only if the one before succeeded, so ec keeps the first error for the
    // message.
    if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        return Status::Failure("cannot bind " + c.address + ":" + std::to_string(c.port) + ": " + ec.message());
    }
    // Read back from the socket because a configured port of 0 lets the system pick a free one.
    port_ = acceptor->local_endpoint().port();
    // Stored only once listening works, so after a failed Bind Serve finds no acceptor and
    // returns.
    impl_->acceptor = std::move(acceptor);
    return Status::Ok();
}

void HttpServer::Serve() {
    if (!impl_->acceptor) return;
    impl_->Accept();
    impl_->Sweep();
    // The other contexts have nothing to do until connections come: keep them running.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep;
    std::vector<std::thread> extra;
    for (size_t i = 1; i < impl_->ios.size(); ++i) {
        keep.push_back(asio::make_work_guard(*impl_->ios[i]));
        extra.emplace_back([this, i] { impl_->ios[i]->run(); });
    }
    impl_->io.run();
    // Context 0 may have been stopped alone; without this the work guards would keep the other
    // threads running and the joins would never end.
    impl_->StopAll();
    for (std::thread& t : extra) t.join();
}

void HttpServer::Start() {
    thread_ = std::thread([this] { Serve(); });
}

// May be called again: stopping a stopped context changes nothing, and a joined thread is no
// longer joinable. It must not be called from thread_ itself, which cannot join itself.
void HttpServer::Stop() {
    impl_->StopAll();
    if (thread_.joinable()) thread_.join();
}

void HttpServer::StopOnSignals() {
    impl_->signals = std::make_unique<asio::signal_set>(impl_->io, SIGINT, SIGTERM);
    impl_->signals->async_wait([this](const boost::system::error_code& ec, int) {
        // Uses StopAll rather than Stop because, after Start, this handler runs on thread_.
        if (!ec) impl_->StopAll();
    });
}

// Connections read this clock on the I/O threads and the swap takes no lock here, so set it before
// serving begins.
void HttpServer::SetClock(std::function<double()> now) { impl_->shared.now = std::move(now); }

int HttpServer::Connections() const { return impl_->shared.Open(); }

}  // namespace backend
