#pragma once
// A headless player: connects, joins matchmaking (or hosts or joins a private
// table by its code), reports the match view as
// loaded and plays a legal card (and the trump, as hakem) after a think time.
// On purpose it may let its time run out or leave in the middle of a match.
// It checks what it receives: no card id of another seat before that card is
// played, legal cards only on its own turn and only from its own hand, and no
// session token in its traffic. It measures the delay of TargetTurnTimer from
// the server's batch stamp to the read that brought it.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/MainLoop.h"
#include "engine/Random.h"
#include "loadtest/LatencyHistogram.h"
#include "protocol/DealVerifier.h"
#include "protocol/HeadlessClient.h"
#include "protocol/HokmPlayerListener.h"

namespace loadtest {

// At a private table: the host creates it and starts once enough players sit;
// a guest joins by the code (given in the options or later by JoinPrivateTable).
enum class PrivateRole { None, Host, Guest };

struct HeadlessBotOptions {
    std::string username = "Headless";
    int selectedCharacter = 1;
    int userId = 0;
    std::string token;             // sent with the join; empty for none
    std::string tokenMarker;       // a text every token contains; traffic holding it is a leak
    std::string sourceAddress;     // local address to connect from; empty = the system's choice
    double thinkSeconds = 0.5;     // before each card and the trump choice
    double thinkJitterSeconds = 0; // each think is shorter by a random part of this
    double loadSeconds = 0.2;      // from match found to the loaded report
    bool letTimeRunOut = false;    // never play: the server plays every card
    int disconnectAfterTricks = -1;  // leave after this many tricks (-1: stay)
    bool captureTraffic = false;   // keep received bytes for the token check
    bool recordGameplayLoadData = true;  // off when bots run on several threads
    LatencyHistogram* timerLatency = nullptr;  // shared, optional
    // Where to search again when the server is lost during the search, or the
    // process holding the seat cannot be reached (empty: where it started),
    // and how many times.
    std::string fallbackHost;
    int fallbackPort = 0;
    int searchRetries = 3;
    std::function<void(const std::string&)> narrate;  // prints the match, optional
    PrivateRole privateRole = PrivateRole::None;
    std::string privateCode;       // guest: the code to join; empty: wait for JoinPrivateTable
    int startWhenSeated = 4;       // host: taps start once this many players sit (bots fill the rest)
    std::function<void(const std::string&)> onPrivateCode;  // host: hears the table's code
};

class HeadlessBot : public protocol::HokmPlayerListener {
public:
    enum class Stage { Connecting, Joined, InMatch, Finished, Left, Failed };

    HeadlessBot(engine::MainLoop& loop, net::Transport& transport, HeadlessBotOptions options);
    ~HeadlessBot() override;
    HeadlessBot(const HeadlessBot&) = delete;
    HeadlessBot& operator=(const HeadlessBot&) = delete;

    bool Start(const std::string& host, int port, std::string& error);
    void Disconnect();
    // Guest of a private table: joins by this code now (or once connected).
    void JoinPrivateTable(const std::string& code);
    // Looks for the token marker in the captured traffic; a hit is a violation.
    void CheckTrafficForTokens();

    Stage stage = Stage::Connecting;
    int seat = -1;
    std::string matchId;
    int winnerTeam = -1;
    std::array<int, 2> matchScore{0, 0};
    int tricksSeen = 0;
    int cardsPlayedByMe = 0;        // cards this bot sent that the server accepted
    int cardsPlayedForMe = 0;       // own cards the server played instead
    std::vector<std::string> violations;
    // The app's check of the deals: a failed check at the end is a violation.
    protocol::DealVerifier deals;
    std::vector<uint8_t> traffic;   // when captureTraffic
    int lastCountdown = 0;
    int moves = 0;            // seat tickets followed to another process
    int ticketsRefused = 0;
    int matchesGone = 0;      // returns to a match whose process had ended
    int searchesAgain = 0;    // searches started again after a lost server
    int serverPort = 0;       // the port of the server it is (or was last) connected to
    std::vector<int> syncedHand;  // the own hand of the last state snapshot (a late join or rejoin)
    // Real seconds from the join request to the match found; -1 before.
    double matchWaitSeconds = -1;
    // Private tables: the code (host: as created), the refusals heard, the
    // seat names last heard, and the real times of the host's start request,
    // of the match found, of the game started (every view loaded) and of the
    // first card dealt at the table (to any seat); -1 before.
    std::string privateCode;
    std::vector<int> refusals;
    std::array<std::string, 4> tableSeats;
    double startRequestedAt = -1;
    double matchFoundAt = -1;
    double gameStartedAt = -1;
    double firstCardAt = -1;
    const std::vector<int>& Hand() const { return hand_; }
    protocol::HeadlessClient& Client() { return client_; }

    // HokmPlayerListener
    using protocol::HokmPlayerListener::On;
    void OnLocalPlayerReady(protocol::HokmPlayer& player) override;
    void On(const protocol::TargetMatchFound& call) override;
    void On(const protocol::TargetMatchmakingStatus& call) override;
    void On(const protocol::TargetGameplayLoadCountdown& call) override;
    void On(const protocol::TargetGameStarted& call) override;
    void On(const protocol::TargetHakemSelected& call) override;
    void On(const protocol::TargetNewRoundStarted& call) override;
    void On(const protocol::TargetHokmSelectionStarted& call) override;
    void On(const protocol::TargetHokmSelected& call) override;
    void On(const protocol::TargetCardDealt& call) override;
    void On(const protocol::TargetTurnStarted& call) override;
    void On(const protocol::TargetTurnTimer& call) override;
    void On(const protocol::TargetCardPlayed& call) override;
    void On(const protocol::TargetTrickFinished& call) override;
    void On(const protocol::TargetRoundFinished& call) override;
    void On(const protocol::TargetSyncCurrentGameState& call) override;
    void On(const protocol::TargetMatchFinished& call) override;
    void On(const protocol::TargetPrivateTableCreated& call) override;
    void On(const protocol::TargetPrivateTableRefused& call) override;
    void On(const protocol::TargetPrivateTableSeats& call) override;
    void On(const protocol::TargetHakemSelectionCard& call) override;
    void On(const protocol::TargetDealCommitment& call) override;
    void On(const protocol::TargetDealSeedsRevealed& call) override;
    void On(const protocol::TargetSeatElsewhere& call) override;
    void On(const protocol::TargetMatchGone& call) override;
    void On(const protocol::TargetSeatTicketRefused& call) override;

private:
    engine::Routine LoadAfterDelay();
    engine::Routine MoveAfterFrame(std::string address, int port);
    void OnLost();
    void Join(protocol::HokmPlayer& player);
    engine::Routine PlayAfterThinking(int turnSerial, std::vector<int> legalCards);
    engine::Routine ChooseHokmAfterThinking();
    void Violation(const std::string& what);
    void Say(const std::string& line);
    bool InHand(int cardId) const;
    static bool IsSeat(int s) { return s >= 0 && s < 4; }
    std::string NameOf(int seat) const;  // "?" for a seat outside 0..3

    engine::MainLoop& loop_;
    HeadlessBotOptions options_;
    protocol::HeadlessClient client_;
    engine::Random random_;
    std::vector<int> hand_;
    std::array<int, 2> roundsWon_{0, 0};
    std::array<std::string, 4> names_;
    int turnSerial_ = 0;
    int turnSeat_ = -1;
    double joinedAt_ = -1;
    std::string ticket_;  // to present on the next player object
    bool warnedBadSeat_ = false;  // a match found with a seat outside 0..3, logged once
};

}  // namespace loadtest
