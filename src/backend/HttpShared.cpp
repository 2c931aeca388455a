/*
 * Keeps the connection counts and the list of live connections under one mutex. Each successful
 * Admit must be matched by one Release, or the caps fill up for good.
 */
#include "backend/HttpShared.h"

#include <vector>

#include "backend/BackendConfig.h"

namespace backend {

bool HttpShared::Admit(const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    int& mine = perAddress_[address];
    if (open_ >= config.maxConnections || mine >= config.maxConnectionsPerAddress) {
        // The lookup above created an entry at 0 for a new address; a refusal must not leave it
        // behind.
        if (mine == 0) perAddress_.erase(address);
        return false;
    }
    ++open_;
    ++mine;
    return true;
}

void HttpShared::Register(HttpConnectionBase* c, const std::weak_ptr<HttpConnectionBase>& w) {
    std::lock_guard<std::mutex> lock(mutex_);
    live_[c] = w;
}

void HttpShared::Release(HttpConnectionBase* c, const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    live_.erase(c);
    --open_;
    auto it = perAddress_.find(address);
    if (it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
}

void HttpShared::Sweep() {
    double t = now();
    std::vector<std::shared_ptr<HttpConnectionBase>> due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [raw, weak] : live_)
            if (raw->deadline.load() <= t)
                if (auto c = weak.lock()) due.push_back(std::move(c));
    }
    // Called without the lock, so an Expire that leads to Release cannot deadlock on the mutex;
    // the shared_ptrs keep the connections alive meanwhile.
    for (auto& c : due) c->Expire();
}

int HttpShared::Open() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

}  // namespace backend
