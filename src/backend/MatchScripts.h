#pragma once
// The game server's match scripts, each a form post with "api_key" (the
// match key). Replies carry "success", "message" and "error".
//   match_charge_entry.php   entry_fee, tokens[, match_id]: charges the entry
//                            fee of a room's players, all or nothing.
//   match_finish_rewards.php winner_tokens, loser_tokens, match_id: pays the
//                            rewards of a finished match, only to the players
//                            that match's charge took the fee from.
//   match_refund_entry.php   match_id: gives back exactly what the charge
//                            with that match id took, once ("refunded" is the
//                            number of players paid back).
// Every charged match is settled once, by its rewards or by its refund: a
// reward for a match never charged is refused ("unknown_match"), a reward
// after the refund ("match_refunded") and a refund after the rewards
// ("match_rewarded") change nothing. A repeated charge, reward or refund
// with the same match_id changes nothing and answers as the first did, so
// the game server may retry after a lost reply. Charges left unsettled past
// a deadline are refunded by the web service (RefundOverdue).
#include <cstdint>
#include <optional>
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
    // Refunds up to `limit` charges neither rewarded nor refunded
    // deadlineSeconds after they were taken, oldest first; each is logged.
    // The value is how many were refunded; a failure is logged here.
    Outcome<int> RefundOverdue(int64_t deadlineSeconds, int limit);

private:
    engine::Json Fail(const std::string& message, const std::string& error) const;
    engine::Json Charged(int64_t charged) const;
    engine::Json Rewarded(int64_t rewarded, int64_t skipped) const;
    engine::Json Refunded(int64_t refunded) const;
    engine::Json Refund(const std::string& matchId, const std::string& why);
    // The reply when the match's charge is unknown or already settled (or
    // cannot be read); nothing while it is open.
    std::optional<engine::Json> Settled(SqlConnection& c, const std::string& matchId);
    Status Reward(SqlConnection& c, int64_t player, bool winner, int64_t now);

    ServiceContext& context_;
};

}  // namespace backend
