/*
 * Carries form posts from account code to the backend and turns their result into something a
 * caller can log or branch on. A caller starts a transfer with Post, awaits it with AwaitTransfer,
 * then asks TransportError whether a reply came; WithoutToken prepares the body for the log. A
 * post that can't be sent still gives a finished transfer holding an error, so callers follow one
 * path for both cases. The installed client is a bare process-wide pointer.
 */
#include "account/BackendClient.h"


#include "engine/Settings.h"

namespace account {

namespace {
BackendClient* current = nullptr;
}

void DefineSettings(engine::Settings& s) {
    s.DefineString("backend.base_url", "", "backend web service address, up to and without /pelorin/api");
    s.DefineString("backend.api_key", "", "the backend's client API key", true);
    s.DefineBool("backend.restart_in_process", false,
                 "the alerts' restart button reloads the loading scene in this process instead of relaunching");
}

// Trailing slashes are dropped because the script paths begin with one: "host//" becomes "host".
// An address of nothing but slashes ends up empty, which Post refuses.
BackendClient::BackendClient(engine::HttpClient* http, std::string baseUrl, std::string apiKey)
    : http_(http), baseUrl_(std::move(baseUrl)), apiKey_(std::move(apiKey)) {
    while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
}

std::unique_ptr<BackendClient> BackendClient::FromSettings(const engine::Settings& s, engine::HttpClient* http) {
    return std::make_unique<BackendClient>(http, s.GetString("backend.base_url"), s.GetString("backend.api_key"));
}

std::string BackendClient::Url(const std::string& path) const { return baseUrl_ + path; }

std::shared_ptr<engine::HttpTransfer> BackendClient::Post(const std::string& path, const engine::HttpClient::Form& form,
                                                          double timeoutSeconds) {
    // Counted before the check below, so a refused post counts too.
    ++requestsStarted;
    if (!http_ || baseUrl_.empty()) {
        auto failed = std::make_shared<engine::HttpTransfer>();
        failed->url = path;
        failed->done = true;
        failed->error = http_ ? "no backend address set (backend.base_url)" : "no HTTP client";
        return failed;
    }
    return http_->PostForm(Url(path), form, timeoutSeconds);
}

BackendClient* BackendClient::Current() { return current; }
void BackendClient::Install(BackendClient* client) { current = client; }

// The transfer is taken by value, so the coroutine and its lambda keep it alive while waiting. It
// must not be null.
engine::Routine AwaitTransfer(std::shared_ptr<engine::HttpTransfer> t) {
    // Named first: a lambda written inside the co_await is destroyed twice by g++ 12.
    std::function<bool()> done = [t] { return t->done; };
    if (!t->done) co_await engine::WaitUntil(done);
}

// The transport's own text wins over the status. Without one, 204 passes as delivered and 302
// gives "HTTP 302".
std::string TransportError(const engine::HttpTransfer& t) {
    if (!t.error.empty()) return t.error;
    if (t.status < 200 || t.status > 299) return "HTTP " + std::to_string(t.status);
    return "";
}

std::string WithoutToken(const std::string& body) {
    // Every "token": "..." string value is emptied; the rest stays as it came.
    std::string out;
    size_t i = 0;
    const std::string key = "\"token\"";
    while (true) {
        size_t at = body.find(key, i);
        if (at == std::string::npos) break;
        size_t j = at + key.size();
        while (j < body.size() && (body[j] == ' ' || body[j] == '\t' || body[j] == '\n' || body[j] == '\r')) ++j;
        // No colon follows, so this "token" is a value or other text, not a key. It is copied
        // unchanged and the search resumes after it.
        if (j >= body.size() || body[j] != ':') {
            out.append(body, i, j - i);
            i = j;
            continue;
        }
        ++j;
        while (j < body.size() && (body[j] == ' ' || body[j] == '\t' || body[j] == '\n' || body[j] == '\r')) ++j;
        // A value that is not a string, such as null or a number, is kept.
        if (j >= body.size() || body[j] != '"') {
            out.append(body, i, j - i);
            i = j;
            continue;
        }
        out.append(body, i, j + 1 - i);
        // A backslash steps over two characters, so an escaped quote doesn't end the value early:
        // "token":"a\"b" becomes "token":"".
        size_t k = j + 1;
        while (k < body.size() && body[k] != '"') k += body[k] == '\\' ? 2 : 1;
        out += '"';
        // If the body is cut off inside the value, k has run to the end or past it; the tail copy
        // below is then skipped and no part of the value gets out.
        i = k + 1;
    }
    if (i < body.size()) out.append(body, i, std::string::npos);
    return out;
}

}  // namespace account
