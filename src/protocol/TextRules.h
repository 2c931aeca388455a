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
// Blank gives `fallback`; otherwise trimmed and cut to 20 characters.
std::string SanitizeName(const std::string& text, const std::string& fallback);
// 0..100 stays, anything else becomes 0.
int SanitizeSelectedCharacter(int value);

}  // namespace protocol
