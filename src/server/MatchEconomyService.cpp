/*
 * Charges match entry fees by running a script, either in a child interpreter or over HTTP, and
 * passes rewards and refunds to a settlement queue. A charge is journaled in that queue first,
 * then RunAndWait starts RunMatchScript, which waits in line for a slot and hands the form to the
 * chosen transport. Both transports poll once a frame and report through a callback.
 * ChargeEntryFee then sorts the reply into paid, clearly refused or doubtful, and a doubtful
 * charge is refunded. The runs share one line and one count of running scripts, which Turn keeps
 * right even when a routine is stopped midway.
 */
#include "server/MatchEconomyService.h"

#include <algorithm>
#include <memory>

#include "engine/ChildProcess.h"
#include "engine/FormEncoding.h"
#include "engine/Json.h"
#include "engine/Log.h"

namespace server {

using engine::Log;

MatchEconomyService* MatchEconomyService::Instance = nullptr;

MatchEconomyService::MatchEconomyService(engine::RoutineScheduler& routines)
    : routines_(routines), settlements_(std::make_unique<SettlementQueue>(routines, *this)) {
    // The latest service made becomes Instance; the destructor clears it only while it still
    // points to itself, so destroying an older service leaves a newer one in place.
    Instance = this;
}

MatchEconomyService::~MatchEconomyService() {
    settlements_.reset();       // its routines wait on the service's
    // Must happen while the members still exist: each stopped run destroys its Turn, which writes
    // to running_ and waiting_.
    routines_.StopAllOf(this);  // kills any child still running
    if (Instance == this) Instance = nullptr;
}

void MatchEconomyService::DefineSettings(engine::Settings& settings) {
    settings.DefineBool("economy.enabled", false, "charge entry fees and pay rewards through the CGI interpreter");
    settings.DefineString("economy.api_key", "",
                          "key the match scripts expect; the settlement journal seals session tokens with a key "
                          "derived from it (secret)",
                          true);
    settings.DefineString("economy.php_cgi_path", "/usr/bin/php-cgi", "CGI interpreter to run");
    settings.DefineString("economy.charge_entry_script", "", "full path of match_charge_entry.php");
    settings.DefineString("economy.finish_rewards_script", "", "full path of match_finish_rewards.php");
    settings.DefineString("economy.refund_entry_script", "",
                          "full path of match_refund_entry.php, run to give back the fees of a match that will not "
                          "end here (empty: beside charge_entry_script)");
    settings.DefineInt("economy.entry_fee", 50, "coins charged per human player");
    settings.DefineDouble("economy.timeout_seconds", 10.0,
                          "real time the interpreter may take before it is killed (the time scale does not count)");
    settings.DefineString("economy.transport", "cgi",
                          "how the match scripts are run: cgi (the interpreter) or http (hokm-backend at economy.http_address)");
    settings.DefineString("economy.http_address", "127.0.0.1:8080",
                          "hokm-backend's address (ip:port) for economy.transport = http (its http.match_scripts on)");
    settings.DefineString("economy.http_base_path", "/pelorin/api", "path prefix of the backend's scripts over HTTP");
    settings.DefineInt("economy.max_interpreters", 32,
                       "most match scripts run at once; the others wait in order, each time-out counted from its own "
                       "start (0: no bound)");
    settings.DefineDouble("economy.retry_seconds", 2.0,
                          "first delay before a failed reward or refund is tried again; each further failure doubles it");
    settings.DefineDouble("economy.retry_max_seconds", 60.0, "longest delay between two tries of a reward or refund");
}

void MatchEconomyService::LoadSettings(const engine::Settings& settings) {
    apiKey = settings.GetString("economy.api_key");
    phpCgiPath = settings.GetString("economy.php_cgi_path");
    chargeEntryScriptPath = settings.GetString("economy.charge_entry_script");
    finishRewardsScriptPath = settings.GetString("economy.finish_rewards_script");
    refundEntryScriptPath = settings.GetString("economy.refund_entry_script");
    entryFee = static_cast<int>(settings.GetInt("economy.entry_fee"));
    timeoutSeconds = settings.GetDouble("economy.timeout_seconds");
    transport = settings.GetString("economy.transport");
    // An unknown transport name is replaced here, so RunMatchScript needs to test for "http" only
    // and treats the rest as the interpreter.
    if (transport != "cgi" && transport != "http") {
        Log::Warning("[Economy] economy.transport must be cgi or http; using cgi");
        transport = "cgi";
    }
    httpAddress = settings.GetString("economy.http_address");
    httpBasePath = settings.GetString("economy.http_base_path");
    // A negative setting becomes 0, which means no bound. The comparison is made in 64 bits,
    // before the value is narrowed to int.
    maxInterpreters = static_cast<int>(std::max<int64_t>(0, settings.GetInt("economy.max_interpreters")));
    // The floor of 0.01 s keeps a zero or negative setting from removing the pause between tries.
    settlements_->retrySeconds = std::max(0.01, settings.GetDouble("economy.retry_seconds"));
    // The longest delay is never below the first one: with retry_seconds 5 and retry_max_seconds
    // 2, both become 5. It reads retrySeconds after its floor was applied, so the order of these
    // two lines matters.
    settlements_->maxRetrySeconds = std::max(settlements_->retrySeconds, settings.GetDouble("economy.retry_max_seconds"));
}

// The configured path wins; otherwise the refund script is looked for in the charge script's
// folder. "/srv/api/charge.php" gives "/srv/api/match_refund_entry.php", the slash being kept by
// slash + 1. A charge path without a slash gives the bare file name.
std::string MatchEconomyService::RefundScriptPath() const {
    if (!refundEntryScriptPath.empty()) return refundEntryScriptPath;
    size_t slash = chargeEntryScriptPath.find_last_of('/');
    return (slash == std::string::npos ? std::string() : chargeEntryScriptPath.substr(0, slash + 1)) +
           "match_refund_entry.php";
}

// Puts a comma between tokens and none at the ends: "a" and "b" give "a,b", one token stays as it
// is, and an empty list gives an empty string.
std::string JoinTokens(const std::vector<std::string>& tokens) {
    std::string joined;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i) joined += ",";
        joined += tokens[i];
    }
    return joined;
}

