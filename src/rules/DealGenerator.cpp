/*
 * Expands a seed into a keystream, the keystream into bounded draws and those into a shuffled
 * deck. The order and number of draws shape the result, so changing either changes the deck a
 * given seed yields.
 */
#include "rules/DealGenerator.h"

#include <utility>

namespace rules {

void DealGenerator::Refill() {
    engine::ChaCha20Stream(seed_, nextBlock_, buffer_.data(), buffer_.size());
    nextBlock_ += BlocksPerRefill;
    used_ = 0;
}

uint64_t DealGenerator::NextWord() {
    // used_ starts at the buffer's end, so the first call refills.
    if (used_ + 8 > buffer_.size()) Refill();
    uint64_t word = 0;
    for (int b = 7; b >= 0; --b) word = (word << 8) | buffer_[used_ + b];
    used_ += 8;
    return word;
}

int DealGenerator::Below(int bound) {
    // Takes no word from the stream, as in a shuffle's last step, where n - i is 1.
    if (bound <= 1) return 0;
    const uint64_t m = static_cast<uint64_t>(bound);
    // 2^64 mod m, computed without 128-bit numbers: (2^64 - m) mod m.
    const uint64_t excess = (0 - m) % m;
    // For m = 52 the excess is 16, so the top 16 words are redrawn; a power of two has no excess.
    const uint64_t limit = 0 - excess;  // 2^64 - excess; 0 stands for 2^64
    uint64_t word = NextWord();
    while (limit != 0 && word >= limit) word = NextWord();
    return static_cast<int>(word % m);
}

void DealGenerator::Shuffle(std::vector<HokmCard>& deck, const DealSeed& seed) {
    DealGenerator generator(seed);
    const int n = static_cast<int>(deck.size());
    for (int i = 0; i < n; ++i) std::swap(deck[i], deck[i + generator.Below(n - i)]);
}

std::vector<int> DealGenerator::Deck(const DealSeed& seed) {
    std::vector<HokmCard> cards;
    cards.reserve(52);
    for (int id = 0; id < 52; ++id)
        cards.emplace_back(id, static_cast<CardSuit>(SuitOfCard(id)), static_cast<CardRank>(RankOfCard(id)));
    Shuffle(cards, seed);
    std::vector<int> ids;
    ids.reserve(cards.size());
    for (const HokmCard& card : cards) ids.push_back(card.id);
    return ids;
}

int DealSeatOfCard(int hakem, int k) {
    // Cards 1-20 go in fives to the hakem, hakem + 1, + 2 and + 3; then in
    // fours round the table from the hakem: 21-24, 25-28, ..., 49-52.
    int offset = k < 20 ? k / 5 : ((k - 20) / 4) % SeatCount;
    // With hakem 3, k = 27 has offset 7 / 4 = 1 and goes to seat 0.
    return (hakem + offset) % SeatCount;
}

}  // namespace rules
