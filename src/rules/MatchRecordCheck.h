#pragma once
// Checks a match record (rules/MatchRecord.h) against the rules, from the
// record alone: every commitment is the SHA-256 of its seed, match id and
// round; each deck rebuilt from its seed (DealGenerator) is the cards shown
// and dealt, to the seats the deal order gives; the hakems follow the rules;
// every play was the right seat's turn and legal for the hand it held; trick
// winners, trick and round scores, the result and the accounts posted as
// winners and losers follow from the plays. Each problem is named with its
// place in the record. Pure function of the record; any thread.
#include <string>
#include <vector>

#include "engine/Sodium.h"
#include "rules/MatchRecord.h"

namespace rules {

struct RecordCheck {
    std::vector<std::string> problems;  // empty: every check held
    int rounds = 0;
    int plays = 0;
    bool Ok() const { return problems.empty(); }
};

RecordCheck CheckMatchRecord(const MatchRecord& record);

// Empty when the record carries a valid signature by publicKey; otherwise
// the problem ("signature: ...").
std::string CheckRecordSignature(const MatchRecord& record, const engine::Bytes32& publicKey);

}  // namespace rules
