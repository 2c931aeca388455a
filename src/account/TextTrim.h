#pragma once
// Input text helpers of the account forms.
#include <string>

namespace account {

// The text without leading and trailing white space (ASCII space, tab, line ends).
std::string TrimText(const std::string& text);

}  // namespace account
