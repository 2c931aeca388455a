#pragma once
// The process-wide hooks one owner sets for as long as it lives: the lookups
// filled by an Install(T*) function (a Current() or Instance() pointer) and
// static hook variables (a std::function, a flag, a folder). Each is set
// through the scope, which takes it back when it is cleared or destroyed, in
// the reverse order of setting, so nothing the owner set outlives it. The
// scope can also keep the objects such a hook points at: kept before the hook
// is set, an object is freed only after its hook is taken back.
//
// Lifetime: an app holds one for its run (ClientApp) and clears it when it
// closes. Main thread only; not copyable.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class ScopedHooks {
public:
    ScopedHooks() = default;
    ~ScopedHooks() { Clear(); }
    ScopedHooks(const ScopedHooks&) = delete;
    ScopedHooks& operator=(const ScopedHooks&) = delete;

    // A static variable: the value now, its earlier value back at Clear.
    template <class T, class V>
    void Set(T& slot, V&& value) {
        undo_.push_back([&slot, before = slot] { slot = before; });
        slot = std::forward<V>(value);
    }

    // A lookup filled by `install`: the value now; at Clear nullptr again,
    // unless another was installed since (that one stays).
    template <class T>
    void Install(void (*install)(T*), std::type_identity_t<std::function<T*()>> current, T* value) {
        install(value);
        undo_.push_back([install, current = std::move(current), value] {
            if (current() == value) install(nullptr);
        });
    }

    // Keeps the object until Clear has taken back every hook set after it.
    template <class T>
    T* Keep(std::unique_ptr<T> object) {
        T* kept = object.get();
        std::shared_ptr<T> owner = std::move(object);
        undo_.push_back([owner] {});
        return kept;
    }

    // Takes everything back, the last set first; the scope can be used again.
    void Clear();
    bool Empty() const { return undo_.empty(); }

private:
    std::vector<std::function<void()>> undo_;
};

}  // namespace engine
