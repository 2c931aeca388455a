#pragma once
// Levels: progress (hp) fills a bar whose size grows with the level; a full
// bar moves the player up one level and the rest carries over.
#include <cstdint>
#include <string>
#include <vector>

namespace backend {

class LevelRules {
public:
    LevelRules(int64_t base, int64_t step) : base_(base), step_(step) {}

    int64_t HpMax(int64_t level) const { return base_ + (level - 1) * step_; }
    std::string HpText(int64_t level, int64_t hp) const {
        return std::to_string(hp) + "/" + std::to_string(HpMax(level));
    }
    // Adds progress; returns the levels reached, in order.
    std::vector<int64_t> AddProgress(int64_t& level, int64_t& hp, int64_t amount) const;

private:
    int64_t base_;
    int64_t step_;
};

}  // namespace backend
