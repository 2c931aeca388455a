#pragma once
// A write transaction that rolls back unless committed, so an early return
// on a refused request never leaves a half-applied change. Used by the one
// thread that holds the connection.
#include "backend/Outcome.h"
#include "backend/SqlConnection.h"

namespace backend {

class Transaction {
public:
    explicit Transaction(SqlConnection& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Failed (saying why) when the transaction could not begin.
    const Status& Begun() const { return begun_; }
    // Failed when the commit did not go through, or the transaction was not open.
    Status Commit();
    // Ends it now, changing nothing (the connection may go on outside it).
    void Rollback();

private:
    SqlConnection& c_;
    Status begun_;
    bool done_ = false;
};

}  // namespace backend
