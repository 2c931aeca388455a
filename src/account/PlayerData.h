#pragma once
// The signed-in player's profile as the backend sends it, and the replies
// that carry it. Field names are the JSON keys; missing keys read as 0 or
// empty. Plain values, copied freely.
#include <string>

namespace account {

struct PlayerData {
    int id = 0;
    std::string username;
    std::string phone_number;
    int coins = 0;
    int gems = 0;
    int level = 0;
    int hp_level = 0;
    std::string unlocked_tables;
    std::string unlocked_characters;
    std::string unlocked_cards;
    std::string unlocked_emotes;
    int selected_table = 0;
    int selected_character = 0;
    int selected_card = 0;
    std::string selected_emotes;
    int season_number = 0;
    int trophies = 0;
    int account_saved = 0;
    int username_change_count = 0;
    int hp_max = 0;
    std::string hp_text;
    int level_ups_from_server = 0;
    std::string level_up_levels;

    template <class F>
    void Fields(F&& field) {
        field("id", id);
        field("username", username);
        field("phone_number", phone_number);
        field("coins", coins);
        field("gems", gems);
        field("level", level);
        field("hp_level", hp_level);
        field("unlocked_tables", unlocked_tables);
        field("unlocked_characters", unlocked_characters);
        field("unlocked_cards", unlocked_cards);
        field("unlocked_emotes", unlocked_emotes);
        field("selected_table", selected_table);
        field("selected_character", selected_character);
        field("selected_card", selected_card);
        field("selected_emotes", selected_emotes);
        field("season_number", season_number);
        field("trophies", trophies);
        field("account_saved", account_saved);
        field("username_change_count", username_change_count);
        field("hp_max", hp_max);
        field("hp_text", hp_text);
        field("level_ups_from_server", level_ups_from_server);
        field("level_up_levels", level_up_levels);
    }
};

// A reply's "player" object, with whether the key held an object at all.
struct PlayerField {
    bool present = false;
    PlayerData data;
};

struct PlayerStartResponse {
    bool success = false;
    std::string message;
    std::string token;
    PlayerField player;
};

struct RefreshPlayerDataResponse {
    bool success = false;
    std::string message;
    PlayerField player;
};

struct UpdateSelectedItemsResponse {
    bool success = false;
    std::string message;
    int selected_table = 0;
    int selected_character = 0;
    int selected_card = 0;
    std::string selected_emotes;
    template <class F>
    void Fields(F&& field) {
        field("success", success);
        field("message", message);
        field("selected_table", selected_table);
        field("selected_character", selected_character);
        field("selected_card", selected_card);
        field("selected_emotes", selected_emotes);
    }
};

// What a reply body turned out to be.
enum class ReplyKind {
    NotJson,   // the body does not parse (error holds the parser's message)
    NoObject,  // valid JSON but not an object (null, a number, ...)
    Object,
};

// Reads a body into a record with Fields; `kind` tells the three cases apart.
template <class R>
ReplyKind ReadReply(const std::string& body, R& record, std::string& error);

// The startup and refresh replies, whose "player" may be missing.
ReplyKind ReadPlayerStart(const std::string& body, PlayerStartResponse& out, std::string& error);
ReplyKind ReadRefresh(const std::string& body, RefreshPlayerDataResponse& out, std::string& error);

}  // namespace account

#include "engine/Json.h"

namespace account {

template <class R>
ReplyKind ReadReply(const std::string& body, R& record, std::string& error) {
    engine::Json j;
    if (!engine::ParseJson(body, j, error)) return ReplyKind::NotJson;
    if (!j.is_object()) return ReplyKind::NoObject;
    engine::ReadJsonRecord(j, record);
    return ReplyKind::Object;
}

}  // namespace account
