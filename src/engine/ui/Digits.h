#pragma once
// Numbers as the app shows them: plain decimal digits (0-9), or Persian
// digits (U+06F0..U+06F9) when the app's `ui.persian_digits` setting turns
// them on. Only numbers the app formats for display go through here (coins,
// gems, trophies, level, XP, prices, the entry fee, scores, seconds, ranks);
// fixed texts keep their own characters.
//
// One process-wide choice, set once at start-up (main thread only).
#include <string>

namespace engine::ui {

class Digits {
public:
    static bool persian;

    // n in decimal, with a leading '-' for a negative number.
    static std::string Of(long long n);
    // The text with every ASCII digit written in the chosen digits.
    static std::string In(const std::string& text);
};

}  // namespace engine::ui
