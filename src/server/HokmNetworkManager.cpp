/*
 * Seats players in match rooms and carries each room from filling to disposal. A joiner goes to
 * the shared queue when there is one, else to a local waiting room; a full room moves to
 * activeRooms, where a routine charges the entry fee and then starts the match or releases the
 * room. rooms_ owns the rooms, while waitingRooms, activeRooms, playerRooms and departedSeats_
 * hold plain pointers into it, so Forget must run before a room is erased outside the destructor.
 * Requests during a match find their room through playerRooms, and a periodic sweep destroys spent
 * rooms.
 */
#include "server/HokmNetworkManager.h"

#include <algorithm>

#include "engine/Log.h"
#include "protocol/TextRules.h"

namespace server {

using engine::Log;
using protocol::HokmPlayer;

HokmNetworkManager::HokmNetworkManager(engine::MainLoop& loop, net::Transport& transport)
    : net::NetworkManager(transport), loop_(loop), privateTables_(std::make_unique<PrivateTables>(loop, *this)) {
    // Spent rooms are looked for ten times a second, not every frame: the walk
    // over every room would cost more than the rooms themselves at high frame rates.
    sweepHandler_ = loop_.AddHandler(engine::FramePhase::LateUpdate, [this] {
        double now = loop_.Time().realtime;
        if (now - lastSweep_ < 0.1) return;
        lastSweep_ = now;
        CloseExpiredConnections();
        DropSpentRooms();
    });
}

HokmNetworkManager::~HokmNetworkManager() {
    // The handler captures this manager, so it has to be gone before any member it uses is torn
    // down.
    loop_.RemoveHandler(sweepHandler_);
    loop_.Routines().StopAllOf(this);
    privateTables_.reset();
    // Rooms first (they stop their routines), while the player objects live.
    waitingRooms.clear();
    activeRooms.clear();
    playerRooms.clear();
    // Emptied after the lists that point into it. The base class is destroyed only after this body
    // has run.
    rooms_.clear();
}

bool HokmNetworkManager::CheckServerActive(const char* operation) const {
    if (IsServerActive()) return true;
    Log::Warning(std::string(operation) + ": the server is not active");
    return false;
}

void HokmNetworkManager::OnServerAddPlayer(net::Connection& connection) {
    if (connection.player) {
        // A client repeating the request would otherwise write a line each time.
        connection.repeatedLog.Write(engine::LogLevel::Info, "Connection already has player. Skipping.",
                                     GetTransport().Now());
        return;
    }
    if (!CheckServerActive("OnServerAddPlayer")) return;
    AddPlayerForConnection(connection, std::make_unique<HokmPlayer>(this));
    Log::Info("Player connected to server");
}

void HokmNetworkManager::OnServerDisconnect(net::Connection& connection) {
    if (auto* player = dynamic_cast<HokmPlayer*>(connection.player)) {
        privateTables_->ForgetPlayer(player);
        // The emote times are keyed by the player's address; without this a later player object at
        // the same address could inherit the old wait.
        emotes_.Forget(player);
        if (sharedQueue) sharedQueue->Forget(player);
        RemovePlayerFromAnyRoom(player);
    }
    // The base class comes last, because the steps above still use the player object of this
    // connection.
    net::NetworkManager::OnServerDisconnect(connection);
}

void HokmNetworkManager::JoinMatchmaking(HokmPlayer* player) {
    if (!CheckServerActive("JoinMatchmaking")) return;
    if (!player || player->IsInMatch() || player->IsInMatchmaking()) return;
    // Tried before the drain check, so a player who dropped out can return to a running match even
    // while the server refuses new ones.
    if (TryRejoin(player)) return;
    if (draining_) {
        // No match could start: the client hears it at once, as a closed connection.
        if (net::Connection* c = player->OwnerConnection()) c->Close("the server is stopping: no new matches");
        return;
    }
    if (sharedQueue) {
        sharedQueue->Search(player);
        return;
    }
    MatchRoom* room = FindOrCreateWaitingRoom();
    int seat = room->AddPlayer(player);
    if (seat < 0) {
        // No seat: the player stays unseated and hears nothing. A room that
        // bots filled at creation can never take a human; dropping it keeps
        // every further join from piling up another one.
        if (room->IsFull() && room->HumanCount() == 0) {
            // The room is only unlisted here. It then counts as spent (not waiting, no human), and
            // the next sweep destroys it.
            waitingRooms.erase(std::remove(waitingRooms.begin(), waitingRooms.end(), room), waitingRooms.end());
        }
        return;
    }
    playerRooms[player] = room;
    StartIfFull(room);
}

void HokmNetworkManager::StartIfFull(MatchRoom* room) {
    if (!room->IsFull()) return;
    waitingRooms.erase(std::remove(waitingRooms.begin(), waitingRooms.end(), room), waitingRooms.end());
    StartFullRoom(room);
}

void HokmNetworkManager::StartFullRoom(MatchRoom* room) {
    // Covers the whole table at once, whichever way the players were seated; a seat without a
    // player object is skipped.
    for (HokmPlayer* p : room->players)
        if (p) playerRooms[p] = room;
    // The match id is the key from here on, so it must be final by now; HostedRoom sets its own id
    // before anyone is seated.
    activeRooms[room->matchId] = room;
    // Owned by the room, so a room dropped while its fee is charged stops it.
    loop_.StartRoutine(StartMatchAfterEntryFee(room), room);
}

// The new room is in no directory yet. The caller has to list it in waitingRooms before the next
// sweep, since an unlisted room without humans counts as spent.
MatchRoom* HokmNetworkManager::OpenRoom() {
    rooms_.push_back(std::make_unique<MatchRoom>(loop_, economy));
    rooms_.back()->botPolicy = botPolicy;
    rooms_.back()->recordsDir = recordsDir;
    // The room gets a pointer to the manager's own value, or null when none is set, so that value
    // must stay in place while rooms exist.
    rooms_.back()->recordsSigningSeed = recordsSigningSeed ? &*recordsSigningSeed : nullptr;
    // Made with the first room that records and then shared by the later ones; without a records
    // directory none is created.
    if (!recordsDir.empty() && !recordWriter_) recordWriter_ = std::make_unique<RecordFileWriter>();
    rooms_.back()->recordWriter = recordWriter_.get();
    return rooms_.back().get();
}

MatchRoom* HokmNetworkManager::HostedRoom(const std::string& matchId) {
    // A known id yields its room only while that room can still take a player. A full or started
    // match gives nullptr instead of a second room under the same id.
    if (MatchRoom* room = GetRoomByMatchId(matchId)) {
        return room->state == MatchRoomState::Waiting && !room->IsFull() ? room : nullptr;
    }
    if (draining_) return nullptr;  // no new matches while the server stops
    MatchRoom* room = OpenRoom();
    room->matchId = matchId;  // the id the shared queue gave the match
    AddTestBotsToRoom(*room);
    waitingRooms.push_back(room);
    return room;
}

bool HokmNetworkManager::SeatInHostedRoom(HokmPlayer* player, MatchRoom* room) {
    // On false the player's entry in playerRooms is unchanged. On true the match may already be on
    // its way, because taking the last seat starts the full room.
    if (!player || !room || player->IsInMatch() || playerRooms.count(player)) return false;
    if (room->AddPlayer(player) < 0) return false;
    playerRooms[player] = room;
    StartIfFull(room);
    return true;
}

void HokmNetworkManager::FillWithBotsAndStart(MatchRoom* room) {
    if (!room || room->state != MatchRoomState::Waiting || room->IsFull()) return;
    while (!room->IsFull()) {
        int before = room->PlayerCount();
        SeatOneBot(*room);
        // SeatOneBot does not report whether a seat was taken, so the count is compared; without
        // this a room that refuses bots would loop forever. The room then stays waiting.
        if (room->PlayerCount() == before) return;
    }
    StartIfFull(room);
}

void HokmNetworkManager::ReleaseHostedRoom(MatchRoom* room) {
    // A room with a human in it is kept. Otherwise it is only taken off the waiting list, and the
    // sweep destroys it later.
    if (!room || room->HumanCount() > 0) return;
    waitingRooms.erase(std::remove(waitingRooms.begin(), waitingRooms.end(), room), waitingRooms.end());
}

void HokmNetworkManager::PresentSeatTicket(HokmPlayer* player, const std::string& ticket) {
    if (!CheckServerActive("PresentSeatTicket")) return;
    if (!player || player->IsInMatch() || player->IsInMatchmaking() || playerRooms.count(player)) return;
    if (sharedQueue) {
        sharedQueue->PresentSeatTicket(player, ticket);
    } else {
        // Tickets are handled by the shared queue, so without one the player is told of the
        // refusal at once instead of being left waiting.
        player->Send(protocol::TargetSeatTicketRefused{});
    }
}

MatchRoom* HokmNetworkManager::FindOrCreateWaitingRoom() {
    // Rooms are appended as they open and removals keep the order, so the one that has waited
    // longest fills first.
    for (MatchRoom* room : waitingRooms)
        if (room->state == MatchRoomState::Waiting && !room->IsFull()) return room;
    MatchRoom* room = OpenRoom();
    AddTestBotsToRoom(*room);
    // Listing the room after its bots were arranged is fine for timed bots too: SeatBotsLater
    // looks for the room in this list only after its first wait.
    waitingRooms.push_back(room);
    return room;
}

void HokmNetworkManager::AddTestBotsToRoom(MatchRoom& room) {
    if (!enableTestBots) return;
    if (botJoinSeconds > 0) {
        // Owned by the room: a room dropped before its bots came stops it.
        loop_.StartRoutine(SeatBotsLater(&room), &room);
        return;
    }
    // Only the enabled flag of an entry is read here, so the list sets how many bots come; names
    // and characters are drawn in SeatOneBot.
    for (const TestBotPlayerConfig& bot : testBots) {
        if (!bot.enabled) continue;
        if (room.IsFull()) break;
        SeatOneBot(room);
    }
}

namespace {

// The values used least often in `taken` (a value missing there first), so a
// table repeats one only when every value is in use.
template <class T>
std::vector<T> LeastUsed(const std::vector<T>& values, const std::vector<T>& taken) {
    // For values 1, 2, 3 with 1, 1, 2 taken the counts are 2, 1, 0: best becomes {1}, is replaced
    // by {2}, and ends as {3}. Empty values give an empty result.
    std::vector<T> best;
    long fewest = -1;
    for (const T& v : values) {
        long n = static_cast<long>(std::count(taken.begin(), taken.end(), v));
        if (fewest < 0 || n < fewest) {
            fewest = n;
            best.clear();
        }
        if (n == fewest) best.push_back(v);
    }
    return best;
}

}  // namespace

void HokmNetworkManager::SeatOneBot(MatchRoom& room) {
    std::vector<std::string> names(room.usernames.begin(), room.usernames.end());
    std::string name = DrawBotUsername(names);
    // The range is forced to start at 1 or above and to hold at least one character, so the pool
    // below is never empty: a minimum of 3 with a maximum of 1 gives just 3.
    int lo = std::max(1, minRandomBotCharacter);
    int hi = std::max(lo, maxRandomBotCharacter);
    std::vector<int> range;
    for (int c = lo; c <= hi; ++c) range.push_back(c);
    // With characters 1 to 4 allowed and 1, 2 and 4 already selected, only 3 is left to draw from.
    // Selected characters outside the range have no effect.
    std::vector<int> pool = LeastUsed(range, std::vector<int>(room.selectedCharacters.begin(), room.selectedCharacters.end()));
    room.AddBotPlayer(name, pool[static_cast<size_t>(random_.Range(0, static_cast<int>(pool.size())))]);
}

engine::Routine HokmNetworkManager::SeatBotsLater(MatchRoom* room) {
    // The loop keeps its place in testBots across the waits, so the list must not change while a
    // room is filling this way.
    for (const TestBotPlayerConfig& bot : testBots) {
        if (!bot.enabled) continue;
        // Each enabled entry waits its own turn: at 5 seconds, three bots are due at 5, 10 and 15.
        co_await engine::WaitRealtime(botJoinSeconds);
        // Everything is checked again after the wait, since the room may have filled with players,
        // started or been released meanwhile. It can be off the waiting list and still exist, so
        // its state alone does not tell.
        bool waiting = std::find(waitingRooms.begin(), waitingRooms.end(), room) != waitingRooms.end();
        if (!waiting || room->state != MatchRoomState::Waiting || room->IsFull()) co_return;
        SeatOneBot(*room);
        StartIfFull(room);
    }
}

std::string HokmNetworkManager::GetRandomBotUsername() { return DrawBotUsername({}); }

std::string HokmNetworkManager::DrawBotUsername(const std::vector<std::string>& taken) {
    std::vector<std::string> names;
    for (const std::string& n : randomBotUsernames)
        if (!protocol::IsBlank(n)) names.push_back(MatchRoom::SanitizeUsername(n));
    // Reached when the list is empty or holds only blank names. This fallback ignores the taken
    // names, so several bots at one table may share it.
    if (names.empty()) return "Test Bot";
    // The sanitized forms are compared with the taken names, so two entries that sanitize to the
    // same text count as one name in use.
    std::vector<std::string> pool = LeastUsed(names, taken);
    return pool[static_cast<size_t>(random_.Range(0, static_cast<int>(pool.size())))];
}

engine::Routine HokmNetworkManager::StartMatchAfterEntryFee(MatchRoom* room) {
    // Gathered before the wait, so the charge covers those seated when the room filled, even if
    // someone leaves while it runs.
    std::vector<std::string> tokens = room->GetRealPlayerTokens();
    bool paid = true;
    std::string message;
    if (economy) {
        // Starts as unpaid, so only a callback that reports success lets the match begin. Without
        // an economy the routine goes straight on to the start.
        paid = false;
        // Keeps the sweep from destroying the room during the charge, even if every player leaves,
        // because IsSpent tests this flag first.
        room->entryFeePending = true;
        // The callback writes to locals of this routine by reference; they live in the coroutine's
        // frame and so survive the wait.
        co_await economy->ChargeEntryFee(room->matchId, tokens, [&paid, &message](bool ok, const std::string& m) {
            paid = ok;
            message = m;
        });
        room->entryFeePending = false;
    }
    if (!paid) {
        Log::Error("Entry fee failed: " + message);
        ReleaseUnstartedRoom(room);
        co_return;
    }
    if (draining_) {
        // Paid, but the server is stopping: nobody plays, the fees go back.
        Log::Info("[Matchmaking] Match " + room->matchId + " not started (the server is stopping); its fees go back");
        if (economy) economy->RefundEntryFee(room->matchId);
        ReleaseUnstartedRoom(room);
        co_return;
    }
    // The seats are counted again because players may have left during the wait; the number at the
    // time of the charge proves nothing now.
    if (room->IsFull()) {
        room->StartMatch();
        // The shared queue hears of the match only if the start really brought the room into the
        // Playing state.
        if (sharedQueue && room->state == MatchRoomState::Playing) sharedQueue->MatchStarted(*room);
    } else {
        // Someone left while the fee was being taken: the fee is paid, so the
        // match is played with that seat served by the server.
        Log::Warning("[Matchmaking] A player left room " + room->matchId +
                     " while its entry fee was charged; the server plays that seat");
        room->StartMatchWithDepartedSeats();
        if (sharedQueue && room->state == MatchRoomState::Playing) sharedQueue->MatchStarted(*room);
    }
}

void HokmNetworkManager::ReleaseUnstartedRoom(MatchRoom* room) {
    // The charge takes all fees or none, so nobody has paid: send the players
    // back out of matchmaking (their synchronized fields say so) and let the
    // room go, instead of leaving them waiting for a match that never starts.
    for (HokmPlayer* player : room->players) {
        if (!player) continue;
        // Both sides of the link are cleared, the directory entry and the seat, so a player who is
        // still connected can search again.
        playerRooms.erase(player);
        room->RemovePlayer(player);
    }
    // The entry is erased only if it points to this room; another room listed under the same id
    // keeps its place.
    auto active = activeRooms.find(room->matchId);
    if (active != activeRooms.end() && active->second == room) activeRooms.erase(active);
}

void HokmNetworkManager::CancelMatchmaking(HokmPlayer* player) {
    if (!CheckServerActive("CancelMatchmaking")) return;
    // The places a player can be waiting in are tried in turn: a private table, the shared queue,
    // then a local room. The first that lets the player go ends the request.
    if (privateTables_->Leave(player)) return;  // leaving a private table before its start
    // A player who already has a room is past the queue, so the request falls through to the seat
    // below.
    if (sharedQueue && player && !playerRooms.count(player) && sharedQueue->Cancel(player)) return;
    auto it = player ? playerRooms.find(player) : playerRooms.end();
    if (it == playerRooms.end()) return;
    MatchRoom* room = it->second;
    if (room->state != MatchRoomState::Waiting) return;
    room->RemovePlayer(player);
    playerRooms.erase(it);
    // PlayerCount includes bots, so a room left with only bots stays listed for the next joiner.
    if (room->PlayerCount() == 0) {
        waitingRooms.erase(std::remove(waitingRooms.begin(), waitingRooms.end(), room), waitingRooms.end());
    }
}

void HokmNetworkManager::PlayerGameplayLoaded(HokmPlayer* player) {
    if (!CheckServerActive("PlayerGameplayLoaded")) return;
    // A null player, or one without a room, ends up at end() and the request is dropped silently.
    // The handlers below look up their room the same way.
    auto it = player ? playerRooms.find(player) : playerRooms.end();
    if (it != playerRooms.end()) it->second->MarkGameplayLoaded(player);
}

void HokmNetworkManager::PlayerSelectedHokm(HokmPlayer* player, int suit) {
    if (!CheckServerActive("PlayerSelectedHokm")) return;
    auto it = player ? playerRooms.find(player) : playerRooms.end();
    if (it != playerRooms.end()) it->second->PlayerSelectedHokm(player, suit);
}

void HokmNetworkManager::PlayerPlayCard(HokmPlayer* player, int cardId) {
    if (!CheckServerActive("PlayerPlayCard")) return;
    auto it = player ? playerRooms.find(player) : playerRooms.end();
    if (it != playerRooms.end()) it->second->PlayerPlayCard(player, cardId);
}

void HokmNetworkManager::CreatePrivateTable(HokmPlayer* player) {
    if (CheckServerActive("CreatePrivateTable")) privateTables_->Create(player);
}

void HokmNetworkManager::JoinPrivateTable(HokmPlayer* player, const std::string& code) {
    if (CheckServerActive("JoinPrivateTable")) privateTables_->Join(player, code);
}

void HokmNetworkManager::SwapPrivateSeats(HokmPlayer* player, int seatA, int seatB) {
    if (CheckServerActive("SwapPrivateSeats")) privateTables_->Swap(player, seatA, seatB);
}

void HokmNetworkManager::StartPrivateTable(HokmPlayer* player) {
    if (CheckServerActive("StartPrivateTable")) privateTables_->Start(player);
}

void HokmNetworkManager::SendEmote(HokmPlayer* player, int emoteId) {
    if (!CheckServerActive("SendEmote")) return;
    auto it = player ? playerRooms.find(player) : playerRooms.end();
    if (it != playerRooms.end()) emotes_.Relay(*it->second, player, emoteId, loop_.Time().realtime);
}

void HokmNetworkManager::ConfigurePrivateTables(const PrivateTableSettings& settings) {
    privateTables_->Configure(settings);
    emotes_.intervalSeconds = settings.emoteIntervalSeconds;
    emotes_.emoteCount = settings.emoteCount;
}

MatchRoom* HokmNetworkManager::GetRoomByMatchId(const std::string& matchId) const {
    // A room that is still being charged its fee is found here, as it moved to activeRooms when it
    // filled. A running room with nobody seated is not found until someone rejoins.
    auto it = activeRooms.find(matchId);
    if (it != activeRooms.end()) return it->second;
    for (MatchRoom* room : waitingRooms)
        if (room->matchId == matchId) return room;
    return nullptr;
}

void HokmNetworkManager::RememberDepartedSeat(HokmPlayer* player, MatchRoom* room) {
    if (rejoinSeconds <= 0 || room->state != MatchRoomState::Playing || player->SessionToken().empty()) return;
    int seat = player->PlayerIndex();
    // The seat must still hold this very player, so this has to run before the room removes them.
    if (seat < 0 || seat > 3 || room->players[seat] != player) return;
    // Keyed by session token because the player object goes with the connection. A later departure
    // under the same token replaces the earlier one.
    departedSeats_[player->SessionToken()] = DepartedSeat{room, seat, loop_.Time().realtime};
}

bool HokmNetworkManager::TryRejoin(HokmPlayer* player) {
    if (rejoinSeconds <= 0 || player->SessionToken().empty()) return false;
    auto it = departedSeats_.find(player->SessionToken());
    if (it == departedSeats_.end()) return false;
    DepartedSeat departed = it->second;
    // Taken out before the checks, so one attempt uses the entry up whether or not it succeeds.
    // The copy above is needed because erasing invalidates the iterator.
    departedSeats_.erase(it);
    // The pointer is still good: Forget removes a room's departed seats before the room is
    // destroyed. With a window of 60 and a departure at 100, a return at 150 passes the time check
    // and one at 161 does not.
    MatchRoom* room = departed.room;
    // Only the seat's own account, within the window, while the match runs.
    if (loop_.Time().realtime - departed.leftAt > rejoinSeconds) return false;
    if (room->sessionTokens[departed.seat] != player->SessionToken()) return false;
    if (!room->RejoinSeat(player, departed.seat)) return false;
    playerRooms[player] = room;
    // The room may have left the directory when its last player did, so it is listed again for
    // lookups by match id.
    activeRooms[room->matchId] = room;
    Log::Info("[Matchmaking] A player rejoined match " + room->matchId + " at seat " + std::to_string(departed.seat));
    return true;
}

void HokmNetworkManager::RemovePlayerFromAnyRoom(HokmPlayer* player) {
    auto it = playerRooms.find(player);
    if (it == playerRooms.end()) return;
    MatchRoom* room = it->second;
    // Comes before RemovePlayer, which takes away the seat this reads.
    RememberDepartedSeat(player, room);
    room->RemovePlayer(player);
    playerRooms.erase(it);
    if (room->state == MatchRoomState::Waiting && room->PlayerCount() == 0) {
        waitingRooms.erase(std::remove(waitingRooms.begin(), waitingRooms.end(), room), waitingRooms.end());
    }
    // A running room leaves the directory when nobody is seated, but it is not
    // dropped: its match runs on to the end with every seat server-played, so
    // the departed players' results are still settled.
    if (room->state == MatchRoomState::Playing && room->PlayerCount() == 0) activeRooms.erase(room->matchId);
}

bool HokmNetworkManager::IsSpent(const MatchRoom& room) const {
    // Has to come first: all players may leave during the charge, and the room would then look
    // spent while its routine still needs it.
    if (room.entryFeePending) return false;  // its players may be paying right now
    if (room.state == MatchRoomState::Finished) return true;
    // A running match is kept even with no human left, so that it can play to its end.
    if (room.state == MatchRoomState::Playing) return false;
    bool waiting = std::find(waitingRooms.begin(), waitingRooms.end(), &room) != waitingRooms.end();
    // A room no joiner can reach (emptied, or full but never started) with no
    // human left in it serves nobody.
    return !waiting && room.HumanCount() == 0;
}

void HokmNetworkManager::Forget(MatchRoom* room) {
    // Sent for every room that is forgotten, including one whose match never started.
    if (sharedQueue) sharedQueue->MatchEnded(room->matchId);
    waitingRooms.erase(std::remove(waitingRooms.begin(), waitingRooms.end(), room), waitingRooms.end());
    auto active = activeRooms.find(room->matchId);
    if (active != activeRooms.end() && active->second == room) activeRooms.erase(active);
    for (auto it = playerRooms.begin(); it != playerRooms.end();) {
        it = it->second == room ? playerRooms.erase(it) : std::next(it);
    }
    // A remembered seat left behind here would give TryRejoin a pointer to a destroyed room.
    for (auto it = departedSeats_.begin(); it != departedSeats_.end();) {
        it = it->second.room == room ? departedSeats_.erase(it) : std::next(it);
    }
}

void HokmNetworkManager::DropSpentRooms() {
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        MatchRoom* room = it->get();
        if (!IsSpent(*room)) {
            ++it;
            continue;
        }
        // Read while the room still exists. Rooms dropped without finishing a match are not
        // counted.
        if (room->state == MatchRoomState::Finished) ++finishedMatches_;
        Forget(room);
        it = rooms_.erase(it);
    }
}

