/*
 * Resolves the app's data folder and reads and writes files in it by names relative to that
 * folder. FilePath is the gate: Exists, ReadText, WriteText and Remove call it first and take its
 * empty result as a refusal, so a name that fails IsSafeName never reaches the file system. The
 * object holds just the path, and the folder need not exist before the first write, as WriteText
 * creates missing directories.
 */
#include "engine/DataFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Random.h"
#include "engine/Settings.h"

namespace engine {

void DataFolder::Define(Settings& settings) {
    // The check lets a definition made earlier stand and makes a second call harmless.
    if (!settings.Has(SettingKey)) {
        settings.DefineString(SettingKey, "", "folder for the app's saved data (empty: $XDG_DATA_HOME/hokm)");
    }
}

// A variable that is set but empty counts as unset. The last fallback is relative, so it depends
// on the working directory.
std::string DataFolder::DefaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/hokm";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/hokm";
    return ".hokm-data";
}

DataFolder DataFolder::FromSettings(const Settings& settings) {
    std::string path = settings.Has(SettingKey) ? settings.GetString(SettingKey) : "";
    return DataFolder(path.empty() ? DefaultPath() : path);
}

bool DataFolder::Ensure() const {
    std::error_code ec;
    std::filesystem::create_directories(path_, ec);
    // create_directories also returns false when the folder already exists, so the answer comes
    // from this test, which fails if a plain file has the path.
    return std::filesystem::is_directory(path_, ec);
}

bool DataFolder::IsSafeName(const std::string& name) {
    // A NUL would end the path early in the C calls, which would then open another file than the
    // one checked.
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
    std::stringstream parts(name);
    std::string part;
    while (std::getline(parts, part, '/')) {
        // Whole parts are compared: "a/../b" and "a//b" are refused, "a..b" passes.
        if (part.empty() || part == "." || part == "..") return false;
    }
    // getline gives no empty last part for "a/", so the trailing slash is caught here.
    return name.back() != '/';
}

std::string DataFolder::FilePath(const std::string& name) const {
    if (!IsSafeName(name)) return "";
    return path_ + "/" + name;
}

bool DataFolder::Exists(const std::string& name) const {
    std::string path = FilePath(name);
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// On failure text keeps its old value.
bool DataFolder::ReadText(const std::string& name, std::string& text, std::string& error, size_t maxBytes) const {
    std::string path = FilePath(name);
    if (path.empty()) {
        error = "refused file name \"" + name + "\"";
        return false;
    }
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // This covers a missing file and also a directory, which has no file size.
    if (ec) {
        error = "cannot read " + path + ": " + ec.message();
        return false;
    }
    if (size > maxBytes) {
        error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error, bool privateFile) {
    // A unique temporary name: two writers never share one.
    std::string temp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(NextSeed() % 1000000);
    // The rename carries this mode over to the target, so replacing a file also replaces its
    // permissions.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, privateFile ? 0600 : 0644);
    if (fd < 0) {
        error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        // A write may take fewer bytes than asked: if 4 of 10 go out, the next round sends 6 from
        // offset 4.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "cannot write " + temp + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Flushing comes before the rename so that after a crash the final name does not point at data
    // that never reached the disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = "cannot flush " + temp + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // Being in the same folder keeps both names on one file system, where rename swaps them in one
    // step and readers see the old file or the new one.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool DataFolder::WriteText(const std::string& name, const std::string& text, std::string& error, bool privateFile) const {
    std::string path = FilePath(name);
    if (path.empty()) {
        error = "refused file name \"" + name + "\"";
        return false;
    }
    std::error_code ec;
    // The name may contain subfolders. A failure here shows up when the temporary file cannot be
    // created.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return WriteFileAtomically(path, text, error, privateFile);
}

bool DataFolder::Remove(const std::string& name) const {
    std::string path = FilePath(name);
    std::error_code ec;
    // False also when there was nothing to remove.
    return !path.empty() && std::filesystem::remove(path, ec);
}

}  // namespace engine
