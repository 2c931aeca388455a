/*
 * Routes each server decision by the policy of its seat: search seats get a view and a search,
 * others the "no choice" answer.
 */
#include "rules/ServerSeatPolicy.h"

#include "rules/HokmCore.h"

namespace rules {

ServerSeatPolicy::ServerSeatPolicy(const SearchSettings& search, std::function<BotPolicyKind(int)> policyOfSeat,
                                   std::function<double()> now)
    : policyOfSeat_(std::move(policyOfSeat)), search_(search, std::move(now)) {}

int ServerSeatPolicy::ChooseCard(const HokmCore& core, int seat, const std::vector<int>& legalCards) {
    // Decided before the view is built, so a seat left to the fixed policy costs no copy of the
    // round.
    if (policyOfSeat_(seat) != BotPolicyKind::Search) return NoCard;
    return search_.ChooseCard(SeatView::Of(core, seat), legalCards);
}

int ServerSeatPolicy::ChooseTrump(const HokmCore& core, int hakem) {
    if (policyOfSeat_(hakem) != BotPolicyKind::Search) return -1;
    return search_.ChooseTrump(SeatView::Of(core, hakem));
}

}  // namespace rules