// Builds a URL-encoded form in the order of the fields. Names and values are encoded one by one
// before joining, so a "&" or "=" inside a value is not read as a separator: the field x with
// value "1&2" becomes "x=1%262".
std::string MatchEconomyService::BuildPostBody(const FormData& form) {
    std::string body;
    for (size_t i = 0; i < form.size(); ++i) {
        if (i) body += "&";
        body += engine::PercentEncode(form[i].name) + "=" + engine::PercentEncode(form[i].value);
    }
    return body;
}

// Drops the CGI headers up to the first blank line and trims white space around the rest. The CRLF
// form is looked for first, the bare LF form only when there is none, and output without a blank
// line is taken whole as the body. "Status: 200\r\n\r\n{}\n" gives "{}". A body of white space
// only gives an empty string, which ChargeEntryFee reports as null_response.
std::string MatchEconomyService::ExtractBodyFromCgiOutput(const std::string& rawOutput) {
    if (rawOutput.empty()) return "";
    std::string body = rawOutput;
    size_t crlf = rawOutput.find("\r\n\r\n");
    if (crlf != std::string::npos) {
        body = rawOutput.substr(crlf + 4);
    } else {
        size_t lf = rawOutput.find("\n\n");
        if (lf != std::string::npos) body = rawOutput.substr(lf + 2);
    }
    const char* space = " \t\r\n\v\f";
    size_t b = body.find_first_not_of(space);
    if (b == std::string::npos) return "";
    size_t e = body.find_last_not_of(space);
    return body.substr(b, e - b + 1);
}

// Holds a run's place: waiting in line, then running. Destroyed with the
// routine's frame, also when the routine is stopped, so a dropped room never
// keeps its place or its slot.
struct MatchEconomyService::Turn {
    MatchEconomyService& service;
    uint64_t ticket;
    bool running = false;
    // A run holds either a slot or a place in line, not both, since its ticket leaves the line
    // when it starts. A waiting run may be stopped in the middle of the line, so its ticket is
    // searched for by value and not popped from the front.
    ~Turn() {
        if (running) {
            --service.running_;
        } else {
            auto& w = service.waiting_;
            w.erase(std::remove(w.begin(), w.end(), ticket), w.end());
        }
    }
};

