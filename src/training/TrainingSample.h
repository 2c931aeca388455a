#pragma once
// One training sample: what the acting seat saw just before a play and the
// card it played; and the text form of the training data file.
//
// The file is one JSON object, {"samples": [...]}, every sample an object
// with its members in the order declared below, indented two spaces per
// level with each array on one line. Suits are their integer values; card
// numbers and 52-entry masks use the local engine's numbering.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Json.h"
#include "training/Card.h"
#include "training/FixedList.h"
#include "training/HumanName.h"

namespace training {

// Each record declares its members once, in file order, with Fields: the
// writer, the reader and the list of names all follow from it.
// A 0/1 mask, one byte per entry: masks are most of a sample, and bytes keep
// a sample small to build and to move. The file writes them as numbers.
template <size_t N>
using Mask = std::array<uint8_t, N>;
// The cards of one hand (at most 13), held inside the sample.
template <class T>
using HandList = FixedList<T, 13>;

struct TrainingObservation {
    int playerIndex = 0;
    int myTeam = 0;
    int partnerIndex = 0;
    int hakemTeam = 0;
    int firstTrickWinnerTeam = -1;
    int koodEligibleTeam = -1;
    int trickLeaderIndex = 0;
    int currentTurnIndexInTrick = 0;
    std::array<int, 4> trickCardsOrdered{-1, -1, -1, -1};
    std::array<int, 4> trickPlayersOrdered{-1, -1, -1, -1};
    std::array<HumanName, 4> trickCardsHumanOrdered;
    int trumpSuit = 0;
    HumanName trumpSuitHuman;
    bool hasLeadSuit = false;
    int leadSuit = 0;
    HumanName leadSuitHuman;
    std::array<int, 2> teamTricks{0, 0};
    int canStillKood_Team0 = 0;
    int canStillKood_Team1 = 0;
    int labelGoForKood = 0;
    float labelKoodConfidence = 1.0f;
    Mask<52> handMask{};
    Mask<52> trickMask{};
    Mask<52> playedMask{};
    HandList<int> handCardIds;
    HandList<HumanName> handCardsHuman;
    std::array<int, 4> voidSuitMaskByPlayer{};
    std::array<int, 4> trumpPlayedCountByPlayer{};
    std::array<int, 4> declinedTrumpCountByPlayer{};
    std::array<int, 4> voidEventsCountByPlayer{};
    Mask<208> playedByPlayerMaskFlat{};

    template <class F>
    void Fields(F&& field) { FieldsOf(*this, field); }
    template <class F>
    void Fields(F&& field) const { FieldsOf(*this, field); }

private:
    template <class Self, class F>
    static void FieldsOf(Self& o, F& field) {
        field("playerIndex", o.playerIndex);
        field("myTeam", o.myTeam);
        field("partnerIndex", o.partnerIndex);
        field("hakemTeam", o.hakemTeam);
        field("firstTrickWinnerTeam", o.firstTrickWinnerTeam);
        field("koodEligibleTeam", o.koodEligibleTeam);
        field("trickLeaderIndex", o.trickLeaderIndex);
        field("currentTurnIndexInTrick", o.currentTurnIndexInTrick);
        field("trickCardsOrdered", o.trickCardsOrdered);
        field("trickPlayersOrdered", o.trickPlayersOrdered);
        field("trickCardsHumanOrdered", o.trickCardsHumanOrdered);
        field("trumpSuit", o.trumpSuit);
        field("trumpSuitHuman", o.trumpSuitHuman);
        field("hasLeadSuit", o.hasLeadSuit);
        field("leadSuit", o.leadSuit);
        field("leadSuitHuman", o.leadSuitHuman);
        field("teamTricks", o.teamTricks);
        field("canStillKood_Team0", o.canStillKood_Team0);
        field("canStillKood_Team1", o.canStillKood_Team1);
        field("labelGoForKood", o.labelGoForKood);
        field("labelKoodConfidence", o.labelKoodConfidence);
        field("handMask", o.handMask);
        field("trickMask", o.trickMask);
        field("playedMask", o.playedMask);
        field("handCardIds", o.handCardIds);
        field("handCardsHuman", o.handCardsHuman);
        field("voidSuitMaskByPlayer", o.voidSuitMaskByPlayer);
        field("trumpPlayedCountByPlayer", o.trumpPlayedCountByPlayer);
        field("declinedTrumpCountByPlayer", o.declinedTrumpCountByPlayer);
        field("voidEventsCountByPlayer", o.voidEventsCountByPlayer);
        field("playedByPlayerMaskFlat", o.playedByPlayerMaskFlat);
    }
};

struct TrainingSample {
    TrainingObservation observation;
    int actionCard = 0;
    HumanName actionCardHuman;

    template <class F>
    void Fields(F&& field) { FieldsOf(*this, field); }
    template <class F>
    void Fields(F&& field) const { FieldsOf(*this, field); }

private:
    template <class Self, class F>
    static void FieldsOf(Self& s, F& field) {
        field("observation", s.observation);
        field("actionCard", s.actionCard);
        field("actionCardHuman", s.actionCardHuman);
    }
};

// "Hearts_Ace": suit name, "_", rank name. The 52 names are made once and
// shared, so an observation copies them without building a string per card.
const std::string& CardToHuman(const Card& card);
// "Hearts", "Diamonds", "Clubs", "Spades", shared likewise.
const std::string& SuitToHuman(Suit suit);

// The member names of an observation, in file order (31 names).
const std::vector<std::string>& ObservationMemberNames();

// Appends one sample as an object whose opening brace is indented by
// `indent` spaces (the caller writes the line break before it).
void AppendSampleJson(std::string& out, const TrainingSample& sample, int indent);

// Text of a whole file holding these samples.
std::string CollectionJson(const std::vector<TrainingSample>& samples);

// Reads a sample the way the file holds it; missing or mistyped members read
// as 0, false or empty (lenient, like every record reader of the engine).
void ReadTrainingSample(const engine::Json& j, TrainingSample& out);

}  // namespace training
