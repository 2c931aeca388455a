#pragma once
// Every remote call of the match protocol, declared once: its id on the wire,
// its name for logs and its arguments in wire order (net/WireRecord.h). The
// writer, the reader, the log name and the dispatch all follow from these
// records; adding a call is one record here (or in PrivateTableCalls.h), one
// entry in the lists at the end of this file and the handlers that care.
// Plain data, below the rules: the engine tells its room events as these
// records (rules/MatchRoomOps.h).
//
// Commands (Cmd...) go from the owning client to its player object on the
// server; targeted calls (Target...) go from the server to the one client
// that owns the object. Never renumber: both ends must agree.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/PrivateTableCalls.h"

namespace protocol {

// ---- commands ----

struct CmdJoinMatchmaking {
    // kId selects the record on arrival and kName labels it in logs; neither is passed to Fields,
    // so neither is part of the arguments.
    static constexpr uint16_t kId = 1;
    static constexpr const char* kName = "CmdJoinMatchmaking";
    // RequestJoinMatchmaking fills this struct by brace order, so moving a member here changes
    // which argument lands where: the two ints could swap without a compile error.
    std::string username;
    int selectedCharacter = 0;
    int userId = 0;
    std::string sessionToken;
    template <class F> void Fields(F&& field) {
        field("username", username);
        field("selectedCharacter", selectedCharacter);
        field("userId", userId);
        field("sessionToken", sessionToken);
    }
};

struct CmdCancelMatchmaking {
    static constexpr uint16_t kId = 2;
    static constexpr const char* kName = "CmdCancelMatchmaking";
    template <class F> void Fields(F&&) {}
};

struct CmdGameplayLoaded {
    static constexpr uint16_t kId = 3;
    static constexpr const char* kName = "CmdGameplayLoaded";
    template <class F> void Fields(F&&) {}
};

struct CmdSelectHokm {
    static constexpr uint16_t kId = 4;
    static constexpr const char* kName = "CmdSelectHokm";
    int suit = 0;
    template <class F> void Fields(F&& field) { field("suit", suit); }
};

struct CmdPlayCard {
    static constexpr uint16_t kId = 5;
    static constexpr const char* kName = "CmdPlayCard";
    int cardId = 0;
    template <class F> void Fields(F&& field) { field("cardId", cardId); }
};

// Presented on the process a TargetSeatElsewhere named: the one-time ticket
// and the same four values as a join (the ticket is bound to the token).
struct CmdPresentSeatTicket {
    static constexpr uint16_t kId = 10;
    static constexpr const char* kName = "CmdPresentSeatTicket";
    std::string ticket;
    std::string username;
    int selectedCharacter = 0;
    int userId = 0;
    std::string sessionToken;
    template <class F> void Fields(F&& field) {
        field("ticket", ticket);
        field("username", username);
        field("selectedCharacter", selectedCharacter);
        field("userId", userId);
        field("sessionToken", sessionToken);
    }
};

// ---- targeted calls ----

struct TargetMatchFound {
    static constexpr uint16_t kId = 100;
    static constexpr const char* kName = "TargetMatchFound";
    // On a client that records load data, all five values are copied to GameplayLoadData before
    // the listeners hear of the match.
    std::string assignedMatchId;
    int assignedPlayerIndex = 0;
    int assignedTeamIndex = 0;
    std::array<std::string, 4> usernames;
    std::array<int, 4> selectedCharacters{};
    template <class F> void Fields(F&& field) {
        field("assignedMatchId", assignedMatchId);
        field("assignedPlayerIndex", assignedPlayerIndex);
        field("assignedTeamIndex", assignedTeamIndex);
        field("usernames", usernames);
        field("selectedCharacters", selectedCharacters);
    }
};

struct TargetMatchmakingStatus {
    static constexpr uint16_t kId = 101;
    static constexpr const char* kName = "TargetMatchmakingStatus";
    int playersInRoom = 0;
    // Both arrays travel with four entries however full the room is: with playersInRoom at 2, four
    // names and four characters are still sent.
    std::array<std::string, 4> usernames;
    std::array<int, 4> selectedCharacters{};
    template <class F> void Fields(F&& field) {
        field("playersInRoom", playersInRoom);
        field("usernames", usernames);
        field("selectedCharacters", selectedCharacters);
    }
};

struct TargetGameplayLoadCountdown {
    static constexpr uint16_t kId = 102;
    static constexpr const char* kName = "TargetGameplayLoadCountdown";
    int value = 0;
    template <class F> void Fields(F&& field) { field("value", value); }
};

struct TargetGameStarted {
    static constexpr uint16_t kId = 103;
    static constexpr const char* kName = "TargetGameStarted";
    template <class F> void Fields(F&&) {}
};

struct TargetHakemSelectionCard {
    static constexpr uint16_t kId = 104;
    static constexpr const char* kName = "TargetHakemSelectionCard";
    int targetPlayerIndex = 0;
    int cardId = 0;
    int suit = 0;
    int rank = 0;
    // Four ints in a row take the same bytes in any order, so swapping two of these lines on one
    // end would still decode and only put values in the wrong members.
    template <class F> void Fields(F&& field) {
        field("targetPlayerIndex", targetPlayerIndex);
        field("cardId", cardId);
        field("suit", suit);
        field("rank", rank);
    }
};

struct TargetHakemSelected {
    static constexpr uint16_t kId = 105;
    static constexpr const char* kName = "TargetHakemSelected";
    int hakemIndex = 0;
    template <class F> void Fields(F&& field) { field("hakemIndex", hakemIndex); }
};

struct TargetHideHakemSelectionUI {
    static constexpr uint16_t kId = 106;
    static constexpr const char* kName = "TargetHideHakemSelectionUI";
    template <class F> void Fields(F&&) {}
};

struct TargetHokmSelectionStarted {
    static constexpr uint16_t kId = 107;
    static constexpr const char* kName = "TargetHokmSelectionStarted";
    int hakemIndex = 0;
    // An int, while the turn calls carry their times as floats; changing the type changes the
    // encoding and so must happen at both ends.
    int timeLimit = 0;
    template <class F> void Fields(F&& field) {
        field("hakemIndex", hakemIndex);
        field("timeLimit", timeLimit);
    }
};

struct TargetHokmSelected {
    static constexpr uint16_t kId = 108;
    static constexpr const char* kName = "TargetHokmSelected";
    int suit = 0;
    template <class F> void Fields(F&& field) { field("suit", suit); }
};

struct TargetCardDealt {
    static constexpr uint16_t kId = 109;
    static constexpr const char* kName = "TargetCardDealt";
    int ownerPlayerIndex = 0;
    int visibleCardId = 0;  // -1 for a card dealt to another seat
    bool isOwnerCard = false;
    template <class F> void Fields(F&& field) {
        field("ownerPlayerIndex", ownerPlayerIndex);
        field("visibleCardId", visibleCardId);
        field("isOwnerCard", isOwnerCard);
    }
};

struct TargetTurnStarted {
    static constexpr uint16_t kId = 110;
    static constexpr const char* kName = "TargetTurnStarted";
    int turnPlayerIndex = 0;
    float duration = 0;
    std::vector<int> legalCards;  // empty for every seat but the one on turn
    template <class F> void Fields(F&& field) {
        field("turnPlayerIndex", turnPlayerIndex);
        field("duration", duration);
        field("legalCards", legalCards);
    }
};

struct TargetTurnTimer {
    static constexpr uint16_t kId = 111;
    static constexpr const char* kName = "TargetTurnTimer";
    int turnPlayerIndex = 0;
    float remaining = 0;
    float max = 0;
    template <class F> void Fields(F&& field) {
        field("turnPlayerIndex", turnPlayerIndex);
        field("remaining", remaining);
        field("max", max);
    }
};

struct TargetCardPlayed {
    static constexpr uint16_t kId = 112;
    static constexpr const char* kName = "TargetCardPlayed";
    int playedByPlayerIndex = 0;
    int cardId = 0;
    template <class F> void Fields(F&& field) {
        field("playedByPlayerIndex", playedByPlayerIndex);
        field("cardId", cardId);
    }
};

struct TargetTrickFinished {
    static constexpr uint16_t kId = 113;
    static constexpr const char* kName = "TargetTrickFinished";
    int winnerPlayerIndex = 0;
    int winnerTeamIndex = 0;
    int team0Score = 0;
    int team1Score = 0;
    template <class F> void Fields(F&& field) {
        field("winnerPlayerIndex", winnerPlayerIndex);
        field("winnerTeamIndex", winnerTeamIndex);
        field("team0Score", team0Score);
        field("team1Score", team1Score);
    }
};

struct TargetRoundScoresUpdated {
    static constexpr uint16_t kId = 114;
    static constexpr const char* kName = "TargetRoundScoresUpdated";
    int team0Score = 0;
    int team1Score = 0;
    template <class F> void Fields(F&& field) {
        field("team0Score", team0Score);
        field("team1Score", team1Score);
    }
};

struct TargetRoundFinished {
    static constexpr uint16_t kId = 115;
    static constexpr const char* kName = "TargetRoundFinished";
    int winnerTeamIndex = 0;
    int team0Rounds = 0;
    int team1Rounds = 0;
    template <class F> void Fields(F&& field) {
        field("winnerTeamIndex", winnerTeamIndex);
        field("team0Rounds", team0Rounds);
        field("team1Rounds", team1Rounds);
    }
};

struct TargetSyncCurrentGameState {
    static constexpr uint16_t kId = 116;
    static constexpr const char* kName = "TargetSyncCurrentGameState";
    int hakemIndex = 0;
    int currentHokmSuit = 0;
    int phase = 0;
    // The hand may hold a varying number of cards up to the wire's array limit, while handCounts
    // must arrive with exactly four entries or the whole call is refused.
    std::vector<int> ownHandCards;
    std::array<int, 4> handCounts{};
    int team0TrickScore = 0;
    int team1TrickScore = 0;
    int currentTurnPlayerIndex = 0;
    // ownHandCards has a variable length, so the place of every later field depends on its count;
    // a wrong read there breaks all that follow.
    template <class F> void Fields(F&& field) {
        field("hakemIndex", hakemIndex);
        field("currentHokmSuit", currentHokmSuit);
        field("phase", phase);
        field("ownHandCards", ownHandCards);
        field("handCounts", handCounts);
        field("team0TrickScore", team0TrickScore);
        field("team1TrickScore", team1TrickScore);
        field("currentTurnPlayerIndex", currentTurnPlayerIndex);
    }
};

struct TargetNewRoundStarted {
    static constexpr uint16_t kId = 117;
    static constexpr const char* kName = "TargetNewRoundStarted";
    int hakemIndex = 0;
    template <class F> void Fields(F&& field) { field("hakemIndex", hakemIndex); }
};

struct TargetMatchFinished {
    static constexpr uint16_t kId = 118;
    static constexpr const char* kName = "TargetMatchFinished";
    int winnerTeamIndex = 0;
    int team0MatchScore = 0;
    int team1MatchScore = 0;
    template <class F> void Fields(F&& field) {
        field("winnerTeamIndex", winnerTeamIndex);
        field("team0MatchScore", team0MatchScore);
        field("team1MatchScore", team1MatchScore);
    }
};

struct TargetMatchScoreUpdated {
    static constexpr uint16_t kId = 119;
    static constexpr const char* kName = "TargetMatchScoreUpdated";
    int team0MatchScore = 0;
    int team1MatchScore = 0;
    template <class F> void Fields(F&& field) {
        field("team0MatchScore", team0MatchScore);
        field("team1MatchScore", team1MatchScore);
    }
};

// ---- verifiable deals (targeted calls 150-159) ----

// Sent to the loaded seats before a deck's first card is shown or dealt
// (round 0: the hakem-selection deck; then one per round), and again to a
// seat that loads late: SHA-256 of the deck's seed, the match id and the
// round (rules/DealLedger.h), as 64 hexadecimal digits.
struct TargetDealCommitment {
    static constexpr uint16_t kId = 150;
    static constexpr const char* kName = "TargetDealCommitment";
    int round = 0;
    std::string commitment;
    template <class F> void Fields(F&& field) {
        field("round", round);
        field("commitment", commitment);
    }
};

// Sent to the loaded seats at the match's end, right before the result:
// every deck's seed (64 hexadecimal digits), seeds[i] for rounds[i].
struct TargetDealSeedsRevealed {
    static constexpr uint16_t kId = 151;
    static constexpr const char* kName = "TargetDealSeedsRevealed";
    std::vector<int> rounds;
    std::vector<std::string> seeds;
    template <class F> void Fields(F&& field) {
        field("rounds", rounds);
        field("seeds", seeds);
    }
};

// ---- shared matchmaking (targeted calls 120-129) ----

// The seat found for this search (or the running seat to take back) is held
// by another process: connect to it directly and present the ticket there.
struct TargetSeatElsewhere {
    static constexpr uint16_t kId = 120;
    static constexpr const char* kName = "TargetSeatElsewhere";
    std::string address;
    int port = 0;
    std::string ticket;
    template <class F> void Fields(F&& field) {
        field("address", address);
        field("port", port);
        field("ticket", ticket);
    }
};

// The match this player returned to ended with the process that held it;
// the player is searching again.
struct TargetMatchGone {
    static constexpr uint16_t kId = 121;
    static constexpr const char* kName = "TargetMatchGone";
    std::string matchId;
    template <class F> void Fields(F&& field) { field("matchId", matchId); }
};

// The presented ticket is unknown, used, expired or not this player's; the
// player is not seated (a search from here is the way on).
struct TargetSeatTicketRefused {
    static constexpr uint16_t kId = 122;
    static constexpr const char* kName = "TargetSeatTicketRefused";
    template <class F> void Fields(F&&) {}
};

// The synchronized fields of a player object, in wire order. The session
// token is deliberately not among them: it never leaves the server.
struct HokmSyncFields {
    std::string matchId;
    // Until the server assigns a seat and a team, both stay at -1, which cannot be mistaken for
    // index 0.
    int playerIndex = -1;
    int teamIndex = -1;
    bool isInMatchmaking = false;
    bool isInMatch = false;
    // These three come from StoreJoinValues together, while the members above have a setter each.
    std::string username;
    int selectedCharacter = 0;
    int userId = 0;
    // All eight fields are written each time, so a receiver replaces its whole copy; there is no
    // partial update. A field added on one end only makes ReadRecord fail on the other, by missing
    // bytes or by bytes left over.
    template <class F> void Fields(F&& field) {
        field("matchId", matchId);
        field("playerIndex", playerIndex);
        field("teamIndex", teamIndex);
        field("isInMatchmaking", isInMatchmaking);
        field("isInMatch", isInMatch);
        field("username", username);
        field("selectedCharacter", selectedCharacter);
        field("userId", userId);
    }
};

// The name of a call id for logs; "unknown call" for an id no record has.
const char* HokmCallName(uint16_t callId);

}  // namespace protocol

