#pragma once
// A multicast event: handlers run synchronously in the order they subscribed.
// A handler may unsubscribe itself or others while the event is being raised;
// removed handlers are skipped from then on.
#include <functional>
#include <vector>

namespace training {

template <class... Args>
class HokmEvent {
public:
    using Handler = std::function<void(Args...)>;

    // Returns an id for Unsubscribe (never 0).
    int Subscribe(Handler handler) {
        int id = nextId_++;
        entries_.push_back({id, std::move(handler)});
        return id;
    }

    void Unsubscribe(int id) {
        for (Entry& e : entries_)
            if (e.id == id) e.handler = nullptr;
        if (raising_ == 0) Compact();
    }

    void Raise(Args... args) {
        ++raising_;
        // Index loop: handlers added while raising wait for the next event.
        size_t count = entries_.size();
        // A copy runs, so a handler that subscribes (and so may move the
        // list) never destroys the function being called.
        for (size_t i = 0; i < count; ++i) {
            if (!entries_[i].handler) continue;
            Handler handler = entries_[i].handler;
            handler(args...);
        }
        if (--raising_ == 0) Compact();
    }

    size_t HandlerCount() const {
        size_t n = 0;
        for (const Entry& e : entries_)
            if (e.handler) ++n;
        return n;
    }

private:
    struct Entry {
        int id;
        Handler handler;
    };
    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return !e.handler; });
    }

    std::vector<Entry> entries_;
    int nextId_ = 1;
    int raising_ = 0;
};

}  // namespace training
