/*
 * Turns the bots.* settings into a policy for each way the server comes to play a seat. Define
 * registers the keys with their defaults and Load reads them back, filling a local value that
 * reaches the caller only when every check has passed. UseOfSeat sorts a seat into a use, and For
 * maps that use to its policy.
 */
#include "rules/BotPolicySettings.h"

#include "engine/Random.h"

namespace rules {

BotPolicyKind BotPolicySettings::For(SeatUse use) const {
    switch (use) {
        case SeatUse::TestBot: return testBots;
        case SeatUse::LeftSeat: return leftSeats;
        case SeatUse::TimedOut: return timedOutSeats;
    }
    // Reached only by a value outside the enum, which gets the fixed policy.
    return BotPolicyKind::Rules;
}

// Looks at the resolved fields, so bots.policy = search counts unless all three uses override it.
bool BotPolicySettings::AnySearch() const {
    return testBots == BotPolicyKind::Search || leftSeats == BotPolicyKind::Search ||
           timedOutSeats == BotPolicyKind::Search;
}

void BotPolicySettings::Define(engine::Settings& s) {
    s.DefineString("bots.policy", "rules", "how the server plays seats: rules (fixed policy) or search");
    s.DefineString("bots.test_bot_policy", "", "policy of test bots (empty: bots.policy)");
    s.DefineString("bots.left_seat_policy", "", "policy of seats whose player left (empty: bots.policy)");
    s.DefineString("bots.timed_out_policy", "", "policy of a human whose time ran out (empty: bots.policy)");
    s.DefineInt("bots.search_threads", 2, "worker threads for search decisions, off the main loop (0: on the main loop)");
    DefineSearch(s);
}

void BotPolicySettings::DefineSearch(engine::Settings& s) {
    s.DefineInt("bots.search_samples", 200, "deals of the unseen cards a search decision plays out (at most)");
    s.DefineDouble("bots.search_budget_ms", 2.0, "time per search decision in ms (0: the samples alone decide)");
    s.DefineInt("bots.search_seed", 0, "seed of the search bot (0: drawn at start)");
}

// Matches exactly: "Search" and the empty string both fail, and a failure leaves kind as it was.
bool BotPolicySettings::ParseKind(const std::string& text, BotPolicyKind& kind) {
    if (text == "rules") kind = BotPolicyKind::Rules;
    else if (text == "search") kind = BotPolicyKind::Search;
    else return false;
    return true;
}

bool BotPolicySettings::Load(const engine::Settings& s, BotPolicySettings& out, std::string& error) {
    BotPolicySettings loaded;
    BotPolicyKind all;
    if (!ParseKind(s.GetString("bots.policy"), all)) {
        error = "bots.policy must be rules or search";
        return false;
    }
    struct PerUse {
        const char* key;
        BotPolicyKind* kind;
    };
    for (PerUse use : {PerUse{"bots.test_bot_policy", &loaded.testBots}, PerUse{"bots.left_seat_policy", &loaded.leftSeats},
                       PerUse{"bots.timed_out_policy", &loaded.timedOutSeats}}) {
        // The general policy goes in first and an empty text keeps it: with bots.policy = search,
        // bots.test_bot_policy = rules and the rest empty, test bots get Rules and the other two
        // uses Search.
        std::string text = s.GetString(use.key);
        *use.kind = all;
        if (!text.empty() && !ParseKind(text, *use.kind)) {
            error = std::string(use.key) + " must be rules, search or empty";
            return false;
        }
    }
    if (!LoadSearch(s, loaded.search, error)) return false;
    // Range-checked at 64 bits before the cast, since 4294967297 would narrow to 1 and pass.
    int64_t threads = s.GetInt("bots.search_threads");
    if (threads < 0 || threads > 64) {
        error = "bots.search_threads must be 0 to 64";
        return false;
    }
    loaded.searchThreads = static_cast<int>(threads);
    // Replaces the whole of out, including searchPool, which is null in loaded; a pool has to be
    // set after Load.
    out = loaded;
    return true;
}

bool BotPolicySettings::LoadSearch(const engine::Settings& s, SearchSettings& out, std::string& error) {
    int64_t samples = s.GetInt("bots.search_samples");
    double budgetMs = s.GetDouble("bots.search_budget_ms");
    if (samples < 1 || samples > 100000) {
        error = "bots.search_samples must be 1 to 100000";
        return false;
    }
    // Negated so that NaN, which fails both comparisons, is refused too.
    if (!(budgetMs >= 0 && budgetMs <= 10000)) {
        error = "bots.search_budget_ms must be 0 to 10000";
        return false;
    }
    out.samples = static_cast<int>(samples);
    out.budgetSeconds = budgetMs / 1000.0;
    int64_t seed = s.GetInt("bots.search_seed");
    // A negative seed wraps to a large unsigned one: -1 becomes 2^64 - 1.
    out.seed = seed != 0 ? static_cast<uint64_t>(seed) : engine::NextSeed();
    return true;
}

const char* BotPolicyName(BotPolicyKind kind) { return kind == BotPolicyKind::Search ? "search" : "rules"; }

// For a bot, humanPresent is not looked at.
SeatUse UseOfSeat(bool isBot, bool humanPresent) {
    if (isBot) return SeatUse::TestBot;
    return humanPresent ? SeatUse::TimedOut : SeatUse::LeftSeat;
}

}  // namespace rules
