/*
 * Moves the menu's settings between the app's settings store and a plain MenuSettings value. One
 * table row ties a text key to the member that holds it, so the same rows drive both registering
 * and reading back; the two numbers need casts and are handled beside the loops. Reading starts
 * from a default-constructed value and overwrites only what the store has.
 */
#include "menus/MenuSettings.h"

#include "engine/Settings.h"

namespace menus {

namespace {

// Every setting once: key, help, and where its value lives.
struct TextSetting {
    const char* key;
    // Names a member without an instance, so one row serves both the defaults object in
    // DefineSettings and the result object in From.
    std::string MenuSettings::*field;
    const char* help;
};
const TextSetting kTexts[] = {
    {"server.address", &MenuSettings::serverAddress, "game server to search a match on (host name or IP address)"},
    {"links.telegram", &MenuSettings::telegramLink, "the maker's Telegram channel"},
    {"links.instagram", &MenuSettings::instagramLink, "the maker's Instagram page"},
    {"links.rubika", &MenuSettings::rubikaLink, "invitation link to the maker's Rubika channel"},
    {"links.bazaar_details_prefix", &MenuSettings::bazaarDetailsPrefix,
     "Cafe Bazaar's details page before the package id (its app's scheme on a phone, a web page on a desktop)"},
    {"links.myket_comment_prefix", &MenuSettings::myketCommentPrefix,
     "Myket's comment page before the package id (its app's scheme on a phone, a web page on a desktop)"},
};

}  // namespace

void MenuSettings::DefineSettings(engine::Settings& settings) {
    // The defaults come from the member initialisers, so server.port is registered with 7777
    // without repeating the number here.
    const MenuSettings defaults;
    for (const TextSetting& t : kTexts) settings.DefineString(t.key, defaults.*(t.field), t.help);
    settings.DefineInt("server.port", defaults.serverPort, "game server's TCP port");
    settings.DefineDouble("server.connection_timeout", defaults.connectionTimeout,
                          "seconds without a connection before the weak-connection sign shows");
}

MenuSettings MenuSettings::From(const engine::Settings& settings) {
    MenuSettings m;
    for (const TextSetting& t : kTexts) {
        if (settings.Has(t.key)) m.*(t.field) = settings.GetString(t.key);
    }
    if (settings.Has("server.port")) m.serverPort = static_cast<int>(settings.GetInt("server.port"));
    if (settings.Has("server.connection_timeout"))
        m.connectionTimeout = static_cast<float>(settings.GetDouble("server.connection_timeout"));
    return m;
}

}  // namespace menus
