/*
 * Narrows two indexes past white space, cast to unsigned char since std::isspace is undefined for
 * negative values; blank text gives an empty string.
 */
#include "account/TextTrim.h"

#include <cctype>

namespace account {

std::string TrimText(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

}  // namespace account
