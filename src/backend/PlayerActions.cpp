/*
 * Carries out one signed-in player's request. Handle borrows a connection, turns the token into a
 * player id and passes both to the handler the action field selects. Handlers check the form
 * before they write and answer a bad field with a short refusal code. Where several writes must
 * stand or fall together, the handler opens a Transaction and commits it just before the success
 * reply, so an early return leaves the work uncommitted. Balances, items and progress change
 * through context_.records, while selections and account fields are updated here with direct SQL.
 */
#include "backend/PlayerActions.h"

#include "backend/Crypto.h"
#include "backend/InputRules.h"
#include "backend/Transaction.h"
#include "engine/Log.h"

namespace backend {

namespace {

using engine::Json;

Json Refuse(const std::string& message) { return ServiceContext::Reply(false, message); }
Json Done(const std::string& message) { return ServiceContext::Reply(true, message); }

// The connection reports errors only as text, so the kind of error is found by its wording: SQLite
// speaks of a UNIQUE constraint, PostgreSQL of a duplicate key and a unique constraint.
bool IsUniqueViolation(const std::string& error) {
    return error.find("UNIQUE") != std::string::npos || error.find("unique") != std::string::npos ||
           error.find("duplicate key") != std::string::npos;
}

}  // namespace

// Authentication comes before the action is looked at, so a request with a bad token gets the
// session answer even when its action is unknown. The handlers receive the id found from the
// token; nothing in the form can name another player.
Json PlayerActions::Handle(const Form& form) {
    std::string action = form.Get("action");
    Outcome<Store::Lease> leased = context_.store.Acquire();
    if (!leased.Done()) return ServiceContext::NotDone("player_actions", leased);
    Store::Lease& lease = leased.value;
    // c refers to the connection held by leased, so leased has to stay in scope until the handler
    // has returned.
    SqlConnection& c = *lease;
    Outcome<int64_t> player = context_.Authenticate(c, form.Get("token"));
    if (!player.Done()) return ServiceContext::NotDone("session lookup", player);
    int64_t id = player.value;

    if (action == "add_coins") return Grant(c, id, Currency::Coins, form);
    if (action == "add_gems") return Grant(c, id, Currency::Gems, form);
    if (action == "remove_coins") return Remove(c, id, Currency::Coins, form);
    if (action == "remove_gems") return Remove(c, id, Currency::Gems, form);
    if (action == "add_hp") return AddHp(c, id, form);
    if (action == "unlock_table") return Unlock(c, id, ItemKind::Table, form);
    if (action == "unlock_character") return Unlock(c, id, ItemKind::Character, form);
    if (action == "unlock_card") return Unlock(c, id, ItemKind::Card, form);
    if (action == "buy_table") return Buy(c, id, ItemKind::Table, form);
    if (action == "buy_character") return Buy(c, id, ItemKind::Character, form);
    if (action == "buy_card") return Buy(c, id, ItemKind::Card, form);
    if (action == "buy_emote") return Buy(c, id, ItemKind::Emote, form);
    if (action == "select_table") return Select(c, id, ItemKind::Table, form);
    if (action == "select_character") return Select(c, id, ItemKind::Character, form);
    if (action == "select_card") return Select(c, id, ItemKind::Card, form);
    if (action == "select_emotes") return SelectEmotes(c, id, form);
    if (action == "save_account") return SaveAccount(c, id, form);
    if (action == "change_username") return ChangeUsername(c, id, form);
    return Refuse("unknown_action");
}

// The lower bound of 1 keeps zero and negative amounts out, which lets Remove negate the amount
// and be sure it is a debit.
bool PlayerActions::ReadAmount(const Form& form, int64_t& amount) const {
    return InputRules::ParseInt(form.Get("amount"), 1, context_.config.maxAmount, amount);
}

// The catalogue is asked only once the id has parsed, so Exists does not see an unread number.
bool PlayerActions::ReadItem(const Form& form, ItemKind kind, int64_t& item) const {
    return InputRules::ParseInt(form.Get("id"), 1, 1000000, item) && context_.catalogue.Exists(kind, item);
}

// The configuration switch is tested before any field is read, so with grants off the answer is
// not_allowed whatever the amount.
Json PlayerActions::Grant(SqlConnection& c, int64_t id, Currency currency, const Form& form) {
    if (!context_.config.allowClientGrants) return Refuse("not_allowed");
    int64_t amount;
    if (!ReadAmount(form, amount)) return Refuse("invalid_amount");
    Transaction tx(c);
    if (!tx.Begun().Done()) return ServiceContext::NotDone("grant", tx.Begun());
    Status added = context_.records.ChangeBalance(c, id, currency, amount, "client_grant", context_.now());
    // Only a balance limit refuses an addition, and the client cannot help that.
    if (!added.Done()) return ServiceContext::ServerError("grant", added.Failed() ? added.message : "balance limit");
    if (Status done = tx.Commit(); !done.Done()) return ServiceContext::NotDone("grant", done);
    return Done("ok");
}

// Unlike Grant this needs no configuration switch, since a player can only lower a balance here.
// Being short of coins or gems comes back from ChangeBalance as a refusal, and nothing is
// committed.
Json PlayerActions::Remove(SqlConnection& c, int64_t id, Currency currency, const Form& form) {
    int64_t amount;
    if (!ReadAmount(form, amount)) return Refuse("invalid_amount");
    Transaction tx(c);
    if (!tx.Begun().Done()) return ServiceContext::NotDone("remove", tx.Begun());
    Status spent = context_.records.ChangeBalance(c, id, currency, -amount, "client_spend", context_.now());
    if (!spent.Done()) return ServiceContext::NotDone("remove", spent);
    if (Status done = tx.Commit(); !done.Done()) return ServiceContext::NotDone("remove", done);
    return Done("ok");
}

Json PlayerActions::AddHp(SqlConnection& c, int64_t id, const Form& form) {
    if (!context_.config.allowClientGrants) return Refuse("not_allowed");
    int64_t amount;
    if (!ReadAmount(form, amount)) return Refuse("invalid_amount");
    Transaction tx(c);
    if (!tx.Begun().Done()) return ServiceContext::NotDone("add_hp", tx.Begun());
    // The reply reports these level-ups, so they are not kept for the next start.
    Outcome<int64_t> ups = context_.records.AddProgress(c, id, amount, false);
    // ups.value is the number of levels gained, 0 when the amount was too small to reach the next
    // one.
    if (!ups.Done()) return ServiceContext::NotDone("add_hp", ups);
    if (Status done = tx.Commit(); !done.Done()) return ServiceContext::NotDone("add_hp", done);
    Json reply = Done("ok");
    reply["level_ups"] = ups.value;
    return reply;
}

// Gives the item without payment. GrantItem makes a single insert, so no transaction is opened; an
// item already owned is refused.
Json PlayerActions::Unlock(SqlConnection& c, int64_t id, ItemKind kind, const Form& form) {
    if (!context_.config.allowClientGrants) return Refuse("not_allowed");
    int64_t item;
    if (!ReadItem(form, kind, item)) return Refuse("invalid_id");
    Status granted = context_.records.GrantItem(c, id, kind, item);
    if (!granted.Done()) return ServiceContext::NotDone("unlock", granted);
    return Done("ok");
}

// The price in the form only confirms what the player was shown; the amount charged has to equal
// the catalogue's. With an item at 50 gems, a form saying 40 gets price_mismatch before anything
// is written.
Json PlayerActions::Buy(SqlConnection& c, int64_t id, ItemKind kind, const Form& form) {
    int64_t item, price;
    if (!ReadItem(form, kind, item)) return Refuse("invalid_id");
    if (!InputRules::ParseInt(form.Get("price"), 0, 1000000000, price)) return Refuse("invalid_price");
    if (price != context_.catalogue.Price(kind, item)) return Refuse("price_mismatch");
    Transaction tx(c);
    if (!tx.Begun().Done()) return ServiceContext::NotDone("buy", tx.Begun());
    // The item goes in first: if it was owned already (or another request
    // bought it meanwhile) nothing is paid.
    Status got = context_.records.GrantItem(c, id, kind, item);
    if (!got.Done()) return ServiceContext::NotDone("buy", got);
    // The ledger reason names the kind and the item, so a purchase can be traced: item 7 gives a
    // reason ending in _7.
    std::string reason = std::string("buy_") + Catalogue::KindName(kind) + "_" + std::to_string(item);
    // With 30 gems and a price of 50 this is refused, and the return skips the commit that would
    // have kept the item inserted above. A price of 0 passes without touching the balance or the
    // ledger.
    Status paid = context_.records.ChangeBalance(c, id, Currency::Gems, -price, reason, context_.now());
    if (!paid.Done()) return ServiceContext::NotDone("buy", paid);
    if (Status done = tx.Commit(); !done.Done()) return ServiceContext::NotDone("buy", done);
    return Done("ok");
}

// Ownership is checked first because the update itself would store any id. Item 1 passes for every
// player, as Owns counts it as owned without a row.
Json PlayerActions::Select(SqlConnection& c, int64_t id, ItemKind kind, const Form& form) {
    int64_t item;
    if (!ReadItem(form, kind, item)) return Refuse("invalid_id");
    Outcome<bool> owns = context_.records.Owns(c, id, kind, item);
    if (!owns.Done()) return ServiceContext::NotDone("select", owns);
    if (!owns.value) return Refuse("item_not_owned");
    // The last branch takes every kind that is not a table or a character. Handle calls this with
    // tables, characters and cards only; emotes are stored as a list and go through SelectEmotes.
    const char* sql = kind == ItemKind::Table       ? "UPDATE players SET selected_table = $1 WHERE id = $2"
                      : kind == ItemKind::Character ? "UPDATE players SET selected_character = $1 WHERE id = $2"
                                                    : "UPDATE players SET selected_card = $1 WHERE id = $2";
    SqlResult r = c.Run(sql, {item, id});
    if (!r.ok) return ServiceContext::ServerError("select", r.error);
    return Done("ok");
}

Json PlayerActions::SelectEmotes(SqlConnection& c, int64_t id, const Form& form) {
    std::vector<int64_t> emotes;
    if (!InputRules::ParseIdList(form.Get("emotes"), context_.config.maxSelectedEmotes, emotes))
        return Refuse("invalid_id");
    // An empty choice falls back to emote 1, which every player owns, so the stored list has at
    // least one entry.
    if (emotes.empty()) emotes.push_back(1);
    std::string text;
    // The whole list is checked before the one update below, so a single bad or unowned emote
    // leaves the earlier selection as it was. Emotes 1, 4 and 9 are stored as the text 1,4,9.
    for (int64_t e : emotes) {
        if (!context_.catalogue.Exists(ItemKind::Emote, e)) return Refuse("invalid_id");
        Outcome<bool> owns = context_.records.Owns(c, id, ItemKind::Emote, e);
        if (!owns.Done()) return ServiceContext::NotDone("select_emotes", owns);
        if (!owns.value) return Refuse("item_not_owned");
        text += (text.empty() ? "" : ",") + std::to_string(e);
    }
    SqlResult r = c.Run("UPDATE players SET selected_emotes = $1 WHERE id = $2", {text, id});
    if (!r.ok) return ServiceContext::ServerError("select_emotes", r.error);
    return Done("ok");
}

// Turns a guest into an account with a phone number and password, once per player. The row keeps
// its id, so coins, items and progress stay with it.
Json PlayerActions::SaveAccount(SqlConnection& c, int64_t id, const Form& form) {
    std::string username = InputRules::Trim(form.Get("username"));
    if (username.empty()) return Refuse("username_empty");
    if (!InputRules::ValidUsername(username)) return Refuse("username_invalid");
    std::string phone;
    if (!InputRules::NormalizePhone(form.Get("phone_number"), phone)) return Refuse("phone_invalid");
    std::string password = form.Get("password");
    if (password.empty()) return Refuse("password_empty");
    if (password.size() > InputRules::kMaxPasswordBytes) return Refuse("password_too_long");
    SqlResult taken = c.Run("SELECT id FROM players WHERE phone_number = $1", {phone});
    if (!taken.ok) return ServiceContext::ServerError("save_account", taken.error);
    // If the phone number is on this player's own row, the account was saved before; on another
    // row, the number is taken.
    if (!taken.Empty()) return Refuse(taken.Int(0, 0) == id ? "account_already_saved" : "phone_exists");
    Outcome<std::string> hash = Crypto::HashPassword(password);
    if (!hash.Done()) return ServiceContext::NotDone("save_account", hash);
    // The condition on account_saved decides between two saves of the same player that both passed
    // the checks above: the first sets it to 1 and the second then matches no row.
    SqlResult u = c.Run(
        "UPDATE players SET username = $1, phone_number = $2, password_hash = $3, account_saved = 1"
        " WHERE id = $4 AND account_saved = 0",
        {username, phone, hash.value, id});
    if (!u.ok) {
        // Another player may take the number between the lookup and this update. The database then
        // rejects the write, and the caller gets the same phone_exists as from the lookup.
        if (IsUniqueViolation(u.error)) return Refuse("phone_exists");
        return ServiceContext::ServerError("save_account", u.error);
    }
    if (u.affected == 0) return Refuse("account_already_saved");
    engine::Log::Info("[Backend] account " + std::to_string(id) + " saved with a phone number");
    return Done("account_saved");
}

// The count, the payment and the new name share one transaction, so gems are not spent on a change
// that fails.
Json PlayerActions::ChangeUsername(SqlConnection& c, int64_t id, const Form& form) {
    std::string username = InputRules::Trim(form.Get("username"));
    if (username.empty()) return Refuse("username_empty");
    if (!InputRules::ValidUsername(username)) return Refuse("username_invalid");
    Transaction tx(c);
    if (!tx.Begun().Done()) return ServiceContext::NotDone("change_username", tx.Begun());
    // On PostgreSQL the row stays locked until the transaction ends, so two requests cannot both
    // read a count of 0 and both take the free change.
    SqlResult r = c.Run(std::string("SELECT username_change_count FROM players WHERE id = $1") +
                            PlayerRecords::ForUpdate(c),
                        {id});
    if (!r.ok || r.Empty()) return ServiceContext::ServerError("change_username", r.error);
    int64_t count = r.Int(0, 0);
    // The limit counts the free change too: with a limit of 3, counts 0, 1 and 2 go through, one
    // free and two paid, and a count of 3 is refused.
    if (count >= context_.config.usernameChangeLimit) return Refuse("username_change_limit");
    // The first change is free; every later one costs gems.
    if (count >= 1) {
        Status paid = context_.records.ChangeBalance(c, id, Currency::Gems, -context_.config.usernameChangeGems,
                                                     "change_username", context_.now());
        if (!paid.Done()) return ServiceContext::NotDone("change_username", paid);
    }
    SqlResult u = c.Run(
        "UPDATE players SET username = $1, username_change_count = username_change_count + 1 WHERE id = $2",
        {username, id});
    if (!u.ok) return ServiceContext::ServerError("change_username", u.error);
    if (Status done = tx.Commit(); !done.Done()) return ServiceContext::NotDone("change_username", done);
    return Done("username_changed");
}

}  // namespace backend
