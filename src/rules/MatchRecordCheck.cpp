/*
 * Replays a recorded match from its seeds and plays and lists where the record departs from the
 * rules. Run first derives the hakem from the selection deck, then takes the rounds in order,
 * carrying the expected hakem and the round score from one to the next. Each round is dealt afresh
 * from its seed into a RoundState, which the recorded plays then step. Mismatches that leave the
 * replay possible are only noted; one that breaks it ends the rounds, and the result and money are
 * compared with the score reached so far. The signature is a separate check with its own entry
 * point.
 */
#include "rules/MatchRecordCheck.h"

#include <algorithm>
#include <map>

#include "rules/DealLedger.h"
#include "rules/HokmCore.h"
#include "rules/RoundState.h"

namespace rules {

namespace {

bool IsSeat(int s) { return s >= 0 && s < SeatCount; }

class Checker {
public:
    explicit Checker(const MatchRecord& record) : r_(record) {}

    // Meant for one call per Checker, since problems and play counts add up in check_. where_ has
    // to be set before each stage because Problem puts it in front of every message.
    RecordCheck Run() {
        CheckHakemSelection();
        int hakem = r_.hakemSelection.hakem;
        std::array<int, 2> rounds{0, 0};
        bool over = false;
        for (size_t k = 0; k < r_.rounds.size(); ++k) {
            const RecordRound& round = r_.rounds[k];
            where_ = "round " + std::to_string(k + 1);
            if (over) Problem("played after the match was won");
            // Rounds count from 1, because number 0 belongs to the hakem selection's commitment.
            if (round.round != static_cast<int>(k + 1)) Problem("numbered " + std::to_string(round.round));
            if (round.hakem != hakem) Problem("hakem is seat " + std::to_string(round.hakem) + ", the rules give seat " + std::to_string(hakem));
            int winnerTeam = CheckRound(round);
            if (winnerTeam < 0) break;  // the rest cannot be followed
            rounds[winnerTeam] += 1;
            if (round.winnerTeam != winnerTeam) Problem("winner team " + std::to_string(round.winnerTeam) + ", the plays give " + std::to_string(winnerTeam));
            if (round.team0Rounds != rounds[0] || round.team1Rounds != rounds[1])
                Problem("round score " + Score(round.team0Rounds, round.team1Rounds) + ", the plays give " + Score(rounds[0], rounds[1]));
            if (rounds[winnerTeam] >= HokmCore::MatchWinScore) over = true;
            // Teams are the parity of the seat, so the hakem stays while their own team wins and
            // otherwise the next seat takes over. With seat 1 as hakem, a win by team 1 keeps seat
            // 1, and a win by team 0 makes it seat 2.
            if (winnerTeam != round.hakem % 2) hakem = (round.hakem + 1) % SeatCount;
            else hakem = round.hakem;
        }
        where_ = "result";
        if (!over) Problem("no team won " + std::to_string(HokmCore::MatchWinScore) + " rounds");
        // These are the replayed scores, not the recorded ones. They can be equal when the replay
        // stopped early; that counts as team 1 here, and the missing win has already been
        // reported.
        int winner = rounds[0] > rounds[1] ? 0 : 1;
        if (r_.result.winnerTeam != winner || r_.result.team0Rounds != rounds[0] || r_.result.team1Rounds != rounds[1])
            Problem("team " + std::to_string(r_.result.winnerTeam) + " won " + Score(r_.result.team0Rounds, r_.result.team1Rounds) +
                    ", the rounds give team " + std::to_string(winner) + " " + Score(rounds[0], rounds[1]));
        CheckMoney(winner);
        check_.rounds = static_cast<int>(r_.rounds.size());
        return check_;
    }

private:
    static std::string Score(int a, int b) { return std::to_string(a) + "-" + std::to_string(b); }

    void Problem(const std::string& text) { check_.problems.push_back(where_ + ": " + text); }

