#pragma once
// The secrets of the shared matchmaking: one-time seat tickets drawn from the
// system's random source, and the digests under which tickets and session
// tokens are kept in the shared database (never the values themselves).
// libsodium stays behind this file. Thread-safe.
#include <string>

namespace cluster {

// 32 random bytes as 64 lower-case hex characters.
std::string NewTicket();
// A keyless 256-bit digest (BLAKE2b) of the text, as 64 hex characters.
std::string Digest(const std::string& text);

}  // namespace cluster
