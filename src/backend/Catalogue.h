#pragma once
// The item kinds and their server-side gem prices. Item 1 of every kind is
// the default and always owned.
#include <cstdint>
#include <string>
#include <vector>

namespace backend {

struct BackendConfig;

enum class ItemKind { Table, Character, Card, Emote };

class Catalogue {
public:
    explicit Catalogue(const BackendConfig& config);

    // The name stored in the database and used in action names ("table", ...).
    static const char* KindName(ItemKind kind);
    int Count(ItemKind kind) const { return static_cast<int>(Prices(kind).size()); }
    bool Exists(ItemKind kind, int64_t id) const { return id >= 1 && id <= Count(kind); }
    int64_t Price(ItemKind kind, int64_t id) const { return Prices(kind)[static_cast<size_t>(id - 1)]; }

private:
    const std::vector<int64_t>& Prices(ItemKind kind) const;
    std::vector<int64_t> tables_, characters_, cards_, emotes_;
};

}  // namespace backend
