/*
 * Plays matches as a scripted client, driven by the messages the server sends. OnLocalPlayerReady
 * asks for a seat, the match found message starts the loading report, and the turn and trump
 * messages start coroutines that answer after a think time. Handlers and coroutines share the
 * hand, the seat and the turn counters, so a coroutine reads that state, and fetches the player
 * object, only after its wait. What arrives is compared with this state and much of it is passed
 * to the deal verifier; contradictions are collected as violations and do not stop the bot. The
 * stage decides whether a lost connection leads to a new search or ends the bot.
 */
#include "loadtest/HeadlessBot.h"

#include <algorithm>

#include "engine/Log.h"
#include "net/Transport.h"
#include "rules/HokmCard.h"
#include "rules/HokmCore.h"

namespace loadtest {

HeadlessBot::HeadlessBot(engine::MainLoop& loop, net::Transport& transport, HeadlessBotOptions options)
    : loop_(loop), options_(std::move(options)), client_(transport, this) {
    // The callback holds this bot's address, so the bot must stay where it was built; copying is
    // deleted for the class.
    client_.onDisconnected = [this] { OnLost(); };
}

// The routines are started with this bot as owner and use its members after their waits. One that
// woke after the bot was gone would touch freed memory, so they are stopped before the members are
// destroyed.
HeadlessBot::~HeadlessBot() { loop_.Routines().StopAllOf(this); }

// On failure the stage is Failed and false is returned; the error text is left to StartClient.
bool HeadlessBot::Start(const std::string& host, int port, std::string& error) {
    // Has to be set before StartClient, which opens the connection.
    client_.clientSourceAddress = options_.sourceAddress;
    // Remembers the first server, because serverPort and the connection change when the bot
    // follows a ticket. Host and port go together: with an empty fallback host, a fallback port
    // given alone is overwritten.
    if (options_.fallbackHost.empty()) {
        options_.fallbackHost = host;
        options_.fallbackPort = port;
    }
    serverPort = port;
    if (!client_.StartClient(host, port, error)) {
        stage = Stage::Failed;
        return false;
    }
    // The connection is used without a null check, so this must stay behind a successful
    // StartClient. The bytes go into this bot's own traffic buffer.
    if (options_.captureTraffic) client_.ServerConnection()->captureInput = &traffic;
    return true;
}

void HeadlessBot::Disconnect() {
    // Set before the client stops, so that OnLost, should the stop lead to it, sees a wanted
    // departure and does not search again.
    stage = Stage::Left;
    client_.StopClient();
}

void HeadlessBot::Violation(const std::string& what) {
    // Keeps the first 20 and drops the rest, so a fault repeated on every message cannot grow the
    // list without end.
    if (violations.size() < 20) violations.push_back(what);
}

void HeadlessBot::Say(const std::string& line) {
    if (options_.narrate) options_.narrate(line);
}

std::string HeadlessBot::NameOf(int s) const { return IsSeat(s) ? names_[s] : "?"; }

bool HeadlessBot::InHand(int cardId) const { return std::find(hand_.begin(), hand_.end(), cardId) != hand_.end(); }

void HeadlessBot::CheckTrafficForTokens() {
    // An empty marker would match at the first byte of any traffic, so it switches the check off.
    // One call adds at most one violation, however often the marker occurs.
    if (options_.tokenMarker.empty() || traffic.empty()) return;
    auto it = std::search(traffic.begin(), traffic.end(), options_.tokenMarker.begin(), options_.tokenMarker.end());
    if (it != traffic.end()) Violation("a session token arrived in the traffic");
}

// Only a bot in stage Joined searches again; a loss while still connecting or during a match ends
// in Failed.
void HeadlessBot::OnLost() {
    if (stage == Stage::Finished || stage == Stage::Left) return;
    // Lost while searching (or on the way to the seat's process): search
    // again where new connections go; a match in play is not searched again.
    if (stage == Stage::Joined && searchesAgain < options_.searchRetries) {
        // Counted before the attempt. With searchRetries at 3, three losses are followed by a new
        // search and the fourth gives Failed. A Restart that fails at once also ends in Failed,
        // without using the remaining tries.
        ++searchesAgain;
        // A ticket left over from an interrupted move would make OnLocalPlayerReady present it to
        // the fallback server instead of joining afresh.
        ticket_.clear();
        std::string error;
        Say("server lost while searching; searching again");
        serverPort = options_.fallbackPort;
        if (client_.Restart(options_.fallbackHost, options_.fallbackPort, error)) return;
    }
    stage = Stage::Failed;
}

// Runs for the first connection and again after a move or a new search. A waiting ticket goes
// before the private role, since the seat already exists and a second join would ask for another.
void HeadlessBot::OnLocalPlayerReady(protocol::HokmPlayer& player) {
    player.recordGameplayLoadData = options_.recordGameplayLoadData;
    if (!ticket_.empty()) {
        // Moved to the process that holds the seat: present its ticket.
        player.RequestPresentSeatTicket(ticket_, options_.username, options_.selectedCharacter, options_.userId,
                                        options_.token);
        // A ticket is presented once; the next player object joins the normal way unless a new
        // ticket has come.
        ticket_.clear();
        return;
    }
    // Set only the first time, so the measured wait includes moves and repeated searches.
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
            // Returns before the stage becomes Joined, so a connection lost while waiting for the
            // code is not searched again.
            if (options_.privateCode.empty()) return;  // JoinPrivateTable sends it later
            player.RequestJoinPrivateTable(options_.privateCode, options_.username, options_.selectedCharacter,
                                           options_.userId, options_.token);
            break;
    }
    stage = Stage::Joined;
}

