/*
 * Keeps every setting as text beside its type and parses that text again when a number or bool is
 * read. Settings have to be defined first, because files and flags are checked against the defined
 * entries. Parse then loads the config files and goes through the flags; both paths end in Set,
 * which refuses text that does not fit the type and leaves the former value in place. The getters
 * throw for a key that was not defined.
 */
#include "engine/Settings.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <toml++/toml.h>

#include "engine/Log.h"

namespace engine {

namespace {

// Keys that differ only in '.' and '_' share one flag: "a.b" and "a_b" both give "a-b", and the
// one defined last owns it.
std::string FlagOfKey(const std::string& key) {
    std::string flag = key;
    for (char& c : flag)
        if (c == '.' || c == '_') c = '-';
    return flag;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// from_chars skips no spaces, hence the Trim, and the whole text must be used up: "12x" fails. So
// do a leading '+' and a number beyond 64 bits.
bool ParseInt(const std::string& text, int64_t& out) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool ParseDouble(const std::string& text, double& out) {
    std::string t = Trim(text);
    // strtod reads nothing from an empty text and leaves end at its start, which is also its end,
    // so the check below would accept it.
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size();
}

const char* TypeName(Settings::Type type) {
    switch (type) {
        case Settings::Type::String: return "text";
        case Settings::Type::Int: return "a whole number";
        case Settings::Type::Double: return "a number";
        case Settings::Type::Bool: return "true or false";
    }
    return "?";
}

// Turns one TOML value into the text form settings keep.
bool TomlValueText(const toml::node& node, std::string& out) {
    if (auto v = node.as_string()) { out = v->get(); return true; }
    if (auto v = node.as_integer()) { out = std::to_string(v->get()); return true; }
    if (auto v = node.as_floating_point()) {
        std::ostringstream s;
        // 17 significant digits bring a double back unchanged when the text is parsed again. Whole
        // values lose their point, 2.0 becomes "2", so an Int setting takes them.
        s.precision(17);
        s << v->get();
        out = s.str();
        return true;
    }
    if (auto v = node.as_boolean()) { out = v->get() ? "true" : "false"; return true; }
    // Items are joined with commas for GetList to split: ["a", "b"] becomes "a,b". Nested arrays
    // melt into the same flat list, and one unsupported item, such as a table, fails the whole
    // array.
    if (auto arr = node.as_array()) {
        out.clear();
        for (const toml::node& item : *arr) {
            std::string text;
            if (!TomlValueText(item, text)) return false;
            if (!out.empty()) out += ",";
            out += text;
        }
        return true;
    }
    return false;
}

// The pointers refer to nodes inside table, so it must outlive out.
void Flatten(const toml::table& table, const std::string& prefix,
             std::vector<std::pair<std::string, const toml::node*>>& out) {
    for (const auto& [k, node] : table) {
        std::string key = prefix.empty() ? std::string(k.str()) : prefix + "." + std::string(k.str());
        if (const toml::table* sub = node.as_table()) {
            Flatten(*sub, key, out);
        } else {
            out.push_back({key, &node});
        }
    }
}

}  // namespace

int ParseProgramArguments(Settings& settings, int argc, const char* const* argv, const std::string& program) {
    std::string error;
    // Parse goes on after --help, so a bad argument elsewhere on the line gives the error and
    // status 2, not the help.
    if (!settings.Parse(argc, argv, error)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 2;
    }
    if (settings.helpRequested) {
        std::fputs(settings.Help(program).c_str(), stdout);
        return 0;
    }
    return -1;
}

bool ParseBoolText(const std::string& text, bool& out) {
    std::string t = Trim(text);
    if (t == "true" || t == "1" || t == "yes" || t == "on") { out = true; return true; }
    if (t == "false" || t == "0" || t == "no" || t == "off") { out = false; return true; }
    return false;
}

void Settings::Define(const std::string& key, Type type, const std::string& value, const std::string& help,
                      bool secret) {
    // Overwrites the whole entry, so defining a key again after Parse would throw away the value
    // the user gave.
    entries_[key] = Entry{type, value, help, secret};
    aliases_[FlagOfKey(key)] = key;
}

void Settings::DefineString(const std::string& key, const std::string& value, const std::string& help,
                            bool secret) {
    Define(key, Type::String, value, help, secret);
}
void Settings::DefineInt(const std::string& key, int64_t value, const std::string& help) {
    Define(key, Type::Int, std::to_string(value), help, false);
}
void Settings::DefineDouble(const std::string& key, double value, const std::string& help) {
    std::ostringstream s;
    s.precision(17);
    s << value;
    Define(key, Type::Double, s.str(), help, false);
}
void Settings::DefineBool(const std::string& key, bool value, const std::string& help) {
    Define(key, Type::Bool, value ? "true" : "false", help, false);
}

void Settings::Alias(const std::string& key, const std::string& flag) { aliases_[flag] = key; }

std::string Settings::KeyOfFlag(const std::string& flag) const {
    auto it = aliases_.find(flag);
    return it == aliases_.end() ? std::string() : it->second;
}

bool Settings::Set(const std::string& key, const std::string& value, std::string& error) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        error = "unknown setting '" + key + "'";
        return false;
    }
    Entry& e = it->second;
    // These only serve the check. The text is stored as given, spaces included, and the number and
    // bool getters trim and parse it again.
    int64_t i;
    double d;
    bool b;
    bool ok = true;
    switch (e.type) {
        case Type::String: break;
        case Type::Int: ok = ParseInt(value, i); break;
        case Type::Double: ok = ParseDouble(value, d); break;
        case Type::Bool: ok = ParseBoolText(value, b); break;
    }
    if (!ok) {
        error = "setting '" + key + "' must be " + TypeName(e.type) + ", got '" + value + "'";
        return false;
    }
    e.value = value;
    return true;
}

