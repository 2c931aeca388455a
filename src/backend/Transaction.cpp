/*
 * Pairs one Begin with at most one Commit or Rollback: ok_ records that it began, done_ that it
 * ended, even when the commit fails.
 */
#include "backend/Transaction.h"

namespace backend {

Transaction::Transaction(SqlConnection& c) : c_(c) { ok_ = c_.Begin(error_); }

Transaction::~Transaction() {
    if (ok_ && !done_) c_.Rollback();
}

bool Transaction::Commit() {
    if (!ok_ || done_) return false;
    done_ = true;
    return c_.Commit(error_);
}

void Transaction::Rollback() {
    if (ok_ && !done_) c_.Rollback();
    done_ = true;
}

}  // namespace backend