    // The deck of a round: its seed must be hex and match the commitment.
    bool Deck(int round, const std::string& seedHex, const std::string& commitment, std::vector<int>& deck) {
        DealSeed seed{};
        if (!engine::Bytes32FromHex(seedHex, seed)) {
            Problem("seed is not 64 hexadecimal digits");
            return false;
        }
        // The commitment covers the match id and round number as well as the seed, so a seed moved
        // from another round does not match. A mismatch is noted but the deck is still built, so
        // the cards can be compared too.
        if (engine::HexOf(DealLedger::Commitment(seed, r_.matchId, round)) != commitment)
            Problem("seed does not match the commitment");
        deck = DealGenerator::Deck(seed);
        return true;
    }

    void CheckHakemSelection() {
        const RecordHakemSelection& h = r_.hakemSelection;
        where_ = "hakem selection";
        std::vector<int> deck;
        if (!Deck(0, h.seed, h.commitment, deck)) return;
        // Cards are shown one at a time, starting at seat 0, until the first ace. If that ace is
        // at index 6, seven cards must be shown and, with four seats, seat 6 % 4 = 2 becomes
        // hakem.
        size_t firstAce = 0;
        while (firstAce < deck.size() && RankOfCard(deck[firstAce]) != static_cast<int>(CardRank::Ace)) ++firstAce;
        if (h.shown.size() != firstAce + 1) Problem(std::to_string(h.shown.size()) + " cards shown, the seed gives " + std::to_string(firstAce + 1));
        // Both bounds are needed: the recorded list may be shorter or longer than the deck.
        for (size_t i = 0; i < h.shown.size() && i < deck.size(); ++i) {
            if (h.shown[i].card != deck[i])
                Problem("card " + std::to_string(i + 1) + " shown is " + CardName(h.shown[i].card) + ", the seed gives " + CardName(deck[i]));
            if (h.shown[i].seat != static_cast<int>(i % SeatCount)) Problem("card " + std::to_string(i + 1) + " shown to the wrong seat");
        }
        int hakem = static_cast<int>(firstAce % SeatCount);
        if (h.hakem != hakem) Problem("hakem is seat " + std::to_string(h.hakem) + ", the seed gives seat " + std::to_string(hakem));
    }

    // Returns the team that won the round by the plays, or -1.
    int CheckRound(const RecordRound& round) {
        std::vector<int> deck;
        if (!Deck(round.round, round.seed, round.commitment, deck)) return -1;
        if (round.dealt.size() != deck.size()) Problem(std::to_string(round.dealt.size()) + " cards dealt, not 52");
        // The deal order starts from the hakem, so a number that is no seat must stop here. No
        // message is added, as the wrong hakem has already been reported by Run or by the
        // selection check.
        if (!IsSeat(round.hakem)) return -1;
        // The hands come from the seed's deck, not from the recorded deal, so a wrong entry in the
        // dealt list is reported without disturbing the replay.
        round_ = RoundState();
        round_.Deal(deck, round.hakem);
        for (size_t k = 0; k < round.dealt.size() && k < deck.size(); ++k) {
            const RecordCard& d = round.dealt[k];
            int seat = DealSeatOfCard(round.hakem, static_cast<int>(k));
            if (d.card != deck[k]) Problem("dealt card " + std::to_string(k + 1) + " is " + CardName(d.card) + ", the seed deals " + CardName(deck[k]));
            if (d.seat != seat) Problem("dealt card " + std::to_string(k + 1) + " went to seat " + std::to_string(d.seat) + ", the deal order gives seat " + std::to_string(seat));
        }
        if (round.trump < 0 || round.trump > 3) {
            Problem("no trump suit");
            return -1;
        }
        round_.SetTrump(round.trump);
        return CheckPlays(round);
    }

