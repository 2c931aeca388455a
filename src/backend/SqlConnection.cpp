/*
 * Reads result cells leniently: a missing row or column, or a NULL, gives an empty string, or 0 as
 * a number.
 */
#include "backend/SqlConnection.h"

#include <cstdlib>

namespace backend {

std::string SqlResult::Text(size_t row, size_t col) const {
    if (row >= rows.size() || col >= rows[row].size() || !rows[row][col]) return "";
    return *rows[row][col];
}

int64_t SqlResult::Int(size_t row, size_t col) const {
    std::string t = Text(row, col);
    return t.empty() ? 0 : std::strtoll(t.c_str(), nullptr, 10);
}

}  // namespace backend
