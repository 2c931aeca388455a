#pragma once
// The game server's settings for private tables and emotes, declared once:
// their keys, defaults and help, and the values the server runs with.
namespace engine {
class Settings;
}

namespace server {

struct PrivateTableSettings {
    // Empty seats get test bots at the start; false: the start waits for four players.
    bool bots = true;
    // A table empty this long (closed by its host, or its match over or
    // abandoned) is forgotten, and its code with it.
    double idleSeconds = 300;
    // Wrong codes allowed per connection and per client address within
    // guessWindowSeconds; beyond them every join is refused until the window allows.
    int guessesPerConnection = 5;
    int guessesPerAddress = 20;
    double guessWindowSeconds = 60;
    // Emotes: at most one per player per this many seconds; ids 1..emoteCount are known.
    double emoteIntervalSeconds = 2;
    int emoteCount = 6;

    static void Define(engine::Settings& settings);
    static PrivateTableSettings Load(const engine::Settings& settings);
};

}  // namespace server
