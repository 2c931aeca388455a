#include "backend/MatchScripts.h"

#include <algorithm>
#include <set>

#include "backend/InputRules.h"
#include "backend/Transaction.h"
#include "engine/Log.h"

namespace backend {

using engine::Json;

Json MatchScripts::Fail(const std::string& message, const std::string& error) const {
    Json j = ServiceContext::Reply(false, message);
    j["error"] = error;
    return j;
}

Json MatchScripts::ChargeEntry(const Form& form) {
    int64_t fee;
    if (!InputRules::ParseInt(form.Get("entry_fee"), 0, context_.config.maxEntryFee, fee))
        return Fail("invalid_entry_fee", "");
    std::vector<std::string> tokens;
    if (!InputRules::SplitList(form.Get("tokens"), kMaxTokens, tokens)) return Fail("too_many_tokens", "");
    if (tokens.empty()) {
        Json j = ServiceContext::Reply(true, "no_players");
        j["error"] = "";
        return j;
    }
    std::string error;
    Store::Lease c = context_.store.Acquire(error);
    if (!c) return ServiceContext::ServerError("charge_entry", error);

    // Every token must be the live session of an active account, each account once.
    std::vector<int64_t> players;
    std::vector<SessionInfo> sessions = context_.records.ResolveTokens(*c, tokens, error);
    if (!error.empty()) return ServiceContext::ServerError("charge_entry", error);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const SessionInfo& s = sessions[i];
        std::string which = "token " + std::to_string(i + 1) + " of " + std::to_string(tokens.size());
        if (s.state != SessionInfo::State::Live || !s.active) return Fail("invalid_token", which);
        if (std::find(players.begin(), players.end(), s.playerId) != players.end())
            return Fail("duplicate_player", which);
        players.push_back(s.playerId);
    }
    std::vector<int64_t> ordered = players;
    std::sort(ordered.begin(), ordered.end());
    // The checks above read outside the transaction, so other charges' reads
    // and this one's overlap; only the debit itself waits for the write lock.
    Transaction tx(*c);
    if (!tx.Ok()) return ServiceContext::ServerError("charge_entry", tx.Error());
    int64_t now = context_.now();
    int64_t shortPlayer = 0;
    Step step = context_.records.DebitCoinsFromAll(*c, ordered, fee, "entry_fee", now, shortPlayer, error);
    if (step == Step::Failed) return ServiceContext::ServerError("charge_entry", error);
    if (step == Step::Refused) {
        int64_t has = context_.records.Balance(*c, shortPlayer, Currency::Coins);
        std::string why = "user " + std::to_string(shortPlayer) + " has " + std::to_string(has) +
                          " coins, the fee is " + std::to_string(fee);
        engine::Log::Info("[Backend] entry fee refused: " + why);
        return Fail("not_enough_coins", why);
    }
    if (!tx.Commit()) return ServiceContext::ServerError("charge_entry", tx.Error());
    Json j = ServiceContext::Reply(true, "entry_fee_charged");
    j["error"] = "";
    j["charged"] = static_cast<int64_t>(players.size());
    return j;
}

bool MatchScripts::Reward(SqlConnection& c, int64_t player, bool winner, int64_t now, std::string& error) {
    const BackendConfig& cfg = context_.config;
    int64_t coins = winner ? cfg.winCoins : cfg.loseCoins;
    if (context_.records.ChangeBalance(c, player, Currency::Coins, coins, winner ? "match_win" : "match_loss", now,
                                       error) == Step::Failed)
        return false;
    // Trophies count per season: a count from an earlier season starts at zero.
    SqlResult t = winner ? c.Run("UPDATE players SET trophies = (CASE WHEN trophy_season = $1 THEN trophies ELSE 0 END)"
                                 " + $2, trophy_season = $1 WHERE id = $3",
                                 {cfg.seasonNumber, cfg.winTrophies, player})
                         : c.Run("UPDATE players SET trophies = CASE WHEN trophy_season = $1 AND trophies > $2"
                                 " THEN trophies - $2 ELSE 0 END, trophy_season = $1 WHERE id = $3",
                                 {cfg.seasonNumber, cfg.loseTrophies, player});
    if (!t.ok) {
        error = t.error;
        return false;
    }
    return context_.records.AddProgress(c, player, winner ? cfg.winHp : cfg.loseHp, true, error) >= 0;
}

Json MatchScripts::FinishRewards(const Form& form) {
    std::vector<std::string> winners, losers;
    if (!InputRules::SplitList(form.Get("winner_tokens"), kMaxTokens, winners) ||
        !InputRules::SplitList(form.Get("loser_tokens"), kMaxTokens, losers))
        return Fail("too_many_tokens", "");
    std::string error;
    Store::Lease c = context_.store.Acquire(error);
    if (!c) return ServiceContext::ServerError("finish_rewards", error);

    // A player signed in elsewhere during the match still gets the reward,
    // so any session the account had counts; unknown tokens are skipped.
    std::set<std::pair<int64_t, bool>> rewards;  // (player, winner), in id order
    std::set<int64_t> seen;
    int skipped = 0;
    auto collect = [&](const std::vector<std::string>& list, bool winner) {
        for (const SessionInfo& s : context_.records.ResolveTokens(*c, list, error)) {
            if (!error.empty()) return false;
            if (s.state == SessionInfo::State::Unknown || !seen.insert(s.playerId).second) {
                ++skipped;
                continue;
            }
            rewards.insert({s.playerId, winner});
        }
        return true;
    };
    if (!collect(winners, true) || !collect(losers, false))
        return ServiceContext::ServerError("finish_rewards", error);
    Transaction tx(*c);
    if (!tx.Ok()) return ServiceContext::ServerError("finish_rewards", tx.Error());
    int64_t now = context_.now();
    for (const auto& [player, winner] : rewards)
        if (!Reward(*c, player, winner, now, error)) return ServiceContext::ServerError("finish_rewards", error);
    if (!tx.Commit()) return ServiceContext::ServerError("finish_rewards", tx.Error());
    Json j = ServiceContext::Reply(true, "rewards_given");
    j["error"] = skipped ? std::to_string(skipped) + " unknown or repeated tokens skipped" : "";
    j["rewarded"] = static_cast<int64_t>(rewards.size());
    return j;
}

}  // namespace backend
