#pragma once
// The match economy as the matchmaker and the rooms use it: charging the
// entry fee before a full room starts and posting the result when a match
// ends. The economy service implements it; without one (nullptr) the fee
// counts as paid and no payout is posted.
#include <functional>
#include <string>
#include <vector>

#include "engine/Routine.h"

namespace server {

class MatchEconomy {
public:
    using ChargeCallback = std::function<void(bool ok, const std::string& message)>;

    virtual ~MatchEconomy() = default;
    // Finishes after calling the callback exactly once. The match id names
    // the charge, so the backend can tell a repeated call and refund it.
    virtual engine::Routine ChargeEntryFee(std::string matchId, std::vector<std::string> realPlayerTokens,
                                           ChargeCallback callback) = 0;
    // Reports nothing back; the caller does not wait for it.
    virtual engine::Routine SendMatchRewards(std::string matchId, std::vector<std::string> winnerTokens,
                                             std::vector<std::string> loserTokens) = 0;
    // A charged match that will not be played to its end here (the server is
    // stopping): its fees go back. An economy that takes no money has nothing
    // to give back.
    virtual void RefundEntryFee(const std::string& matchId) { (void)matchId; }
};

}  // namespace server
