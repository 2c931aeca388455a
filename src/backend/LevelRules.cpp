/*
 * Adds progress to a player's bar in place, raising the level as often as the bar fills.
 */
#include "backend/LevelRules.h"

namespace backend {

std::vector<int64_t> LevelRules::AddProgress(int64_t& level, int64_t& hp, int64_t amount) const {
    std::vector<int64_t> reached;
    if (level < 1) level = 1;
    if (hp < 0) hp = 0;
    hp += amount > 0 ? amount : 0;
    // With base 100 and step 50, level 1 at 90 plus 200 becomes 290, then 190, then 40 at level 3.
    while (hp >= HpMax(level)) {
        hp -= HpMax(level);
        ++level;
        reached.push_back(level);
    }
    return reached;
}

}  // namespace backend
