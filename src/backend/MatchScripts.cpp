/*
 * Takes entry fees from players and settles each charge by paying rewards or giving the fees back.
 * ChargeEntry with a match id writes one match_charges row plus one match_charge_players row per
 * payer. FinishRewards and Refund each try to mark that row with an UPDATE that matches only while
 * it is unsettled; whichever changes the row goes on to pay, and the other answers from what is
 * stored. Claim, balance changes and records share one Transaction, and success is reported only
 * after Commit. RefundOverdue sends old open charges through the same Refund.
 */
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

Json MatchScripts::Charged(int64_t charged) const {
    Json j = ServiceContext::Reply(true, "entry_fee_charged");
    j["error"] = "";
    j["charged"] = charged;
    return j;
}

// Skipped tokens don't turn the reply into a failure: with two skipped, success stays true and
// error reads "2 unknown or repeated tokens skipped". Settled builds its answer here from the
// stored counts, so a repeat reads the same as the first reply.
Json MatchScripts::Rewarded(int64_t rewarded, int64_t skipped) const {
    Json j = ServiceContext::Reply(true, "rewards_given");
    j["error"] = skipped ? std::to_string(skipped) + " unknown or repeated tokens skipped" : "";
    j["rewarded"] = rewarded;
    return j;
}

Json MatchScripts::Refunded(int64_t refunded) const {
    Json j = ServiceContext::Reply(true, "entry_fee_refunded");
    j["error"] = "";
    j["refunded"] = refunded;
    return j;
}

