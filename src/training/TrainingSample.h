#pragma once
// One training sample: what the acting seat saw just before a play and the
// card it played; and the text form of the training data file.
//
// The file is one JSON object, {"samples": [...]}, every sample an object
// with its members in the order declared below, indented two spaces per
// level with each array on one line. Suits are their integer values; card
// numbers and 52-entry masks use the local engine's numbering.
#include <array>
#include <string>
#include <vector>

#include "engine/Json.h"
#include "training/Card.h"

namespace training {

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
    std::array<std::string, 4> trickCardsHumanOrdered;
    int trumpSuit = 0;
    std::string trumpSuitHuman;
    bool hasLeadSuit = false;
    int leadSuit = 0;
    std::string leadSuitHuman;
    std::array<int, 2> teamTricks{0, 0};
    int canStillKood_Team0 = 0;
    int canStillKood_Team1 = 0;
    int labelGoForKood = 0;
    float labelKoodConfidence = 1.0f;
    std::array<int, 52> handMask{};
    std::array<int, 52> trickMask{};
    std::array<int, 52> playedMask{};
    std::vector<int> handCardIds;
    std::vector<std::string> handCardsHuman;
    std::array<int, 4> voidSuitMaskByPlayer{};
    std::array<int, 4> trumpPlayedCountByPlayer{};
    std::array<int, 4> declinedTrumpCountByPlayer{};
    std::array<int, 4> voidEventsCountByPlayer{};
    std::array<int, 208> playedByPlayerMaskFlat{};
};

struct TrainingSample {
    TrainingObservation observation;
    int actionCard = 0;
    std::string actionCardHuman;
};

// "Hearts_Ace": suit name, "_", rank name.
std::string CardToHuman(const Card& card);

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