void HokmNetworkManager::BeginDrain() {
    draining_ = true;
    // The loop walks a copy, so a change to waitingRooms by anything called inside it cannot upset
    // the iteration.
    std::vector<MatchRoom*> filling = waitingRooms;
    for (MatchRoom* room : filling) {
        // This room's fate belongs to StartMatchAfterEntryFee, which sees draining_ after the
        // charge, refunds a paid fee and releases the room.
        if (room->entryFeePending) continue;
        for (HokmPlayer* player : room->players) {
            if (!player) continue;
            // Player and room are parted before the connection closes, so handling the disconnect
            // finds no seat left to give up.
            playerRooms.erase(player);
            room->RemovePlayer(player);
            if (net::Connection* c = player->OwnerConnection()) c->Close("the server is stopping: no new matches");
        }
    }
    // The rooms stay in rooms_ until the sweep finds them unlisted and empty of humans. A pending
    // bot routine also stops when it sees its room is no longer listed.
    waitingRooms.clear();
}

size_t HokmNetworkManager::MatchesInPlay() const {
    size_t n = 0;
    // Counted over rooms_ rather than activeRooms, because a running match with nobody seated has
    // left activeRooms but is still being played.
    for (const auto& room : rooms_) n += room->state == MatchRoomState::Playing ? 1 : 0;
    return n;
}

size_t HokmNetworkManager::ChargesPending() const {
    size_t n = 0;
    for (const auto& room : rooms_) n += room->entryFeePending ? 1 : 0;
    return n;
}

size_t HokmNetworkManager::RefundUnfinishedMatches() {
    size_t refunded = 0;
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        MatchRoom* room = it->get();
        // Only running matches are stopped here. A room whose charge is still pending is not
        // Playing yet, so it is passed over.
        if (room->state != MatchRoomState::Playing) {
            ++it;
            continue;
        }
        // The room goes first (its routines stop), so the match can no longer
        // end and post rewards after its refund.
        std::string matchId = room->matchId;
        // Forget needs the live room to clear what points to it, and the id was copied because the
        // log line and the refund come after the room is destroyed.
        Forget(room);
        it = rooms_.erase(it);
        Log::Info("[Matchmaking] Match " + matchId + " stopped unfinished; its entry fees go back");
        if (economy) economy->RefundEntryFee(matchId);
        ++refunded;
    }
    return refunded;
}

}  // namespace server
