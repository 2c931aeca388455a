#pragma once
// Charges entry fees and pays match rewards by running the backend's two
// match scripts through the local CGI interpreter: a child process that gets
// a form post on its standard input and answers with CGI headers and a JSON
// body. Everything runs as routines on the server's main loop; the child is
// polled once per frame and never waited on.
#include <functional>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "engine/RoutineScheduler.h"
#include "engine/Settings.h"
#include "server/MatchEconomy.h"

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

    std::string apiKey;
    std::string phpCgiPath = "/usr/bin/php-cgi";
    std::string chargeEntryScriptPath;
    std::string finishRewardsScriptPath;
    // Run with the match id and tokens when a charge failed in a way that may
    // have taken the fees (anything but a clear refusal); empty = no refund.
    std::string refundEntryScriptPath;
    int entryFee = 50;
    double timeoutSeconds = 10.0;  // real time, whatever the time scale
    size_t maxReplyBytes = 1024 * 1024;

    // Calls callback(ok, message) exactly once, then ends.
    engine::Routine ChargeEntryFee(std::string matchId, std::vector<std::string> realPlayerTokens,
                                   ChargeCallback callback) override;
    // Posts the winners and losers; the outcome is only logged.
    engine::Routine SendMatchRewards(std::string matchId, std::vector<std::string> winnerTokens,
                                     std::vector<std::string> loserTokens) override;
    // Gives back the fees a charge of this match may have taken; the outcome
    // is only logged.
    engine::Routine RefundEntryFee(std::string matchId, std::vector<std::string> tokens);
    // Runs the interpreter on one script; calls callback(success, body, error) exactly once.
    engine::Routine RunLocalPhpCgi(std::string scriptPath, FormData form,
                                   std::function<void(bool success, std::string output, std::string error)> callback);

    // Fields in order, RFC 3986 percent-encoded, as a web form would post them.
    static std::string BuildPostBody(const FormData& form);
    static std::string ExtractBodyFromCgiOutput(const std::string& rawOutput);

private:
    struct CgiResult {
        bool reported = false;
        bool success = false;
        std::string output;
        std::string error;
    };
    engine::Routine RunAndWait(std::string scriptPath, FormData form, std::shared_ptr<CgiResult> result);

    engine::RoutineScheduler& routines_;
};

std::string JoinTokens(const std::vector<std::string>& tokens);

}  // namespace server
