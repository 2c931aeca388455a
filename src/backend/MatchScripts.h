#pragma once
// The game server's two scripts: charging the entry fee of a room's players
// (all or nothing, in one transaction) and paying the rewards of a finished
// match. Replies carry "success", "message" and "error".
#include <cstdint>
#include <string>
#include <vector>

#include "backend/Form.h"
#include "backend/ServiceContext.h"

namespace backend {

class MatchScripts {
public:
    static constexpr size_t kMaxTokens = 8;

    explicit MatchScripts(ServiceContext& context) : context_(context) {}

    engine::Json ChargeEntry(const Form& form);
    engine::Json FinishRewards(const Form& form);

private:
    engine::Json Fail(const std::string& message, const std::string& error) const;
    bool Reward(SqlConnection& c, int64_t player, bool winner, int64_t now, std::string& error);

    ServiceContext& context_;
};

}  // namespace backend
