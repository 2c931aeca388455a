/*
 * Turns the results of backend steps into JSON replies, and a request's session token into a
 * player id.
 */
#include "backend/ServiceContext.h"

#include "engine/Log.h"

namespace backend {

engine::Json ServiceContext::ServerError(const std::string& where, const std::string& error) {
    engine::Log::Error("[Backend] " + where + ": " + error);
    return Reply(false, "server_error");
}

// Meant for a step that is not done. A failure's message goes to the log only, while a refusal's
// message is itself the reply code.
engine::Json ServiceContext::NotDone(const std::string& where, const Status& step) {
    return step.Failed() ? ServerError(where, step.message) : Reply(false, step.message);
}

Outcome<int64_t> ServiceContext::Authenticate(SqlConnection& c, const std::string& token) const {
    if (token.empty()) return Status::Refusal("no_token");
    Outcome<SessionInfo> found = records.ResolveToken(c, token);
    if (!found.Done()) return Status(found);
    const SessionInfo& s = found.value;
    switch (s.state) {
        case SessionInfo::State::Unknown:
        case SessionInfo::State::ReplacedHere: return Status::Refusal("invalid_token");
        case SessionInfo::State::ReplacedElsewhere: return Status::Refusal("concurrent_login");
        case SessionInfo::State::Live: break;
    }
    // Checked after the state, so a replaced token of an inactive player still gets its token
    // refusal.
    if (!s.active) return Status::Refusal("user_not_active");
    return s.playerId;
}

}  // namespace backend
