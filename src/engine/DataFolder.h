#pragma once
// The app's persistent data folder: where the preferences, the device id and
// data files such as the training samples live. Its path is the "data_dir"
// setting (--data-dir); empty means $XDG_DATA_HOME/hokm, or
// ~/.local/share/hokm without XDG_DATA_HOME.
//
// Files are named relative to the folder; names that climb out of it
// ("..", absolute paths) are refused. Writes are atomic: a temporary file in
// the same folder is written, flushed and renamed over the old one.
#include <cstddef>
#include <string>

namespace engine {

class Settings;

class DataFolder {
public:
    // The setting key and its default.
    static constexpr const char* SettingKey = "data_dir";
    static void Define(Settings& settings);
    static DataFolder FromSettings(const Settings& settings);
    // The default path from the environment.
    static std::string DefaultPath();

    explicit DataFolder(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

    // Creates the folder (and its parents) when missing; false on failure.
    bool Ensure() const;
    // The full path of a file in the folder; empty for a refused name.
    std::string FilePath(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Reads a whole file; false (and a message) when missing, unreadable or
    // larger than maxBytes.
    bool ReadText(const std::string& name, std::string& text, std::string& error,
                  size_t maxBytes = 64 * 1024 * 1024) const;
    // Writes a whole file atomically; `privateFile` makes it readable by the
    // owner only (secrets such as session tokens).
    bool WriteText(const std::string& name, const std::string& text, std::string& error,
                   bool privateFile = false) const;
    bool Remove(const std::string& name) const;

    // True for a plain relative name without "." or ".." parts.
    static bool IsSafeName(const std::string& name);

private:
    std::string path_;
};

// Writes a file atomically (temporary file in the same folder, fsync, rename).
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error, bool privateFile);

}  // namespace engine