// Works from cheap checks to costly ones: form fields, then an earlier charge with the same id,
// then the sessions, and last the transaction that claims the id, debits the players and records
// who paid.
Json MatchScripts::ChargeEntry(const Form& form) {
    int64_t fee;
    // A fee of 0 is accepted. Such a match still gets its rows, so its rewards can be paid later.
    if (!InputRules::ParseInt(form.Get("entry_fee"), 0, context_.config.maxEntryFee, fee))
        return Fail("invalid_entry_fee", "");
    std::string matchId = form.Get("match_id");
    // The id may be left out, but a field sent empty is refused. Without an id no charge row is
    // written, so a repeat is not recognised and there is nothing for a reward or refund to
    // settle.
    if (form.Has("match_id") && !InputRules::ValidDeviceId(matchId)) return Fail("invalid_match_id", "");
    std::vector<std::string> tokens;
    // Empty pieces are dropped, so "a,,b" gives two tokens, and "," gives none and ends in the
    // no_players reply below.
    if (!InputRules::SplitList(form.Get("tokens"), kMaxTokens, tokens)) return Fail("too_many_tokens", "");
    if (tokens.empty()) {
        Json j = ServiceContext::Reply(true, "no_players");
        j["error"] = "";
        return j;
    }
    Outcome<Store::Lease> leased = context_.store.Acquire();
    if (!leased.Done()) return ServiceContext::NotDone("charge_entry", leased);
    Store::Lease& c = leased.value;
    // A repeat of a charge that went through: nothing more, the same answer
    // (the players' tokens may have changed since).
    if (!matchId.empty()) {
        SqlResult first = c->Run("SELECT charged FROM match_charges WHERE match_id = $1", {matchId});
        if (!first.ok) return ServiceContext::ServerError("charge_entry", first.error);
        if (!first.Empty()) return Charged(first.Int(0, 0));
    }

    // Every token must be the live session of an active account, each account once.
    std::vector<int64_t> players;
    // The loop below reads result i as the answer for token i, so the results must match the
    // tokens in number and order.
    Outcome<std::vector<SessionInfo>> sessions = context_.records.ResolveTokens(*c, tokens);
    if (!sessions.Done()) return ServiceContext::ServerError("charge_entry", sessions.message);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const SessionInfo& s = sessions.value[i];
        // Counted from one for the reader: the second of four tokens gives "token 2 of 4". The
        // token itself stays out of the reply.
        std::string which = "token " + std::to_string(i + 1) + " of " + std::to_string(tokens.size());
        if (s.state != SessionInfo::State::Live || !s.active) return Fail("invalid_token", which);
        // Two live sessions of one account would otherwise count as two players and put the same
        // id in the debit twice. A linear search is enough for at most kMaxTokens entries.
        if (std::find(players.begin(), players.end(), s.playerId) != players.end())
            return Fail("duplicate_player", which);
        players.push_back(s.playerId);
    }
    std::vector<int64_t> ordered = players;
    // The debit gets the ids ascending whatever order the tokens came in: players 9 and 4 become 4
    // and 9. Charges that share players thus name them in the same order, which keeps them from
    // waiting on each other in a circle if rows are locked in that order.
    std::sort(ordered.begin(), ordered.end());
    // The checks above read outside the transaction, so other charges' reads
    // and this one's overlap; only the debit itself waits for the write lock.
    Transaction tx(*c);
    if (!tx.Begun().Done()) return ServiceContext::NotDone("charge_entry", tx.Begun());
    int64_t now = context_.now();
    if (!matchId.empty()) {
        // Claims the match id; a charge racing with this one for the same
        // match waits here and then finds it taken.
        SqlResult claim = c->Run(
            "INSERT INTO match_charges (match_id, fee, charged, created_at) VALUES ($1, $2, $3, $4)"
            " ON CONFLICT (match_id) DO NOTHING",
            {matchId, fee, static_cast<int64_t>(players.size()), now});
        if (!claim.ok) return ServiceContext::ServerError("charge_entry", claim.error);
        // No row inserted means another charge already owns this match id. The claim comes before
        // the debit, so a duplicate ends here before it has touched a balance.
        if (claim.affected == 0) {
            tx.Rollback();
            SqlResult first = c->Run("SELECT charged FROM match_charges WHERE match_id = $1", {matchId});
            // The conflict proved that a row exists, so finding none now is an error and not a new
            // match.
            if (!first.ok || first.Empty()) return ServiceContext::ServerError("charge_entry", first.error);
            return Charged(first.Int(0, 0));
        }
    }
    Outcome<int64_t> debit = context_.records.DebitCoinsFromAll(*c, ordered, fee, "entry_fee", now);
    if (debit.Failed()) return ServiceContext::ServerError("charge_entry", debit.message);
    // On a refusal the value is the id of the player who can't pay, not an amount. The text built
    // from it reads like "user 12 has 30 coins, the fee is 50".
    if (debit.Refused()) {
        int64_t shortPlayer = debit.value;
        int64_t has = context_.records.Balance(*c, shortPlayer, Currency::Coins);
        std::string why = "user " + std::to_string(shortPlayer) + " has " + std::to_string(has) +
                          " coins, the fee is " + std::to_string(fee);
        engine::Log::Info("[Backend] entry fee refused: " + why);
        // Returns without Commit, so the claim on the match id is not kept along with the refused
        // debit.
        return Fail(debit.message, why);
    }
    // These rows are what settling works from: FinishRewards pays only players listed here, and
    // Refund gives back the amount stored here, not a fee sent later.
    if (!matchId.empty()) {
        for (int64_t player : ordered) {
            SqlResult paid = c->Run(
                "INSERT INTO match_charge_players (match_id, player_id, amount) VALUES ($1, $2, $3)",
                {matchId, player, fee});
            if (!paid.ok) return ServiceContext::ServerError("charge_entry", paid.error);
        }
    }
    if (Status done = tx.Commit(); !done.Done()) return ServiceContext::NotDone("charge_entry", done);
    return Charged(static_cast<int64_t>(players.size()));
}

