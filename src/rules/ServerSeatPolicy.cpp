/*
 * Answers for Search seats with the search bot and for other seats with no choice. The Begin
 * methods pack a seat's view into a job for the pool; where they return nullptr, the Choose
 * methods decide on the calling thread. The counts of both ways are kept apart and added only when
 * read.
 */
#include "rules/ServerSeatPolicy.h"

#include "rules/HokmCore.h"
#include "rules/SearchPool.h"

namespace rules {

// Members are initialised in the order they are declared, so now_ must stay declared before
// search_: now is copied first and moved afterwards.
ServerSeatPolicy::ServerSeatPolicy(const SearchSettings& search, std::function<BotPolicyKind(int)> policyOfSeat,
                                   std::function<double()> now, SearchPool* pool)
    : policyOfSeat_(std::move(policyOfSeat)),
      settings_(search),
      now_(now),
      search_(search, std::move(now)),
      pool_(pool),
      pooled_(std::make_shared<SharedSearchStats>()) {}

int ServerSeatPolicy::ChooseCard(const HokmCore& core, int seat, const std::vector<int>& legalCards) {
    if (policyOfSeat_(seat) != BotPolicyKind::Search) return NoCard;
    return search_.ChooseCard(SeatView::Of(core, seat), legalCards);
}

int ServerSeatPolicy::ChooseTrump(const HokmCore& core, int hakem) {
    if (policyOfSeat_(hakem) != BotPolicyKind::Search) return -1;
    return search_.ChooseTrump(SeatView::Of(core, hakem));
}

std::shared_ptr<PendingChoice> ServerSeatPolicy::BeginCard(const HokmCore& core, int seat,
                                                           const std::vector<int>& legal) {
    return Submit(false, core, seat, legal);
}

std::shared_ptr<PendingChoice> ServerSeatPolicy::BeginTrump(const HokmCore& core, int hakem) {
    return Submit(true, core, hakem, {});
}

std::shared_ptr<PendingChoice> ServerSeatPolicy::Submit(bool trump, const HokmCore& core, int seat,
                                                        const std::vector<int>& legal) {
    // For a seat without Search, the later Choose call answers "no choice" as well.
    if (!pool_ || policyOfSeat_(seat) != BotPolicyKind::Search) return nullptr;
    SearchPool::Job job;
    job.trump = trump;
    job.view = SeatView::Of(core, seat);
    job.legal = legal;
    job.settings = settings_;
    job.now = now_;
    // Every job gets the same block, so it gathers the counts of all pooled seats.
    job.stats = pooled_;
    return pool_->Submit(std::move(job));
}

SearchStats ServerSeatPolicy::PoolStats() const { return pooled_->Read(); }

SearchStats ServerSeatPolicy::Stats() const {
    SearchStats s = search_.Stats();
    SearchStats p = pooled_->Read();
    s.decisions += p.decisions;
    s.samples += p.samples;
    s.playouts += p.playouts;
    s.fallbacks += p.fallbacks;
    return s;
}

}  // namespace rules
