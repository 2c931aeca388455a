#pragma once
// The record of one finished match, as the server keeps it (one JSON file
// per match) and as hokm-verify checks it and hokm-train replays it. Every
// key is declared once, here. Times are game seconds since the match began.
// A record never holds account secrets: no session token, only user ids.
//
//   { "format": 1, "match_id": "...", "ended_at_unix": 1767369600,
//     "seats": [{"seat": 0, "name": "Sara", "user_id": 12, "bot": false}, ...],
//     "hakem_selection": {"round": 0, "commitment": "<64 hex>", "seed": "<64 hex>",
//                         "shown": [{"seat": 0, "card": 17, "t": 0.0}, ...], "hakem": 1},
//     "rounds": [{"round": 1, "commitment": "...", "seed": "...", "hakem": 1,
//                 "trump": 2, "trump_by": "human",
//                 "dealt": [{"seat": 1, "card": 12, "t": 4.1}, ...],
//                 "plays": [{"seat": 1, "card": 12, "t": 20.5, "by": "timeout"}, ...],
//                 "tricks": [{"winner": 3, "team0": 0, "team1": 1}, ...],
//                 "winner_team": 1, "team0_rounds": 0, "team1_rounds": 1}, ...],
//     "seat_events": [{"seat": 2, "t": 61.0, "event": "left"}, ...],
//     "timed_out_seats": [2],
//     "result": {"winner_team": 1, "team0_rounds": 1, "team1_rounds": 3},
//     "money": {"economy": true, "winner_user_ids": [12], "loser_user_ids": [40]},
//     "signature": "<128 hex>" }
//
// "by" (and "trump_by") says who chose: "human" (the seat's player),
// "timeout" (the server, after the player's time ran out) or "server"
// (a bot, a seat left or not loaded). "money" is what the room handed to the
// match economy: which accounts were posted as winners and as losers.
// "signature", when the server holds a signing key (server.records_signing_seed),
// is the Ed25519 signature of SigningText(): this record with an empty
// signature, as compact JSON with sorted keys. The rules catch a record that
// breaks them; only the signature catches one changed into another match the
// rules allow (another legal card the seat held, another trump).
#include <string>
#include <vector>

#include "engine/Json.h"

namespace rules {

struct RecordSeat {
    int seat = 0;
    std::string name;
    int userId = 0;
    bool bot = false;
    template <class F> void Fields(F&& field) {
        field("seat", seat);
        field("name", name);
        field("user_id", userId);
        field("bot", bot);
    }
};

// A card shown in hakem selection or dealt.
struct RecordCard {
    int seat = 0;
    int card = -1;
    double t = 0;
    template <class F> void Fields(F&& field) {
        field("seat", seat);
        field("card", card);
        field("t", t);
    }
};

struct RecordPlay {
    int seat = 0;
    int card = -1;
    double t = 0;
    std::string by;  // "human", "timeout" or "server"
    template <class F> void Fields(F&& field) {
        field("seat", seat);
        field("card", card);
        field("t", t);
        field("by", by);
    }
};

struct RecordTrick {
    int winner = -1;
    int team0 = 0;  // the round's trick scores after this trick
    int team1 = 0;
    template <class F> void Fields(F&& field) {
        field("winner", winner);
        field("team0", team0);
        field("team1", team1);
    }
};

struct RecordHakemSelection {
    int round = 0;
    std::string commitment;
    std::string seed;
    std::vector<RecordCard> shown;
    int hakem = -1;
    template <class F> void Fields(F&& field) {
        field("round", round);
        field("commitment", commitment);
        field("seed", seed);
        field("shown", shown);
        field("hakem", hakem);
    }
};

struct RecordRound {
    int round = 0;
    std::string commitment;
    std::string seed;
    int hakem = -1;
    int trump = -1;
    std::string trumpBy;
    std::vector<RecordCard> dealt;
    std::vector<RecordPlay> plays;
    std::vector<RecordTrick> tricks;
    int winnerTeam = -1;
    int team0Rounds = 0;  // the match's round scores after this round
    int team1Rounds = 0;
    template <class F> void Fields(F&& field) {
        field("round", round);
        field("commitment", commitment);
        field("seed", seed);
        field("hakem", hakem);
        field("trump", trump);
        field("trump_by", trumpBy);
        field("dealt", dealt);
        field("plays", plays);
        field("tricks", tricks);
        field("winner_team", winnerTeam);
        field("team0_rounds", team0Rounds);
        field("team1_rounds", team1Rounds);
    }
};

struct RecordSeatEvent {
    int seat = 0;
    double t = 0;
    std::string event;  // "left" or "rejoined"
    template <class F> void Fields(F&& field) {
        field("seat", seat);
        field("t", t);
        field("event", event);
    }
};

struct RecordResult {
    int winnerTeam = -1;
    int team0Rounds = 0;
    int team1Rounds = 0;
    template <class F> void Fields(F&& field) {
        field("winner_team", winnerTeam);
        field("team0_rounds", team0Rounds);
        field("team1_rounds", team1Rounds);
    }
};

struct RecordMoney {
    bool economy = false;
    std::vector<int> winnerUserIds;
    std::vector<int> loserUserIds;
    template <class F> void Fields(F&& field) {
        field("economy", economy);
        field("winner_user_ids", winnerUserIds);
        field("loser_user_ids", loserUserIds);
    }
};

struct MatchRecord {
    static constexpr int Format = 1;
    int format = Format;
    std::string matchId;
    int64_t endedAtUnix = 0;
    std::vector<RecordSeat> seats;
    RecordHakemSelection hakemSelection;
    std::vector<RecordRound> rounds;
    std::vector<RecordSeatEvent> seatEvents;
    std::vector<int> timedOutSeats;
    RecordResult result;
    RecordMoney money;
    std::string signature;
    template <class F> void Fields(F&& field) {
        field("format", format);
        field("match_id", matchId);
        field("ended_at_unix", endedAtUnix);
        field("seats", seats);
        field("hakem_selection", hakemSelection);
        field("rounds", rounds);
        field("seat_events", seatEvents);
        field("timed_out_seats", timedOutSeats);
        field("result", result);
        field("money", money);
        field("signature", signature);
    }

    std::string ToJsonText() const;
    // What the signature signs: ToJsonText() with the signature left empty.
    std::string SigningText() const;
    // False with a message when the text is not JSON or not a record object.
    static bool FromJsonText(const std::string& text, MatchRecord& out, std::string& error);
    // Reads a record file of at most MaxFileBytes.
    static bool ReadFile(const std::string& path, MatchRecord& out, std::string& error);
    static constexpr size_t MaxFileBytes = 4 * 1024 * 1024;
};

}  // namespace rules