void HeadlessBot::JoinPrivateTable(const std::string& code) {
    // Stored before the player is looked up, so a guest that connects later, or again after a lost
    // server, joins with the same code.
    options_.privateCode = code;
    protocol::HokmPlayer* p = client_.Player();
    if (!p) return;  // OnLocalPlayerReady sends it
    p->RequestJoinPrivateTable(code, options_.username, options_.selectedCharacter, options_.userId, options_.token);
    stage = Stage::Joined;
}

void HeadlessBot::On(const protocol::TargetPrivateTableCreated& call) {
    privateCode = call.code;
    Say("private table " + call.code + " created");
    if (options_.onPrivateCode) options_.onPrivateCode(call.code);
}

void HeadlessBot::On(const protocol::TargetPrivateTableRefused& call) {
    refusals.push_back(call.reason);
    Say("private table refused: reason " + std::to_string(call.reason) + ", retry after " +
        std::to_string(call.retryAfterSeconds) + " s");
    // Other refusals are only recorded and leave the stage as it is.
    if (call.reason == static_cast<int>(protocol::PrivateTableRefusal::TableClosed)) stage = Stage::Failed;
}

void HeadlessBot::On(const protocol::TargetPrivateTableSeats& call) {
    privateCode = call.code;
    tableSeats = call.usernames;
    int seated = 0;
    for (const std::string& n : call.usernames) seated += n.empty() ? 0 : 1;
    Say("private table " + call.code + ": " + std::to_string(seated) + " seated");
    // Seat lists can arrive repeatedly, and startRequestedAt lets only one of them start the game.
    // With startWhenSeated at 2, the names "a", "b" and two empty ones count as 2 seated and
    // trigger the request.
    if (options_.privateRole != PrivateRole::Host || startRequestedAt >= 0 || seated < options_.startWhenSeated) return;
    if (protocol::HokmPlayer* p = client_.Player()) {
        // Stamped only when there is a player to send through; otherwise the next seat list tries
        // again.
        startRequestedAt = loop_.Time().realtime;
        p->RequestStartPrivateTable();
    }
}

// Serves both a first search and the one after a refused ticket. Going back to Joined also makes a
// later loss eligible for a new search.
void HeadlessBot::Join(protocol::HokmPlayer& player) {
    player.RequestJoinMatchmaking(options_.username, options_.selectedCharacter, options_.userId, options_.token);
    stage = Stage::Joined;
    if (joinedAt_ < 0) joinedAt_ = loop_.Time().realtime;
}

