// The account data operations answer done, refused (with the reply code)
// or failed (with what broke), and a reply is made from each the same way.
#include <gtest/gtest.h>

#include <memory>

#include "BackendTestBase.h"
#include "backend/ServiceContext.h"
#include "backend/Store.h"
#include "backend/Transaction.h"

namespace {

using backend::Currency;
using backend::ItemKind;
using backend::Outcome;
using backend::Status;
using backend::Step;
using backendtest::Stores;

// Each test runs once per store kind, the parameter, and calls the account operations directly on
// one leased connection, with no HTTP in between. SetUp builds a chain in which each link needs
// the one before it: test database, configuration, store, context, lease. The members are declared
// in that order, so they are destroyed in reverse and the lease is gone before the store it came
// from, and the store before its database.
class OutcomeTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = std::make_unique<backendtest::TestDatabase>(GetParam());
        std::string why;
        // FAIL and GTEST_SKIP both return from SetUp, and gtest then leaves out the test body, so
        // no test runs with a null store or lease.
        if (!db->Available(why)) {
            if (backendtest::EveryStoreRequired()) FAIL() << why << " (every store is required here)";
            GTEST_SKIP() << why;
        }
        config = backendtest::TestBackend::DefaultConfig();
        db->Apply(config);
        Outcome<std::unique_ptr<backend::Store>> opened = backend::Store::Open(config);
        ASSERT_TRUE(opened.Done()) << opened.message;
        store = std::move(opened.value);
        context = std::make_unique<backend::ServiceContext>(config, *store);
        leased = std::make_unique<Outcome<backend::Store::Lease>>(store->Acquire());
        ASSERT_TRUE(leased->Done()) << leased->message;
    }
    // The check is EXPECT because gtest's ASSERT macros can't be used in a function that returns a
    // value. After a failure id.value is still returned, so a test that depends on the id has to
    // check it.
    int64_t Guest(const std::string& device) {
        Outcome<int64_t> id = context->records.CreateGuest(lease(), device, 100);
        EXPECT_TRUE(id.Done()) << id.message;
        return id.value;
    }
    const backend::PlayerRecords& records() { return context->records; }

    std::unique_ptr<backendtest::TestDatabase> db;
    backend::BackendConfig config;
    std::unique_ptr<backend::Store> store;
    std::unique_ptr<backend::ServiceContext> context;
    std::unique_ptr<Outcome<backend::Store::Lease>> leased;
    backend::SqlConnection& lease() { return *leased->value; }
};

TEST_P(OutcomeTest, RefusalsCarryTheReplyCodeAndChangeNothing) {
    int64_t id = Guest("device-outcome-1");
    ASSERT_GT(id, 0);
    struct Case {
        const char* what;
        Status status;
        Step step;
        const char* message;
    };
    // Both balances are read before the table below is built, because building the table already
    // carries out the changes.
    int64_t coins = records().Balance(lease(), id, Currency::Coins);
    int64_t gems = records().Balance(lease(), id, Currency::Gems);
    // Braced initializers are evaluated in order, so the rows are a sequence of real calls:
    // granting card 3 in the fourth row is what makes the fifth a duplicate. If the guest had 500
    // coins, the first row would ask for 501 and be refused, and the last would take exactly 500
    // and leave 0. Moving a row changes what the others should expect.
    Case cases[] = {
        {"too few coins", records().ChangeBalance(lease(), id, Currency::Coins, -coins - 1, "t", 100), Step::Refused,
         "not_enough_coins"},
        {"too few gems", records().ChangeBalance(lease(), id, Currency::Gems, -gems - 1, "t", 100), Step::Refused,
         "not_enough_gems"},
        {"item 1 is everyone's", records().GrantItem(lease(), id, ItemKind::Card, 1), Step::Refused, "already_owned"},
        {"a new item", records().GrantItem(lease(), id, ItemKind::Card, 3), Step::Done, ""},
        {"the same item again", records().GrantItem(lease(), id, ItemKind::Card, 3), Step::Refused, "already_owned"},
        {"all the coins", records().ChangeBalance(lease(), id, Currency::Coins, -coins, "t", 100), Step::Done, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status.step, c.step) << c.what;
        EXPECT_EQ(c.status.message, c.message) << c.what;
    }
    EXPECT_EQ(records().Balance(lease(), id, Currency::Coins), 0) << "only the last change was made";
    EXPECT_EQ(records().Balance(lease(), id, Currency::Gems), gems);
    Outcome<bool> owns = records().Owns(lease(), id, ItemKind::Card, 3);
    Outcome<bool> notOwned = records().Owns(lease(), id, ItemKind::Card, 4);
    ASSERT_TRUE(owns.Done() && notOwned.Done());
    EXPECT_TRUE(owns.value);
    EXPECT_FALSE(notOwned.value) << "not owning is an answer, not a refusal or a failure";
}

