// bare_json_server: the anchor of the session-check figures. A Boost.Beast
// HTTP server built like hokm-backend's (one I/O context per thread,
// connections dealt in turn, keep-alive, the same request parser limits) that
// answers every request with one fixed JSON reply and does nothing else: no
// routing, no form, no database. What hokm-backend spends beyond it on a
// session check is its own work.
//
//   bare_json_server [--threads N] [--port-file F]   (listens on 127.0.0.1, a free port)
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// Enough for backend_bench --url: a "guest" gets a token, a check succeeds.
const char* kReply = R"({"success":true,"message":"session_valid","token":"bare-token"})";

class Connection : public std::enable_shared_from_this<Connection> {
public:
    explicit Connection(tcp::socket s) : socket_(std::move(s)), buffer_(64 * 1024) {}
    void Read() {
        parser_.emplace();
        parser_->header_limit(8 * 1024);
        parser_->body_limit(16 * 1024);
        http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](boost::system::error_code ec, size_t) {
            if (ec) return;
            self->Answer();
        });
    }

private:
    void Answer() {
        http::request<http::string_body> req = parser_->release();
        response_ = http::response<http::string_body>{http::status::ok, req.version()};
        response_.set(http::field::content_type, "application/json; charset=utf-8");
        response_.keep_alive(req.keep_alive());
        response_.body() = kReply;
        response_.prepare_payload();
        http::async_write(socket_, response_, [self = shared_from_this()](boost::system::error_code ec, size_t) {
            if (!ec && self->response_.keep_alive()) self->Read();
        });
    }

    tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> response_;
};

}  // namespace

int main(int argc, char** argv) {
    int threads = 16;
    std::string portFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--threads") threads = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--port-file") portFile = argv[i + 1];
    }
    std::vector<std::unique_ptr<asio::io_context>> ios;
    for (int i = 0; i < threads; ++i) ios.push_back(std::make_unique<asio::io_context>(1));
    tcp::acceptor acceptor(*ios[0], tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    size_t next = 0;
    std::function<void()> accept = [&] {
        acceptor.async_accept(*ios[next++ % ios.size()], [&](boost::system::error_code ec, tcp::socket s) {
            if (!ec) {
                s.set_option(tcp::no_delay(true), ec);
                std::make_shared<Connection>(std::move(s))->Read();
            }
            accept();
        });
    };
    accept();
    int port = acceptor.local_endpoint().port();
    std::printf("bare_json_server listening on 127.0.0.1:%d with %d threads\n", port, threads);
    std::fflush(stdout);
    if (!portFile.empty()) std::ofstream(portFile) << port << "\n";
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep;
    std::vector<std::thread> extra;
    for (size_t i = 1; i < ios.size(); ++i) {
        keep.push_back(asio::make_work_guard(*ios[i]));
        extra.emplace_back([&ios, i] { ios[i]->run(); });
    }
    ios[0]->run();
    for (std::thread& t : extra) t.join();
    return 0;
}
