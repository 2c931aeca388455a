#pragma once
// The networked player object of the match protocol: one per client
// connection, made on the server and mirrored on its client.
//
// Server side: holds the synchronized fields (written only here, copied to
// the owning client when they change) and the session token (never sent);
// decodes the commands and hands them to the match server; sends the
// targeted calls (the records of HokmCalls.h). Client side: decodes
// the targeted calls, writes GameplayLoadData, logs, and tells its listeners;
// the Request helpers send the commands from the local player's own object
// only. Main thread only; made and destroyed by its network manager.
#include <array>
#include <string>
#include <vector>

#include "net/NetworkObject.h"
#include "net/WireRecord.h"
#include "protocol/HokmCalls.h"
#include "protocol/HokmPlayerListener.h"
#include "protocol/HokmServerOps.h"
#include "rules/MatchRoomOps.h"

namespace protocol {

class HokmPlayer : public net::NetworkObject, public rules::SeatedPlayer {
public:
    HokmPlayer() = default;
    explicit HokmPlayer(HokmServerOps* server) : server_(server) {}

    // Synchronized fields.
    const std::string& MatchId() const { return sync_.matchId; }
    int PlayerIndex() const { return sync_.playerIndex; }
    int TeamIndex() const { return sync_.teamIndex; }
    bool IsInMatchmaking() const { return sync_.isInMatchmaking; }
    bool IsInMatch() const { return sync_.isInMatch; }
    const std::string& Username() const { return sync_.username; }
    int SelectedCharacter() const { return sync_.selectedCharacter; }
    int UserId() const { return sync_.userId; }
    // Server-side only; never copied to a client.
    const std::string& SessionToken() const { return sessionToken_; }

    // Server: field writes; each change reaches the owning client.
    void SetMatchId(const std::string& value);
    void SetPlayerIndex(int value);
    void SetTeamIndex(int value);
    void SetInMatchmaking(bool value);
    void SetInMatch(bool value);
    // Server: stores the join values, sanitized ("Guest" for a blank name).
    void StoreJoinValues(const std::string& clientUsername, int clientSelectedCharacter, int clientUserId,
                         const std::string& clientToken);

    int SeatIndex() const override { return sync_.playerIndex; }

    // Server: sends one targeted call (a record of HokmCalls.h) to the owning
    // client only. Logs an error and sends nothing where no client connection exists.
    template <class Call>
    void Send(const Call& call) {
        if (!TargetReady(Call::kName)) return;
        net::ByteWriter w = BeginTarget(Call::kId);
        net::WriteRecord(w, call);
        EndCall();
    }

    // Client: request helpers; they send only from the local player's object.
    // The caller passes the profile values (user name, character, account id)
    // and the stored session token.
    bool RequestJoinMatchmaking(const std::string& username, int selectedCharacter, int userId,
                                const std::string& token);
    // Presents a seat ticket from TargetSeatElsewhere, with the join values.
    bool RequestPresentSeatTicket(const std::string& ticket, const std::string& username, int selectedCharacter,
                                  int userId, const std::string& token);
    bool RequestCancelMatchmaking();
    bool RequestGameplayLoaded();
    bool RequestSelectHokm(int suit);
    bool RequestPlayCard(int cardId);
    // Private tables and emotes (PrivateTableCalls.h).
    bool RequestCreatePrivateTable(const std::string& username, int selectedCharacter, int userId,
                                   const std::string& token);
    bool RequestJoinPrivateTable(const std::string& code, const std::string& username, int selectedCharacter,
                                 int userId, const std::string& token);
    bool RequestSwapPrivateSeats(int seatA, int seatB);
    bool RequestStartPrivateTable();
    bool RequestSendEmote(int emoteId);

    // Client: whether the calls write the process-wide GameplayLoadData. Only
    // a program that runs player objects on several threads turns it off.
    bool recordGameplayLoadData = true;

    // Client: who hears the calls. Listeners must outlive the object or be removed.
    void AddListener(HokmPlayerListener* listener);
    void RemoveListener(HokmPlayerListener* listener);
    // Client: tells every listener, in the order they were added.
    template <typename F>
    void TellListeners(F&& f) {
        // Copy: a listener may remove itself while it is told.
        std::vector<HokmPlayerListener*> listeners = listeners_;
        for (HokmPlayerListener* l : listeners) f(*l);
    }
    // Server: where the commands go; nullptr on a client.
    HokmServerOps* Server() const { return server_; }

    // net::NetworkObject
    bool HandleCommand(uint16_t callId, net::ByteReader& args) override;
    void WriteSyncFields(net::ByteWriter& out) const override;
    bool HandleTargetCall(uint16_t callId, net::ByteReader& args) override;
    bool ReadSyncFields(net::ByteReader& in) override;
    void OnStartLocalPlayer() override;

private:
    bool TargetReady(const char* callName);
    template <class Command>
    bool SendCommand(const Command& command) {
        if (!CanSendCommands()) return false;
        net::ByteWriter w = BeginCommand(Command::kId);
        net::WriteRecord(w, command);
        EndCall();
        return true;
    }

    HokmServerOps* server_ = nullptr;
    std::vector<HokmPlayerListener*> listeners_;

    HokmSyncFields sync_;
    std::string sessionToken_;
};

}  // namespace protocol
