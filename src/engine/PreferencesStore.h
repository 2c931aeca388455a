#pragma once
// The app's persistent key-value store: string, int and float values by key,
// kept in one JSON file in the data folder. Every change is written at once,
// atomically, so a crash never leaves a half-written file; the file is
// readable by its owner only, as it holds the session token.
//
// A key holds one type; reading it as another type gives the default. A file
// that cannot be read as preferences is set aside (renamed with ".bad") and
// the store starts empty, with one warning.
#include <cstdint>
#include <map>
#include <string>

#include "engine/DataFolder.h"

namespace engine {

class PreferencesStore {
public:
    static constexpr const char* FileName = "preferences.json";

    explicit PreferencesStore(DataFolder folder);

    // The process's store; nullptr until one is installed (the client does at start).
    static PreferencesStore* Current();
    static void Install(PreferencesStore* store);

    void SetString(const std::string& key, const std::string& value);
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    int GetInt(const std::string& key, int fallback = 0) const;
    float GetFloat(const std::string& key, float fallback = 0) const;
    bool HasKey(const std::string& key) const { return values_.count(key) > 0; }
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes the file now; false (logged) when it could not be written.
    bool Save();
    // Reads the file again, replacing what is held.
    void Load();
    const std::string& LastError() const { return lastError_; }

private:
    enum class Kind { String, Int, Float };
    struct Value {
        Kind kind = Kind::String;
        std::string text;
        int64_t integer = 0;
        double real = 0;
    };
    void Changed();

    DataFolder folder_;
    std::map<std::string, Value> values_;
    std::string lastError_;
};

}  // namespace engine
