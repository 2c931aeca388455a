#pragma once
// Which policy plays the seats the server plays, per use: test bots, seats
// whose player left (or never finished loading), and humans whose time ran
// out. "rules" is the engine's fixed policy and the default everywhere;
// "search" is SearchBot. The settings live under "bots." and are defined here
// once for every program that plays seats.
//
// A plain value; the pool it names is not owned.
#include <string>

#include "engine/Settings.h"
#include "rules/SearchBot.h"

namespace rules {

class SearchPool;

enum class BotPolicyKind { Rules, Search };
enum class SeatUse { TestBot, LeftSeat, TimedOut };

struct BotPolicySettings {
    BotPolicyKind testBots = BotPolicyKind::Rules;
    BotPolicyKind leftSeats = BotPolicyKind::Rules;
    BotPolicyKind timedOutSeats = BotPolicyKind::Rules;
    SearchSettings search;
    // bots.search_threads: workers that make search decisions off the main
    // loop (0: on the main loop). The program that runs the rooms creates the
    // pool and sets searchPool; rooms hand it to their seat policy.
    int searchThreads = 2;
    SearchPool* searchPool = nullptr;

    BotPolicyKind For(SeatUse use) const;
    bool AnySearch() const;

    // bots.policy, bots.test_bot_policy, bots.left_seat_policy,
    // bots.timed_out_policy, bots.search_samples, bots.search_budget_ms,
    // bots.search_seed, bots.search_threads.
    static void Define(engine::Settings& settings);
    // False with a line for the user when a value is out of range.
    static bool Load(const engine::Settings& settings, BotPolicySettings& out, std::string& error);
    // Only the bots.search_* settings, for tools that choose policies per seat.
    static void DefineSearch(engine::Settings& settings);
    static bool LoadSearch(const engine::Settings& settings, SearchSettings& out, std::string& error);
    static bool ParseKind(const std::string& text, BotPolicyKind& kind);
};

const char* BotPolicyName(BotPolicyKind kind);

// The use of a seat the server is about to play: a test bot, a seat with no
// connected and loaded human, or a human whose time ran out.
SeatUse UseOfSeat(bool isBot, bool humanPresent);

}  // namespace rules
