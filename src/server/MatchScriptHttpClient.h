#pragma once
// The HTTP transport of the match scripts: posts a script's form body to
// hokm-backend (POST <base path>/<the script's file name>, the backend's
// http.match_scripts on) over kept-alive HTTP/1.1 connections, one request
// at a time per connection, and hands back the reply body as the CGI
// transport would (white space trimmed, whatever the status line says; the
// backend's replies are JSON envelopes either way).
//
// Nothing blocks: a call connects (or takes an idle connection), writes and
// reads on the client's own Asio context, which the caller's routine runs
// with Poll() once a frame. A call that is abandoned (its time-out) closes
// its connection, so a late reply can never be read as the next call's.
//
// Lifetime: owned by the economy service; calls keep what they use alive.
// Main loop only.
#include <asio.hpp>
#include <memory>
#include <string>
#include <vector>

namespace server {

class MatchScriptHttpClient {
public:
    struct Call {
        bool done = false;
        bool ok = false;
        std::string body;   // the reply body, trimmed
        std::string error;  // when not ok
    };

    // address: "host:port"; basePath: e.g. "/pelorin/api".
    MatchScriptHttpClient(std::string address, std::string basePath, size_t maxReplyBytes);
    ~MatchScriptHttpClient();
    MatchScriptHttpClient(const MatchScriptHttpClient&) = delete;
    MatchScriptHttpClient& operator=(const MatchScriptHttpClient&) = delete;

    std::shared_ptr<Call> Start(const std::string& scriptPath, const std::string& body);
    // Runs whatever the sockets have ready; never waits.
    void Poll();
    // Gives a call up: its connection is closed and never reused.
    void Abandon(const std::shared_ptr<Call>& call);

    size_t IdleConnections() const { return idle_.size(); }
    // Connections opened so far (kept-alive ones are reused, not reopened).
    int Opened() const { return opened_; }

private:
    struct Exchange;
    void Connect(const std::shared_ptr<Exchange>& x);
    void Send(const std::shared_ptr<Exchange>& x);
    void Read(const std::shared_ptr<Exchange>& x);
    void Parse(const std::shared_ptr<Exchange>& x);
    void Finish(const std::shared_ptr<Exchange>& x, bool ok, std::string body, std::string error);
    std::unique_ptr<asio::ip::tcp::socket> TakeIdle();

    std::string host_;
    std::string port_;
    std::string basePath_;
    size_t maxReplyBytes_;
    asio::io_context io_;
    std::vector<std::unique_ptr<asio::ip::tcp::socket>> idle_;
    std::vector<std::shared_ptr<Exchange>> running_;
    int opened_ = 0;
};

}  // namespace server
