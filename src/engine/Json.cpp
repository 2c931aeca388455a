/*
 * Parses JSON and reads fields leniently: a missing key, a value that is not an object or a type
 * that does not convert gives zero, false or empty instead of an error. The Json functions look
 * the key up with Field and convert what they find. The ReadJsonValue overloads let the output's
 * type choose the conversion, and they overwrite it even when the key is missing, so a default set
 * beforehand is lost.
 */
#include "engine/Json.h"

#include <charconv>
#include <cstdlib>

namespace engine {

bool ParseJson(const std::string& text, Json& out, std::string& error) {
    try {
        // A parse error is thrown before the assignment, so out then keeps its old value.
        out = Json::parse(text);
        return true;
    } catch (const Json::parse_error& e) {
        error = e.what();
        return false;
    }
}

namespace {

// The result points into j and is valid only while j lives unchanged.
const Json* Field(const Json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

bool TextToDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // The whole text must be a number: "12px" fails, though strtod has already set out to 12.
    return end == s.c_str() + s.size();
}

double NumberOf(const Json* v) {
    if (!v) return 0;
    if (v->is_number()) return v->get<double>();
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_string()) {
        double d;
        if (TextToDouble(v->get<std::string>(), d)) return d;
    }
    return 0;
}

// Integers and integer text skip double, which would round values above 2^53 such as
// 9007199254740993. The text "12.7" stops from_chars at the dot, goes through NumberOf and is cut
// to 12.
int64_t IntOf(const Json* v) {
    if (!v) return 0;
    if (v->is_number_integer()) return v->get<int64_t>();
    if (v->is_string()) {
        const std::string& s = v->get_ref<const std::string&>();
        int64_t i = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), i);
        if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return i;
    }
    return static_cast<int64_t>(NumberOf(v));
}

}  // namespace

bool JsonBool(const Json& j, const char* key) {
    const Json* v = Field(j, key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) {
        const std::string& s = v->get_ref<const std::string&>();
        // Only these two spellings count, so "2" is false although the number 2 is true.
        return s == "true" || s == "1";
    }
    return false;
}

int64_t JsonInt(const Json& j, const char* key) { return IntOf(Field(j, key)); }
double JsonDouble(const Json& j, const char* key) { return NumberOf(Field(j, key)); }

std::string JsonString(const Json& j, const char* key) {
    const Json* v = Field(j, key);
    if (!v || v->is_null()) return "";
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number_integer()) return std::to_string(v->get<int64_t>());
    // Gives the JSON spelling, such as "1.5" or "true". Objects and arrays fall through to empty
    // text.
    if (v->is_number() || v->is_boolean()) return v->dump();
    return "";
}

void ReadJsonValue(const Json& j, const char* key, bool& out) { out = JsonBool(j, key); }
void ReadJsonValue(const Json& j, const char* key, int& out) { out = static_cast<int>(JsonInt(j, key)); }
void ReadJsonValue(const Json& j, const char* key, int64_t& out) { out = JsonInt(j, key); }
void ReadJsonValue(const Json& j, const char* key, float& out) { out = static_cast<float>(JsonDouble(j, key)); }
void ReadJsonValue(const Json& j, const char* key, double& out) { out = JsonDouble(j, key); }
void ReadJsonValue(const Json& j, const char* key, std::string& out) { out = JsonString(j, key); }

void ReadJsonValue(const Json& j, const char* key, std::vector<int>& out) {
    // Cleared first, so a missing key or a non-array leaves an empty list.
    out.clear();
    const Json* v = Field(j, key);
    if (!v || !v->is_array()) return;
    // An item that does not convert becomes 0 and is not skipped, so positions match the array.
    for (const Json& item : *v) out.push_back(static_cast<int>(IntOf(&item)));
}

void ReadJsonValue(const Json& j, const char* key, std::vector<float>& out) {
    out.clear();
    const Json* v = Field(j, key);
    if (!v || !v->is_array()) return;
    for (const Json& item : *v) out.push_back(static_cast<float>(NumberOf(&item)));
}

void ReadJsonValue(const Json& j, const char* key, std::vector<std::string>& out) {
    out.clear();
    const Json* v = Field(j, key);
    if (!v || !v->is_array()) return;
    // Other items keep their JSON text: [1, "a", null] gives "1", "a" and "null", whereas
    // JsonString turns null into empty text.
    for (const Json& item : *v) out.push_back(item.is_string() ? item.get<std::string>() : item.dump());
}

}  // namespace engine