TEST_P(OutcomeTest, AFeeDebitRefusedNamesThePlayerShortOfCoins) {
    int64_t rich = Guest("device-outcome-rich");
    int64_t poor = Guest("device-outcome-poor");
    int64_t start = records().Balance(lease(), rich, Currency::Coins);
    // Draining poor by the balance of rich relies on both guests starting with the same coins.
    ASSERT_TRUE(records().ChangeBalance(lease(), poor, Currency::Coins, -start, "t", 100).Done());
    {
        // The transaction is never committed, and its scope closes before the balance is read
        // again, so the last check sees what is left once the transaction has ended.
        backend::Transaction tx(lease());
        ASSERT_TRUE(tx.Begun().Done()) << tx.Begun().message;
        Outcome<int64_t> debit = records().DebitCoinsFromAll(lease(), {rich, poor}, 10, "entry_fee", 100);
        EXPECT_TRUE(debit.Refused());
        EXPECT_EQ(debit.message, "not_enough_coins");
        // A refusal here still fills in value: it holds the id of the player who couldn't pay, not
        // a result.
        EXPECT_EQ(debit.value, poor);
    }
    EXPECT_EQ(records().Balance(lease(), rich, Currency::Coins), start) << "rolled back: nobody paid";
}

TEST_P(OutcomeTest, ABrokenStoreFailsWithWhatBrokeAndIsAnsweredAsAServerError) {
    int64_t id = Guest("device-outcome-2");
    std::string error;
    // Only the table goes away; the connection still works. The three calls below therefore fail
    // inside their SQL, not for lack of a store.
    ASSERT_TRUE(lease().Exec("DROP TABLE items", error)) << error;
    Outcome<bool> owns = records().Owns(lease(), id, ItemKind::Table, 2);
    Status granted = records().GrantItem(lease(), id, ItemKind::Table, 2);
    Outcome<engine::Json> profile = records().Profile(lease(), id);
    // Outcomes of different types share the base Status, so pointers to it let one loop check all
    // three.
    for (const Status* s : {static_cast<const Status*>(&owns), static_cast<const Status*>(&granted),
                            static_cast<const Status*>(&profile)}) {
        EXPECT_TRUE(s->Failed());
        EXPECT_FALSE(s->message.empty()) << "a failure says what broke";
    }
    engine::Json failed = backend::ServiceContext::NotDone("test", granted);
    EXPECT_EQ(failed, engine::Json({{"success", false}, {"message", "server_error"}})) << "what broke stays in the log";
    engine::Json refused = backend::ServiceContext::NotDone("test", Status::Refusal("already_owned"));
    EXPECT_EQ(refused, engine::Json({{"success", false}, {"message", "already_owned"}}));
}

INSTANTIATE_TEST_SUITE_P(Stores, OutcomeTest, ::testing::ValuesIn(Stores()), backendtest::StoreName);

}  // namespace
