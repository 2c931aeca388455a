/*
 * Turns a match record into a list of complete table snapshots. One running ReplayStep is changed
 * event by event and a copy is pushed after each change, first by the constructor, then by
 * AddRound for each round, and last for the result. Since every step is whole, a reader can jump
 * to any of them without replaying earlier ones. Whatever is not reset carries over into the
 * following steps, so the order of changes and pushes matters.
 */
#include "replay/MatchReplay.h"

#include <algorithm>

#include "rules/HokmCard.h"

namespace replay {

namespace {

bool IsSeat(int s) { return s >= 0 && s < 4; }

std::string ByWhom(const std::string& by) {
    if (by == "timeout") return " (وقتش تمام شد)";
    if (by == "server") return " (سرور)";
    return "";
}

}  // namespace

MatchReplay::MatchReplay(const rules::MatchRecord& record) : record_(record) {
    ReplayStep table;
    table.hakem = record_.hakemSelection.hakem;
    table.caption = "حاکم اول: " + SeatName(table.hakem);
    steps_.push_back(table);
    for (const rules::RecordRound& round : record_.rounds) AddRound(round, table);
    const rules::RecordResult& r = record_.result;
    // Only the trick is cleared here; hands, trump and scores stay as the last round left them.
    table.trick = {-1, -1, -1, -1};
    table.lastPlayer = -1;
    table.caption = "پایان بازی: تیم " + std::to_string(r.winnerTeam) + " برد، " + std::to_string(r.team0Rounds) +
                    " به " + std::to_string(r.team1Rounds);
    steps_.push_back(table);
}

// A seat that is missing from the record or has an empty name is shown by its number, so seat 2
// becomes "جای 2".
std::string MatchReplay::SeatName(int seat) const {
    for (const rules::RecordSeat& s : record_.seats)
        if (s.seat == seat) return s.name.empty() ? "جای " + std::to_string(seat) : s.name;
    return "جای " + std::to_string(seat);
}

void MatchReplay::AddRound(const rules::RecordRound& round, ReplayStep& table) {
    table.round = round.round;
    table.hakem = round.hakem;
    table.trump = round.trump;
    // The round scores are not reset, so the steps of this round show the standing before it.
    table.tricks = {0, 0};
    table.trick = {-1, -1, -1, -1};
    table.lastPlayer = -1;
    for (std::vector<int>& hand : table.hands) hand.clear();
    for (const rules::RecordCard& d : round.dealt)
        if (IsSeat(d.seat)) table.hands[d.seat].push_back(d.card);
    // The time of the last card dealt; without a deal the previous step's time stays.
    table.t = round.dealt.empty() ? table.t : round.dealt.back().t;
    table.caption = "دست " + std::to_string(round.round) + "، حاکم " + SeatName(round.hakem) + "، حکم " +
                    rules::SuitSymbol(round.trump) + ByWhom(round.trumpBy);
    steps_.push_back(table);

    size_t trickIndex = 0;
    int inTrick = 0;
    for (const rules::RecordPlay& play : round.plays) {
        // A skipped play does not count towards the four cards of a trick.
        if (!IsSeat(play.seat)) continue;
        std::vector<int>& hand = table.hands[play.seat];
        hand.erase(std::remove(hand.begin(), hand.end(), play.card), hand.end());
        table.trick[play.seat] = play.card;
        table.lastPlayer = play.seat;
        table.t = play.t;
        table.caption = SeatName(play.seat) + ": " + rules::CardName(play.card) + ByWhom(play.by);
        steps_.push_back(table);
        // The fourth card's step is already pushed, so the full trick is seen before it is
        // cleared. Eight plays thus give ten steps: eight cards and two tricks taken.
        if (++inTrick < 4) continue;
        inTrick = 0;
        table.trick = {-1, -1, -1, -1};
        table.lastPlayer = -1;
        // Without a matching trick entry the table is still cleared, but the trick score and the
        // caption stay as they were.
        if (trickIndex < round.tricks.size()) {
            const rules::RecordTrick& trick = round.tricks[trickIndex];
            table.tricks = {trick.team0, trick.team1};
            table.caption = "دست‌برد به " + SeatName(trick.winner);
        }
        ++trickIndex;
        steps_.push_back(table);
    }
    table.rounds = {round.team0Rounds, round.team1Rounds};
    table.caption = "دست " + std::to_string(round.round) + " به تیم " + std::to_string(round.winnerTeam) + " رسید";
    steps_.push_back(table);
}

}  // namespace replay
