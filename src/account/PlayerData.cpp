/*
 * Turns the body of a startup or refresh reply into a struct: parse, check that the root is an
 * object, then read the fields. Callers must look at the returned kind first, because on anything
 * but Object the out struct stays as it was passed in.
 */
#include "account/PlayerData.h"

namespace account {

namespace {

// "player" counts as present only when it is an object.
void ReadPlayer(const engine::Json& j, PlayerField& out) {
    out.present = j.contains("player") && j["player"].is_object();
    // Reset before the check, so a reused out holds defaults and not an earlier player when the
    // key is missing.
    out.data = PlayerData{};
    if (out.present) engine::ReadJsonRecord(j["player"], out.data);
}

}  // namespace

ReplyKind ReadPlayerStart(const std::string& body, PlayerStartResponse& out, std::string& error) {
    engine::Json j;
    if (!engine::ParseJson(body, j, error)) return ReplyKind::NotJson;
    if (!j.is_object()) return ReplyKind::NoObject;
    out.success = engine::JsonBool(j, "success");
    out.message = engine::JsonString(j, "message");
    out.token = engine::JsonString(j, "token");
    ReadPlayer(j, out.player);
    return ReplyKind::Object;
}

ReplyKind ReadRefresh(const std::string& body, RefreshPlayerDataResponse& out, std::string& error) {
    engine::Json j;
    if (!engine::ParseJson(body, j, error)) return ReplyKind::NotJson;
    if (!j.is_object()) return ReplyKind::NoObject;
    out.success = engine::JsonBool(j, "success");
    out.message = engine::JsonString(j, "message");
    ReadPlayer(j, out.player);
    return ReplyKind::Object;
}

}  // namespace account