void HeadlessBot::On(const protocol::TargetSeatElsewhere& call) {
    ++moves;
    // Must be in place before the move, because OnLocalPlayerReady looks for it on the new
    // connection.
    ticket_ = call.ticket;
    Say("seat held by " + call.address + ":" + std::to_string(call.port) + "; moving there");
    loop_.StartRoutine(MoveAfterFrame(call.address, call.port), this);
}

// The address is taken by value: the routine outlives the handler that started it, and a reference
// into the message could dangle after the wait.
engine::Routine HeadlessBot::MoveAfterFrame(std::string address, int port) {
    co_await engine::NextFrame();
    // A move is not the end of the search: a lost connection on the way
    // searches again through the fallback.
    if (stage == Stage::InMatch) stage = Stage::Joined;
    serverPort = port;
    client_.MoveTo(address, port);
}

// Counts and narrates only; no request is sent from here.
void HeadlessBot::On(const protocol::TargetMatchGone& call) {
    ++matchesGone;
    Say("match " + call.matchId + " is gone; searching again");
}

void HeadlessBot::On(const protocol::TargetSeatTicketRefused&) {
    ++ticketsRefused;
    // Not seated here: search from this process instead.
    if (protocol::HokmPlayer* p = client_.Player()) Join(*p);
}

void HeadlessBot::On(const protocol::TargetMatchmakingStatus& call) {
    std::string line = "waiting room " + std::to_string(call.playersInRoom) + "/4:";
    for (const auto& n : call.usernames) line += " [" + n + "]";
    Say(line);
}

void HeadlessBot::On(const protocol::TargetMatchFound& call) {
    // Tested before any state changes, because the seat is used below as an index into the four
    // names.
    if (!IsSeat(call.assignedPlayerIndex)) {
        // Nothing of this bot's match can be followed from a seat outside the table.
        Violation("match found with seat " + std::to_string(call.assignedPlayerIndex) + ", outside 0..3");
        if (!warnedBadSeat_)
            engine::Log::Warning("[LoadTest] " + options_.username + ": match found with seat " +
                                 std::to_string(call.assignedPlayerIndex) + ", outside 0..3; ignored");
        warnedBadSeat_ = true;
        return;
    }
    const std::string& id = call.assignedMatchId;
    matchId = id;
    seat = call.assignedPlayerIndex;
    // Both figures keep the first match found. Joined at 3.0 and found at 7.5 gives a wait of 4.5
    // s, and a later match found message does not change it.
    if (matchFoundAt < 0) matchFoundAt = loop_.Time().realtime;
    if (joinedAt_ >= 0 && matchWaitSeconds < 0) matchWaitSeconds = loop_.Time().realtime - joinedAt_;
    names_ = call.usernames;
    // Starts the verifier on this match before its deal messages are fed in.
    deals.Reset(id);
    stage = Stage::InMatch;
    Say("match " + id + " found; I am seat " + std::to_string(seat) + " (" + names_[seat] + ")");
    loop_.StartRoutine(LoadAfterDelay(), this);
}

engine::Routine HeadlessBot::LoadAfterDelay() {
    co_await engine::Wait(options_.loadSeconds);
    // Fetched after the wait, as the connection may have gone in the meantime; then no report is
    // sent.
    if (protocol::HokmPlayer* p = client_.Player()) p->RequestGameplayLoaded();
}

void HeadlessBot::On(const protocol::TargetGameplayLoadCountdown& call) { lastCountdown = call.value; }

void HeadlessBot::On(const protocol::TargetGameStarted&) {
    if (gameStartedAt < 0) gameStartedAt = loop_.Time().realtime;
}

void HeadlessBot::On(const protocol::TargetHakemSelected& call) {
    Say("hakem is seat " + std::to_string(call.hakemIndex) + " (" + NameOf(call.hakemIndex) + ")");
}

