/*
 * Turns the panel's controls into private-table requests and redraws from the server's answers.
 * Creating and joining go through WithPlayer, which sends at once when the local player exists and
 * otherwise connects and leaves the sending to a routine. Only the created and seats calls set
 * atTable_; the code and seats they store are what ShowTable draws and what IsHost judges by.
 * Leaving, a refusal before being seated, a closed table, or sync fields that show the player out
 * of the table lead back to the choice page through ShowChoice.
 */
#include "menus/PrivateTablePanel.h"

#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/ObjectMap.h"
#include "engine/PlatformBridge.h"
#include "engine/PreferencesStore.h"
#include "engine/SceneObject.h"
#include "engine/ui/Digits.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "menus/ClientNetwork.h"
#include "menus/MainMenuUI.h"
#include "menus/MenuAccount.h"
#include "protocol/HokmPlayer.h"

namespace menus {

namespace {

using protocol::PrivateTableRefusal;

void SetActive(engine::SceneObject* o, bool active) {
    if (o) o->SetActive(active);
}

const engine::ui::Color kSeatFrame{0.30f, 0.42f, 0.58f, 0.95f};
const engine::ui::Color kOwnSeat{0.18f, 0.55f, 0.35f, 0.95f};
const engine::ui::Color kPicked{1.0f, 0.78f, 0.2f, 1};

}  // namespace

// Table state, the picked seat, the wait handle and the listener registration are not copied, so a
// clone starts away from any table and registers itself in OnCreated.
std::unique_ptr<engine::Component> PrivateTablePanel::Clone() const {
    auto copy = std::make_unique<PrivateTablePanel>();
    copy->panel = panel;
    copy->choicePage = choicePage;
    copy->tablePage = tablePage;
    copy->codeInput = codeInput;
    copy->codeText = codeText;
    copy->statusText = statusText;
    copy->hintText = hintText;
    copy->countText = countText;
    copy->seatNames = seatNames;
    copy->seatFrames = seatFrames;
    copy->nameMaxChars = nameMaxChars;
    copy->hostControls = hostControls;
    copy->copyButton = copyButton;
    copy->nocoin = nocoin;
    copy->serverIp = serverIp;
    copy->serverPort = serverPort;
    copy->network = network;
    copy->account = account;
    return copy;
}

void PrivateTablePanel::RemapReferences(const engine::ObjectMap& map) {
    panel = map.Map(panel);
    choicePage = map.Map(choicePage);
    tablePage = map.Map(tablePage);
    codeInput = map.Map(codeInput);
    codeText = map.Map(codeText);
    statusText = map.Map(statusText);
    hintText = map.Map(hintText);
    countText = map.Map(countText);
    for (auto& t : seatNames) t = map.Map(t);
    for (auto& f : seatFrames) f = map.Map(f);
    hostControls = map.Map(hostControls);
    copyButton = map.Map(copyButton);
    nocoin = map.Map(nocoin);
}

ClientNetwork* PrivateTablePanel::Network() const { return network ? network : ClientNetwork::Instance(); }

void PrivateTablePanel::OnCreated() {
    if ((listeningTo_ = Network())) listeningTo_->AddListener(this);
}

void PrivateTablePanel::OnRemoved() {
    // Unregisters only while the stored client is still the current one. A replaced client may be
    // gone, so its pointer is compared but not followed.
    if (listeningTo_ && listeningTo_ == Network()) listeningTo_->RemoveListener(this);
    listeningTo_ = nullptr;
}

// ---- operations ----

void PrivateTablePanel::Open() {
    SetActive(panel, true);
    // Opening while still seated returns to the table with its code and seats instead of offering
    // a second one.
    if (atTable_) {
        ShowTable();
    } else {
        ShowChoice("");
    }
}

void PrivateTablePanel::Close() {
    // Closing the panel while seated also gives up the seat.
    if (atTable_) LeaveTable();
    SetActive(panel, false);
}

// More than a query: a refusal also shows the nocoin object. A missing profile is refused like a
// low balance.
bool PrivateTablePanel::HasCoins() {
    MenuAccount* a = account ? account : MenuAccount::Current();
    const MenuPlayer* p = a ? a->Player() : nullptr;
    if (p && p->coins >= MinimumCoins) return true;
    SetActive(nocoin, true);
    return false;
}

void PrivateTablePanel::CreateTable() {
    if (atTable_ || !HasCoins()) return;
    SetStatus("در حال ساختن میز...");
    // The profile and token are read inside the request, which may run many frames later, so they
    // are the values at sending time. The local none is sent when there is no profile.
    WithPlayer([this](protocol::HokmPlayer& player) {
        MenuAccount* a = account ? account : MenuAccount::Current();
        MenuPlayer none;
        const MenuPlayer& p = a && a->Player() ? *a->Player() : none;
        engine::PreferencesStore* prefs = engine::PreferencesStore::Current();
        std::string token = prefs ? prefs->GetString(MainMenuUI::TokenKey, "") : "";
        player.RequestCreatePrivateTable(p.username, p.selected_character, p.id, token);
    });
}

void PrivateTablePanel::JoinTable() {
    if (atTable_) return;
    std::string typed = codeInput ? codeInput->GetText() : "";
    // Checked before the coins, so an empty code does not bring up the nocoin object.
    if (typed.empty()) {
        SetStatus("کد میز را بنویسید");
        return;
    }
    if (!HasCoins()) return;
    SetStatus("در حال ورود به میز...");
    // The code is captured by value, because a delayed request outlives this call and the input
    // may change meanwhile.
    WithPlayer([this, typed](protocol::HokmPlayer& player) {
        MenuAccount* a = account ? account : MenuAccount::Current();
        MenuPlayer none;
        const MenuPlayer& p = a && a->Player() ? *a->Player() : none;
        engine::PreferencesStore* prefs = engine::PreferencesStore::Current();
        std::string token = prefs ? prefs->GetString(MainMenuUI::TokenKey, "") : "";
        player.RequestJoinPrivateTable(typed, p.username, p.selected_character, p.id, token);
    });
}

void PrivateTablePanel::CopyCode() {
    if (code_.empty()) return;
    bool copied = engine::PlatformBridge::Current().CopyText(code_);
    SetStatus(copied ? "کد کپی شد؛ برای دوستانتان بفرستید" : "کپی نشد؛ کد را بنویسید و بفرستید");
}

// Two taps make a swap. Tapping 1 and then 3 requests a swap of those seats; tapping 1 twice takes
// the pick back. names_ is left alone here: the new order appears when the server reports the
// seats.
void PrivateTablePanel::SeatPressed(int seat) {
    if (!IsHost() || seat < 0 || seat > 3) return;
    if (pickedSeat_ < 0) {
        pickedSeat_ = seat;
        SetStatus("جای دوم را لمس کنید");
    } else if (pickedSeat_ == seat) {
        pickedSeat_ = -1;
        SetStatus("");
    } else {
        int first = pickedSeat_;
        pickedSeat_ = -1;
        SetStatus("");
        if (ClientNetwork* net = Network()) {
            if (protocol::HokmPlayer* player = net->LocalPlayer()) player->RequestSwapPrivateSeats(first, seat);
        }
    }
    // Needed in all three cases, because pickedSeat_ decides a frame's colour.
    ShowTable();
}

void PrivateTablePanel::StartTable() {
    if (!IsHost()) return;
    ClientNetwork* net = Network();
    protocol::HokmPlayer* player = net ? net->LocalPlayer() : nullptr;
    if (!player) return;
    player->RequestStartPrivateTable();
    SetStatus("در حال شروع بازی...");
}

void PrivateTablePanel::LeaveTable() {
    // Drops a create or join still waiting for the connection, so it cannot be sent after the
    // player has left.
    if (!connectionWait_.Empty()) StopRoutine(connectionWait_);
    connectionWait_ = {};
    if (atTable_) {
        ClientNetwork* net = Network();
        if (protocol::HokmPlayer* player = net ? net->LocalPlayer() : nullptr) player->RequestCancelMatchmaking();
    }
    // Cleared without waiting for the server's answer. OnSyncFieldsChanged then returns early, so
    // the player's own leave is not shown as a table closed by the host.
    atTable_ = false;
    code_.clear();
    ShowChoice("");
}

// The request may run inside this call or frames later, so it must not capture the caller's locals
// by reference.
void PrivateTablePanel::WithPlayer(std::function<void(protocol::HokmPlayer&)> request) {
    ClientNetwork* net = Network();
    if (!net) return;
    if (protocol::HokmPlayer* player = net->LocalPlayer()) {
        request(*player);
        return;
    }
    std::string error;
    if (!net->StartClient(serverIp, serverPort, error)) engine::Log::Error("Could not connect to " + serverIp + ": " + error);
    // A newer request replaces one that is still waiting, so only the latest is sent.
    if (!connectionWait_.Empty()) StopRoutine(connectionWait_);
    connectionWait_ = StartRoutine(WaitForPlayer(std::move(request)));
}

// Takes the request by value so that the coroutine owns it while suspended; a reference would
// dangle once WithPlayer returns. There is no timeout: it polls until the local player exists or
// the client is no longer active.
engine::Routine PrivateTablePanel::WaitForPlayer(std::function<void(protocol::HokmPlayer&)> request) {
    while (true) {
        ClientNetwork* net = Network();
        if (!net || !net->IsClientActive()) {
            if (net) net->ShowConnectionAlert();
            co_return;
        }
        if (protocol::HokmPlayer* player = net->LocalPlayer()) {
            request(*player);
            co_return;
        }
        co_await engine::NextFrame();
    }
}

// ---- what the server says ----

void PrivateTablePanel::OnSyncFieldsChanged(protocol::HokmPlayer& player) {
    // Out of the table without a match: closed by its host (its reason
    // follows), or a start whose entry fee could not be taken.
    if (!atTable_ || player.IsInMatchmaking() || player.IsInMatch()) return;
    atTable_ = false;
    code_.clear();
    ShowChoice("میز بسته شد");
}

void PrivateTablePanel::On(const protocol::TargetPrivateTableCreated& call) {
    code_ = call.code;
    atTable_ = true;
    // Equal seats make IsHost true at once, before the first seats report arrives.
    hostSeat_ = ownSeat_ = 0;
    SetStatus("کد را برای دوستانتان بفرستید");
    ShowTable();
}

void PrivateTablePanel::On(const protocol::TargetPrivateTableSeats& call) {
    // Read before atTable_ is set, so the waiting text appears only on the first report after
    // joining. Later reports leave the status line as it is.
    bool joined = !atTable_;
    code_ = call.code;
    atTable_ = true;
    hostSeat_ = call.hostSeat;
    ownSeat_ = call.ownSeat;
    names_ = call.usernames;
    botsFill_ = call.botsFillEmptySeats;
    if (joined && !IsHost()) SetStatus("منتظر شروع بازی توسط میزبان...");
    ShowTable();
}

void PrivateTablePanel::On(const protocol::TargetPrivateTableRefused& call) {
    std::string text = RefusalText(call.reason, call.retryAfterSeconds);
    // A refusal at a table, such as NeedFourPlayers, changes only the status line and keeps the
    // seat. TableClosed, or a refusal before being seated, goes to the choice page.
    if (call.reason == static_cast<int>(PrivateTableRefusal::TableClosed) || !atTable_) {
        atTable_ = false;
        code_.clear();
        ShowChoice(text);
        return;
    }
    SetStatus(text);
}

// The reason arrives as a plain int; a value that matches no case falls out of the switch and gets
// the general text.
std::string PrivateTablePanel::RefusalText(int reason, float retryAfterSeconds) {
    switch (static_cast<PrivateTableRefusal>(reason)) {
        case PrivateTableRefusal::WrongCode: return "میزی با این کد نیست";
        case PrivateTableRefusal::TableFull: return "این میز پر است";
        case PrivateTableRefusal::TableStarted: return "بازی این میز شروع شده است";
        case PrivateTableRefusal::TooManyTries: {
            // Rounds up so the player is not told to retry too early: 2.3 gives 3, 2.0 stays 2.
            // The result is shown as at least 1.
            int seconds = static_cast<int>(retryAfterSeconds + 0.99f);
            return "کد اشتباه زیاد بود؛ " + engine::ui::Digits::Of(seconds < 1 ? 1 : seconds) +
                   " ثانیه دیگر دوباره امتحان کنید";
        }
        case PrivateTableRefusal::TableClosed: return "میزبان میز را بست";
        case PrivateTableRefusal::NeedFourPlayers: return "برای شروع چهار بازیکن لازم است";
        case PrivateTableRefusal::Busy: return "شما در بازی یا جستجوی دیگری هستید";
    }
    return "درخواست پذیرفته نشد";
}

// ---- drawing ----

void PrivateTablePanel::ShowChoice(const std::string& status) {
    // Forgets a half-made swap, so the next table starts with no seat picked.
    pickedSeat_ = -1;
    SetActive(choicePage, true);
    SetActive(tablePage, false);
    SetStatus(status);
}

// Redraws the whole page from the stored fields, so it can follow a change to any of them.
void PrivateTablePanel::ShowTable() {
    SetActive(choicePage, false);
    SetActive(tablePage, true);
    if (codeText) codeText->text = "کد میز: " + code_;
    int seated = 0;
    for (const std::string& n : names_) seated += n.empty() ? 0 : 1;
    if (countText) countText->text = "بازیکنان میز: " + engine::ui::Digits::Of(seated) + " از " + engine::ui::Digits::Of(4);
    for (int i = 0; i < 4; ++i) {
        const std::string& name = names_[i];
        std::string shown = name.empty() ? "جای خالی" : engine::ui::Ellipsize(name, nameMaxChars);
        // The host's mark is added after the name is cut, so a long name cannot push it out.
        if (!name.empty() && i == hostSeat_) shown += " (میزبان)";
        if (seatNames[i]) seatNames[i]->text = shown;
        // The picked colour comes before the own-seat colour, so a host who picks their own seat
        // sees it. With no pick, -1 matches no seat.
        if (seatFrames[i]) seatFrames[i]->color = i == pickedSeat_ ? kPicked : i == ownSeat_ ? kOwnSeat : kSeatFrame;
    }
    SetActive(hostControls, IsHost());
    SetActive(copyButton, true);
    if (hintText) {
        hintText->text = IsHost() ? (botsFill_ ? "برای جابه‌جایی دو جا را لمس کنید؛ جاهای خالی را ربات پر می‌کند"
                                               : "برای جابه‌جایی دو جا را لمس کنید؛ شروع با چهار بازیکن")
                                  : "روبه‌روی هم هم‌تیمی‌اند؛ میزبان بازی را شروع می‌کند";
    }
}

void PrivateTablePanel::SetStatus(const std::string& text) {
    if (statusText) statusText->text = text;
}

}  // namespace menus
