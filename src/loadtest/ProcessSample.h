#pragma once
// CPU time and resident memory of a process, read from /proc, for the
// server figures of a load test.
namespace loadtest {

struct ProcessSample {
    double cpuSeconds = 0;  // user + system
    double rssKb = 0;
    bool ok = false;
};

// ok is false when the process does not exist or /proc cannot be read.
ProcessSample SampleProcess(long pid);

}  // namespace loadtest
