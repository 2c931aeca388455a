/*
 * Decodes a form body into a map of fields and encodes such a map back. Parse splits on '&' and
 * the first '=' before it unescapes, so an escaped %26 or %3D stays part of a name or value. A
 * failed Parse may leave earlier fields in place, so its result must be checked before Get is
 * used.
 */
#include "backend/Form.h"

#include "engine/FormEncoding.h"

namespace backend {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool Form::Unescape(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must be present: "%4" is refused, while "%41" gives 4 * 16 + 1 = 65, the
            // letter A.
            if (i + 2 >= in.size()) return false;
            int hi = HexValue(in[i + 1]);
            int lo = HexValue(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

bool Form::Parse(const std::string& body) {
    fields_.clear();
    if (body.size() > kMaxBody) return false;
    size_t count = 0;
    size_t start = 0;
    // At the end of the body, start becomes size + 1, which ends the loop even after a trailing
    // '&'.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        std::string pair = body.substr(start, end - start);
        if (!pair.empty()) {
            // Empty pairs are not counted but repeated names are: "a=1&&a=2" counts as two.
            if (++count > kMaxFields) return false;
            size_t eq = pair.find('=');
            std::string name, value;
            if (!Unescape(pair.substr(0, eq), name)) return false;
            // "a=b=c" gives the value "b=c"; a name without '=' is stored with an empty value.
            if (eq != std::string::npos && !Unescape(pair.substr(eq + 1), value)) return false;
            fields_.emplace(name, value);  // the first value of a repeated field wins
        }
        start = end + 1;
    }
    return true;
}

std::string Form::Get(const std::string& name) const {
    auto it = fields_.find(name);
    // An absent field and an empty one look the same here; Has tells them apart.
    return it == fields_.end() ? std::string() : it->second;
}

std::string Form::Escape(const std::string& text) { return engine::PercentEncode(text); }

std::string Form::Encode(const std::map<std::string, std::string>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += Escape(name) + "=" + Escape(value);
    }
    return out;
}

}  // namespace backend
