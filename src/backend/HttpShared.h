#pragma once
// What the HTTP server's connections share: settings, the service, the
// password lane, the clock, connection counts per address and the list of
// open connections whose deadlines the server sweeps. Internal to
// HttpServer.cpp and HttpConnection.h. Thread-safe (one mutex).
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <boost/asio/thread_pool.hpp>

namespace backend {

struct BackendConfig;
class BackendService;

// One open connection as the sweep sees it.
class HttpConnectionBase {
public:
    virtual ~HttpConnectionBase() = default;
    // Closes the connection from its own strand (any thread may call this).
    virtual void Expire() = 0;
    // Clock time after which the connection is closed; infinity while a
    // worker has its request.
    std::atomic<double> deadline{0};
};

struct HttpShared {
    HttpShared(const BackendConfig& c, BackendService& s, int passwordChecks)
        : config(c), service(s), passwordLane(static_cast<size_t>(passwordChecks)) {}

    const BackendConfig& config;
    BackendService& service;
    boost::asio::thread_pool passwordLane;
    std::atomic<int> passwordRequests{0};  // on the lane, running or waiting
    std::function<double()> now;

    // Counts a new connection from an address; false when a cap is reached.
    bool Admit(const std::string& address);
    void Register(HttpConnectionBase* c, const std::weak_ptr<HttpConnectionBase>& w);
    // Forgets a closed connection and uncounts it.
    void Release(HttpConnectionBase* c, const std::string& address);
    // Expires every connection whose deadline has passed.
    void Sweep();
    int Open() const;

private:
    mutable std::mutex mutex_;
    int open_ = 0;
    std::unordered_map<std::string, int> perAddress_;
    std::unordered_map<HttpConnectionBase*, std::weak_ptr<HttpConnectionBase>> live_;
};

}  // namespace backend
