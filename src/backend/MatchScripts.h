#pragma once
// The game server's match scripts, each a form post with "api_key" (the
// match key). Replies carry "success", "message" and "error".
//   match_charge_entry.php   entry_fee, tokens[, match_id]: charges the entry
//                            fee of a room's players, all or nothing.
//   match_finish_rewards.php winner_tokens, loser_tokens[, match_id]: pays
//                            the rewards of a finished match.
//   match_refund_entry.php   match_id: gives back exactly what the charge
//                            with that match id took, once ("refunded" is the
//                            number of players paid back).
// With a match_id a repeated charge or reward call changes nothing and
// answers as the first did, so the game server may retry after a lost reply.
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
    engine::Json RefundEntry(const Form& form);

private:
    engine::Json Fail(const std::string& message, const std::string& error) const;
    engine::Json Charged(int64_t charged) const;
    engine::Json Rewarded(int64_t rewarded, int64_t skipped) const;
    engine::Json Refunded(int64_t refunded) const;
    bool Reward(SqlConnection& c, int64_t player, bool winner, int64_t now, std::string& error);

    ServiceContext& context_;
};

}  // namespace backend
