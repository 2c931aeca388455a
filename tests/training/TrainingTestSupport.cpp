/*
 * Gives the training tests their inputs and their file access. Text is read and written as raw
 * bytes, so a test can compare a data file exactly. Card helpers build hands and force them onto a
 * game that has already started. The sample builders return the same values on every call, so
 * results can be checked against a number or a stored file.
 */
#include "TrainingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/Random.h"

namespace trainingtest {

using training::Card;
using training::Rank;
using training::Suit;

TempDir::TempDir() {
    // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated copy of
    // the pattern. It returns null on failure, which leaves path_ empty and makes the destructor
    // skip the removal.
    std::string pattern = (std::filesystem::temp_directory_path() / "hokm-training-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    char* made = mkdtemp(buf.data());
    path_ = made ? made : "";
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

Card C(Suit s, Rank r) { return Card(s, r); }

std::vector<Card> Cards(const std::string& text) {
    std::vector<Card> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        // The position in the string gives the enum value: T is at 8, so its rank is 8 + 2 = 10; D
        // is at 1, so its suit is 1.
        const std::string ranks = "23456789TJQKA";
        const std::string suits = "HDCS";
        int r = static_cast<int>(ranks.find(word[0])) + 2;
        int s = static_cast<int>(suits.find(word[1]));
        out.emplace_back(static_cast<Suit>(s), static_cast<Rank>(r));
    }
    return out;
}

void StartHandWith(training::HokmGameCore& core, Suit trump, const std::vector<std::vector<Card>>& hands) {
    core.StartNewHand();
    core.SetTrumpSuit(trump);
    // The hands go in last, so cards put there by the two calls above are overwritten. `hands`
    // needs four entries.
    for (int s = 0; s < 4; ++s) core.Players[s].Hand = hands[s];
}

std::vector<std::vector<Card>> HandsWhereSeatTakesAll(int winner) {
    std::vector<std::vector<Card>> hands(4);
    std::vector<Card> rest;
    for (int s = 0; s < 3; ++s)
        for (int r = 2; r <= 14; ++r) rest.emplace_back(static_cast<Suit>(s), static_cast<Rank>(r));
    for (int r = 2; r <= 14; ++r) hands[winner].emplace_back(Suit::Spades, static_cast<Rank>(r));
    // The 39 cards go out in runs of 13, one whole suit per seat: with winner 1, seat 0 gets suit
    // 0, seat 2 suit 1 and seat 3 suit 2.
    int k = 0;
    for (int seat = 0; seat < 4; ++seat) {
        if (seat == winner) continue;
        for (int i = 0; i < 13; ++i) hands[seat].push_back(rest[k++]);
    }
    return hands;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

engine::Json ParseFile(const std::string& path) {
    engine::Json j;
    std::string error;
    // EXPECT, not ASSERT: an ASSERT returns no value, which does not compile in a function that
    // returns one.
    EXPECT_TRUE(engine::ParseJson(ReadText(path), j, error)) << path << ": " << error;
    return j;
}

training::TrainingSample NumberedSample(int n) {
    training::TrainingSample s;
    s.observation.playerIndex = n % 4;
    s.observation.handCardIds = {n % 52};
    s.observation.handCardsHuman = {"x"};
    s.actionCard = n % 52;
    // The one value that does not wrap: samples 7 and 59 share card 7 and seat 3 and differ in
    // this text alone.
    s.actionCardHuman = "n" + std::to_string(n);
    return s;
}

std::vector<training::TrainingSample> NumberedSamples(int from, int count) {
    std::vector<training::TrainingSample> out;
    for (int i = 0; i < count; ++i) out.push_back(NumberedSample(from + i));
    return out;
}

training::TrainingSample GoldenSample() {
    // The byte tests compare this sample with a stored file, so changing a value here means
    // changing that file too. The values need not form a possible game: teamTricks adds up to 15,
    // more than the 13 tricks of a hand.
    training::TrainingSample s;
    training::TrainingObservation& o = s.observation;
    o.playerIndex = 3;
    o.myTeam = 1;
    o.partnerIndex = 1;
    o.hakemTeam = 0;
    o.firstTrickWinnerTeam = -1;
    o.koodEligibleTeam = 1;
    o.trickLeaderIndex = 2;
    o.currentTurnIndexInTrick = 1;
    o.trickCardsOrdered = {38, -1, -1, -1};
    o.trickPlayersOrdered = {2, -1, -1, -1};
    o.trickCardsHumanOrdered = {"Clubs_Ace", "", "", ""};
    o.trumpSuit = 3;
    o.trumpSuitHuman = "Spades";
    o.hasLeadSuit = true;
    o.leadSuit = 2;
    o.leadSuitHuman = "Clubs \"quoted\" \\ \n\t\x01";
    o.teamTricks = {4, 11};
    o.canStillKood_Team0 = 0;
    o.canStillKood_Team1 = 1;
    o.labelGoForKood = 1;
    o.labelKoodConfidence = 0.3f;
    for (int i = 0; i < 52; ++i) {
        o.handMask[i] = i % 3 == 0 ? 1 : 0;
        o.trickMask[i] = i == 38 ? 1 : 0;
        o.playedMask[i] = i % 7 == 0 ? 1 : 0;
    }
    o.handCardIds = {0, 13, 26, 39, 51};
    o.handCardsHuman = {"Hearts_Two", "Diamonds_Two", "Clubs_Two", "Spades_Two", "Spades_Ace"};
    o.voidSuitMaskByPlayer = {0, 5, 15, 8};
    o.trumpPlayedCountByPlayer = {1, 0, 12, 3};
    o.declinedTrumpCountByPlayer = {0, 2, 0, 10};
    o.voidEventsCountByPlayer = {-3, 4, 0, 1};
    for (int i = 0; i < 208; ++i) o.playedByPlayerMaskFlat[i] = i % 11 == 0 ? 1 : 0;
    s.actionCard = 39;
    s.actionCardHuman = "Spades_Two";
    return s;
}

}  // namespace trainingtest
