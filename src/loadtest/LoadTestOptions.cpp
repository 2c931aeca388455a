/*
 * Connects the load test's options to the program's settings and holds two helpers for assigning
 * clients their tokens and roles. One field list, LoadTestOptions::Fields, is visited twice:
 * Definer registers each setting with its default, and Reader later fills each member from it.
 * Settings therefore have to be defined before they are read.
 */
#include "loadtest/LoadTestOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "engine/Settings.h"

namespace loadtest {

namespace {

using Bound = LoadTestOptions::Bound;

// Defines each setting with the member's initial value as its default.
struct Definer {
    engine::Settings& s;
    void operator()(const char* key, const std::string& v, const char* help, Bound) { s.DefineString(key, v, help); }
    void operator()(const char* key, int v, const char* help, Bound) { s.DefineInt(key, v, help); }
    void operator()(const char* key, bool v, const char* help, Bound) { s.DefineBool(key, v, help); }
    void operator()(const char* key, double v, const char* help, Bound bound) {
        if (bound == Bound::Milliseconds) {
            // The member holds seconds but the setting is whole milliseconds: 0.5 becomes 500.
            // Rounding avoids losing one when the product falls just below a whole number.
            s.DefineInt(key, std::llround(v * 1000.0), help);
        } else {
            s.DefineDouble(key, v, help);
        }
    }
};

// Reads each setting into its member, kept within its bound.
struct Reader {
    const engine::Settings& s;
    void operator()(const char* key, std::string& v, const char*, Bound) { v = s.GetString(key); }
    void operator()(const char* key, bool& v, const char*, Bound) { v = s.GetBool(key); }
    void operator()(const char* key, int& v, const char*, Bound bound) {
        // Clamped while still 64 bits wide, so a huge value becomes the int limit instead of
        // wrapping in the cast.
        int64_t n = std::clamp<int64_t>(s.GetInt(key), INT32_MIN, INT32_MAX);
        if (bound == Bound::AtLeastOne) n = std::max<int64_t>(1, n);
        if (bound == Bound::SourceAddresses) n = std::clamp<int64_t>(n, 0, 250);
        v = static_cast<int>(n);
    }
    void operator()(const char* key, double& v, const char*, Bound bound) {
        if (bound == Bound::Milliseconds) {
            // The reverse of Definer's conversion: 250 reads as 0.25 s, and a negative setting
            // counts as 0.
            v = static_cast<double>(std::max<int64_t>(0, s.GetInt(key))) / 1000.0;
        } else {
            v = s.GetDouble(key);
            if (bound == Bound::Share) v = std::clamp(v, 0.0, 1.0);
        }
    }
};

}  // namespace

void DefineLoadTestSettings(engine::Settings& s) {
    // A fresh object carries the members' initial values, so defaults are written in one place
    // only.
    LoadTestOptions defaults;
    defaults.Fields(Definer{s});
}

LoadTestOptions ReadLoadTestOptions(const engine::Settings& s) {
    LoadTestOptions o;
    o.Fields(Reader{s});
    return o;
}

bool ReadTokens(const std::string& path, std::vector<std::string>& tokens, std::string& error) {
    std::ifstream f(path);
    if (!f) {
        error = "cannot read tokens file '" + path + "'";
        return false;
    }
    std::string line;
    while (std::getline(f, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // Blank lines take no place, so client 0 gets the first token that has text. Tokens are
        // appended to whatever the vector already holds.
        if (!line.empty()) tokens.push_back(line);
    }
    return true;
}

bool ChosenForShare(int index, double share) {
    // Picks an index where the running total passes a whole number, which spreads the choice
    // evenly. A share of 0.25 picks 3, 7, 11: for 3, floor(1.0) exceeds floor(0.75). Share 0 picks
    // none, and 1 picks all.
    return std::floor((index + 1) * share) > std::floor(index * share);
}

}  // namespace loadtest
