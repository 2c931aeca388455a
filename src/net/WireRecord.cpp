/*
 * Decodes the two fixed four-entry array types by way of a vector, so an array of three or five
 * entries is refused before the target changes.
 */
#include "net/WireRecord.h"

#include <algorithm>

namespace net {

bool ReadField(ByteReader& r, std::array<int, 4>& v) {
    std::vector<int> all = r.IntArray();
    if (!r.Ok() || all.size() != v.size()) return false;
    std::copy(all.begin(), all.end(), v.begin());
    return true;
}

bool ReadField(ByteReader& r, std::array<std::string, 4>& v) {
    std::vector<std::string> all = r.StringArray();
    if (!r.Ok() || all.size() != v.size()) return false;
    std::copy(all.begin(), all.end(), v.begin());
    return true;
}

}  // namespace net
