/*
 * Keeps the texture store's pictures in one file between runs, so a later start can take them from
 * disk. StartLoad reads and checks the file on a worker thread; Install later joins that thread
 * and hands the pictures to the store on the caller's thread. Save writes the store's pictures
 * back when there are more than the file is known to hold. The file is a marker, the key, a count
 * and then the pictures, and it is used only if its key equals this cache's key.
 */
#include "engine/ui/TextureDiskCache.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/Log.h"
#include "engine/ui/TextureStore.h"

namespace engine::ui {

namespace {

constexpr char kMagic[8] = {'H', 'O', 'K', 'M', 'T', 'E', 'X', '1'};
constexpr uint32_t kMaxName = 512;
constexpr uint32_t kMaxSide = 4096;
constexpr uint32_t kMaxKey = 4096;

// Lowest byte first whatever the machine's byte order, matching GetU32: 0x0102 is stored as 02 01
// 00 00.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}

bool GetU32(std::istream& in, uint32_t& v) {
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

}  // namespace

TextureDiskCache::TextureDiskCache(std::string path, std::string key) : path_(std::move(path)), key_(std::move(key)) {}

TextureDiskCache::~TextureDiskCache() {
    // The worker writes into load_, so it must finish before that memory is released.
    if (load_ && load_->thread.joinable()) load_->thread.join();
}

// All or nothing: any failure returns an empty list with the reason in error, dropping pictures
// already read. Lengths are checked against their limits before memory is sized from them, so a
// damaged file cannot ask for a huge buffer.
std::vector<TextureDiskCache::Picture> TextureDiskCache::Read(const std::string& path, const std::string& key,
                                                              size_t maxBytes, std::string& error) {
    std::vector<Picture> pictures;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "no file";
        return {};
    }
    char magic[8];
    uint32_t keyLength = 0, count = 0;
    if (!in.read(magic, 8) || std::memcmp(magic, kMagic, 8) != 0 || !GetU32(in, keyLength) || keyLength > kMaxKey) {
        error = "not a picture file";
        return {};
    }
    std::string stored(keyLength, '\0');
    if (!in.read(stored.data(), keyLength) || stored != key) {
        error = "made for another build or other settings";
        return {};
    }
    if (!GetU32(in, count)) {
        error = "cut short";
        return {};
    }
    size_t bytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Picture p;
        uint32_t nameLength = 0, w = 0, h = 0, kind = 0;
        if (!GetU32(in, nameLength) || nameLength == 0 || nameLength > kMaxName) {
            error = "a bad name";
            return {};
        }
        p.name.resize(nameLength);
        if (!in.read(p.name.data(), nameLength) || !GetU32(in, w) || !GetU32(in, h) || !GetU32(in, kind) || w == 0 ||
            h == 0 || w > kMaxSide || h > kMaxSide || kind > 1) {
            error = "a bad picture";
            return {};
        }
        // The pixel length is not stored but follows from the sides at four bytes a pixel: 256 x
        // 128 gives 131072. The running total is checked before the buffer is allocated.
        size_t size = size_t(w) * h * 4;
        bytes += size;
        if (bytes > maxBytes) {
            error = "larger than its bound";
            return {};
        }
        p.width = int(w);
        p.height = int(h);
        p.drawing = kind == 1;
        p.rgba.resize(size);
        if (!in.read(reinterpret_cast<char*>(p.rgba.data()), std::streamsize(size))) {
            error = "cut short";
            return {};
        }
        pictures.push_back(std::move(p));
    }
    return pictures;
}

void TextureDiskCache::StartLoad() {
    if (load_) return;
    load_ = std::make_unique<Load>();
    Load* load = load_.get();
    // The worker gets its own copies and the Load pointer, so it never touches this object's
    // members while other code uses them.
    std::string path = path_, key = key_;
    size_t bound = maxBytes;
    load->thread = std::thread([load, path, key, bound] {
        load->pictures = Read(path, key, bound, load->error);
        // Set last, with release order: whoever reads true with acquire also sees the finished
        // pictures and error.
        load->done.store(true, std::memory_order_release);
    });
}

// Returns false only while the worker is still reading and wait is false; call again later. Once
// it has returned true, further calls do nothing.
bool TextureDiskCache::Install(TextureStore& store, bool wait) {
    if (done_) return true;
    if (!load_) StartLoad();
    if (!wait && !load_->done.load(std::memory_order_acquire)) return false;
    load_->thread.join();
    done_ = true;
    // Taken before the list is cleared below; Save compares against it. A rejected file leaves 0,
    // so the next Save with at least one picture replaces it.
    pictures_ = load_->pictures.size();
    if (load_->pictures.empty() && load_->error != "no file")
        Log::Warning("[Textures] " + path_ + " not used: " + load_->error);
    for (Picture& p : load_->pictures) {
        if (p.drawing) {
            store.AddKeptDrawing(p.name, p.width, p.height, std::move(p.rgba));
        } else if (store.Find(p.name) == 0) {
            store.Add(p.name, p.width, p.height, std::move(p.rgba));
        }
        ++installed_;
    }
    load_->pictures.clear();
    load_->pictures.shrink_to_fit();
    if (installed_ > 0) Log::Info("[Textures] " + std::to_string(installed_) + " pictures kept from the last start");
    return true;
}

bool TextureDiskCache::Save(const TextureStore& store, std::string& error) {
    size_t count = 0, bytes = 0;
    std::string body;
    store.ForEachPicture([&](const std::string& name, int w, int h, bool drawing, const std::vector<uint8_t>& rgba) {
        // Leaves out what Read would refuse, since a single bad record there rejects the whole
        // file. A picture that would pass maxBytes is skipped, yet a smaller one after it may
        // still fit.
        if (name.empty() || name.size() > kMaxName || w <= 0 || h <= 0 || w > int(kMaxSide) || h > int(kMaxSide) ||
            bytes + rgba.size() > maxBytes)
            return;
        bytes += rgba.size();
        ++count;
        PutU32(body, uint32_t(name.size()));
        body += name;
        PutU32(body, uint32_t(w));
        PutU32(body, uint32_t(h));
        PutU32(body, drawing ? 1 : 0);
        body.append(reinterpret_cast<const char*>(rgba.data()), rgba.size());
    });
    if (count <= pictures_) return true;  // nothing the file does not hold
    // The head is built after the body because the count is known only once the pictures have been
    // filtered.
    std::string head(kMagic, 8);
    PutU32(head, uint32_t(key_.size()));
    head += key_;
    PutU32(head, uint32_t(count));
    // Written beside and renamed over, so a cut-off write never leaves half a file.
    std::string temporary = path_ + ".new";
    {
        // The inner scope closes the stream before the rename below; some platforms refuse to
        // rename an open file.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(head.data(), std::streamsize(head.size()));
        out.write(body.data(), std::streamsize(body.size()));
        if (!out.flush()) {
            error = "could not write " + temporary;
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path_, ec);
    if (ec) {
        error = "could not replace " + path_ + ": " + ec.message();
        return false;
    }
    pictures_ = count;
    return true;
}

}  // namespace engine::ui