// Every call, once, as X(Record). The player object's call tables
// (HokmPlayer.cpp), the server's command hooks (HokmServerOps.h) and the
// listeners' hooks (HokmPlayerListener.h) are made from these lists.
#define HOKM_COMMANDS(X)                                                                        \
    X(CmdJoinMatchmaking) X(CmdCancelMatchmaking) X(CmdGameplayLoaded) X(CmdSelectHokm)         \
    X(CmdPlayCard) X(CmdCreatePrivateTable) X(CmdJoinPrivateTable) X(CmdSwapPrivateSeats)       \
    X(CmdStartPrivateTable) X(CmdSendEmote) X(CmdPresentSeatTicket)

#define HOKM_TARGET_CALLS(X)                                                                    \
    X(TargetMatchFound) X(TargetMatchmakingStatus) X(TargetGameplayLoadCountdown)               \
    X(TargetGameStarted) X(TargetHakemSelectionCard) X(TargetHakemSelected)                     \
    X(TargetHideHakemSelectionUI) X(TargetHokmSelectionStarted) X(TargetHokmSelected)           \
    X(TargetCardDealt) X(TargetTurnStarted) X(TargetTurnTimer) X(TargetCardPlayed)              \
    X(TargetTrickFinished) X(TargetRoundScoresUpdated) X(TargetRoundFinished)                   \
    X(TargetSyncCurrentGameState) X(TargetNewRoundStarted) X(TargetMatchFinished)               \
    X(TargetMatchScoreUpdated) X(TargetPrivateTableCreated) X(TargetPrivateTableRefused)        \
    X(TargetPrivateTableSeats) X(TargetEmote) X(TargetDealCommitment) X(TargetDealSeedsRevealed) \
    X(TargetSeatElsewhere) X(TargetMatchGone) X(TargetSeatTicketRefused)
