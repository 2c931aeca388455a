#include "net/DescriptorLimit.h"

#include <algorithm>
#include <sys/resource.h>

namespace net {

size_t DescriptorLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 1u << 20;
    return static_cast<size_t>(r.rlim_cur);
}

size_t RaiseDescriptorLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
    return DescriptorLimit();
}

size_t ConnectionsThatFit(size_t limit) {
    // An eighth of the limit, at least 64, stays free for everything else.
    size_t reserve = std::max<size_t>(64, limit / 8);
    return limit > reserve + 16 ? limit - reserve : 16;
}

}  // namespace net
