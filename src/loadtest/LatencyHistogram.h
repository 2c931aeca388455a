#pragma once
// Counts latencies in 10-microsecond buckets up to one second (longer ones in
// an overflow bucket) so that many clients can share one histogram and read
// percentiles without keeping every sample.
#include <cstdint>
#include <vector>

namespace loadtest {

class LatencyHistogram {
public:
    LatencyHistogram();
    void Add(double milliseconds);
    uint64_t Count() const { return count_; }
    // The latency below which the given share (0..1) of samples fall, in ms.
    double Percentile(double share) const;
    double MaxMs() const { return maxMs_; }
    double MeanMs() const { return count_ ? sumMs_ / static_cast<double>(count_) : 0.0; }
    void Clear();
    void Merge(const LatencyHistogram& other);

private:
    static constexpr double BucketMs = 0.01;
    std::vector<uint64_t> buckets_;
    uint64_t count_ = 0;
    double sumMs_ = 0;
    double maxMs_ = 0;
};

}  // namespace loadtest