// Values go in one at a time, so those ahead of a bad one stay set when this returns false.
bool Settings::LoadFile(const std::string& path, std::string& error) {
    toml::table table;
    try {
        table = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        std::ostringstream s;
        s << "cannot read config '" << path << "': " << e.description();
        if (e.source().begin) s << " (line " << e.source().begin.line << ")";
        error = s.str();
        return false;
    } catch (const std::exception& e) {
        error = "cannot read config '" + path + "': " + e.what();
        return false;
    }
    std::vector<std::pair<std::string, const toml::node*>> values;
    Flatten(table, "", values);
    for (const auto& [key, node] : values) {
        // Set would fail on an unknown key, so it is skipped here; an unknown flag, in contrast,
        // makes Parse fail.
        if (!Has(key)) {
            Log::Warning("config '" + path + "': unknown setting '" + key + "' ignored");
            continue;
        }
        std::string text;
        if (!TomlValueText(*node, text)) {
            error = "config '" + path + "': setting '" + key + "' has an unsupported value";
            return false;
        }
        if (!Set(key, text, error)) {
            error = "config '" + path + "': " + error;
            return false;
        }
    }
    return true;
}

bool Settings::Parse(int argc, const char* const* argv, std::string& error) {
    // --config is read first so that flags override the file wherever they stand.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string path;
        if (arg == "--config") {
            if (i + 1 >= argc) {
                error = "--config needs a file";
                return false;
            }
            path = argv[i + 1];
        } else if (arg.rfind("--config=", 0) == 0) {
            path = arg.substr(9);
        } else {
            continue;
        }
        if (!LoadFile(path, error)) return false;
    }
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            helpRequested = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            positional.push_back(arg);
            continue;
        }
        std::string flag = arg.substr(2);
        std::string value;
        bool hasValue = false;
        // Splits at the first '=' only: "--name=a=b" gives the value "a=b". "--name=" counts as an
        // empty value and does not take the next argument.
        size_t eq = flag.find('=');
        if (eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
            hasValue = true;
        }
        if (flag == "config") {
            // The file was loaded in the first pass; its path is stepped over so that it does not
            // end up in positional.
            if (!hasValue) ++i;
            continue;
        }
        std::string key = KeyOfFlag(flag);
        // Alias accepts a key that was never defined, so finding the flag is not enough; Has also
        // makes sure that entries_.at below finds the entry.
        if (key.empty() || !Has(key)) {
            error = "unknown option --" + flag;
            return false;
        }
        if (!hasValue) {
            bool isBool = entries_.at(key).type == Type::Bool;
            bool nextIsValue = i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0;
            if (isBool) {
                bool b;
                // A bool flag uses up the next argument only if it reads as a bool: "--log off"
                // sets false, while "--log out.txt" sets true and leaves out.txt positional.
                if (nextIsValue && ParseBoolText(argv[i + 1], b)) {
                    value = argv[++i];
                } else {
                    value = "true";
                }
            } else if (i + 1 < argc) {
                // Other types take the next argument as it stands, dashes included, so "--shift
                // -5" works.
                value = argv[++i];
            } else {
                error = "--" + flag + " needs a value";
                return false;
            }
        }
        if (!Set(key, value, error)) return false;
    }
    return true;
}

const Settings::Entry& Settings::At(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) throw std::logic_error("setting not defined: " + key);
    return it->second;
}

std::string Settings::GetString(const std::string& key) const { return At(key).value; }

// An Int setting's text was checked or made from a number, so the result of ParseInt is not looked
// at. The type is not checked: a text setting holding "abc" gives 0.
int64_t Settings::GetInt(const std::string& key) const {
    int64_t v = 0;
    ParseInt(At(key).value, v);
    return v;
}

double Settings::GetDouble(const std::string& key) const {
    double v = 0;
    ParseDouble(At(key).value, v);
    return v;
}

bool Settings::GetBool(const std::string& key) const {
    bool v = false;
    ParseBoolText(At(key).value, v);
    return v;
}

std::vector<std::string> Settings::GetList(const std::string& key) const {
    std::vector<std::string> items;
    std::stringstream s(At(key).value);
    std::string item;
    // Empty pieces are dropped: "a, ,b," gives a and b, and an empty value gives an empty list.
    while (std::getline(s, item, ',')) {
        item = Trim(item);
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

std::string Settings::Help(const std::string& program) const {
    std::ostringstream s;
    s << "usage: " << program << " [--config FILE] [options]\n\noptions:\n";
    for (const auto& [key, e] : entries_) {
        std::string flag = FlagOfKey(key);
        // Picks the shortest flag: with an alias "port", "server.port" is listed as --port instead
        // of --server-port. On equal length the earlier choice stays.
        for (const auto& [f, k] : aliases_)
            if (k == key && f.size() < flag.size()) flag = f;
        s << "  --" << flag << " (" << key << ")  " << e.help;
        if (!e.secret && !e.value.empty()) s << " [default: " << e.value << "]";
        s << "\n";
    }
    return s.str();
}

std::string Settings::Describe() const {
    std::ostringstream s;
    // An empty secret reads "(hidden)" too, so the output does not show whether one is set.
    for (const auto& [key, e] : entries_) s << key << " = " << (e.secret ? "(hidden)" : e.value) << "\n";
    return s.str();
}

}  // namespace engine
