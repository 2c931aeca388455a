#pragma once
// The web face of the service: cpp-httplib (HTTPS when a certificate is
// configured), keep-alive, TCP_NODELAY, a sized worker pool. Every reply to
// a request, including bad paths, bad methods and oversized bodies, is one
// JSON object.
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace backend {

struct BackendConfig;
class BackendService;

class HttpServer {
public:
    HttpServer(const BackendConfig& config, BackendService& service);
    ~HttpServer();

    // Binds the configured address and port (0 picks one). False with error.
    bool Bind(std::string& error);
    int Port() const { return port_; }
    // Serves until Stop; blocks.
    void Serve();
    // Serves on a thread of its own (tests, benchmarks).
    void Start();
    void Stop();

private:
    void Routes();

    const BackendConfig& config_;
    BackendService& service_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace backend