    // Steps round_ through the recorded plays and returns the winning team, or -1 at the first
    // play that cannot be applied, because every later turn and hand depends on it.
    int CheckPlays(const RecordRound& round) {
        std::map<int, size_t> playedAt;  // card -> its play
        size_t trick = 0;
        for (size_t p = 0; p < round.plays.size(); ++p) {
            const RecordPlay& play = round.plays[p];
            std::string name = "play " + std::to_string(p + 1) + " (seat " + std::to_string(play.seat) + ", " + CardName(play.card) + ")";
            if (round_.RoundOver()) {
                Problem(name + " after the round was won");
                return -1;
            }
            int turn = round_.Turn();
            if (play.seat != turn) {
                Problem(name + ": seat " + std::to_string(turn) + " was on turn");
                return -1;
            }
            const std::vector<int>& hand = round_.Hand(turn);
            // Looked up before Play so that a card the seat does not hold gets its own message.
            // With turn, round end and possession settled, a refusal by Play is left to mean that
            // suit was not followed.
            auto held = std::find(hand.begin(), hand.end(), play.card);
            if (held == hand.end()) {
                // A card changed to another the seat held shows here, when the
                // first card comes round again: name both places.
                auto earlier = playedAt.find(play.card);
                Problem(name + (earlier != playedAt.end() ? ": already played at play " + std::to_string(earlier->second + 1)
                                                           : ": not in the seat's hand"));
                return -1;
            }
            playedAt[play.card] = p;
            if (!round_.Play(turn, play.card)) {
                Problem(name + ": not legal (the suit led must be followed)");
                return -1;
            }
            ++check_.plays;
            if (!round_.TrickFull()) continue;
            // The trick is completed before the scores are read, since a recorded trick holds the
            // score that includes it.
            int winner = round_.CompleteTrick();
            const std::array<int, 2>& tricks = round_.TeamTricks();
            if (trick >= round.tricks.size()) {
                Problem("trick " + std::to_string(trick + 1) + " missing");
            } else {
                const RecordTrick& t = round.tricks[trick];
                std::string tn = "trick " + std::to_string(trick + 1);
                if (t.winner != winner) Problem(tn + " won by seat " + std::to_string(t.winner) + ", the cards give seat " + std::to_string(winner));
                if (t.team0 != tricks[0] || t.team1 != tricks[1]) Problem(tn + " score " + Score(t.team0, t.team1) + ", the cards give " + Score(tricks[0], tricks[1]));
            }
            ++trick;
        }
        // Only surplus entries are left to report here; missing ones were reported as their tricks
        // completed.
        if (round.tricks.size() > trick) Problem(std::to_string(round.tricks.size()) + " tricks recorded, the plays make " + std::to_string(trick));
        if (!round_.Trick().empty()) Problem("ends inside a trick");
        const std::array<int, 2>& tricks = round_.TeamTricks();
        int team = tricks[0] >= RoundState::TricksToWinRound ? 0 : tricks[1] >= RoundState::TricksToWinRound ? 1 : -1;
        if (team < 0) Problem("no team took " + std::to_string(RoundState::TricksToWinRound) + " tricks");
        return team;
    }

    // Takes the winner from the replay, so accounts are held against the plays even when the
    // recorded result differs.
    void CheckMoney(int winner) {
        where_ = "money";
        // Gives the team of a human seat's account. Bots and unknown ids give -1, which equals
        // neither team, so such an id is reported in either list.
        auto team = [this](int userId) {
            for (const RecordSeat& s : r_.seats)
                if (!s.bot && s.userId == userId) return s.seat % 2;
            return -1;
        };
        for (int id : r_.money.winnerUserIds)
            if (team(id) != winner) Problem("user " + std::to_string(id) + " posted as a winner is not in the winning team");
        for (int id : r_.money.loserUserIds)
            if (team(id) != 1 - winner) Problem("user " + std::to_string(id) + " posted as a loser is not in the losing team");
    }

    // Held by reference, so the record must outlive the Checker.
    const MatchRecord& r_;
    RoundState round_;  // the round being followed, stepped by its plays
    RecordCheck check_;
    std::string where_;
};

}  // namespace

RecordCheck CheckMatchRecord(const MatchRecord& record) { return Checker(record).Run(); }

// Returns an empty string when the signature holds, otherwise the reason it does not. It says
// nothing about the rules, which CheckMatchRecord covers.
std::string CheckRecordSignature(const MatchRecord& record, const engine::Bytes32& publicKey) {
    if (record.signature.empty()) return "signature: the record is not signed";
    engine::Signature64 signature{};
    if (!engine::BytesFromHex(record.signature, signature.data(), signature.size()))
        return "signature: not 128 hexadecimal digits";
    // The signed text is rebuilt from the parsed fields with the signature emptied, so spacing in
    // the stored file has no effect, while a changed field value does.
    if (!engine::Ed25519Verify(publicKey, record.SigningText(), signature))
        return "signature: does not match the record (changed after the server wrote it, or another key)";
    return "";
}

}  // namespace rules
