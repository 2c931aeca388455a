/*
 * Formats through std::to_chars, which ignores the locale and writes no terminating null.
 */
#include "ui/NumberText.h"

#include <charconv>

namespace ui {

std::string ShortestText(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace ui