// Starts scripts strictly in ticket order: a run goes ahead only when its ticket is at the front
// and a slot is free. With maxInterpreters 2 and two running, the front ticket waits for one to
// end, and those behind it wait even longer. The slot is held until the awaited transport
// finishes, because turn lives in this frame.
engine::Routine MatchEconomyService::RunMatchScript(std::string scriptPath, FormData form, ScriptCallback callback) {
    Turn turn{*this, nextTicket_++};
    waiting_.push_back(turn.ticket);
    auto mine = [this, ticket = turn.ticket] {
        return !waiting_.empty() && waiting_.front() == ticket && (maxInterpreters <= 0 || running_ < maxInterpreters);
    };
    if (!mine()) co_await engine::WaitUntil(mine);
    // The front ticket is this run's own, as mine() has just required. Popping it, setting the
    // flag and counting the slot happen without a suspension between them, so ~Turn finds them in
    // agreement.
    waiting_.pop_front();
    turn.running = true;
    ++running_;
    if (transport == "http") co_await RunOverHttp(std::move(scriptPath), std::move(form), std::move(callback));
    else co_await RunLocalPhpCgi(std::move(scriptPath), std::move(form), std::move(callback));
}

engine::Routine MatchEconomyService::RunOverHttp(std::string scriptPath, FormData form, ScriptCallback callback) {
    // The client is made at the first HTTP run and then shared by the later ones, so a change of
    // httpAddress or httpBasePath after that does not reach it.
    if (!http_) http_ = std::make_unique<MatchScriptHttpClient>(httpAddress, httpBasePath, maxReplyBytes);
    std::shared_ptr<MatchScriptHttpClient::Call> call = http_->Start(scriptPath, BuildPostBody(form));
    // Real time from the start of this run, as for the interpreter.
    double started = routines_.RealTime();
    while (true) {
        http_->Poll();
        // Completion is tested before the time-out, so a reply that is there in the frame of the
        // deadline still counts.
        if (call->done) {
            callback(call->ok, call->body, call->error);
            co_return;
        }
        if (routines_.RealTime() - started >= timeoutSeconds) {
            http_->Abandon(call);
            // Same error text as the interpreter's time-out, so callers see one name for both
            // transports.
            callback(false, "", "php_cgi_timeout");
            co_return;
        }
        co_await engine::NextFrame();
    }
}

