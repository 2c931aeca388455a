#pragma once
// A multicast event: handlers run synchronously in the order they subscribed.
// A handler may unsubscribe itself or others while the event is being raised;
// removed handlers are skipped from then on.
#include <deque>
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
        entries_.push_back({id, std::move(handler), false});
        return id;
    }

    void Unsubscribe(int id) {
        for (Entry& e : entries_)
            if (e.id == id) e.removed = true;
        if (raising_ == 0) Compact();
    }

    void Raise(Args... args) {
        ++raising_;
        // Index loop: handlers added while raising wait for the next event.
        // The deque keeps every entry in place while others are added, and a
        // removed handler is only flagged until the outermost Raise ends, so
        // the function being called is never moved or destroyed under it.
        size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i) {
            Entry& e = entries_[i];
            if (!e.removed) e.handler(args...);
        }
        if (--raising_ == 0) Compact();
    }

    size_t HandlerCount() const {
        size_t n = 0;
        for (const Entry& e : entries_)
            if (!e.removed) ++n;
        return n;
    }

private:
    struct Entry {
        int id;
        Handler handler;
        bool removed;
    };
    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return e.removed; });
    }

    std::deque<Entry> entries_;
    int nextId_ = 1;
    int raising_ = 0;
};

}  // namespace training
