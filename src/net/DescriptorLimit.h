#pragma once
// The process's limit on open descriptors. Every client connection takes one,
// so a server raises its soft limit to the hard one at start and keeps its
// connection cap below the limit, with room left for the listener, log,
// child-process pipes and the connections it refuses.
#include <cstddef>

namespace net {

// Raises the soft limit to the hard limit; returns the soft limit in force.
size_t RaiseDescriptorLimit();
// The soft limit in force now.
size_t DescriptorLimit();
// The most client connections that fit under `limit` with room to spare.
size_t ConnectionsThatFit(size_t limit);

}  // namespace net