engine::Routine MatchEconomyService::RunLocalPhpCgi(std::string scriptPath, FormData form, ScriptCallback callback) {
    std::string body = BuildPostBody(form);
    engine::ChildProcess::Options options;
    options.program = phpCgiPath;
    // The CGI variables that php-cgi reads. CONTENT_LENGTH counts the bytes of the encoded body,
    // which is what goes to standard input, and REDIRECT_STATUS must be set because php-cgi can be
    // built to refuse a direct call without it.
    options.environment = {
        {"REQUEST_METHOD", "POST"},
        {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
        {"CONTENT_LENGTH", std::to_string(body.size())},
        {"SCRIPT_FILENAME", scriptPath},
        {"REDIRECT_STATUS", "1"},
    };
    options.standardInput = body;
    options.maxOutputBytes = maxReplyBytes;

    engine::ChildProcess child;
    std::string startError;
    if (!child.Start(options, startError)) {
        callback(false, "", "php_cgi_start_error: " + startError);
        co_return;
    }
    // Real time: a demo that speeds the game up must not cut the child short.
    double started = routines_.RealTime();
    while (true) {
        child.Poll();
        // Once the child has ended, size is judged first, then error output: any text there fails
        // the run, even beside a good reply. The exit status plays no part.
        if (child.Exited()) {
            if (child.outputTruncated) {
                // A reply this large is never a valid answer; don't parse or log it.
                callback(false, "", "php_cgi_output_too_large");
            } else if (child.ErrorOutput().empty()) {
                callback(true, ExtractBodyFromCgiOutput(child.Output()), "");
            } else {
                callback(false, "", child.ErrorOutput());
            }
            co_return;
        }
        if (routines_.RealTime() - started >= timeoutSeconds) {
            child.Kill();
            callback(false, "", "php_cgi_timeout");
            co_return;
        }
        co_await engine::NextFrame();
    }
}

// Starts the script as a routine of its own, owned by the service, and waits for its report.
// Stopping the caller therefore does not stop a script that may be moving money. The result is
// shared because the callback may then fill it after the caller's frame is gone.
engine::Routine MatchEconomyService::RunAndWait(std::string scriptPath, FormData form,
                                                std::shared_ptr<ScriptResult> result) {
    routines_.Start(RunMatchScript(std::move(scriptPath), std::move(form),
                                   [result](bool success, std::string output, std::string error) {
                                       result->reported = true;
                                       result->success = success;
                                       result->output = std::move(output);
                                       result->error = std::move(error);
                                   }),
                    this);
    while (!result->reported) co_await engine::NextFrame();
}

// Each path that runs to its end calls the callback once. Without paying players or without a
// match id nothing is journaled or refunded, though the script is still run.
engine::Routine MatchEconomyService::ChargeEntryFee(std::string matchId, std::vector<std::string> realPlayerTokens,
                                                    ChargeCallback callback) {
    // A charge that takes money is journaled first: if this process dies
    // before the match is settled, its next start gives the fees back.
    bool takesMoney = !realPlayerTokens.empty() && !matchId.empty();
    std::string journalError;
    if (takesMoney && !settlements_->Charging(matchId, journalError)) {
        Log::Error("[Settlement] " + journalError);
        // The script has not run yet, so no fee was taken and no refund is asked for.
        callback(false, "settlement_journal_error: " + journalError);
        co_return;
    }
    FormData form = {
        {"api_key", apiKey},
        {"entry_fee", std::to_string(entryFee)},
        {"tokens", JoinTokens(realPlayerTokens)},
        {"match_id", matchId},
    };
    auto result = std::make_shared<ScriptResult>();
    co_await RunAndWait(chargeEntryScriptPath, std::move(form), result);

    // Every failure but the script's own clear refusal may come after the
    // script took the fees (a warning on stderr, text before the JSON, a
    // child killed at the time-out): the match will not start, so the fees
    // go back.
    auto refuseAndRefund = [&](const std::string& message) {
        if (takesMoney) settlements_->Refund(matchId);
        callback(false, message);
    };
    // The error text decides here, not the success flag. A failure that carries neither text nor
    // output still ends below as null_response.
    if (!result->error.empty()) {
        refuseAndRefund(result->error);
        co_return;
    }
    engine::Json reply;
    std::string parseError;
    bool blank = result->output.empty();
    if (!blank && !engine::ParseJson(result->output, reply, parseError)) {
        refuseAndRefund("json_parse_error: " + result->output);
        co_return;
    }
    // Blank output was not parsed, so it has its own test beside a literal JSON null.
    if (blank || reply.is_null()) {
        refuseAndRefund("null_response");
        co_return;
    }
    // Valid JSON can still be a number or a list, which has no fields to read.
    if (!reply.is_object()) {
        refuseAndRefund("json_parse_error: " + result->output);
        co_return;
    }
    SimpleApiResponse response;
    engine::ReadJsonRecord(reply, response);
    engine::Log::Info("ENTRY FEE RAW RESPONSE: " + result->output);
    // The journal is not told anything here: the charge stays open until the match is rewarded or
    // refunded.
    if (response.success) {
        callback(true, response.message);
        co_return;
    }
    // The joined text is for the callback only. The test below uses response.message, since
    // "server_error | detail" would no longer equal "server_error".
    std::string message = response.message;
    if (!response.error.empty()) message += " | " + response.error;
    // The backend's own failure may have come after the debit (a commit
    // that failed late); only a clear refusal took nothing.
    if (response.message == "server_error") {
        refuseAndRefund(message);
        co_return;
    }
    // A clear refusal took nothing, so the queue is told that instead of being asked for a refund.
    if (takesMoney) settlements_->ChargeRefused(matchId);
    callback(false, message);
}

// Only hands the tokens to the settlement queue, which does the tries and the waiting between
// them; one non-empty list is enough for a match to be settled.
engine::Routine MatchEconomyService::SendMatchRewards(std::string matchId, std::vector<std::string> winnerTokens,
                                                      std::vector<std::string> loserTokens) {
    // A match without a paying player was never charged: nothing to settle.
    if (!winnerTokens.empty() || !loserTokens.empty())
        settlements_->Reward(matchId, std::move(winnerTokens), std::move(loserTokens));
    // Nothing is awaited, but the co_return makes this a coroutine, as the Routine return type
    // needs.
    co_return;
}

// Takes the same way through the queue as the refund of a doubtful charge.
void MatchEconomyService::RefundEntryFee(const std::string& matchId) { settlements_->Refund(matchId); }

}  // namespace server
