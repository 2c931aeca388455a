#pragma once
// A match record turned into the steps of its replay. Each step is the table
// as it was at one moment: the four hands, the cards of the trick, the trump,
// the trick and round scores, and a caption saying what just happened. The
// steps are: each round's start (hands dealt, trump chosen), each card played
// (the fourth stays on the table), each trick taken (table cleared, scores
// updated), each round's end, and the match's result.
//
// A value built once from the record; read by MatchReplayView. Any thread.
#include <array>
#include <string>
#include <vector>

#include "rules/MatchRecord.h"

namespace replay {

struct ReplayStep {
    int round = 0;  // 1-based; 0 before the first deal
    int hakem = -1;
    int trump = -1;  // the server's suit, -1 before the choice
    std::array<std::vector<int>, 4> hands;  // card ids (rules/HokmCard.h), in deal order
    std::array<int, 4> trick{-1, -1, -1, -1};
    int lastPlayer = -1;  // the seat whose card this step shows, -1 for none
    std::array<int, 2> tricks{0, 0};
    std::array<int, 2> rounds{0, 0};
    double t = 0;  // game seconds since the match began
    std::string caption;
};

class MatchReplay {
public:
    explicit MatchReplay(const rules::MatchRecord& record);

    const rules::MatchRecord& Record() const { return record_; }
    const std::vector<ReplayStep>& Steps() const { return steps_; }
    std::string SeatName(int seat) const;

private:
    void AddRound(const rules::RecordRound& round, ReplayStep& table);

    rules::MatchRecord record_;
    std::vector<ReplayStep> steps_;
};

}  // namespace replay
