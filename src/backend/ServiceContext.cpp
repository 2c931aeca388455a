/*
 * Turns a request's token into a player id or a ready refusal, with database errors logged in
 * detail but answered only in general terms.
 */
#include "backend/ServiceContext.h"

#include "engine/Log.h"

namespace backend {

engine::Json ServiceContext::ServerError(const std::string& where, const std::string& error) {
    engine::Log::Error("[Backend] " + where + ": " + error);
    return Reply(false, "server_error");
}

bool ServiceContext::Authenticate(SqlConnection& c, const std::string& token, int64_t& playerId,
                                  engine::Json& refusal) const {
    if (token.empty()) {
        refusal = Reply(false, "no_token");
        return false;
    }
    std::string error;
    SessionInfo s = records.ResolveToken(c, token, error);
    // Tested before the state, so that a database failure is not answered as a bad token.
    if (!error.empty()) {
        refusal = ServerError("session lookup", error);
        return false;
    }
    switch (s.state) {
        case SessionInfo::State::Unknown:
        case SessionInfo::State::ReplacedHere: refusal = Reply(false, "invalid_token"); return false;
        case SessionInfo::State::ReplacedElsewhere: refusal = Reply(false, "concurrent_login"); return false;
        case SessionInfo::State::Live: break;
    }
    if (!s.active) {
        refusal = Reply(false, "user_not_active");
        return false;
    }
    // Set only on success; after a refusal the caller's playerId keeps its old value.
    playerId = s.playerId;
    return true;
}

}  // namespace backend
