/*
 * Serves one match request per process: Main loads the settings, opens the store and builds the
 * service, then Respond checks the CGI variables, reads the announced number of body bytes and
 * hands the parsed form to HandleMatch. Refusals are complete CGI responses too, so the caller
 * gets headers and JSON either way. A refusal that also sets failure puts that line on the error
 * stream and makes the exit status 1.
 */
#include "backend/CgiProgram.h"

#include <istream>
#include <ostream>

#include "backend/BackendConfig.h"
#include "backend/BackendService.h"
#include "backend/Form.h"
#include "backend/InputRules.h"
#include "backend/ReplyText.h"
#include "backend/Store.h"
#include "engine/Log.h"
#include "engine/Settings.h"

namespace backend {

namespace {

std::string Response(const std::string& status, const engine::Json& body) {
    return "Status: " + status + "\r\nContent-Type: application/json; charset=utf-8\r\n\r\n" + ReplyText::Of(body) + "\n";
}

engine::Json Envelope(const std::string& message) {
    engine::Json j = engine::Json::object();
    j["success"] = false;
    j["message"] = message;
    j["error"] = "";
    return j;
}

}  // namespace

// "/srv/api/x.php" gives "x.php"; a path without a slash comes back whole, and one ending in a
// slash gives an empty name.
std::string CgiProgram::Basename(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CgiProgram::Respond(BackendService& service, const Env& env, std::istream& in, std::string& failure) {
    // Like php-cgi, refuse to run unless started as a CGI interpreter.
    if (env("REDIRECT_STATUS").empty()) {
        failure = "hokm-backend-cgi: REDIRECT_STATUS is not set; run it as a CGI interpreter";
        return Response("403 Forbidden", Envelope("cgi_required"));
    }
    // Leaves failure empty, as a malformed form does below: the client gets the refusal, but Main
    // stays silent and exits with 0.
    if (env("REQUEST_METHOD") != "POST") return Response("405 Method Not Allowed", Envelope("post_required"));
    std::string script = Basename(env("SCRIPT_FILENAME"));
    if (!BackendService::IsMatchScript(script)) {
        failure = "hokm-backend-cgi: unknown script '" + script + "'";
        return Response("404 Not Found", Envelope("not_found"));
    }
    int64_t length = 0;
    // The length is bounded before the buffer is allocated, so the environment cannot make the
    // program reserve more than Form::kMaxBody (16384) bytes.
    if (!InputRules::ParseInt(env("CONTENT_LENGTH"), 0, static_cast<int64_t>(Form::kMaxBody), length)) {
        failure = "hokm-backend-cgi: CONTENT_LENGTH missing or above " + std::to_string(Form::kMaxBody);
        return Response("413 Payload Too Large", Envelope("request_too_large"));
    }
    std::string body(static_cast<size_t>(length), '\0');
    in.read(body.data(), length);
    // gcount is lower than length when the input ends early. A cut-off form must not reach the
    // service, where its lost fields would look merely absent.
    if (in.gcount() != length) {
        failure = "hokm-backend-cgi: body shorter than CONTENT_LENGTH";
        return Response("400 Bad Request", Envelope("invalid_input"));
    }
    Form form;
    if (!form.Parse(body)) return Response("400 Bad Request", Envelope("invalid_input"));
    return Response("200 OK", service.HandleMatch(script, form));
}

int CgiProgram::Main(const Env& env, std::istream& in, std::ostream& out, std::ostream& err) {
    // Routine lines are dropped: the game server takes any text on standard
    // error as a failed call. Errors still go there.
    engine::Log::SetMinimumLevel(engine::LogLevel::Error);
    engine::Log::SetSink([&err](engine::LogLevel, const std::string& line) { err << line << "\n"; });

    std::string path = env(kConfigVariable);
    if (path.empty()) path = kDefaultConfig;
    engine::Settings settings;
    BackendConfig::Define(settings);
    BackendConfig config;
    std::string error;
    // Read runs only if the file loaded, so error describes the first step that failed.
    if (!settings.LoadFile(path, error) || !config.Read(settings, error)) {
        err << "hokm-backend-cgi: " << error << "\n";
        out << Response("500 Internal Server Error", Envelope("server_error"));
        return 1;
    }
    Outcome<std::unique_ptr<Store>> store = Store::Open(config);
    if (!store.Done()) {
        err << "hokm-backend-cgi: " << store.message << "\n";
        out << Response("500 Internal Server Error", Envelope("server_error"));
        return 1;
    }
    BackendService service(config, *store.value);
    std::string failure;
    out << Respond(service, env, in, failure);
    // The reply is pushed out before the failure line is written to the error stream.
    out.flush();
    // Drops the sink that refers to the caller's err stream.
    engine::Log::SetSink({});
    if (!failure.empty()) {
        err << failure << "\n";
        return 1;
    }
    return 0;
}

}  // namespace backend
