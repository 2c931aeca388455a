#pragma once
// The game's network manager. On the server: one HokmPlayer per connection,
// the directory of match rooms (waiting, active, and the room of each seated
// player), seating of joiners and test bots, the entry fee before a full room
// starts, routing of the match commands to the player's room, and clean-up
// when a connection ends. Server side only: the app's client side is
// menus::ClientNetwork, and protocol::HeadlessClient is a plain client.
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/MainLoop.h"
#include "engine/Random.h"
#include "engine/Sodium.h"
#include "net/NetworkManager.h"
#include "protocol/HokmPlayer.h"
#include "protocol/HokmServerOps.h"
#include "rules/BotPolicySettings.h"
#include "server/MatchEconomy.h"
#include "server/EmoteRelay.h"
#include "server/MatchQueue.h"
#include "server/MatchRoom.h"
#include "server/RecordFileWriter.h"
#include "server/PrivateTables.h"
#include "server/TestBotPlayerConfig.h"

namespace server {

class HokmNetworkManager : public net::NetworkManager, public protocol::HokmServerOps {
public:
    HokmNetworkManager(engine::MainLoop& loop, net::Transport& transport);
    ~HokmNetworkManager() override;

    // Configuration, with the constructor's defaults.
    bool enableTestBots = false;
    std::vector<TestBotPlayerConfig> testBots;
    std::vector<std::string> randomBotUsernames{"Bot Ali", "Bot Reza", "Bot Sara", "Bot Mina"};
    int minRandomBotCharacter = 1;
    int maxRandomBotCharacter = 6;
    // Seconds (real time) before each test bot takes its seat in a new room,
    // one after the other; 0 seats them all when the room is made. A delay
    // lets a searching player see the room fill.
    double botJoinSeconds = 0;
    // A player whose connection dropped during a match and who joins again
    // with the same session token within this many seconds (real time) takes
    // its seat back; 0 = never (a join is always a new search).
    double rejoinSeconds = 0;
    // The match economy service; nullptr means none (fees count as paid).
    MatchEconomy* economy = nullptr;
    // How the server plays bots, left seats and timed-out seats; nullptr
    // (or all "rules") is the engine's fixed policy. Not owned.
    const rules::BotPolicySettings* botPolicy = nullptr;
    // Each room writes its finished match's record here; empty: no records.
    std::string recordsDir;
    // When set, every record is signed with the Ed25519 key of this seed.
    std::optional<engine::Bytes32> recordsSigningSeed;
    // The writer of the records; made with the first room that keeps one.
    RecordFileWriter* RecordWriter() const { return recordWriter_.get(); }
    // Matchmaking shared with other processes; nullptr: this process matches
    // alone, with its own waiting rooms. Not owned.
    MatchQueue* sharedQueue = nullptr;

    // The directory. Rooms are owned by rooms_; these index them.
    std::vector<MatchRoom*> waitingRooms;
    std::map<std::string, MatchRoom*> activeRooms;
    std::unordered_map<protocol::HokmPlayer*, MatchRoom*> playerRooms;

    // protocol::HokmServerOps: each command to the manager's step for it.
    using protocol::HokmServerOps::On;
    void On(protocol::HokmPlayer& p, const protocol::CmdJoinMatchmaking&) override { JoinMatchmaking(&p); }
    void On(protocol::HokmPlayer& p, const protocol::CmdCancelMatchmaking&) override { CancelMatchmaking(&p); }
    void On(protocol::HokmPlayer& p, const protocol::CmdGameplayLoaded&) override { PlayerGameplayLoaded(&p); }
    void On(protocol::HokmPlayer& p, const protocol::CmdSelectHokm& c) override { PlayerSelectedHokm(&p, c.suit); }
    void On(protocol::HokmPlayer& p, const protocol::CmdPlayCard& c) override { PlayerPlayCard(&p, c.cardId); }
    void On(protocol::HokmPlayer& p, const protocol::CmdCreatePrivateTable&) override { CreatePrivateTable(&p); }
    void On(protocol::HokmPlayer& p, const protocol::CmdJoinPrivateTable& c) override { JoinPrivateTable(&p, c.code); }
    void On(protocol::HokmPlayer& p, const protocol::CmdSwapPrivateSeats& c) override {
        SwapPrivateSeats(&p, c.seatA, c.seatB);
    }
    void On(protocol::HokmPlayer& p, const protocol::CmdStartPrivateTable&) override { StartPrivateTable(&p); }
    void On(protocol::HokmPlayer& p, const protocol::CmdSendEmote& c) override { SendEmote(&p, c.emoteId); }
    void On(protocol::HokmPlayer& p, const protocol::CmdPresentSeatTicket& c) override {
        PresentSeatTicket(&p, c.ticket);
    }

