#include "engine/ScopedHooks.h"

namespace engine {

void ScopedHooks::Clear() {
    while (!undo_.empty()) {
        // Out of the list first: an undo that frees an object may not see itself.
        std::function<void()> undo = std::move(undo_.back());
        undo_.pop_back();
        undo();
    }
}

}  // namespace engine