void HeadlessBot::On(const protocol::TargetNewRoundStarted& call) {
    // The cards of a finished round are gone; the deal starts over.
    hand_.clear();
    // With the old hand still in place, a card dealt again in the new round would be reported as
    // dealt twice.
    deals.On(call);
    Say("new round, hakem seat " + std::to_string(call.hakemIndex));
}

void HeadlessBot::On(const protocol::TargetHokmSelectionStarted& call) {
    // Only the hakem answers. A bot that lets its time run out stays silent here as well.
    if (call.hakemIndex == seat && !options_.letTimeRunOut) loop_.StartRoutine(ChooseHokmAfterThinking(), this);
}

engine::Routine HeadlessBot::ChooseHokmAfterThinking() {
    co_await engine::Wait(options_.thinkSeconds);
    // The suit with the most cards among the first five.
    std::array<int, 4> count{};
    // The hand is read after the wait, so cards that arrived during it are counted too.
    for (int c : hand_) ++count[rules::SuitOfCard(c)];
    // The first maximum wins, so a tie goes to the lower suit number: counts of 1, 2, 2, 0 choose
    // suit 1. An empty hand chooses suit 0.
    int best = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
    if (protocol::HokmPlayer* p = client_.Player()) p->RequestSelectHokm(best);
}

void HeadlessBot::On(const protocol::TargetHokmSelected& call) { Say(std::string("trump is ") + rules::SuitSymbol(call.suit)); }

void HeadlessBot::On(const protocol::TargetCardDealt& call) {
    if (firstCardAt < 0) firstCardAt = loop_.Time().realtime;
    deals.On(call);
    const int owner = call.ownerPlayerIndex, cardId = call.visibleCardId;
    bool mine = owner == seat;
    // The server's owner flag and the seat number must agree; the seat decides how the card is
    // treated below.
    if (mine != call.isOwnerCard) Violation("dealt card owner flag does not match the seat");
    if (!mine) {
        // Another seat's card must arrive with -1 in place of its id.
        if (cardId != -1) Violation("saw the id of a card dealt to seat " + std::to_string(owner));
        return;
    }
    if (!rules::IsCardId(cardId)) {
        Violation("own dealt card without a valid id");
        // An invalid id is kept out of the hand, where ChooseHokmAfterThinking would turn it into
        // an array index.
        return;
    }
    if (InHand(cardId)) Violation("same card dealt twice");
    hand_.push_back(cardId);
}

void HeadlessBot::On(const protocol::TargetTurnStarted& call) {
    const int turnPlayerIndex = call.turnPlayerIndex;
    const std::vector<int>& legalCards = call.legalCards;
    // Raised for every seat's turn, not just this bot's, so that a play still waiting from an
    // earlier turn can tell that it is outdated.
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
    // With 0.5 s of thinking and 0.2 s of jitter, a random value of 0.5 gives a wait of 0.4 s.
    co_await engine::Wait(options_.thinkSeconds - options_.thinkJitterSeconds * random_.Value());
    // A play started at serial 7 is dropped once turn 8 has begun. The seat is compared too,
    // because a state snapshot changes turnSeat_ without raising the serial.
    if (turnSerial != turnSerial_ || turnSeat_ != seat) co_return;  // the turn has passed meanwhile
    // The list is not empty, since the turn handler starts no routine without legal cards. The
    // index relies on Range leaving out its upper bound.
    int card = legalCards[static_cast<size_t>(random_.Range(0, static_cast<int>(legalCards.size())))];
    if (protocol::HokmPlayer* p = client_.Player()) p->RequestPlayCard(card);
}

void HeadlessBot::On(const protocol::TargetTurnTimer&) {
    if (!options_.timerLatency) return;
    net::Connection* c = client_.ServerConnection();
    // A negative stamp means that no batch stamp is known, so there is nothing to measure from.
    if (!c || c->lastStampNanos < 0) return;
    // Nanoseconds to milliseconds: a difference of 2,500,000 is added as 2.5. The result means
    // something only if both stamps come from the same clock.
    options_.timerLatency->Add(static_cast<double>(c->lastReceiveNanos - c->lastStampNanos) / 1e6);
}

