/*
 * Connects the players of this process to the shared queue. Search first asks whether a running
 * seat is held elsewhere, then queues; an assignment leads to SeatHere, or to SendElsewhere, which
 * gives the player a ticket to present to the process that hosts the room. Database work is posted
 * to the worker, and its completions run in the frame handler set up by Start. Since a player can
 * leave in between, jobs carry a number instead of a pointer and look the player up again. queued_
 * tells which searches are still wanted, so removing an entry is what cancels one.
 */
#include "cluster/ClusterMatchmaker.h"

#include <algorithm>
#include <cstdio>

#include "cluster/ClusterSecrets.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Settings.h"

namespace cluster {

using engine::Log;
using protocol::HokmPlayer;

namespace {
// A player without a session token gets an empty digest, which the directory takes as "nothing to
// take over". Hashing the empty token would make all such players look like one.
std::string TokenDigest(const HokmPlayer& player) {
    return player.SessionToken().empty() ? std::string() : Digest(player.SessionToken());
}
// A ticket is 64 hex characters; anything else is refused without a query.
bool LooksLikeTicket(const std::string& ticket) {
    return ticket.size() == 64 &&
           std::all_of(ticket.begin(), ticket.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}
// Tickets one connection may present; more are dropped unanswered.
constexpr int kMaxPresentedTickets = 3;
}  // namespace

void ClusterSettings::Define(engine::Settings& s) {
    s.DefineString("server.cluster_dsn", "",
                   "PostgreSQL connection string of the matchmaking shared by every process and host "
                   "(empty: this process matches alone)",
                   true);
    s.DefineString("server.public_address", "",
                   "address where clients reach this process directly (empty: server.address)");
    s.DefineInt("server.public_port", 0,
                "port where clients reach this process directly; with several processes the first of a range, "
                "one each (0: a free port, or server.port for a single process that does not share its port)");
    s.DefineDouble("server.cluster_lapse_seconds", 5.0,
                   "a process whose heartbeat is older than this leaves the directory (beats come 4 times as often)");
    s.DefineDouble("server.seat_ticket_seconds", 10.0,
                   "a ticket to a seat on another process is good for this long");
}

ClusterSettings ClusterSettings::Read(const engine::Settings& s) {
    ClusterSettings c;
    c.dsn = s.GetString("server.cluster_dsn");
    c.publicAddress = s.GetString("server.public_address");
    if (c.publicAddress.empty()) c.publicAddress = s.GetString("server.address");
    c.publicPort = static_cast<int>(s.GetInt("server.public_port"));
    // The lower bounds keep a setting of 0 from making every process lapse at once or every ticket
    // expire on issue.
    c.lapseSeconds = std::max(0.5, s.GetDouble("server.cluster_lapse_seconds"));
    c.ticketSeconds = std::max(1.0, s.GetDouble("server.seat_ticket_seconds"));
    return c;
}

// With no connection string the result is true and out stays empty: matching alone is a valid
// setup, not an error. error is set only along with false.
bool ClusterMatchmaker::FromSettings(const engine::Settings& settings, engine::MainLoop& loop,
                                     server::HokmNetworkManager& manager, std::unique_ptr<ClusterMatchmaker>& out,
                                     std::string& status, std::string& error) {
    ClusterSettings c = ClusterSettings::Read(settings);
    if (c.dsn.empty()) return true;
    int port = manager.ListenPort();
    bool shared = manager.reusePort;
    // A shared main port reaches any process of the group, so a process sent
    // to must also be reachable on a port of its own.
    if (shared || (c.publicPort != 0 && c.publicPort != port)) {
        // An additional port is opened when the main one is shared, or when a public port other
        // than the main one is asked for. chosen receives the port actually opened, and that is
        // the one published. An unshared process with public port 0 simply publishes its main
        // port.
        int chosen = 0;
        if (!manager.AddListenPort(settings.GetString("server.address"), c.publicPort, chosen, error)) return false;
        c.publicPort = chosen;
    } else {
        c.publicPort = port;
    }
    // These wildcard addresses mean "every interface" to a listener and cannot be dialled by a
    // client. The test follows the fallback in Read, so it also catches a wildcard taken over from
    // server.address.
    if (c.publicAddress == "0.0.0.0" || c.publicAddress == "::") {
        error = "server.public_address must name an address clients can reach when server.address is " +
                c.publicAddress;
        return false;
    }
    out = std::make_unique<ClusterMatchmaker>(loop, manager, c);
    out->Start();
    status = "Shared matchmaking on; this process is reached at " + c.publicAddress + ":" +
             std::to_string(c.publicPort);
    return true;
}

// The process id is new at each start, so a restarted process does not inherit the rows of its
// former run; those go when their heartbeat lapses.
ClusterMatchmaker::ClusterMatchmaker(engine::MainLoop& loop, server::HokmNetworkManager& manager,
                                     ClusterSettings settings)
    : loop_(loop), manager_(manager), settings_(std::move(settings)), processId_(engine::NewUuid4()) {
    // Only enabled bots count, and only when test bots are on. Two of them leave 4 - 2 = 2
    // searches per room; three or more leave 1, so the number never reaches 0.
    int bots = 0;
    if (manager_.enableTestBots)
        for (const server::TestBotPlayerConfig& b : manager_.testBots) bots += b.enabled ? 1 : 0;
    ClusterWorkerOptions o;
    o.dsn = settings_.dsn;
    o.processId = processId_;
    o.address = settings_.publicAddress;
    o.port = settings_.publicPort;
    o.lapseSeconds = settings_.lapseSeconds;
    o.ticketSeconds = settings_.ticketSeconds;
    // Rooms of test bots need fewer searchers; a room of four bots seats no
    // human, as in one process, so it takes none.
    o.seatsPerRoom = std::max(1, 4 - std::min(bots, 3));
    worker_ = std::make_unique<ClusterWorker>(std::move(o));
    // Both callbacks are set before Start launches the worker, so the worker never runs without
    // them.
    worker_->onAssignments = [this](std::vector<RoomAssignment> a) { OnAssignments(std::move(a)); };
    worker_->onRegisteredAgain = [this] { OnRegisteredAgain(); };
}

// The frame handler goes first, so no completion can run on an object being taken apart. The
// manager's pointer is cleared only if it still points here.
ClusterMatchmaker::~ClusterMatchmaker() {
    if (handler_) loop_.RemoveHandler(handler_);
    if (manager_.sharedQueue == this) manager_.sharedQueue = nullptr;
    worker_.reset();  // stops the thread; completions left are dropped with it
}

std::string ClusterMatchmaker::Summary() const {
    char line[256];
    // searches also counts players whom SeatHere sent back to search. The statement time is kept
    // in microseconds, so 4500 is shown as 4.5 ms.
    std::snprintf(line, sizeof line,
                  "Shared matchmaking: %llu searches, %llu rooms formed here, %llu statements taking %.1f ms "
                  "in %.1f s",
                  static_cast<unsigned long long>(searches), static_cast<unsigned long long>(worker_->roomsFormed),
                  static_cast<unsigned long long>(worker_->statements),
                  static_cast<double>(worker_->statementMicros) / 1000.0, loop_.Time().realtime - startedAt_);
    return line;
}

// The worker starts last, when the manager's pointer and the handler that runs its completions are
// in place.
void ClusterMatchmaker::Start() {
    startedAt_ = loop_.Time().realtime;
    manager_.sharedQueue = this;
    handler_ = loop_.AddHandler(engine::FramePhase::Update, [this] {
        worker_->RunCompletions();
        double now = loop_.Time().realtime;
        // Completions run in every frame, but the sweep at most ten times a second.
        if (now - lastSweep_ < 0.1) return;
        lastSweep_ = now;
        Sweep();
    });
    worker_->Start();
}

// Numbers only count up and are not reused. A late completion for a player who left therefore
// finds nobody, even if a new player object got the same address.
int64_t ClusterMatchmaker::Track(HokmPlayer* player) {
    auto it = ids_.find(player);
    if (it != ids_.end()) return it->second;
    int64_t id = ++nextId_;
    ids_[player] = id;
    players_[id] = player;
    return id;
}

HokmPlayer* ClusterMatchmaker::Find(int64_t id) const {
    auto it = players_.find(id);
    return it == players_.end() ? nullptr : it->second;
}

// Both maps and the queue entry go together; afterwards Find returns null for the number and
// pending completions stop there.
void ClusterMatchmaker::Untrack(HokmPlayer* player) {
    auto it = ids_.find(player);
    if (it == ids_.end()) return;
    queued_.erase(it->second);
    players_.erase(it->second);
    ids_.erase(it);
}

void ClusterMatchmaker::Search(HokmPlayer* player) {
    int64_t id = Track(player);
    std::string digest = TokenDigest(*player);
    ++searches;
    // Waiting like in a room of one, so the client shows the search.
    player->SetInMatchmaking(true);
    protocol::TargetMatchmakingStatus status;
    status.playersInRoom = 1;
    status.usernames[0] = player->Username();
    status.selectedCharacters[0] = player->SelectedCharacter();
    player->Send(status);
    // Without a rejoin window or without a token no seat can be looked up, so the search goes
    // straight to the queue.
    if (manager_.rejoinSeconds <= 0 || digest.empty()) {
        Enqueue(id, digest);
        return;
    }
    // A returning player: is its running seat held by another process? The
    // search counts as queued meanwhile, so a cancel reaches it.
    queued_[id] = digest;
    std::string self = processId_;
    // The job gets copies of all it needs, because it runs on the worker's thread and must not
    // touch the maps; only the done part may.
    worker_->Post([this, id, digest, self](ClusterDirectory& d, ClusterWorker::Done& done) {
        SeatLookup seat;
        if (!d.FindSeat(digest, seat)) return false;
        // Only a live seat on another process sends the player away. No seat, a lost one, or one
        // on this process leads on to the queue.
        if (seat.status == SeatLookup::Live && seat.hostId != self) {
            done = [this, id, digest, seat] {
                // erase does two things here: it ends the local search, and a result of 0 shows
                // that the player cancelled while the query ran.
                if (!queued_.erase(id)) return;  // cancelled meanwhile
                SendElsewhere(id, digest, seat.hostId, seat.hostAddress, seat.hostPort, seat.matchId,
                              PassKind::Rejoin);
            };
            return true;
        }
        done = [this, id, digest, seat] {
            HokmPlayer* p = Find(id);
            if (!p || !queued_.count(id)) return;
            if (seat.status == SeatLookup::Gone) {
                Log::Info("[Cluster] Match " + seat.matchId + " ended with its process; its player searches again");
                p->Send(protocol::TargetMatchGone{seat.matchId});
            }
            Enqueue(id, digest);
        };
        return true;
    });
}

void ClusterMatchmaker::Enqueue(int64_t id, const std::string& digest) {
    // Noted locally before the database knows of it, so a cancel in the next moment finds it and
    // OnRegisteredAgain can post it again.
    queued_[id] = digest;
    worker_->Post([id, digest](ClusterDirectory& d, ClusterWorker::Done&) { return d.Enqueue(id, digest); }, true);
}

bool ClusterMatchmaker::Cancel(HokmPlayer* player) {
    auto it = ids_.find(player);
    // False means there is nothing to cancel: the player is unknown, was not searching, or has
    // already been assigned a room.
    if (it == ids_.end() || !queued_.count(it->second)) return false;
    int64_t id = it->second;
    // From here on a pending completion or an assignment for this number is ignored, whatever the
    // database does with the withdrawal.
    queued_.erase(id);
    player->SetInMatchmaking(false);
    // If a room took the search meanwhile, its seat waits for nobody and is
    // given to a bot when the room's wait ends.
    worker_->Post([id](ClusterDirectory& d, ClusterWorker::Done&) {
        bool withdrawn = false;
        return d.Withdraw(id, withdrawn);
    });
    return true;
}

void ClusterMatchmaker::Forget(HokmPlayer* player) {
    // Cancel needs the number that Untrack removes, so it has to come first. The maps hold plain
    // pointers, so this must run before the player object is destroyed.
    Cancel(player);
    presented_.erase(player);
    Untrack(player);
}

void ClusterMatchmaker::OnAssignments(std::vector<RoomAssignment> assignments) {
    for (const RoomAssignment& a : assignments) {
        auto q = queued_.find(a.searcher);
        HokmPlayer* player = Find(a.searcher);
        if (q == queued_.end() || !player) continue;  // gone or cancelled: the room serves its seat
        // Copied before the erase, since the digest lives in the entry being removed.
        std::string digest = q->second;
        queued_.erase(q);
        if (a.hostId == processId_) {
            SeatHere(player, a.matchId);
        } else {
            SendElsewhere(a.searcher, digest, a.hostId, a.hostAddress, a.hostPort, a.matchId, PassKind::Room);
        }
    }
}

void ClusterMatchmaker::SendElsewhere(int64_t id, const std::string& tokenDigest, const std::string& hostId,
                                      const std::string& address, int port, const std::string& matchId,
                                      PassKind kind) {
    if (!Find(id)) return;
    // Only the digest of the ticket goes to the database; the ticket itself is sent to the player
    // alone. The directory's rows are therefore not enough to claim a seat.
    std::string ticket = NewTicket();
    std::string passDigest = Digest(ticket);
    worker_->Post([=, this](ClusterDirectory& d, ClusterWorker::Done& done) {
        bool ok = d.IssuePass(passDigest, tokenDigest, hostId, matchId, kind);
        // done is set whether or not the ticket was stored. The player hears of the other process
        // only after the ticket is in the database, so it cannot arrive there too early.
        done = [=, this] {
            HokmPlayer* p = Find(id);
            if (!p) return;
            if (!ok) {
                // The ticket could not be kept: search again rather than
                // send the player to a door that will not open.
                Enqueue(id, tokenDigest);
                return;
            }
            p->Send(protocol::TargetSeatElsewhere{address, port, ticket});
        };
        return ok;
    });
}

void ClusterMatchmaker::SeatHere(HokmPlayer* player, const std::string& matchId) {
    // Asked before HostedRoom, because afterwards the room would be found in any case. The clock
    // thus starts with the first arrival, and later ones do not prolong the wait.
    bool fresh = !manager_.GetRoomByMatchId(matchId);
    server::MatchRoom* room = manager_.HostedRoom(matchId);
    if (fresh && room) hostedSince_[matchId] = loop_.Time().realtime;
    player->SetInMatchmaking(false);  // AddPlayer sets it again with the seat
    if (!manager_.SeatInHostedRoom(player, room)) {
        // The room started or went meanwhile: back into the queue, at its place.
        Log::Warning("[Cluster] No seat left in match " + matchId + "; the player searches again");
        Search(player);
    }
}

void ClusterMatchmaker::PresentSeatTicket(HokmPlayer* player, const std::string& ticket) {
    // The count lasts as long as the player is known and is dropped by Forget. The first three
    // tickets are examined, malformed ones included, and a fourth gets no answer.
    int& count = presented_[player];
    if (++count > kMaxPresentedTickets) return;
    if (!LooksLikeTicket(ticket)) {
        player->Send(protocol::TargetSeatTicketRefused{});
        return;
    }
    // A player sent here by another process has usually not searched on this one, so it may get
    // its number only now.
    int64_t id = Track(player);
    std::string passDigest = Digest(ticket);
    std::string tokenDigest = TokenDigest(*player);
    worker_->Post([=, this](ClusterDirectory& d, ClusterWorker::Done& done) {
        bool found = false;
        std::string matchId;
        PassKind kind = PassKind::Room;
        bool ok = d.RedeemPass(passDigest, tokenDigest, found, matchId, kind);
        // A failed query is answered like an unknown ticket, so the player gets a reply and is not
        // left waiting.
        done = [=, this] { OnRedeemed(id, ok && found, matchId, kind); };
        return ok;
    });
}

void ClusterMatchmaker::OnRedeemed(int64_t id, bool found, const std::string& matchId, PassKind kind) {
    HokmPlayer* player = Find(id);
    if (!player) return;
    if (!found) {
        Log::Warning("[Cluster] A seat ticket was refused (unknown, used, expired or not this player's)");
        player->Send(protocol::TargetSeatTicketRefused{});
        return;
    }
    // A rejoin ticket leads back to a seat in a running match, which the manager finds from the
    // player itself. A room ticket needs the match id, since its room may not exist here yet.
    if (kind == PassKind::Rejoin) {
        if (manager_.RejoinSeat(player)) return;
        // The seat is no longer free to take (its window passed, or the match
        // ended): the player searches from here.
        player->Send(protocol::TargetSeatTicketRefused{});
        return;
    }
    SeatHere(player, matchId);
}

void ClusterMatchmaker::MatchStarted(const server::MatchRoom& room) {
    // The match is under way, so Sweep must no longer fill or release its room.
    hostedSince_.erase(room.matchId);
    if (manager_.rejoinSeconds <= 0) return;
    std::vector<std::string> digests;
    for (const std::string& token : room.sessionTokens)
        if (!token.empty()) digests.push_back(Digest(token));
    if (digests.empty()) return;
    // Remembered so that MatchEnded sends a delete only for matches whose seats were published.
    // These seats are what Search finds when a player returns through another process.
    published_.insert(room.matchId);
    std::string matchId = room.matchId;
    worker_->Post([matchId, digests](ClusterDirectory& d, ClusterWorker::Done&) {
        return d.PublishSeats(matchId, digests);
    });
}

void ClusterMatchmaker::MatchEnded(const std::string& matchId) {
    hostedSince_.erase(matchId);
    if (!published_.erase(matchId)) return;
    worker_->Post([matchId](ClusterDirectory& d, ClusterWorker::Done&) { return d.DropSeats(matchId); });
}

void ClusterMatchmaker::OnRegisteredAgain() {
    // Others took this process for dead and dropped its searches: post them
    // again (the queue keeps no duplicate of a search).
    Log::Warning("[Cluster] This process had been taken for dead; its searches go back into the queue");
    for (const auto& [id, digest] : queued_) {
        // Copies, because the job runs later, when the map entry may be gone.
        int64_t searcher = id;
        std::string d = digest;
        worker_->Post([searcher, d](ClusterDirectory& dir, ClusterWorker::Done&) { return dir.Enqueue(searcher, d); },
                      true);
    }
}

void ClusterMatchmaker::Sweep() {
    // A stopping process takes no new room: its load keeps rooms elsewhere.
    worker_->load = manager_.Draining() ? 1000000 : static_cast<int>(manager_.RoomCount());
    double now = loop_.Time().realtime;
    // One second more than a ticket is good for. With 10 seconds the room waits 11, by which time
    // a ticket issued when the first player arrived has expired.
    double wait = settings_.ticketSeconds + 1.0;
    for (auto it = hostedSince_.begin(); it != hostedSince_.end();) {
        if (now - it->second < wait) {
            ++it;
            continue;
        }
        server::MatchRoom* room = manager_.GetRoomByMatchId(it->first);
        // The entry is removed and the iterator moved on before the room is touched, because
        // starting or ending a match erases from this same map.
        it = hostedSince_.erase(it);
        // A room that is gone, already started or full needs nothing more; its entry is simply
        // dropped.
        if (!room || room->state != server::MatchRoomState::Waiting || room->IsFull()) continue;
        if (room->HumanCount() == 0) {
            manager_.ReleaseHostedRoom(room);  // nobody came
            continue;
        }
        Log::Warning("[Cluster] Players sent to match " + room->matchId + " did not all come; bots take their seats");
        manager_.FillWithBotsAndStart(room);
    }
}

}  // namespace cluster
