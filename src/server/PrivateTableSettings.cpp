/*
 * Registers the settings of private tables and emotes under their keys and reads them back with
 * out-of-range values corrected. Define and Load are tied together only by the key strings, so a
 * key changed in one must be changed in the other.
 */
#include "server/PrivateTableSettings.h"

#include <algorithm>

#include "engine/Settings.h"

namespace server {

void PrivateTableSettings::Define(engine::Settings& s) {
    // The defaults come from a fresh object, so the member initializers stay the only place that
    // holds them.
    PrivateTableSettings d;
    s.DefineBool("server.private_bots", d.bots, "private tables: empty seats get test bots at the start");
    s.DefineDouble("server.private_idle_seconds", d.idleSeconds,
                   "private tables: a table empty this long is forgotten with its code");
    s.DefineInt("server.private_guesses_per_connection", d.guessesPerConnection,
                "private tables: wrong codes one connection may try per window (0 = no limit)");
    s.DefineInt("server.private_guesses_per_address", d.guessesPerAddress,
                "private tables: wrong codes one client address may try per window (0 = no limit)");
    s.DefineDouble("server.private_guess_window_seconds", d.guessWindowSeconds,
                   "private tables: the window the wrong codes are counted in");
    s.DefineDouble("server.emote_interval_seconds", d.emoteIntervalSeconds,
                   "emotes: at most one per player per this many seconds");
    s.DefineInt("server.emote_count", d.emoteCount, "emotes: ids 1..N are relayed, others dropped");
}

PrivateTableSettings PrivateTableSettings::Load(const engine::Settings& s) {
    PrivateTableSettings v;
    v.bots = s.GetBool("server.private_bots");
    v.idleSeconds = std::max(0.0, s.GetDouble("server.private_idle_seconds"));
    // A negative limit becomes 0, which switches the limit off rather than refusing every guess.
    v.guessesPerConnection = static_cast<int>(std::max<int64_t>(0, s.GetInt("server.private_guesses_per_connection")));
    v.guessesPerAddress = static_cast<int>(std::max<int64_t>(0, s.GetInt("server.private_guesses_per_address")));
    v.guessWindowSeconds = std::max(0.0, s.GetDouble("server.private_guess_window_seconds"));
    v.emoteIntervalSeconds = std::max(0.0, s.GetDouble("server.emote_interval_seconds"));
    // Clamped in 64 bits before narrowing: 5000 gives 1000, and -3 gives 0, which leaves no valid
    // id.
    v.emoteCount = static_cast<int>(std::clamp<int64_t>(s.GetInt("server.emote_count"), 0, 1000));
    return v;
}

}  // namespace server
