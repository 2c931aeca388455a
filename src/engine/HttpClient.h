#pragma once
// HTTP requests driven from the main loop: libcurl's multi interface, polled
// once per frame (AttachTo adds the Poll-phase handler), so nothing blocks and
// no thread is started. Each request has a time-out for the whole transfer.
//
// A finished transfer has either a transport error as text (no connection,
// time-out, reply too large, ...) or an HTTP status and body. Form bodies are
// encoded by EncodeForm (FormEncoding.h, RFC 3986). TLS certificates are
// always verified; only http and https are used. libcurl stays inside
// HttpClient.cpp: this is the one target that links it.
//
// Routines wait with a named predicate (g++ 12 destroys a lambda temporary
// written inside the co_await expression twice, and the shared_ptr with it):
//   std::function<bool()> done = [t] { return t->done; };
//   co_await WaitUntil(done);
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/FormEncoding.h"

namespace engine {

class MainLoop;

struct HttpTransfer {
    std::string url;
    bool done = false;
    std::string error;   // non-empty: no HTTP reply came
    long status = 0;     // HTTP status when error is empty
    std::string body;
    // Called once from Poll when the transfer ends (optional).
    std::function<void(const HttpTransfer&)> onDone;
    bool Succeeded() const { return done && error.empty(); }
};

class HttpClient {
public:
    using Form = FormFields;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Replies larger than this end with an error instead of filling memory.
    size_t maxResponseBytes = 8 * 1024 * 1024;

    // Starts a form post (application/x-www-form-urlencoded).
    std::shared_ptr<HttpTransfer> PostForm(const std::string& url, const Form& fields, double timeoutSeconds);
    std::shared_ptr<HttpTransfer> Get(const std::string& url, double timeoutSeconds);
    // Ends a transfer now with the error "canceled".
    void Cancel(const std::shared_ptr<HttpTransfer>& transfer);

    // Moves every transfer on and finishes the ones that ended.
    void Poll();
    void AttachTo(MainLoop& loop);
    size_t ActiveCount() const { return active_.size(); }


    struct Active;  // one running transfer (internal)

private:
    std::shared_ptr<HttpTransfer> Start(const std::string& url, const std::string* postBody, double timeoutSeconds);
    void Finish(Active& active, const std::string& error);

    void* multi_ = nullptr;  // CURLM*
    std::vector<std::unique_ptr<Active>> active_;
    MainLoop* loop_ = nullptr;
    int handler_ = 0;
};

}  // namespace engine
