#pragma once
// Name clean-up shared by the join command and the room's bot seats.
#include <string>

namespace protocol {

// True when the text is empty or only white space (ASCII and Unicode spaces).
bool IsBlank(const std::string& text);
// White space removed at both ends.
std::string Trim(const std::string& text);
// The first `count` characters (code points) of valid UTF-8 text.
std::string CutToCharacters(const std::string& text, size_t count);
// Control, bidirectional-control and line-separator characters removed (they
// would reorder or break what the other seats are shown).
std::string RemoveControlCharacters(const std::string& text);
// Controls removed; then blank gives `fallback`, otherwise the text is
// trimmed and cut to 20 characters.
std::string SanitizeName(const std::string& text, const std::string& fallback);
// 0..100 stays, anything else becomes 0.
int SanitizeSelectedCharacter(int value);

}  // namespace protocol
