#pragma once
// A list of listeners a UI element calls (button clicks, value changes).
// Listeners added while it runs are called from the next Invoke on.
#include <functional>
#include <vector>

namespace engine::ui {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;
    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t ListenerCount() const { return listeners_.size(); }
    void Invoke(Args... args) const {
        std::vector<Listener> copy = listeners_;
        for (const Listener& l : copy) l(args...);
    }

private:
    std::vector<Listener> listeners_;
};

}  // namespace engine::ui