// Pays one player coins, trophies and progress inside the caller's open transaction, so a failure
// in any of the three must stop the caller from committing. A loser's trophies stop at zero: with
// loseTrophies at 5, a count of 12 becomes 7 and a count of 3 becomes 0. With a count from another
// season, a winner ends at winTrophies and a loser at 0.
Status MatchScripts::Reward(SqlConnection& c, int64_t player, bool winner, int64_t now) {
    const BackendConfig& cfg = context_.config;
    int64_t coins = winner ? cfg.winCoins : cfg.loseCoins;
    // A reward that would take a balance below zero is left out; the rest is paid.
    Status paid =
        context_.records.ChangeBalance(c, player, Currency::Coins, coins, winner ? "match_win" : "match_loss", now);
    if (paid.Failed()) return paid;
    // Trophies count per season: a count from an earlier season starts at zero.
    SqlResult t = winner ? c.Run("UPDATE players SET trophies = (CASE WHEN trophy_season = $1 THEN trophies ELSE 0 END)"
                                 " + $2, trophy_season = $1 WHERE id = $3",
                                 {cfg.seasonNumber, cfg.winTrophies, player})
                         : c.Run("UPDATE players SET trophies = CASE WHEN trophy_season = $1 AND trophies > $2"
                                 " THEN trophies - $2 ELSE 0 END, trophy_season = $1 WHERE id = $3",
                                 {cfg.seasonNumber, cfg.loseTrophies, player});
    if (!t.ok) return Status::Failure(t.error);
    Outcome<int64_t> progress = context_.records.AddProgress(c, player, winner ? cfg.winHp : cfg.loseHp, true);
    return Status(progress);
}

// Settles a charge by paying its players. The tokens are turned into a list of payable players
// before the transaction starts; inside it the charge is claimed, the counts are stored and each
// player is paid.
Json MatchScripts::FinishRewards(const Form& form) {
    std::vector<std::string> winners, losers;
    // The limit applies to each list on its own; the filter against the charged players below
    // decides who is paid.
    if (!InputRules::SplitList(form.Get("winner_tokens"), kMaxTokens, winners) ||
        !InputRules::SplitList(form.Get("loser_tokens"), kMaxTokens, losers))
        return Fail("too_many_tokens", "");
    // A reward settles a charge, so it names the match that was charged.
    std::string matchId = form.Get("match_id");
    if (!InputRules::ValidDeviceId(matchId)) return Fail("invalid_match_id", "");
    Outcome<Store::Lease> leased = context_.store.Acquire();
    if (!leased.Done()) return ServiceContext::NotDone("finish_rewards", leased);
    Store::Lease& c = leased.value;
    // Answers a repeat, a refunded match or an unknown one before any token is looked up. It
    // doesn't replace the claim below, since the charge may still be settled between the two.
    if (std::optional<Json> settled = Settled(*c, matchId)) return *settled;

    // Only the players this match charged are paid. A player signed in
    // elsewhere during the match still gets the reward, so any session the
    // account had counts; unknown tokens and strangers to the match are skipped.
    SqlResult charged = c->Run("SELECT player_id FROM match_charge_players WHERE match_id = $1", {matchId});
    if (!charged.ok) return ServiceContext::ServerError("finish_rewards", charged.error);
    std::set<int64_t> paid;
    for (size_t i = 0; i < charged.rows.size(); ++i) paid.insert(charged.Int(i, 0));
    std::set<std::pair<int64_t, bool>> rewards;  // (player, winner), in id order
    // Needed beside rewards, which holds pairs: (7, winner) and (7, loser) are different entries
    // there, so the set alone would pay player 7 twice.
    std::set<int64_t> seen;
    int skipped = 0;
    auto collect = [&](const std::vector<std::string>& list, bool winner) -> Status {
        Outcome<std::vector<SessionInfo>> sessions = context_.records.ResolveTokens(*c, list);
        if (!sessions.Done()) return Status(sessions);
        for (const SessionInfo& s : sessions.value) {
            // The order of the tests matters: an account enters seen only after it is known and
            // found among the payers. An ended session passes, as only the Unknown state is turned
            // away.
            if (s.state == SessionInfo::State::Unknown || !paid.count(s.playerId) || !seen.insert(s.playerId).second) {
                ++skipped;
                continue;
            }
            rewards.insert({s.playerId, winner});
        }
        return Status::Ok();
    };
    // Winners go first, so an account named in both lists is paid as a winner. If 3 and 7 were
    // charged, winners name 7 and losers name 7 and 3, then 3 is paid as loser, 7 as winner, and
    // one token is skipped.
    Status collected = collect(winners, true);
    if (collected.Done()) collected = collect(losers, false);
    if (!collected.Done()) return ServiceContext::NotDone("finish_rewards", collected);
    Transaction tx(*c);
    if (!tx.Begun().Done()) return ServiceContext::NotDone("finish_rewards", tx.Begun());
    int64_t now = context_.now();
    // The charge is settled once: a refund racing with this reward waits on
    // the row and then finds it taken (and the other way round).
    SqlResult claim = c->Run(
        "UPDATE match_charges SET rewarded = 1, settled_at = $2 WHERE match_id = $1 AND rewarded = 0 AND refunded = 0",
        {matchId, now});
    if (!claim.ok) return ServiceContext::ServerError("finish_rewards", claim.error);
    // Another request settled the charge after the check above. Settled is asked again to give
    // that request's outcome; if it still finds the charge open, the reply is a server error and
    // nobody is paid.
    if (claim.affected == 0) {
        tx.Rollback();
        if (std::optional<Json> settled = Settled(*c, matchId)) return *settled;
        return ServiceContext::ServerError("finish_rewards", "charge of match " + matchId + " changed meanwhile");
    }
    // Stored in the same transaction as the claim, because Settled reads this row to answer a
    // repeat and treats a rewarded charge without it as an error.
    SqlResult record = c->Run("INSERT INTO match_rewards (match_id, rewarded, skipped, created_at) VALUES ($1, $2, $3, $4)",
                              {matchId, static_cast<int64_t>(rewards.size()), static_cast<int64_t>(skipped), now});
    if (!record.ok) return ServiceContext::ServerError("finish_rewards", record.error);
    for (const auto& [player, winner] : rewards) {
        Status paid = Reward(*c, player, winner, now);
        // One player's failure ends the whole request before Commit, so no partial set of rewards
        // is reported as given.
        if (!paid.Done()) return ServiceContext::ServerError("finish_rewards", paid.message);
    }
    if (Status done = tx.Commit(); !done.Done()) return ServiceContext::NotDone("finish_rewards", done);
    return Rewarded(static_cast<int64_t>(rewards.size()), skipped);
}

