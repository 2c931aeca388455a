/*
 * Turns training samples into JSON text and reads them back from parsed JSON. Both directions hand
 * a visitor to a record's Fields, which calls it with each member's key and value: ObjectWriter
 * appends to one shared string, ObjectReader looks the key up and overwrites the member. The
 * member's type picks the overload and so the format, which means a new kind of member needs a
 * fitting overload in both. The card and suit names and the member list are tables built on first
 * use and then shared.
 */
#include "training/TrainingSample.h"

#include <charconv>
#include <cmath>

namespace training {

namespace {

// Sixteen bytes are enough for the longest int, "-2147483648" with 11 characters. to_chars adds no
// terminating zero, so the text ends at the pointer it returns.
void AppendInt(std::string& out, int v) {
    if (v >= 0 && v <= 9) {  // masks and most counts: one digit
        out.push_back(static_cast<char>('0' + v));
        return;
    }
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendFloat(std::string& out, float v) {
    if (!std::isfinite(v)) v = 0;  // JSON has no NaN or infinity
    char buf[32];
    // Without a precision to_chars gives the shortest text that reads back as the same float: 1.0f
    // gives "1" and ends up as "1.0", while 1e20f gives "1e+20" and stays as it is.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string_view text(buf, r.ptr - buf);
    out.append(text);
    // Keep it a fractional number for readers that tell ints from floats.
    if (text.find_first_of(".e") == std::string_view::npos) out.append(".0");
}

void AppendString(std::string& out, const std::string& s) {
    out.push_back('"');
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out.append("\\u00");
            out.push_back(hex[u >> 4]);
            out.push_back(hex[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

// Writes the members of one object, each on its own line, commas between;
// called by a record's Fields with each member in turn.
class ObjectWriter {
public:
    ObjectWriter(std::string& out, int indent) : out_(out), indent_(indent) {}

    // The comma goes before every member but the first, so the last one leaves no trailing comma.
    // Keys are written without escaping and must contain no quotes, backslashes or control
    // characters.
    void Key(const char* key) {
        if (!first_) out_.push_back(',');
        first_ = false;
        out_.push_back('\n');
        out_.append(indent_, ' ');
        out_.push_back('"');
        out_.append(key);
        out_.append("\": ");
    }
    void operator()(const char* key, int v) { Key(key); AppendInt(out_, v); }
    // Without this overload a bool would promote to int and be written as 0 or 1.
    void operator()(const char* key, bool v) { Key(key); out_.append(v ? "true" : "false"); }
    void operator()(const char* key, float v) { Key(key); AppendFloat(out_, v); }
    void operator()(const char* key, const HumanName& v) { Key(key); AppendString(out_, v.Text()); }
    template <size_t N>
    void operator()(const char* key, const std::array<int, N>& v) { Ints(key, v); }
    template <size_t N>
    void operator()(const char* key, const Mask<N>& v) { Ints(key, v); }
    void operator()(const char* key, const HandList<int>& v) { Ints(key, v); }
    template <size_t N>
    void operator()(const char* key, const std::array<HumanName, N>& v) { Strings(key, v); }
    void operator()(const char* key, const HandList<HumanName>& v) { Strings(key, v); }
    // A record inside this one: its members one level deeper.
    template <class R>
        requires requires(const R& r, ObjectWriter& w) { r.Fields(w); }
    void operator()(const char* key, const R& record) {
        Key(key);
        out_.push_back('{');
        // The nested writer has its own first_, so the inner object starts without a comma. With
        // this writer at indent 6, the inner members stand at 8 and the closing brace returns to
        // 6.
        ObjectWriter inner(out_, indent_ + 2);
        record.Fields(inner);
        out_.push_back('\n');
        out_.append(indent_, ' ');
        out_.push_back('}');
    }

private:
    template <class Container>
    void Ints(const char* key, const Container& values) {
        Key(key);
        // Formatted into a local buffer and appended once: masks make up most
        // of a sample, and growing the string one digit at a time costs more.
        constexpr size_t kMaxInline = 256;
        // The buffer below has room for kMaxInline entries, so longer containers are appended
        // piece by piece. The longest mask of an observation, 208 entries, still takes the
        // buffered path.
        if (values.size() > kMaxInline) {
            out_.push_back('[');
            bool first = true;
            for (int v : values) {
                if (!first) out_.push_back(',');
                first = false;
                AppendInt(out_, v);
            }
            out_.push_back(']');
            return;
        }
        // Each entry needs at most 12 bytes, a comma and the 11 characters of "-2147483648"; the 2
        // extra bytes hold the brackets.
        char buf[kMaxInline * 12 + 2];
        char* p = buf;
        *p++ = '[';
        bool first = true;
        for (int v : values) {  // ints and mask bytes
            if (!first) *p++ = ',';
            first = false;
            if (v >= 0 && v <= 9) *p++ = static_cast<char>('0' + v);
            else p = std::to_chars(p, p + 12, v).ptr;
        }
        *p++ = ']';
        out_.append(buf, p);
    }
    template <class Container>
    void Strings(const char* key, const Container& values) {
        Key(key);
        out_.push_back('[');
        bool first = true;
        for (const HumanName& v : values) {
            if (!first) out_.push_back(',');
            first = false;
            AppendString(out_, v.Text());
        }
        out_.push_back(']');
    }

    std::string& out_;
    int indent_;
    bool first_ = true;
};

// Reads the members of one object the way the file holds them; called by a
// record's Fields with each member in turn. Missing or mistyped members read
// as 0, false or empty, arrays of fixed length are cut or padded with 0.
class ObjectReader {
public:
    explicit ObjectReader(const engine::Json& j) : j_(j) {}

    // Takes the plain numbers and bools; overload resolution prefers the more specialised versions
    // below for arrays, masks, names, hands and the nested observation.
    template <class T>
    void operator()(const char* key, T& v) { engine::ReadJsonValue(j_, key, v); }
    template <size_t N>
    void operator()(const char* key, std::array<int, N>& out) {
        std::vector<int> v;
        engine::ReadJsonValue(j_, key, v);
        // Clears the member's own defaults too: with an empty list trickCardsOrdered becomes four
        // zeros, not four times -1. A list of 5 and 6 gives 5, 6, 0, 0.
        out.fill(0);
        for (size_t i = 0; i < N && i < v.size(); ++i) out[i] = v[i];
    }
    // A mask keeps 0 and 1; any other number reads as 1.
    template <size_t N>
    void operator()(const char* key, Mask<N>& out) {
        std::vector<int> v;
        engine::ReadJsonValue(j_, key, v);
        out.fill(0);
        // Compared while still an int: 256 narrowed straight to a byte would turn into 0.
        for (size_t i = 0; i < N && i < v.size(); ++i) out[i] = v[i] != 0 ? 1 : 0;
    }
    void operator()(const char* key, HumanName& out) { out = HumanName(engine::JsonString(j_, key)); }
    template <size_t N>
    void operator()(const char* key, std::array<HumanName, N>& out) {
        std::vector<std::string> v;
        engine::ReadJsonValue(j_, key, v);
        for (size_t i = 0; i < N; ++i) out[i] = i < v.size() ? HumanName(v[i]) : HumanName();
    }
    // A hand keeps its first 13 entries.
    void operator()(const char* key, HandList<int>& out) {
        std::vector<int> v;
        engine::ReadJsonValue(j_, key, v);
        out.Assign(v.begin(), v.end());
    }
    void operator()(const char* key, HandList<HumanName>& out) {
        std::vector<std::string> v;
        engine::ReadJsonValue(j_, key, v);
        out.clear();
        for (size_t i = 0; i < v.size() && i < out.capacity(); ++i) out.push_back(HumanName(v[i]));
    }
    void operator()(const char* key, TrainingObservation& o) {
        // Falls back to an empty object when the key is absent, so every member of the observation
        // is still visited.
        const engine::Json& inner = j_.is_object() && j_.contains(key) ? j_[key] : Empty();
        o.Fields(ObjectReader(inner));
    }

private:
    // A static object, because the reader keeps only a reference to what it reads.
    static const engine::Json& Empty() {
        static const engine::Json empty = engine::Json::object();
        return empty;
    }
    const engine::Json& j_;
};

}  // namespace

const std::string& CardToHuman(const Card& card) {
    static const std::array<std::string, 52> names = [] {
        std::array<std::string, 52> all;
        for (int s = 0; s < 4; ++s)
            for (int r = 2; r <= 14; ++r) {
                Card c(static_cast<Suit>(s), static_cast<Rank>(r));
                // Stored under CardNumber rather than a running count, so filling and lookup agree
                // whatever the numbering. Four suits with ranks 2 to 14 fill all 52 places.
                all[CardNumber(c)] = std::string(SuitName(c.Suit)) + "_" + RankName(c.Rank);
            }
        return all;
    }();
    return names[CardNumber(card)];
}

const std::string& SuitToHuman(Suit suit) {
    static const std::array<std::string, 4> names = {SuitName(Suit::Hearts), SuitName(Suit::Diamonds),
                                                     SuitName(Suit::Clubs), SuitName(Suit::Spades)};
    // The mask keeps the index within 0 to 3. The list above must stay in the order of the enum's
    // integer values.
    return names[static_cast<int>(suit) & 3];
}

const std::vector<std::string>& ObservationMemberNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        // Visits a default observation and keeps just the keys, so the list follows Fields without
        // a second copy to maintain.
        TrainingObservation().Fields([&list](const char* key, const auto&) { list.push_back(key); });
        return list;
    }();
    return names;
}

// Writes no line break after the closing brace, leaving the caller to put a comma or the end of
// the list there.
void AppendSampleJson(std::string& out, const TrainingSample& sample, int indent) {
    out.append(indent, ' ');
    out.push_back('{');
    ObjectWriter w(out, indent + 2);
    sample.Fields(w);
    out.push_back('\n');
    out.append(indent, ' ');
    out.push_back('}');
}

std::string CollectionJson(const std::vector<TrainingSample>& samples) {
    std::string out = "{\n  \"samples\": [";
    for (size_t i = 0; i < samples.size(); ++i) {
        out.append(i == 0 ? "\n" : ",\n");
        AppendSampleJson(out, samples[i], 4);
    }
    // With no samples the brackets close on the same line, as "[]"; otherwise the closing bracket
    // gets a line of its own.
    out.append(samples.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return out;
}

void ReadTrainingSample(const engine::Json& j, TrainingSample& out) {
    // Starts from a fresh sample so that nothing a reused `out` held before can remain.
    out = TrainingSample{};
    out.Fields(ObjectReader(j));
}

}  // namespace training
