#include "training/TrainingSample.h"

#include <charconv>
#include <cmath>

namespace training {

namespace {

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

// Writes members of one object, each on its own line, commas between.
class ObjectWriter {
public:
    ObjectWriter(std::string& out, int indent) : out_(out), indent_(indent) {}

    void Key(const char* key) {
        if (!first_) out_.push_back(',');
        first_ = false;
        out_.push_back('\n');
        out_.append(indent_, ' ');
        out_.push_back('"');
        out_.append(key);
        out_.append("\": ");
    }
    void Int(const char* key, int v) { Key(key); AppendInt(out_, v); }
    void Bool(const char* key, bool v) { Key(key); out_.append(v ? "true" : "false"); }
    void Float(const char* key, float v) { Key(key); AppendFloat(out_, v); }
    void String(const char* key, const std::string& v) { Key(key); AppendString(out_, v); }
    template <class Container>
    void Ints(const char* key, const Container& values) {
        Key(key);
        // Formatted into a local buffer and appended once: masks make up most
        // of a sample, and growing the string one digit at a time costs more.
        constexpr size_t kMaxInline = 256;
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
        char buf[kMaxInline * 12 + 2];
        char* p = buf;
        *p++ = '[';
        bool first = true;
        for (int v : values) {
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
        for (const std::string& v : values) {
            if (!first) out_.push_back(',');
            first = false;
            AppendString(out_, v);
        }
        out_.push_back(']');
    }

private:
    std::string& out_;
    int indent_;
    bool first_ = true;
};

void AppendObservationMembers(std::string& out, const TrainingObservation& o, int indent) {
    ObjectWriter w(out, indent);
    w.Int("playerIndex", o.playerIndex);
    w.Int("myTeam", o.myTeam);
    w.Int("partnerIndex", o.partnerIndex);
    w.Int("hakemTeam", o.hakemTeam);
    w.Int("firstTrickWinnerTeam", o.firstTrickWinnerTeam);
    w.Int("koodEligibleTeam", o.koodEligibleTeam);
    w.Int("trickLeaderIndex", o.trickLeaderIndex);
    w.Int("currentTurnIndexInTrick", o.currentTurnIndexInTrick);
    w.Ints("trickCardsOrdered", o.trickCardsOrdered);
    w.Ints("trickPlayersOrdered", o.trickPlayersOrdered);
    w.Strings("trickCardsHumanOrdered", o.trickCardsHumanOrdered);
    w.Int("trumpSuit", o.trumpSuit);
    w.String("trumpSuitHuman", o.trumpSuitHuman);
    w.Bool("hasLeadSuit", o.hasLeadSuit);
    w.Int("leadSuit", o.leadSuit);
    w.String("leadSuitHuman", o.leadSuitHuman);
    w.Ints("teamTricks", o.teamTricks);
    w.Int("canStillKood_Team0", o.canStillKood_Team0);
    w.Int("canStillKood_Team1", o.canStillKood_Team1);
    w.Int("labelGoForKood", o.labelGoForKood);
    w.Float("labelKoodConfidence", o.labelKoodConfidence);
    w.Ints("handMask", o.handMask);
    w.Ints("trickMask", o.trickMask);
    w.Ints("playedMask", o.playedMask);
    w.Ints("handCardIds", o.handCardIds);
    w.Strings("handCardsHuman", o.handCardsHuman);
    w.Ints("voidSuitMaskByPlayer", o.voidSuitMaskByPlayer);
    w.Ints("trumpPlayedCountByPlayer", o.trumpPlayedCountByPlayer);
    w.Ints("declinedTrumpCountByPlayer", o.declinedTrumpCountByPlayer);
    w.Ints("voidEventsCountByPlayer", o.voidEventsCountByPlayer);
    w.Ints("playedByPlayerMaskFlat", o.playedByPlayerMaskFlat);
}

template <size_t N>
void ReadInts(const engine::Json& j, const char* key, std::array<int, N>& out) {
    std::vector<int> v;
    engine::ReadJsonValue(j, key, v);
    out.fill(0);
    for (size_t i = 0; i < N && i < v.size(); ++i) out[i] = v[i];
}

}  // namespace

std::string CardToHuman(const Card& card) {
    std::string s = SuitName(card.Suit);
    s.push_back('_');
    s.append(RankName(card.Rank));
    return s;
}

const std::vector<std::string>& ObservationMemberNames() {
    static const std::vector<std::string> names = {
        "playerIndex", "myTeam", "partnerIndex", "hakemTeam", "firstTrickWinnerTeam",
        "koodEligibleTeam", "trickLeaderIndex", "currentTurnIndexInTrick", "trickCardsOrdered",
        "trickPlayersOrdered", "trickCardsHumanOrdered", "trumpSuit", "trumpSuitHuman", "hasLeadSuit",
        "leadSuit", "leadSuitHuman", "teamTricks", "canStillKood_Team0", "canStillKood_Team1",
        "labelGoForKood", "labelKoodConfidence", "handMask", "trickMask", "playedMask", "handCardIds",
        "handCardsHuman", "voidSuitMaskByPlayer", "trumpPlayedCountByPlayer",
        "declinedTrumpCountByPlayer", "voidEventsCountByPlayer", "playedByPlayerMaskFlat"};
    return names;
}

void AppendSampleJson(std::string& out, const TrainingSample& sample, int indent) {
    out.append(indent, ' ');
    out.push_back('{');
    ObjectWriter w(out, indent + 2);
    w.Key("observation");
    out.push_back('{');
    AppendObservationMembers(out, sample.observation, indent + 4);
    out.push_back('\n');
    out.append(indent + 2, ' ');
    out.push_back('}');
    w.Int("actionCard", sample.actionCard);
    w.String("actionCardHuman", sample.actionCardHuman);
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
    out.append(samples.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return out;
}

void ReadTrainingSample(const engine::Json& j, TrainingSample& out) {
    out = TrainingSample{};
    engine::Json o = j.is_object() && j.contains("observation") ? j["observation"] : engine::Json::object();
    TrainingObservation& ob = out.observation;
    engine::ReadJsonValue(o, "playerIndex", ob.playerIndex);
    engine::ReadJsonValue(o, "myTeam", ob.myTeam);
    engine::ReadJsonValue(o, "partnerIndex", ob.partnerIndex);
    engine::ReadJsonValue(o, "hakemTeam", ob.hakemTeam);
    engine::ReadJsonValue(o, "firstTrickWinnerTeam", ob.firstTrickWinnerTeam);
    engine::ReadJsonValue(o, "koodEligibleTeam", ob.koodEligibleTeam);
    engine::ReadJsonValue(o, "trickLeaderIndex", ob.trickLeaderIndex);
    engine::ReadJsonValue(o, "currentTurnIndexInTrick", ob.currentTurnIndexInTrick);
    ReadInts(o, "trickCardsOrdered", ob.trickCardsOrdered);
    ReadInts(o, "trickPlayersOrdered", ob.trickPlayersOrdered);
    std::vector<std::string> names;
    engine::ReadJsonValue(o, "trickCardsHumanOrdered", names);
    for (size_t i = 0; i < 4; ++i) ob.trickCardsHumanOrdered[i] = i < names.size() ? names[i] : "";
    engine::ReadJsonValue(o, "trumpSuit", ob.trumpSuit);
    engine::ReadJsonValue(o, "trumpSuitHuman", ob.trumpSuitHuman);
    engine::ReadJsonValue(o, "hasLeadSuit", ob.hasLeadSuit);
    engine::ReadJsonValue(o, "leadSuit", ob.leadSuit);
    engine::ReadJsonValue(o, "leadSuitHuman", ob.leadSuitHuman);
    ReadInts(o, "teamTricks", ob.teamTricks);
    engine::ReadJsonValue(o, "canStillKood_Team0", ob.canStillKood_Team0);
    engine::ReadJsonValue(o, "canStillKood_Team1", ob.canStillKood_Team1);
    engine::ReadJsonValue(o, "labelGoForKood", ob.labelGoForKood);
    engine::ReadJsonValue(o, "labelKoodConfidence", ob.labelKoodConfidence);
    ReadInts(o, "handMask", ob.handMask);
    ReadInts(o, "trickMask", ob.trickMask);
    ReadInts(o, "playedMask", ob.playedMask);
    engine::ReadJsonValue(o, "handCardIds", ob.handCardIds);
    engine::ReadJsonValue(o, "handCardsHuman", ob.handCardsHuman);
    ReadInts(o, "voidSuitMaskByPlayer", ob.voidSuitMaskByPlayer);
    ReadInts(o, "trumpPlayedCountByPlayer", ob.trumpPlayedCountByPlayer);
    ReadInts(o, "declinedTrumpCountByPlayer", ob.declinedTrumpCountByPlayer);
    ReadInts(o, "voidEventsCountByPlayer", ob.voidEventsCountByPlayer);
    ReadInts(o, "playedByPlayerMaskFlat", ob.playedByPlayerMaskFlat);
    engine::ReadJsonValue(j, "actionCard", out.actionCard);
    engine::ReadJsonValue(j, "actionCardHuman", out.actionCardHuman);
}

}  // namespace training