// Reads the charge's two flags and turns them into a reply: no row is unknown_match, a refund is a
// refusal, and a reward repeats the stored counts. An empty optional tells FinishRewards that it
// may go on.
std::optional<Json> MatchScripts::Settled(SqlConnection& c, const std::string& matchId) {
    SqlResult charge = c.Run("SELECT refunded, rewarded FROM match_charges WHERE match_id = $1", {matchId});
    if (!charge.ok) return ServiceContext::ServerError("finish_rewards", charge.error);
    if (charge.Empty()) return Fail("unknown_match", "no entry fee was charged for match " + matchId);
    if (charge.Int(0, 0) == 1) return Fail("match_refunded", "the entry fee of match " + matchId + " was refunded");
    if (charge.Int(0, 1) == 0) return std::nullopt;
    // A repeat after a lost reply: nothing more, the first answer.
    SqlResult first = c.Run("SELECT rewarded, skipped FROM match_rewards WHERE match_id = $1", {matchId});
    if (!first.ok || first.Empty()) return ServiceContext::ServerError("finish_rewards", first.error);
    return Rewarded(first.Int(0, 0), first.Int(0, 1));
}

// Unlike in ChargeEntry the id is required, since it is the only key to what was taken. The empty
// reason leaves the log line without a suffix.
Json MatchScripts::RefundEntry(const Form& form) {
    std::string matchId = form.Get("match_id");
    if (!InputRules::ValidDeviceId(matchId)) return Fail("invalid_match_id", "");
    return Refund(matchId, "");
}

