/*
 * Pairs a successful Begin with one Commit or Rollback, using done_ to stop a second ending; after
 * a failed Begin neither is sent.
 */
#include "backend/Transaction.h"

#include <string>

namespace backend {

Transaction::Transaction(SqlConnection& c) : c_(c) {
    std::string error;
    if (!c_.Begin(error)) begun_ = Status::Failure(error);
}

Transaction::~Transaction() {
    if (begun_.Done() && !done_) c_.Rollback();
}

Status Transaction::Commit() {
    if (!begun_.Done()) return begun_;
    if (done_) return Status::Failure("the transaction has ended already");
    // Set before the commit runs, so the destructor sends no rollback even after a failure.
    done_ = true;
    std::string error;
    if (!c_.Commit(error)) return Status::Failure(error);
    return Status::Ok();
}

void Transaction::Rollback() {
    if (begun_.Done() && !done_) c_.Rollback();
    done_ = true;
}

}  // namespace backend
