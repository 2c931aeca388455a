#pragma once
// The web face of the service, on Boost.Beast. A pool of threads runs every
// socket asynchronously and a request's database work once it has arrived
// whole, so an idle or slow client costs a connection, not a thread:
// - each request (headers and body) must arrive within a deadline, an idle
//   kept-alive connection is closed after its own, and replies must be taken
//   within one too;
// - bodies are bounded while they stream, chunked ones included; compressed
//   bodies are refused unread;
// - requests on one connection are answered in order (pipelining);
// - connections are capped in total and per client address;
// - requests that check a password run on a small lane of their own with a
//   bounded queue, so a login flood cannot hold up session checks.
// HTTPS when a certificate is configured. Every reply is one JSON object.
// Lifetime: Bind, then Serve (blocking) or Start; Stop from any thread.
// Deadlines are measured on a clock that tests may replace before Start.
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "backend/Outcome.h"

namespace backend {

struct BackendConfig;
class BackendService;

class HttpServer {
public:
    HttpServer(const BackendConfig& config, BackendService& service);
    ~HttpServer();

    // Binds the configured address and port (0 picks one).
    Status Bind();
    int Port() const { return port_; }
    // Serves until Stop; blocks.
    void Serve();
    // Serves on a thread of its own (tests, benchmarks).
    void Start();
    void Stop();
    // SIGINT and SIGTERM make Serve return. Before Serve.
    void StopOnSignals();
    // Seconds of the clock the deadlines use (steady time by default).
    void SetClock(std::function<double()> now);
    // Connections open now.
    int Connections() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace backend
