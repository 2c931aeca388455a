/*
 * Runs HTTP transfers on one curl multi handle, which makes progress only when Poll is called,
 * from the frame handler once AttachTo has run. Start makes an Active record for curl's side and
 * returns a shared HttpTransfer for the caller's side, which stays valid after the client is gone.
 * Finish copies the outcome from one to the other. A request that cannot start comes back already
 * done with an error, and its onDone is not called.
 */
#include "engine/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "engine/FormEncoding.h"
#include "engine/MainLoop.h"

namespace engine {

// curl keeps raw pointers to this record, its post body and its error buffer. It therefore lives
// behind a unique_ptr, so its address holds when active_ grows, and it must outlive the easy
// handle.
struct HttpClient::Active {
    std::shared_ptr<HttpTransfer> transfer;
    CURL* easy = nullptr;
    std::string postBody;
    size_t maxBytes = 0;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* active = static_cast<HttpClient::Active*>(user);
    size_t bytes = size * count;
    std::string& body = active->transfer->body;
    // Tested before appending, so the body never exceeds the limit.
    if (body.size() + bytes > active->maxBytes) {
        active->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    body.append(data, bytes);
    return bytes;
}

void GlobalInit() {
    // curl's global set-up is per process, while there may be several clients.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpClient::HttpClient() {
    GlobalInit();
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    // The handler captures this, so it goes first. The loop must still exist at this point.
    if (loop_) loop_->RemoveHandler(handler_);
    for (auto& active : active_) {
        // Easy handles leave the multi handle before either is freed. These transfers end as
        // canceled without an onDone call.
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), active->easy);
        curl_easy_cleanup(active->easy);
        active->transfer->error = "canceled";
        active->transfer->done = true;
    }
    active_.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpClient::AttachTo(MainLoop& loop) {
    // A client stays with its first loop; later calls do nothing.
    if (loop_) return;
    loop_ = &loop;
    handler_ = loop.AddHandler(FramePhase::Poll, [this] { Poll(); });
}

std::shared_ptr<HttpTransfer> HttpClient::PostForm(const std::string& url, const Form& fields, double timeoutSeconds) {
    std::string body = EncodeForm(fields);
    return Start(url, &body, timeoutSeconds);
}

std::shared_ptr<HttpTransfer> HttpClient::Get(const std::string& url, double timeoutSeconds) {
    return Start(url, nullptr, timeoutSeconds);
}

std::shared_ptr<HttpTransfer> HttpClient::Start(const std::string& url, const std::string* postBody,
                                                double timeoutSeconds) {
    auto transfer = std::make_shared<HttpTransfer>();
    transfer->url = url;
    auto active = std::make_unique<Active>();
    active->transfer = transfer;
    // Copied per request, so changing the limit affects later requests only.
    active->maxBytes = maxResponseBytes;
    active->easy = curl_easy_init();
    if (!active->easy || !multi_) {
        transfer->error = "HTTP client could not start";
        transfer->done = true;
        if (active->easy) curl_easy_cleanup(active->easy);
        return transfer;
    }
    CURL* e = active->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects get the same limit, or a server could send the client on to another scheme.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for its time-outs, which would affect the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    long timeoutMs = timeoutSeconds > 0 ? static_cast<long>(timeoutSeconds * 1000) : 0;
    // 0.0004 seconds truncates to 0, which curl takes as no time-out, so it becomes 1 ms. Zero or
    // a negative time-out does mean no limit.
    if (timeoutMs <= 0 && timeoutSeconds > 0) timeoutMs = 1;
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, active.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, active->errorBuffer);
    curl_easy_setopt(e, CURLOPT_PRIVATE, active.get());
    if (postBody) {
        // curl does not copy the POSTFIELDS data, so the text is kept in the record until the
        // transfer ends.
        active->postBody = *postBody;
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, active->postBody.c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(active->postBody.size()));
    }
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
        curl_easy_cleanup(e);
        transfer->error = "HTTP client could not start the request";
        transfer->done = true;
        return transfer;
    }
    active_.push_back(std::move(active));
    return transfer;
}

// The status must be read before the easy handle is freed. On error the partial body is dropped,
// and done is set last, when the other fields are final.
void HttpClient::Finish(Active& active, const std::string& error) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), active.easy);
    if (error.empty()) curl_easy_getinfo(active.easy, CURLINFO_RESPONSE_CODE, &active.transfer->status);
    curl_easy_cleanup(active.easy);
    active.easy = nullptr;
    active.transfer->error = error;
    if (!error.empty()) active.transfer->body.clear();
    active.transfer->done = true;
}

void HttpClient::Cancel(const std::shared_ptr<HttpTransfer>& transfer) {
    auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& a) { return a->transfer == transfer; });
    // A transfer that has already ended is no longer listed, so canceling it does nothing. A
    // canceled one gets no onDone call.
    if (it == active_.end()) return;
    std::unique_ptr<Active> active = std::move(*it);
    active_.erase(it);
    Finish(*active, "canceled");
}

void HttpClient::Poll() {
    if (active_.empty()) return;
    int running = 0;
    // Does what can be done without waiting and returns.
    curl_multi_perform(static_cast<CURLM*>(multi_), &running);
    int queued = 0;
    std::vector<std::shared_ptr<HttpTransfer>> finished;
    while (CURLMsg* msg = curl_multi_info_read(static_cast<CURLM*>(multi_), &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Active* raw = nullptr;
        // Gives back the record that Start stored with the handle.
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
        auto it = std::find_if(active_.begin(), active_.end(), [raw](const auto& a) { return a.get() == raw; });
        if (it == active_.end()) continue;
        std::unique_ptr<Active> active = std::move(*it);
        active_.erase(it);
        std::string error;
        // Read before Finish, because removing the handle makes msg invalid.
        CURLcode code = msg->data.result;
        // Tested first, as curl reports the stopped write only as a general write error.
        if (active->tooLarge) {
            error = "response larger than " + std::to_string(active->maxBytes) + " bytes";
        } else if (code != CURLE_OK) {
            // A 404 reply is no error here: it ends with CURLE_OK, and the caller must look at
            // status.
            error = active->errorBuffer[0] ? active->errorBuffer : curl_easy_strerror(code);
        }
        Finish(*active, error);
        finished.push_back(active->transfer);
    }
    // Callbacks last: they may start new transfers.
    for (const auto& t : finished) {
        if (t->onDone) t->onDone(*t);
    }
}

}  // namespace engine
