#pragma once
// Charges entry fees, pays match rewards and refunds fees by running the
// backend's match scripts through the local CGI interpreter: a child process
// that gets a form post on its standard input and answers with CGI headers
// and a JSON body (or, with economy.transport = "http", by posting the same
// form to hokm-backend). Every call goes through RunMatchScript, which also
// bounds how many run at once. Everything runs as
// routines on the server's main loop; the child is polled once per frame and
// never waited on.
//
// Money is settled once per charged match, whatever fails on the way: the
// SettlementQueue journals each step and retries rewards and refunds until
// the backend answers clearly (see SettlementQueue.h, SettlementJournal.h).
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "engine/RoutineScheduler.h"
#include "engine/Settings.h"
#include "server/MatchEconomy.h"
#include "server/MatchScriptHttpClient.h"
#include "server/SettlementQueue.h"

namespace server {

struct FormField {
    std::string name;
    std::string value;
};
// Ordered: the order of the fields is the order in the body.
using FormData = std::vector<FormField>;

// The entry-fee script's reply; other keys are ignored.
struct SimpleApiResponse {
    bool success = false;
    std::string message;
    std::string error;
    template <class F>
    void Fields(F&& field) {
        field("success", success);
        field("message", message);
        field("error", error);
    }
};

class MatchEconomyService : public MatchEconomy {
public:
    // The service of this process, set by the constructor; null when none.
    static MatchEconomyService* Instance;

    explicit MatchEconomyService(engine::RoutineScheduler& routines);
    ~MatchEconomyService() override;
    MatchEconomyService(const MatchEconomyService&) = delete;
    MatchEconomyService& operator=(const MatchEconomyService&) = delete;

    // Settings under "economy." (the API key is secret: never printed or logged).
    static void DefineSettings(engine::Settings& settings);
    void LoadSettings(const engine::Settings& settings);

    // The match key; the settlement journal's key is also derived from it.
    std::string apiKey;
    std::string phpCgiPath = "/usr/bin/php-cgi";
    std::string chargeEntryScriptPath;
    std::string finishRewardsScriptPath;
    // Run with the match id to give back a charge's fees: when a charge failed
    // in a way that may have taken them (anything but a clear refusal), and
    // for a match that will not end here. Empty: match_refund_entry.php
    // beside the charge script.
    std::string refundEntryScriptPath;
    int entryFee = 50;
    double timeoutSeconds = 10.0;  // real time, whatever the time scale
    size_t maxReplyBytes = 1024 * 1024;
    // "cgi" (the interpreter, the default) or "http": the scripts of a
    // hokm-backend at httpAddress ("ip:port") under httpBasePath, over
    // kept-alive connections; the same bodies, replies and time-outs.
    std::string transport = "cgi";
    std::string httpAddress = "127.0.0.1:8080";
    std::string httpBasePath = "/pelorin/api";
    // Most script runs at once (interpreter children or HTTP requests); the
    // others wait in the order they came, and each one's time-out counts
    // from the start of its own run. 0: no bound.
    int maxInterpreters = 32;

    // Calls callback(ok, message) exactly once, then ends.
    engine::Routine ChargeEntryFee(std::string matchId, std::vector<std::string> realPlayerTokens,
                                   ChargeCallback callback) override;
    // Owes the winners' and losers' rewards and settles them (retried until
    // the backend answers); ends at once, the caller does not wait.
    engine::Routine SendMatchRewards(std::string matchId, std::vector<std::string> winnerTokens,
                                     std::vector<std::string> loserTokens) override;
    // Gives back the fees this match's charge took (retried until the backend
    // answers); nothing for a match that was not charged.
    void RefundEntryFee(const std::string& matchId) override;

    using ScriptCallback = std::function<void(bool success, std::string output, std::string error)>;
    // The one way a match script is run: calls callback(success, body, error)
    // exactly once. Today always through the local CGI interpreter.
    engine::Routine RunMatchScript(std::string scriptPath, FormData form, ScriptCallback callback);
    // The CGI transport of RunMatchScript: runs the interpreter on one script.
    engine::Routine RunLocalPhpCgi(std::string scriptPath, FormData form, ScriptCallback callback);
    // The HTTP transport of RunMatchScript (see MatchScriptHttpClient).
    engine::Routine RunOverHttp(std::string scriptPath, FormData form, ScriptCallback callback);
    // Script runs going on now, and waiting for their turn.
    int RunningScripts() const { return running_; }
    size_t WaitingScripts() const { return waiting_.size(); }
    // Connections the HTTP transport opened (kept-alive ones are reused).
    int HttpConnectionsOpened() const { return http_ ? http_->Opened() : 0; }

    struct ScriptResult {
        bool reported = false;
        bool success = false;
        std::string output;
        std::string error;
    };
    // Runs RunMatchScript as a routine of the service and waits for it; the
    // result is shared so that neither routine points into the other's frame.
    engine::Routine RunAndWait(std::string scriptPath, FormData form, std::shared_ptr<ScriptResult> result);
    std::string RefundScriptPath() const;

    // Rewards and refunds owed, with their journal (economy.data_dir).
    SettlementQueue& Settlements() { return *settlements_; }

    // Fields in order, RFC 3986 percent-encoded, as a web form would post them.
    static std::string BuildPostBody(const FormData& form);
    static std::string ExtractBodyFromCgiOutput(const std::string& rawOutput);

private:
    struct Turn;  // a run's place in the bound, given back when its routine ends or stops

    engine::RoutineScheduler& routines_;
    std::unique_ptr<SettlementQueue> settlements_;
    std::unique_ptr<MatchScriptHttpClient> http_;  // made at the first HTTP run
    int running_ = 0;
    std::deque<uint64_t> waiting_;
    uint64_t nextTicket_ = 0;
};

std::string JoinTokens(const std::vector<std::string>& tokens);

}  // namespace server
