#pragma once
// A write transaction that rolls back unless committed, so an early return
// on a refused request never leaves a half-applied change.
#include <string>

#include "backend/SqlConnection.h"

namespace backend {

class Transaction {
public:
    explicit Transaction(SqlConnection& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Ok() const { return ok_; }
    bool Commit();
    // Ends it now, changing nothing (the connection may go on outside it).
    void Rollback();
    const std::string& Error() const { return error_; }

private:
    SqlConnection& c_;
    bool ok_ = false;
    bool done_ = false;
    std::string error_;
};

}  // namespace backend
