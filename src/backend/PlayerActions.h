#pragma once
// The player actions script: currency changes, unlocks, purchases with gems,
// selections, saving the account and changing the user name, told apart by
// the "action" field. Prices come from the catalogue, never from the client.
#include <cstdint>
#include <string>

#include "backend/Form.h"
#include "backend/ServiceContext.h"

namespace backend {

class PlayerActions {
public:
    explicit PlayerActions(ServiceContext& context) : context_(context) {}

    engine::Json Handle(const Form& form);

private:
    engine::Json Grant(SqlConnection& c, int64_t id, Currency currency, const Form& form);
    engine::Json Remove(SqlConnection& c, int64_t id, Currency currency, const Form& form);
    engine::Json AddHp(SqlConnection& c, int64_t id, const Form& form);
    engine::Json Unlock(SqlConnection& c, int64_t id, ItemKind kind, const Form& form);
    engine::Json Buy(SqlConnection& c, int64_t id, ItemKind kind, const Form& form);
    engine::Json Select(SqlConnection& c, int64_t id, ItemKind kind, const Form& form);
    engine::Json SelectEmotes(SqlConnection& c, int64_t id, const Form& form);
    engine::Json SaveAccount(SqlConnection& c, int64_t id, const Form& form);
    engine::Json ChangeUsername(SqlConnection& c, int64_t id, const Form& form);

    bool ReadAmount(const Form& form, int64_t& amount) const;
    bool ReadItem(const Form& form, ItemKind kind, int64_t& item) const;

    ServiceContext& context_;
};

}  // namespace backend
