#pragma once
// The texture store's generated pictures kept in one file of the data folder
// between starts, so a returning player's menu finds its art made instead of
// drawing it again (panels, icons, card faces, and the drawings of scalable
// textures at the sizes they were shown).
//
// The file holds a key (what the pictures depend on: the program's build and
// the settings that choose art) and the pictures by name; a file with another
// key, or one that does not read whole and within its bounds, is ignored
// (logged once) and written anew at the next save.
//
// Lifetime: StartLoad reads the file on a thread of its own (nothing else is
// touched there); Install, called on the main loop once per frame, puts what
// was read into the store when the thread is done: a plain picture under its
// name unless the store has that name already, a scalable texture's drawing
// kept for it (TextureStore::AddKeptDrawing). Save, on the main loop, writes
// the store's pictures when it holds more than what was read. The destructor
// waits for the thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace engine::ui {

class TextureStore;

class TextureDiskCache {
public:
    TextureDiskCache(std::string path, std::string key);
    ~TextureDiskCache();
    TextureDiskCache(const TextureDiskCache&) = delete;
    TextureDiskCache& operator=(const TextureDiskCache&) = delete;

    // Bytes of pixels written or read at most (a larger store saves its first pictures).
    size_t maxBytes = 160u * 1024 * 1024;

    void StartLoad();
    // True once what the file held is in the store (or there was nothing to
    // load); false while it is still being read, unless `wait` asks to wait
    // for the read (the last call, before Save).
    bool Install(TextureStore& store, bool wait = false);
    // Writes the store's pictures when it holds pictures the file does not;
    // false with the reason when the file cannot be written.
    bool Save(const TextureStore& store, std::string& error);

    // Pictures put into the store by Install.
    size_t Installed() const { return installed_; }

    struct Picture {
        std::string name;
        int width = 0, height = 0;
        bool drawing = false;  // a drawing of a scalable texture of this name
        std::vector<uint8_t> rgba;
    };
    // The pictures of a file with this key; empty on any fault (`error` says which).
    static std::vector<Picture> Read(const std::string& path, const std::string& key, size_t maxBytes,
                                     std::string& error);

private:
    struct Load {
        std::atomic<bool> done{false};
        std::vector<Picture> pictures;
        std::string error;
        std::thread thread;
    };
    std::string path_;
    std::string key_;
    std::unique_ptr<Load> load_;
    bool done_ = false;
    size_t installed_ = 0;
    size_t pictures_ = 0;  // pictures in the file when it was read
};

}  // namespace engine::ui
