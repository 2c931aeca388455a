/*
 * Turns a text into a pointer to its one kept copy, with lookup and insertion under a single lock.
 */
#include "training/HumanName.h"

#include <mutex>
#include <unordered_set>

#include "engine/Log.h"

namespace training {

const std::string& HumanName::EmptyText() {
    // Static because Text() hands out a reference to it for names whose pointer is null.
    static const std::string empty;
    return empty;
}

const std::string* HumanName::Keep(const std::string& text) {
    if (text.empty()) return nullptr;
    // Set nodes never move, so a kept text's address holds for the program's life.
    static std::mutex lock;
    static std::unordered_set<std::string> kept;
    static bool warned = false;
    std::lock_guard<std::mutex> hold(lock);
    auto it = kept.find(text);
    if (it != kept.end()) return &*it;
    // Tested after the lookup, so a full table still finds the texts it already holds.
    if (kept.size() >= kMaxKeptTexts) {
        if (!warned)
            engine::Log::Warning("[Training] more than " + std::to_string(kMaxKeptTexts) +
                                 " different readable names; further new ones read as empty");
        // Written under the lock, so two threads cannot both log.
        warned = true;
        return nullptr;
    }
    return &*kept.insert(text).first;
}

}  // namespace training
