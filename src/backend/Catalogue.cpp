/*
 * Maps each ItemKind to its name and its price list, whose length also decides which ids Exists
 * accepts.
 */
#include "backend/Catalogue.h"

#include "backend/BackendConfig.h"

namespace backend {

// Copies the four lists, so a later change to config does not reach them.
Catalogue::Catalogue(const BackendConfig& config)
    : tables_(config.tablePrices),
      characters_(config.characterPrices),
      cards_(config.cardPrices),
      emotes_(config.emotePrices) {}

const char* Catalogue::KindName(ItemKind kind) {
    switch (kind) {
        case ItemKind::Table: return "table";
        case ItemKind::Character: return "character";
        case ItemKind::Card: return "card";
        case ItemKind::Emote: return "emote";
    }
    return "";
}

const std::vector<int64_t>& Catalogue::Prices(ItemKind kind) const {
    switch (kind) {
        case ItemKind::Table: return tables_;
        case ItemKind::Character: return characters_;
        case ItemKind::Card: return cards_;
        case ItemKind::Emote: return emotes_;
    }
    // Reached only by a value outside the enum; the returned reference must still bind to
    // something.
    return tables_;
}

}  // namespace backend
