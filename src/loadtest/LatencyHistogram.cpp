/*
 * Sorts samples into fixed buckets, so memory stays constant and a percentile is found by walking
 * the counts. It has no locking: threads fill separate histograms, which are merged afterwards.
 */
#include "loadtest/LatencyHistogram.h"

#include <algorithm>

namespace loadtest {

// 100,000 buckets of 0.01 ms cover one second; the last one takes anything longer.
LatencyHistogram::LatencyHistogram() : buckets_(100001, 0) {}

void LatencyHistogram::Add(double ms) {
    if (ms < 0) ms = 0;
    size_t index = std::min(buckets_.size() - 1, static_cast<size_t>(ms / BucketMs));
    ++buckets_[index];
    ++count_;
    sumMs_ += ms;
    maxMs_ = std::max(maxMs_, ms);
}

double LatencyHistogram::Percentile(double share) const {
    if (count_ == 0) return 0.0;
    // Ranks start at 1: for 100 samples, share 0.5 gives 49 + 1, the 50th. The result is its
    // bucket's upper edge, or the maximum for the overflow bucket.
    auto rank = static_cast<uint64_t>(share * static_cast<double>(count_ - 1)) + 1;
    uint64_t seen = 0;
    for (size_t i = 0; i < buckets_.size(); ++i) {
        seen += buckets_[i];
        if (seen >= rank) return i + 1 == buckets_.size() ? maxMs_ : (static_cast<double>(i) + 1) * BucketMs;
    }
    return maxMs_;
}

void LatencyHistogram::Clear() {
    std::fill(buckets_.begin(), buckets_.end(), 0);
    count_ = 0;
    sumMs_ = 0;
    maxMs_ = 0;
}

void LatencyHistogram::Merge(const LatencyHistogram& other) {
    for (size_t i = 0; i < buckets_.size(); ++i) buckets_[i] += other.buckets_[i];
    count_ += other.count_;
    sumMs_ += other.sumMs_;
    maxMs_ = std::max(maxMs_, other.maxMs_);
}

}  // namespace loadtest