// Shared by the script and by RefundOverdue. It takes its own connection lease and marks the
// charge before paying anything back, so a second refund of the same match finds it marked and
// pays nothing. The text in why is only appended to the log line.
Json MatchScripts::Refund(const std::string& matchId, const std::string& why) {
    Outcome<Store::Lease> leased = context_.store.Acquire();
    if (!leased.Done()) return ServiceContext::NotDone("refund_entry", leased);
    Store::Lease& c = leased.value;
    Transaction tx(*c);
    if (!tx.Begun().Done()) return ServiceContext::NotDone("refund_entry", tx.Begun());
    int64_t now = context_.now();
    SqlResult mark = c->Run(
        "UPDATE match_charges SET refunded = 1, settled_at = $2 WHERE match_id = $1 AND refunded = 0 AND rewarded = 0",
        {matchId, now});
    if (!mark.ok) return ServiceContext::ServerError("refund_entry", mark.error);
    // No row marked has three possible causes, told apart below: the match was never charged, it
    // was already refunded, or it was already rewarded.
    if (mark.affected == 0) {
        tx.Rollback();
        SqlResult charge = c->Run("SELECT charged, refunded FROM match_charges WHERE match_id = $1", {matchId});
        if (!charge.ok) return ServiceContext::ServerError("refund_entry", charge.error);
        if (charge.Empty()) return Fail("unknown_match", "no entry fee was charged for match " + matchId);
        if (charge.Int(0, 1) == 1) return Refunded(charge.Int(0, 0));  // refunded before: nothing more
        // A match that paid its rewards was played; its fees stay.
        return Fail("match_rewarded", "match " + matchId + " was played and rewarded");
    }
    SqlResult paid = c->Run(
        "SELECT player_id, amount FROM match_charge_players WHERE match_id = $1 ORDER BY player_id", {matchId});
    if (!paid.ok) return ServiceContext::ServerError("refund_entry", paid.error);
    for (size_t i = 0; i < paid.rows.size(); ++i) {
        // The player still counts in the reply: a free match of four changes no balance and
        // answers with refunded 4.
        if (paid.Int(i, 1) == 0) continue;  // a free match took nothing
        Status back =
            context_.records.ChangeBalance(*c, paid.Int(i, 0), Currency::Coins, paid.Int(i, 1), "entry_fee_refund", now);
        if (back.Failed()) return ServiceContext::ServerError("refund_entry", back.message);
    }
    if (Status done = tx.Commit(); !done.Done()) return ServiceContext::NotDone("refund_entry", done);
    engine::Log::Info("[Backend] entry fee of match " + matchId + " refunded to " + std::to_string(paid.rows.size()) +
                      " players" + why);
    return Refunded(static_cast<int64_t>(paid.rows.size()));
}

// Collects the ids first and then refunds them one by one, each in a transaction of its own, so a
// refund that fails doesn't undo or stop the others.
Outcome<int> MatchScripts::RefundOverdue(int64_t deadlineSeconds, int limit) {
    std::vector<std::string> overdue;
    {
        // This lease ends with the block, before Refund takes its own, so the call doesn't hold
        // one connection while asking for a second.
        Outcome<Store::Lease> leased = context_.store.Acquire();
        if (!leased.Done()) {
            engine::Log::Error("[Backend] overdue charges: " + leased.message);
            return Status(leased);
        }
        Store::Lease& c = leased.value;
        // A charge exactly at the deadline is included: with the clock at 10000 and a deadline of
        // 600, rows created at 9400 or earlier match. The limit bounds the work of one call, and
        // the rest stay open for a later one.
        SqlResult open = c->Run(
            "SELECT match_id FROM match_charges WHERE refunded = 0 AND rewarded = 0 AND created_at <= $1"
            " ORDER BY created_at LIMIT $2",
            {context_.now() - deadlineSeconds, static_cast<int64_t>(limit)});
        if (!open.ok) {
            engine::Log::Error("[Backend] overdue charges: " + open.error);
            return Status::Failure(open.error);
        }
        for (size_t i = 0; i < open.rows.size(); ++i) overdue.push_back(open.Text(i, 0));
    }
    int refunded = 0;
    std::string why = ", unsettled " + std::to_string(deadlineSeconds) + " s after the charge";
    for (const std::string& matchId : overdue) {
        // A reward that lands first wins; the refund then changes nothing.
        Json r = Refund(matchId, why);
        // Refund reports through its reply, so the message tells success apart. Refusals and
        // server errors aren't counted, and a charge left open by an error matches the query again
        // next time.
        if (r.value("message", std::string()) == "entry_fee_refunded") ++refunded;
    }
    return refunded;
}

}  // namespace backend
