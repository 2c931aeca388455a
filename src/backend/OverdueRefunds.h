#pragma once
// The web service's last resort for entry fees: a game server that charged a
// match and then vanished for good (its host lost, its journal with it) can
// never settle it. Every few seconds this thread refunds the charges that are
// neither rewarded nor refunded past economy.settle_deadline_seconds (see
// MatchScripts::RefundOverdue); each refund is logged.
//
// Lifetime: started by hokm-backend's main after the service, stopped (and
// joined) before the service goes. Several web services on one database may
// all run it: a charge is refunded once whoever gets to it first.
#include <condition_variable>
#include <mutex>
#include <thread>

namespace backend {

class BackendService;

class OverdueRefunds {
public:
    OverdueRefunds(BackendService& service, double sweepSeconds) : service_(service), sweepSeconds_(sweepSeconds) {}
    ~OverdueRefunds() { Stop(); }
    OverdueRefunds(const OverdueRefunds&) = delete;
    OverdueRefunds& operator=(const OverdueRefunds&) = delete;

    // No thread when sweepSeconds is 0.
    void Start();
    void Stop();

private:
    void Run();

    BackendService& service_;
    double sweepSeconds_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace backend
