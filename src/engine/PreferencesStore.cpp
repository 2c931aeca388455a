/*
 * Holds typed values in a map and mirrors them to one JSON file. Construction loads the file;
 * setters and deletions change the map and then rewrite the whole file through Changed and Save.
 * Each key is stored as an object with its type and value, so a number comes back as the kind it
 * was set as. The getters read the map alone and give the fallback for a missing key or another
 * kind.
 */
#include "engine/PreferencesStore.h"

#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/Log.h"

namespace engine {

namespace {
PreferencesStore* current = nullptr;
constexpr size_t MaxFileBytes = 4 * 1024 * 1024;
}  // namespace

PreferencesStore* PreferencesStore::Current() { return current; }
void PreferencesStore::Install(PreferencesStore* store) { current = store; }

PreferencesStore::PreferencesStore(DataFolder folder) : folder_(std::move(folder)) { Load(); }

void PreferencesStore::Load() {
    values_.clear();
    // A missing file is the normal state before the first save, so it gives no warning.
    if (!folder_.Exists(FileName)) return;
    std::string text, error;
    if (!folder_.ReadText(FileName, text, error, MaxFileBytes)) {
        Log::Warning("[Preferences] " + error + "; starting empty");
        return;
    }
    // Exceptions are off, so broken text yields a discarded value, which the object test below
    // also catches.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object()) {
        // Kept for inspection instead of being overwritten by the next change.
        std::error_code ec;
        // The error_code form keeps a failed rename from throwing out of the constructor.
        std::filesystem::rename(folder_.FilePath(FileName), folder_.FilePath(std::string(FileName) + ".bad"), ec);
        Log::Warning("[Preferences] " + folder_.FilePath(FileName) + " is not a preferences file; set aside as .bad");
        return;
    }
    for (auto& [key, entry] : doc.items()) {
        // A malformed entry is skipped alone and the others still load. Save writes just the map,
        // so the skipped entry is not carried into the next file.
        if (!entry.is_object() || !entry.contains("type") || !entry.contains("value")) continue;
        const auto& type = entry["type"];
        const auto& value = entry["value"];
        Value v;
        if (type == "string" && value.is_string()) {
            v.kind = Kind::String;
            v.text = value.get<std::string>();
        } else if (type == "int" && value.is_number_integer()) {
            v.kind = Kind::Int;
            v.integer = value.get<int64_t>();
        } else if (type == "float" && value.is_number()) {
            v.kind = Kind::Float;
            // Whole numbers are accepted too: a stored 1 loads as 1.0.
            v.real = value.get<double>();
        } else {
            continue;
        }
        values_[key] = v;
    }
}

bool PreferencesStore::Save() {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, v] : values_) {
        switch (v.kind) {
            case Kind::String: doc[key] = {{"type", "string"}, {"value", v.text}}; break;
            case Kind::Int: doc[key] = {{"type", "int"}, {"value", v.integer}}; break;
            case Kind::Float: doc[key] = {{"type", "float"}, {"value", v.real}}; break;
        }
    }
    folder_.Ensure();
    std::string error;
    // Invalid UTF-8 in a value is replaced rather than failing the whole file.
    std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!folder_.WriteText(FileName, text, error, true)) {
        // Each change tries the write again, so the same error in a row is logged once. A success
        // clears lastError_, and a later failure is then logged anew.
        if (error != lastError_) Log::Error("[Preferences] " + error);
        lastError_ = error;
        return false;
    }
    lastError_.clear();
    return true;
}

// The result of Save is dropped: after a failed write the new value stays in memory, and the next
// change writes the whole map again.
void PreferencesStore::Changed() { Save(); }

void PreferencesStore::SetString(const std::string& key, const std::string& value) {
    Value v;
    v.kind = Kind::String;
    v.text = value;
    // Replaces the entry whatever its kind, so after SetString on an int key GetInt gives its
    // fallback.
    values_[key] = v;
    Changed();
}

void PreferencesStore::SetInt(const std::string& key, int value) {
    Value v;
    v.kind = Kind::Int;
    v.integer = value;
    values_[key] = v;
    Changed();
}

void PreferencesStore::SetFloat(const std::string& key, float value) {
    Value v;
    v.kind = Kind::Float;
    v.real = value;
    values_[key] = v;
    Changed();
}

std::string PreferencesStore::GetString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.kind == Kind::String ? it->second.text : fallback;
}

int PreferencesStore::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.kind != Kind::Int) return fallback;
    int64_t v = it->second.integer;
    // A hand-edited file may hold more than an int; such a value reads as the default.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return fallback;
    return static_cast<int>(v);
}

float PreferencesStore::GetFloat(const std::string& key, float fallback) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.kind == Kind::Float ? static_cast<float>(it->second.real) : fallback;
}

void PreferencesStore::DeleteKey(const std::string& key) {
    // Deleting an absent key leaves the file alone.
    if (values_.erase(key)) Changed();
}

void PreferencesStore::DeleteAll() {
    values_.clear();
    Changed();
}

}  // namespace engine