    // The match commands.
    void JoinMatchmaking(protocol::HokmPlayer* player);
    void CancelMatchmaking(protocol::HokmPlayer* player);
    void PlayerGameplayLoaded(protocol::HokmPlayer* player);
    void PlayerSelectedHokm(protocol::HokmPlayer* player, int suit);
    void PlayerPlayCard(protocol::HokmPlayer* player, int cardId);
    // Private tables (PrivateTables) and emotes (EmoteRelay).
    void CreatePrivateTable(protocol::HokmPlayer* player);
    void JoinPrivateTable(protocol::HokmPlayer* player, const std::string& code);
    void SwapPrivateSeats(protocol::HokmPlayer* player, int seatA, int seatB);
    void StartPrivateTable(protocol::HokmPlayer* player);
    void SendEmote(protocol::HokmPlayer* player, int emoteId);
    // Private tables and emotes with their settings (server.private_*, server.emote_*).
    void ConfigurePrivateTables(const PrivateTableSettings& settings);
    PrivateTables& Tables() { return *privateTables_; }
    EmoteRelay& Emotes() { return emotes_; }
    // For private tables: a new room that no joiner finds (not waiting), to
    // be seated by the caller, then StartFullRoom: from there it is an
    // ordinary room (entry fee, match, settlement).
    MatchRoom* OpenRoom();
    void StartFullRoom(MatchRoom* room);
    // A one-time seat ticket from another process (the join values are stored).
    void PresentSeatTicket(protocol::HokmPlayer* player, const std::string& ticket);

    // For the shared queue: the waiting room of a match the queue placed on
    // this process (made with that id and its test bots on first use; nullptr
    // when the match is no longer waiting), seating a player in it, and
    // serving the seats of players who never came.
    MatchRoom* HostedRoom(const std::string& matchId);
    bool SeatInHostedRoom(protocol::HokmPlayer* player, MatchRoom* room);
    void FillWithBotsAndStart(MatchRoom* room);
    // A placed room nobody came to leaves the waiting rooms (and is dropped).
    void ReleaseHostedRoom(MatchRoom* room);
    // A returning player takes its running seat back (see rejoinSeconds).
    bool RejoinSeat(protocol::HokmPlayer* player) { return TryRejoin(player); }
    MatchRoom* GetRoomByMatchId(const std::string& matchId) const;
    MatchRoom* FindOrCreateWaitingRoom();
    void AddTestBotsToRoom(MatchRoom& room);
    // One of the names drawn uniformly (trimmed, blanks left out; "Test Bot"
    // when none is left).
    std::string GetRandomBotUsername();
    void RemovePlayerFromAnyRoom(protocol::HokmPlayer* player);

    // Stopping the server. BeginDrain refuses every new search (the
    // connection is closed with a logged reason), sends the players of rooms
    // still filling back out, and lets matches in play run on; a charge that
    // ends during the drain gives its fees back instead of starting.
    // RefundUnfinishedMatches then stops every match still in play and gives
    // its fees back; it returns how many.
    void BeginDrain();
    bool Draining() const { return draining_; }
    size_t MatchesInPlay() const;
    size_t ChargesPending() const;
    size_t RefundUnfinishedMatches();

    // Every room the server holds, running or not (for status output).
    size_t RoomCount() const { return rooms_.size(); }
    size_t FinishedMatches() const { return finishedMatches_; }

protected:
    void OnServerAddPlayer(net::Connection& connection) override;
    void OnServerDisconnect(net::Connection& connection) override;

private:
    bool CheckServerActive(const char* operation) const;
    // Seats of running matches whose player dropped, by session token.
    struct DepartedSeat {
        MatchRoom* room;
        int seat;
        double leftAt;
    };
    void RememberDepartedSeat(protocol::HokmPlayer* player, MatchRoom* room);
    bool TryRejoin(protocol::HokmPlayer* player);
    engine::Routine StartMatchAfterEntryFee(MatchRoom* room);
    // A full room leaves the waiting list and starts once its fee is paid.
    void StartIfFull(MatchRoom* room);
    // One bot into the room's lowest free seat, with a name and a character
    // nobody at the table has while the lists allow it.
    void SeatOneBot(MatchRoom& room);
    std::string DrawBotUsername(const std::vector<std::string>& taken);
    engine::Routine SeatBotsLater(MatchRoom* room);
    void ReleaseUnstartedRoom(MatchRoom* room);
    // Drops finished rooms and rooms nobody can use any more (LateUpdate).
    void DropSpentRooms();
    bool IsSpent(const MatchRoom& room) const;
    void Forget(MatchRoom* room);

    engine::MainLoop& loop_;
    engine::Random random_;
    // Declared before the rooms: it outlives every room that hands it a record.
    std::unique_ptr<RecordFileWriter> recordWriter_;
    std::list<std::unique_ptr<MatchRoom>> rooms_;
    int sweepHandler_ = 0;
    double lastSweep_ = -1.0;
    size_t finishedMatches_ = 0;
    bool draining_ = false;
    std::unordered_map<std::string, DepartedSeat> departedSeats_;
    std::unique_ptr<PrivateTables> privateTables_;
    EmoteRelay emotes_;
};

}  // namespace server
