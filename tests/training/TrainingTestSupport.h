#pragma once
// Helpers shared by the training tests: a temporary folder, hands set by the
// test, and a file reader that goes through nlohmann's parser.
#include <string>
#include <vector>

#include "engine/Json.h"
#include "training/HokmGameCore.h"
#include "training/TrainingSample.h"

namespace trainingtest {

// A fresh folder under the system's temp folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

training::Card C(training::Suit s, training::Rank r);
// Cards from "AS KH 2C TD" style text (rank then suit letter; T = ten).
std::vector<training::Card> Cards(const std::string& text);

// Starts a hand, sets trump and then replaces every hand: seat s gets hands[s].
void StartHandWith(training::HokmGameCore& core, training::Suit trump,
                   const std::vector<std::vector<training::Card>>& hands);

// Hands where seat `winner` holds all 13 Spades (trump) and the others the
// rest, so that seat takes every trick.
std::vector<std::vector<training::Card>> HandsWhereSeatTakesAll(int winner);

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
// Parses the file; fails the current test when it does not parse.
engine::Json ParseFile(const std::string& path);

// A sample whose values identify it: actionCard = n % 52, playerIndex = n % 4.
training::TrainingSample NumberedSample(int n);
std::vector<training::TrainingSample> NumberedSamples(int from, int count);
// A sample with a distinct value in every member (negative and two-digit
// numbers, a fractional confidence, text that needs escaping), for checks of
// the exact bytes the file holds.
training::TrainingSample GoldenSample();

}  // namespace trainingtest
