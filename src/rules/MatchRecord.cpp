/*
 * Turns a match record into JSON text and back through the field list each record type declares,
 * and derives from that text what a signature covers. ReadFile bounds the size, then leaves
 * parsing to FromJsonText; both report failure as false with a message.
 */
#include "rules/MatchRecord.h"

#include <fstream>
#include <sstream>

namespace rules {

std::string MatchRecord::ToJsonText() const {
    // Fields is written for reading and writing alike; writing only reads.
    return engine::WriteJsonRecord(const_cast<MatchRecord&>(*this)).dump();
}

std::string MatchRecord::SigningText() const {
    MatchRecord unsigned_ = *this;
    unsigned_.signature.clear();
    return unsigned_.ToJsonText();
}

bool MatchRecord::FromJsonText(const std::string& text, MatchRecord& out, std::string& error) {
    engine::Json j;
    if (!engine::ParseJson(text, j, error)) return false;
    if (!j.is_object() || !j.contains("match_id")) {
        error = "not a match record (no match_id)";
        return false;
    }
    out = MatchRecord{};
    engine::ReadJsonRecord(j, out);
    return true;
}

bool MatchRecord::ReadFile(const std::string& path, MatchRecord& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    // One byte more than the limit is asked for, so an oversized file shows as a longer read
    // without being loaded whole.
    std::string text(MaxFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > MaxFileBytes) {
        error = "larger than " + std::to_string(MaxFileBytes) + " bytes";
        return false;
    }
    return FromJsonText(text, out, error);
}

}  // namespace rules
