#pragma once
// Program settings. Every setting is defined with a type, a default and a help
// text; values then come from a TOML file (--config FILE, tables flattened with
// dots: [server] port = 1 is "server.port") and from command-line flags, which
// win over the file. The flag of a setting is its key with '.' and '_' turned
// into '-': "server.port" is --server-port, "bot_names" is --bot-names.
// Flags take "--flag value" or "--flag=value"; bool flags may stand alone.
// Secret settings (keys, passwords) are never printed by Describe or Help.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {

class Settings {
public:
    enum class Type { String, Int, Double, Bool };

    void DefineString(const std::string& key, const std::string& value, const std::string& help,
                      bool secret = false);
    void DefineInt(const std::string& key, int64_t value, const std::string& help);
    void DefineDouble(const std::string& key, double value, const std::string& help);
    void DefineBool(const std::string& key, bool value, const std::string& help);
    // A short flag name for a setting, e.g. Alias("server.port", "port") gives --port.
    void Alias(const std::string& key, const std::string& flag);

    // Reads --config first, then the other flags. On failure returns false and
    // sets error to a line for the user. --help sets helpRequested and succeeds.
    bool Parse(int argc, const char* const* argv, std::string& error);
    bool LoadFile(const std::string& path, std::string& error);
    bool Set(const std::string& key, const std::string& value, std::string& error);

    bool Has(const std::string& key) const { return entries_.count(key) != 0; }
    std::string GetString(const std::string& key) const;
    int64_t GetInt(const std::string& key) const;
    double GetDouble(const std::string& key) const;
    bool GetBool(const std::string& key) const;
    // A comma-separated string setting split into trimmed, non-empty items.
    std::vector<std::string> GetList(const std::string& key) const;

    bool helpRequested = false;
    std::vector<std::string> positional;

    std::string Help(const std::string& program) const;
    // "key = value" lines with secrets masked, for a start-up log.
    std::string Describe() const;

private:
    struct Entry {
        Type type;
        std::string value;
        std::string help;
        bool secret = false;
    };
    void Define(const std::string& key, Type type, const std::string& value, const std::string& help,
                bool secret);
    std::string KeyOfFlag(const std::string& flag) const;
    const Entry& At(const std::string& key) const;

    std::map<std::string, Entry> entries_;
    std::map<std::string, std::string> aliases_;  // flag -> key
};

bool ParseBoolText(const std::string& text, bool& out);

// For a program's main: parses the command line, prints the help or the error
// (prefixed with the program's name). Returns -1 when the program goes on,
// otherwise the exit status (0 after --help, 2 for bad arguments).
int ParseProgramArguments(Settings& settings, int argc, const char* const* argv, const std::string& program);

}  // namespace engine