void HeadlessBot::On(const protocol::TargetCardPlayed& call) {
    deals.On(call);
    const int playedBy = call.playedByPlayerIndex, cardId = call.cardId;
    if (!rules::IsCardId(cardId)) Violation("a played card without a valid id");
    if (playedBy == seat) {
        // Must come before the erase, which would remove the evidence.
        if (!InHand(cardId)) Violation("my played card was not in my hand");
        hand_.erase(std::remove(hand_.begin(), hand_.end(), cardId), hand_.end());
        // A bot with letTimeRunOut sends no card, so a card played from its seat was the server's
        // choice.
        if (options_.letTimeRunOut) ++cardsPlayedForMe;
        else ++cardsPlayedByMe;
    } else if (InHand(cardId)) {
        Violation("another seat played a card from my hand");
    }
    Say("seat " + std::to_string(playedBy) + " plays " + rules::CardName(cardId));
}

void HeadlessBot::On(const protocol::TargetTrickFinished& call) {
    ++tricksSeen;
    Say("trick to seat " + std::to_string(call.winnerPlayerIndex) + "; tricks " + std::to_string(call.team0Score) +
        ":" + std::to_string(call.team1Score));
    // Tricks are counted across rounds and never reset. A value of 0 or 1 leaves after the first
    // trick, a negative one stays to the end.
    if (options_.disconnectAfterTricks >= 0 && tricksSeen >= options_.disconnectAfterTricks) {
        Say("leaving the match on purpose");
        Disconnect();
    }
}

void HeadlessBot::On(const protocol::TargetRoundFinished& call) {
    // Kept for the seed check, which needs to know whether a team has already won the match.
    roundsWon_ = {call.team0Rounds, call.team1Rounds};
    Say("round to team " + std::to_string(call.winnerTeamIndex) + "; rounds " + std::to_string(call.team0Rounds) +
        ":" + std::to_string(call.team1Rounds));
}

void HeadlessBot::On(const protocol::TargetSyncCurrentGameState& call) {
    deals.On(call);
    // The snapshot replaces the hand instead of adding to it, so cards known from before do not
    // appear twice. It starts no play; that waits for a turn message.
    hand_ = call.ownHandCards;
    syncedHand = call.ownHandCards;
    turnSeat_ = call.currentTurnPlayerIndex;
    Say("joined late: " + std::to_string(call.ownHandCards.size()) + " cards in hand");
}

void HeadlessBot::On(const protocol::TargetMatchFinished& call) {
    winnerTeam = call.winnerTeamIndex;
    matchScore = {call.team0MatchScore, call.team1MatchScore};
    stage = Stage::Finished;
    // The verifier must see this last message before its outcome is read. Anything but Verified is
    // a violation, also a check that never ran, which is reported as "not done".
    deals.On(call);
    if (deals.outcome != protocol::DealVerifier::Outcome::Verified)
        Violation("deal check: " + (deals.problems.empty() ? std::string("not done") : deals.problems.front()));
    Say("match finished: team " + std::to_string(call.winnerTeamIndex) + " wins " +
        std::to_string(call.team0MatchScore) + ":" + std::to_string(call.team1MatchScore));
    CheckTrafficForTokens();
}

void HeadlessBot::On(const protocol::TargetHakemSelectionCard& call) { deals.On(call); }

void HeadlessBot::On(const protocol::TargetDealCommitment& call) { deals.On(call); }

void HeadlessBot::On(const protocol::TargetDealSeedsRevealed& call) {
    // A seed before the winning round is over would reveal the cards in play.
    if (std::max(roundsWon_[0], roundsWon_[1]) < rules::HokmCore::MatchWinScore)
        Violation("deal seeds revealed before the match was won");
    deals.On(call);
    Say("deal seeds revealed for " + std::to_string(call.rounds.size()) + " decks");
}

}  // namespace loadtest
