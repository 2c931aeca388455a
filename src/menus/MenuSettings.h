#pragma once
// The client settings of the menu scene: the game server to search a match
// on, and the addresses of the links and store pages. DefineSettings adds
// them (with defaults, TOML keys and flags) to the app's settings; From reads
// them back. A plain value, copied freely.
#include <string>

namespace engine {
class Settings;
}  // namespace engine

namespace menus {

struct MenuSettings {
    std::string serverAddress = "127.0.0.1";
    int serverPort = 7777;
    float connectionTimeout = 8;
    std::string telegramLink;
    std::string instagramLink;
    std::string rubikaLink;
    // The store apps' deep links: the app package id follows the prefix.
    std::string bazaarDetailsPrefix = "bazaar://details?id=";
    std::string myketCommentPrefix = "myket://comment?id=";

    static void DefineSettings(engine::Settings& settings);
    // The values of the settings; defaults for keys that were never defined.
    static MenuSettings From(const engine::Settings& settings);
};

}  // namespace menus
