#include "loadtest/HeadlessBot.h"

#include <algorithm>

#include "net/Transport.h"
#include "rules/HokmCard.h"
#include "rules/HokmCore.h"

namespace loadtest {

HeadlessBot::HeadlessBot(engine::MainLoop& loop, net::Transport& transport, HeadlessBotOptions options)
    : loop_(loop), options_(std::move(options)), client_(transport, this) {
    client_.onDisconnected = [this] { OnLost(); };
}

HeadlessBot::~HeadlessBot() { loop_.Routines().StopAllOf(this); }

bool HeadlessBot::Start(const std::string& host, int port, std::string& error) {
    client_.clientSourceAddress = options_.sourceAddress;
    if (options_.fallbackHost.empty()) {
        options_.fallbackHost = host;
        options_.fallbackPort = port;
    }
    serverPort = port;
    if (!client_.StartClient(host, port, error)) {
        stage = Stage::Failed;
        return false;
    }
    if (options_.captureTraffic) client_.ServerConnection()->captureInput = &traffic;
    return true;
}

void HeadlessBot::Disconnect() {
    stage = Stage::Left;
    client_.StopClient();
}

void HeadlessBot::Violation(const std::string& what) {
    if (violations.size() < 20) violations.push_back(what);
}

void HeadlessBot::Say(const std::string& line) {
    if (options_.narrate) options_.narrate(line);
}

bool HeadlessBot::InHand(int cardId) const { return std::find(hand_.begin(), hand_.end(), cardId) != hand_.end(); }

void HeadlessBot::CheckTrafficForTokens() {
    if (options_.tokenMarker.empty() || traffic.empty()) return;
    auto it = std::search(traffic.begin(), traffic.end(), options_.tokenMarker.begin(), options_.tokenMarker.end());
    if (it != traffic.end()) Violation("a session token arrived in the traffic");
}

void HeadlessBot::OnLost() {
    if (stage == Stage::Finished || stage == Stage::Left) return;
    // Lost while searching (or on the way to the seat's process): search
    // again where new connections go; a match in play is not searched again.
    if (stage == Stage::Joined && searchesAgain < options_.searchRetries) {
        ++searchesAgain;
        ticket_.clear();
        std::string error;
        Say("server lost while searching; searching again");
        serverPort = options_.fallbackPort;
        if (client_.Restart(options_.fallbackHost, options_.fallbackPort, error)) return;
    }
    stage = Stage::Failed;
}

void HeadlessBot::OnLocalPlayerReady(protocol::HokmPlayer& player) {
    player.recordGameplayLoadData = options_.recordGameplayLoadData;
    if (!ticket_.empty()) {
        // Moved to the process that holds the seat: present its ticket.
        player.RequestPresentSeatTicket(ticket_, options_.username, options_.selectedCharacter, options_.userId,
                                        options_.token);
        ticket_.clear();
        return;
    }
    if (joinedAt_ < 0) joinedAt_ = loop_.Time().realtime;
    switch (options_.privateRole) {
        case PrivateRole::None:
            Join(player);
            return;
        case PrivateRole::Host:
            player.RequestCreatePrivateTable(options_.username, options_.selectedCharacter, options_.userId,
                                             options_.token);
            break;
        case PrivateRole::Guest:
            if (options_.privateCode.empty()) return;  // JoinPrivateTable sends it later
            player.RequestJoinPrivateTable(options_.privateCode, options_.username, options_.selectedCharacter,
                                           options_.userId, options_.token);
            break;
    }
    stage = Stage::Joined;
}

void HeadlessBot::JoinPrivateTable(const std::string& code) {
    options_.privateCode = code;
    protocol::HokmPlayer* p = client_.Player();
    if (!p) return;  // OnLocalPlayerReady sends it
    p->RequestJoinPrivateTable(code, options_.username, options_.selectedCharacter, options_.userId, options_.token);
    stage = Stage::Joined;
}

void HeadlessBot::OnPrivateTableCreated(const std::string& code) {
    privateCode = code;
    Say("private table " + code + " created");
    if (options_.onPrivateCode) options_.onPrivateCode(code);
}

void HeadlessBot::OnPrivateTableRefused(int reason, float retryAfterSeconds) {
    refusals.push_back(reason);
    Say("private table refused: reason " + std::to_string(reason) + ", retry after " +
        std::to_string(retryAfterSeconds) + " s");
    if (reason == static_cast<int>(protocol::PrivateTableRefusal::TableClosed)) stage = Stage::Failed;
}

void HeadlessBot::OnPrivateTableSeats(const std::string& code, int, int, const std::array<std::string, 4>& usernames,
                                      const std::array<int, 4>&, bool) {
    privateCode = code;
    tableSeats = usernames;
    int seated = 0;
    for (const std::string& n : usernames) seated += n.empty() ? 0 : 1;
    Say("private table " + code + ": " + std::to_string(seated) + " seated");
    if (options_.privateRole != PrivateRole::Host || startRequestedAt >= 0 || seated < options_.startWhenSeated) return;
    if (protocol::HokmPlayer* p = client_.Player()) {
        startRequestedAt = loop_.Time().realtime;
        p->RequestStartPrivateTable();
    }
}

void HeadlessBot::Join(protocol::HokmPlayer& player) {
    player.RequestJoinMatchmaking(options_.username, options_.selectedCharacter, options_.userId, options_.token);
    stage = Stage::Joined;
    if (joinedAt_ < 0) joinedAt_ = loop_.Time().realtime;
}

void HeadlessBot::OnSeatElsewhere(const std::string& address, int port, const std::string& ticket) {
    ++moves;
    ticket_ = ticket;
    Say("seat held by " + address + ":" + std::to_string(port) + "; moving there");
    loop_.StartRoutine(MoveAfterFrame(address, port), this);
}

engine::Routine HeadlessBot::MoveAfterFrame(std::string address, int port) {
    co_await engine::NextFrame();
    // A move is not the end of the search: a lost connection on the way
    // searches again through the fallback.
    if (stage == Stage::InMatch) stage = Stage::Joined;
    serverPort = port;
    client_.MoveTo(address, port);
}

void HeadlessBot::OnMatchGone(const std::string& id) {
    ++matchesGone;
    Say("match " + id + " is gone; searching again");
}

void HeadlessBot::OnSeatTicketRefused() {
    ++ticketsRefused;
    // Not seated here: search from this process instead.
    if (protocol::HokmPlayer* p = client_.Player()) Join(*p);
}

void HeadlessBot::OnMatchmakingStatus(int playersInRoom, const std::array<std::string, 4>& usernames,
                                      const std::array<int, 4>&) {
    std::string line = "waiting room " + std::to_string(playersInRoom) + "/4:";
    for (const auto& n : usernames) line += " [" + n + "]";
    Say(line);
}

void HeadlessBot::OnMatchFound(const std::string& id, int playerIndex, int, const std::array<std::string, 4>& usernames,
                               const std::array<int, 4>&) {
    matchId = id;
    seat = playerIndex;
    if (matchFoundAt < 0) matchFoundAt = loop_.Time().realtime;
    if (joinedAt_ >= 0 && matchWaitSeconds < 0) matchWaitSeconds = loop_.Time().realtime - joinedAt_;
    names_ = usernames;
    deals.Reset(id);
    stage = Stage::InMatch;
    Say("match " + id + " found; I am seat " + std::to_string(seat) + " (" + usernames[seat] + ")");
    loop_.StartRoutine(LoadAfterDelay(), this);
}

engine::Routine HeadlessBot::LoadAfterDelay() {
    co_await engine::Wait(options_.loadSeconds);
    if (protocol::HokmPlayer* p = client_.Player()) p->RequestGameplayLoaded();
}

void HeadlessBot::OnGameplayLoadCountdown(int value) { lastCountdown = value; }

void HeadlessBot::OnGameStarted() {
    if (gameStartedAt < 0) gameStartedAt = loop_.Time().realtime;
}

void HeadlessBot::OnHakemSelected(int hakemIndex) {
    Say("hakem is seat " + std::to_string(hakemIndex) + " (" + names_[hakemIndex & 3] + ")");
}

void HeadlessBot::OnNewRoundStarted(int hakemIndex) {
    // The cards of a finished round are gone; the deal starts over.
    hand_.clear();
    deals.OnNewRoundStarted(hakemIndex);
    Say("new round, hakem seat " + std::to_string(hakemIndex));
}

void HeadlessBot::OnHokmSelectionStarted(int hakemIndex, int) {
    if (hakemIndex == seat && !options_.letTimeRunOut) loop_.StartRoutine(ChooseHokmAfterThinking(), this);
}

engine::Routine HeadlessBot::ChooseHokmAfterThinking() {
    co_await engine::Wait(options_.thinkSeconds);
    // The suit with the most cards among the first five.
    std::array<int, 4> count{};
    for (int c : hand_) ++count[rules::SuitOfCard(c)];
    int best = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
    if (protocol::HokmPlayer* p = client_.Player()) p->RequestSelectHokm(best);
}

void HeadlessBot::OnHokmSelected(int suit) { Say(std::string("trump is ") + rules::SuitSymbol(suit)); }

void HeadlessBot::OnCardDealt(int owner, int cardId, bool isOwnerCard) {
    if (firstCardAt < 0) firstCardAt = loop_.Time().realtime;
    deals.OnCardDealt(owner, cardId);
    bool mine = owner == seat;
    if (mine != isOwnerCard) Violation("dealt card owner flag does not match the seat");
    if (!mine) {
        if (cardId != -1) Violation("saw the id of a card dealt to seat " + std::to_string(owner));
        return;
    }
    if (!rules::IsCardId(cardId)) {
        Violation("own dealt card without a valid id");
        return;
    }
    if (InHand(cardId)) Violation("same card dealt twice");
    hand_.push_back(cardId);
}

void HeadlessBot::OnTurnStarted(int turnPlayerIndex, float, const std::vector<int>& legalCards) {
    ++turnSerial_;
    turnSeat_ = turnPlayerIndex;
    if (turnPlayerIndex != seat) {
        if (!legalCards.empty()) Violation("received the legal cards of seat " + std::to_string(turnPlayerIndex));
        return;
    }
    for (int c : legalCards)
        if (!InHand(c)) Violation("a legal card that is not in my hand");
    if (options_.letTimeRunOut || legalCards.empty()) return;
    loop_.StartRoutine(PlayAfterThinking(turnSerial_, legalCards), this);
}

engine::Routine HeadlessBot::PlayAfterThinking(int turnSerial, std::vector<int> legalCards) {
    co_await engine::Wait(options_.thinkSeconds - options_.thinkJitterSeconds * random_.Value());
    if (turnSerial != turnSerial_ || turnSeat_ != seat) co_return;  // the turn has passed meanwhile
    int card = legalCards[static_cast<size_t>(random_.Range(0, static_cast<int>(legalCards.size())))];
    if (protocol::HokmPlayer* p = client_.Player()) p->RequestPlayCard(card);
}

void HeadlessBot::OnTurnTimer(int, float, float) {
    if (!options_.timerLatency) return;
    net::Connection* c = client_.ServerConnection();
    if (!c || c->lastStampNanos < 0) return;
    options_.timerLatency->Add(static_cast<double>(c->lastReceiveNanos - c->lastStampNanos) / 1e6);
}

void HeadlessBot::OnCardPlayed(int playedBy, int cardId) {
    deals.OnCardPlayed(playedBy, cardId);
    if (!rules::IsCardId(cardId)) Violation("a played card without a valid id");
    if (playedBy == seat) {
        if (!InHand(cardId)) Violation("my played card was not in my hand");
        hand_.erase(std::remove(hand_.begin(), hand_.end(), cardId), hand_.end());
        if (options_.letTimeRunOut) ++cardsPlayedForMe;
        else ++cardsPlayedByMe;
    } else if (InHand(cardId)) {
        Violation("another seat played a card from my hand");
    }
    Say("seat " + std::to_string(playedBy) + " plays " + rules::CardName(cardId));
}

void HeadlessBot::OnTrickFinished(int winner, int, int team0Score, int team1Score) {
    ++tricksSeen;
    Say("trick to seat " + std::to_string(winner) + "; tricks " + std::to_string(team0Score) + ":" +
        std::to_string(team1Score));
    if (options_.disconnectAfterTricks >= 0 && tricksSeen >= options_.disconnectAfterTricks) {
        Say("leaving the match on purpose");
        Disconnect();
    }
}

void HeadlessBot::OnRoundFinished(int winnerTeamIndex, int team0Rounds, int team1Rounds) {
    roundsWon_ = {team0Rounds, team1Rounds};
    Say("round to team " + std::to_string(winnerTeamIndex) + "; rounds " + std::to_string(team0Rounds) + ":" +
        std::to_string(team1Rounds));
}

void HeadlessBot::OnSyncCurrentGameState(int hakemIndex, int, int, const std::vector<int>& ownHand, const std::array<int, 4>&,
                                         int, int, int currentTurnPlayerIndex) {
    deals.OnSnapshot(hakemIndex);
    hand_ = ownHand;
    syncedHand = ownHand;
    turnSeat_ = currentTurnPlayerIndex;
    Say("joined late: " + std::to_string(ownHand.size()) + " cards in hand");
}

void HeadlessBot::OnMatchFinished(int winnerTeamIndex, int team0MatchScore, int team1MatchScore) {
    winnerTeam = winnerTeamIndex;
    matchScore = {team0MatchScore, team1MatchScore};
    stage = Stage::Finished;
    deals.OnMatchFinished();
    if (deals.outcome != protocol::DealVerifier::Outcome::Verified)
        Violation("deal check: " + (deals.problems.empty() ? std::string("not done") : deals.problems.front()));
    Say("match finished: team " + std::to_string(winnerTeamIndex) + " wins " + std::to_string(team0MatchScore) +
        ":" + std::to_string(team1MatchScore));
    CheckTrafficForTokens();
}

void HeadlessBot::OnHakemSelectionCard(int targetPlayerIndex, int cardId, int, int) {
    deals.OnHakemSelectionCard(targetPlayerIndex, cardId);
}

void HeadlessBot::OnDealCommitment(int round, const std::string& commitment) { deals.OnCommitment(round, commitment); }

void HeadlessBot::OnDealSeedsRevealed(const std::vector<int>& rounds, const std::vector<std::string>& seeds) {
    // A seed before the winning round is over would reveal the cards in play.
    if (std::max(roundsWon_[0], roundsWon_[1]) < rules::HokmCore::MatchWinScore)
        Violation("deal seeds revealed before the match was won");
    deals.OnSeedsRevealed(rounds, seeds);
    Say("deal seeds revealed for " + std::to_string(rounds.size()) + " decks");
}

}  // namespace loadtest
