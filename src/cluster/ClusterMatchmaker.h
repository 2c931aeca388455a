#pragma once
// The game server's side of the shared matchmaking: the queue of every
// process and host, in the shared database (ClusterWorker does the talking).
//
// A search goes into the shared queue (after a look in the seat directory:
// a returning player whose running seat another live process holds is sent
// there; one whose process died is told its match is gone and searches).
// Rooms are formed by whichever process gets there first, oldest searches
// first, and placed on the least loaded process. When a room takes one of
// this process's searchers, the player is seated here if the room lives here,
// or sent to the room's process with a one-time ticket (TargetSeatElsewhere);
// there it presents the ticket (CmdPresentSeatTicket) and is seated, and the
// match goes on as in one process. Tickets are kept only as digests, bound to
// the digest of the player's session token and to the host, expire after
// ticketSeconds and are used up by their first use.
//
// A room this process holds waits ticketSeconds (plus a second) for the
// players sent to it; the seats of those who never come are filled with test
// bots, so the players who came are not kept waiting for nobody. The entry
// fee is charged by the holding process alone, through its own manager.
//
// Lifetime: made by the program after the manager, destroyed before it;
// main loop only (the worker's thread never touches the players or rooms).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "cluster/ClusterWorker.h"
#include "engine/MainLoop.h"
#include "server/HokmNetworkManager.h"
#include "server/MatchQueue.h"

namespace engine {
class Settings;
}

namespace cluster {

struct ClusterSettings {
    std::string dsn;             // empty: no shared matchmaking
    std::string publicAddress;   // where clients reach this process directly
    int publicPort = 0;
    double lapseSeconds = 5.0;
    double ticketSeconds = 10.0;

    static void Define(engine::Settings& settings);
    static ClusterSettings Read(const engine::Settings& settings);
};

class ClusterMatchmaker : public server::MatchQueue {
public:
    ClusterMatchmaker(engine::MainLoop& loop, server::HokmNetworkManager& manager, ClusterSettings settings);
    ~ClusterMatchmaker() override;
    ClusterMatchmaker(const ClusterMatchmaker&) = delete;
    ClusterMatchmaker& operator=(const ClusterMatchmaker&) = delete;

    // The program's set-up: nullptr (and true) when server.cluster_dsn is
    // empty. Otherwise opens the process's own port when it needs one (it
    // shares its main port, or a public port is set apart from it), makes the
    // matchmaker and starts it; `status` says where the process is reached.
    // False with the reason when the own port cannot be opened.
    static bool FromSettings(const engine::Settings& settings, engine::MainLoop& loop,
                             server::HokmNetworkManager& manager, std::unique_ptr<ClusterMatchmaker>& out,
                             std::string& status, std::string& error);

    // Hooks into the manager and starts the worker.
    void Start();
    const std::string& ProcessId() const { return processId_; }
    const ClusterWorker& Worker() const { return *worker_; }
    // Searches posted so far (for the cost per search).
    uint64_t searches = 0;
    // One line for the operator: searches, rooms formed, statements and the
    // time they took, over the seconds the process ran.
    std::string Summary() const;

    // server::MatchQueue
    void Search(protocol::HokmPlayer* player) override;
    bool Cancel(protocol::HokmPlayer* player) override;
    void Forget(protocol::HokmPlayer* player) override;
    void PresentSeatTicket(protocol::HokmPlayer* player, const std::string& ticket) override;
    void MatchStarted(const server::MatchRoom& room) override;
    void MatchEnded(const std::string& matchId) override;

private:
    // A player with work outstanding in the database, by a number of ours,
    // so that completions find out whether it is still here.
    int64_t Track(protocol::HokmPlayer* player);
    protocol::HokmPlayer* Find(int64_t id) const;
    void Untrack(protocol::HokmPlayer* player);
    void Enqueue(int64_t id, const std::string& tokenDigest);
    void OnAssignments(std::vector<RoomAssignment> assignments);
    void SendElsewhere(int64_t id, const std::string& tokenDigest, const std::string& hostId,
                       const std::string& address, int port, const std::string& matchId, PassKind kind);
    void SeatHere(protocol::HokmPlayer* player, const std::string& matchId);
    void OnRedeemed(int64_t id, bool found, const std::string& matchId, PassKind kind);
    void OnRegisteredAgain();
    void Sweep();

    engine::MainLoop& loop_;
    server::HokmNetworkManager& manager_;
    ClusterSettings settings_;
    std::string processId_;
    std::unique_ptr<ClusterWorker> worker_;
    int handler_ = 0;
    double lastSweep_ = -1;
    double startedAt_ = 0;

    int64_t nextId_ = 0;
    std::unordered_map<int64_t, protocol::HokmPlayer*> players_;
    std::unordered_map<protocol::HokmPlayer*, int64_t> ids_;
    std::map<int64_t, std::string> queued_;        // in the shared queue: id -> token digest
    std::unordered_map<protocol::HokmPlayer*, int> presented_;  // tickets presented per connection
    std::map<std::string, double> hostedSince_;    // rooms placed here, still filling: real time opened
    std::set<std::string> published_;              // matches whose seats are in the directory
};

}  // namespace cluster
