#pragma once
// Plain JSON records on nlohmann/json. A record declares its keys once:
//
//   struct Reply {
//       bool success = false;
//       std::string message;
//       template <class F> void Fields(F&& field) {
//           field("success", success);
//           field("message", message);
//       }
//   };
//
// Reading is lenient like the backend's clients expect: a missing key, a null
// or a value of another type reads as false, 0 or empty (a number sent as
// text, "12", reads as 12). A body that is not JSON is a parse error carrying
// the parser's message.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

using Json = nlohmann::json;

// Parses text; on failure returns false and sets error to the parser's message.
bool ParseJson(const std::string& text, Json& out, std::string& error);

// Field readers with the defaults above. `j` may be any value; non-objects read as empty.
bool JsonBool(const Json& j, const char* key);
int64_t JsonInt(const Json& j, const char* key);
double JsonDouble(const Json& j, const char* key);
std::string JsonString(const Json& j, const char* key);

void ReadJsonValue(const Json& j, const char* key, bool& out);
void ReadJsonValue(const Json& j, const char* key, int& out);
void ReadJsonValue(const Json& j, const char* key, int64_t& out);
void ReadJsonValue(const Json& j, const char* key, float& out);
void ReadJsonValue(const Json& j, const char* key, double& out);
void ReadJsonValue(const Json& j, const char* key, std::string& out);
void ReadJsonValue(const Json& j, const char* key, std::vector<int>& out);
void ReadJsonValue(const Json& j, const char* key, std::vector<float>& out);
void ReadJsonValue(const Json& j, const char* key, std::vector<std::string>& out);

// Records nested inside records (objects and arrays of objects).
template <class R>
void ReadJsonRecord(const Json& j, R& record);

// A record: a type with a Fields(visitor) member.
template <class R>
concept JsonReadableRecord = requires(R& r) { r.Fields([](const char*, auto&) {}); };

template <JsonReadableRecord R>
void ReadJsonValue(const Json& j, const char* key, R& out) {
    if (j.is_object() && j.contains(key)) ReadJsonRecord(j[key], out);
    else ReadJsonRecord(Json::object(), out);
}

template <JsonReadableRecord R>
void ReadJsonValue(const Json& j, const char* key, std::vector<R>& out) {
    out.clear();
    if (!j.is_object() || !j.contains(key) || !j[key].is_array()) return;
    for (const Json& item : j[key]) {
        R r{};
        ReadJsonRecord(item, r);
        out.push_back(std::move(r));
    }
}

template <class R>
void ReadJsonRecord(const Json& j, R& record) {
    record.Fields([&j](const char* key, auto& value) { ReadJsonValue(j, key, value); });
}

// Parses a body into a record. Returns false with the parser's message when
// the body is not JSON; a JSON value that is not an object reads as empty.
template <class R>
bool ReadJsonRecord(const std::string& body, R& record, std::string& error) {
    Json j;
    if (!ParseJson(body, j, error)) return false;
    ReadJsonRecord(j, record);
    return true;
}

template <class R>
Json WriteJsonRecord(R& record);

inline Json JsonOf(bool v) { return v; }
inline Json JsonOf(int v) { return v; }
inline Json JsonOf(int64_t v) { return v; }
inline Json JsonOf(float v) { return v; }
inline Json JsonOf(double v) { return v; }
inline Json JsonOf(const std::string& v) { return v; }
inline Json JsonOf(const std::vector<int>& v) { return v; }
inline Json JsonOf(const std::vector<float>& v) { return v; }
inline Json JsonOf(const std::vector<std::string>& v) { return v; }
template <JsonReadableRecord R>
Json JsonOf(R& record) { return WriteJsonRecord(record); }
template <JsonReadableRecord R>
Json JsonOf(std::vector<R>& records) {
    Json a = Json::array();
    for (R& r : records) a.push_back(WriteJsonRecord(r));
    return a;
}

// Writes a record as an object (nlohmann's object keeps keys sorted).
template <class R>
Json WriteJsonRecord(R& record) {
    Json j = Json::object();
    record.Fields([&j](const char* key, auto& value) { j[key] = JsonOf(value); });
    return j;
}

}  // namespace engine
