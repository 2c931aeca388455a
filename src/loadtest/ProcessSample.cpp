/*
 * Reads two /proc text files of one process and returns early, with ok still false, when the first
 * is missing or too short.
 */
#include "loadtest/ProcessSample.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace loadtest {

ProcessSample SampleProcess(long pid) {
    ProcessSample s;
    if (pid <= 0) return s;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The process name sits in parentheses and may itself contain spaces or ')', so splitting
    // starts after the last one; f[0] is then the state.
    size_t close = content.rfind(')');
    if (close == std::string::npos) return s;
    std::istringstream fields(content.substr(close + 2));
    std::vector<std::string> f;
    std::string item;
    while (fields >> item) f.push_back(item);
    if (f.size() < 13) return s;
    double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    // With 100 ticks a second, 250 user and 50 system ticks give 3 seconds.
    s.cpuSeconds = (std::stod(f[11]) + std::stod(f[12])) / ticks;  // utime, stime
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) s.rssKb = std::stod(line.substr(6));
    }
    s.ok = true;
    return s;
}

}  // namespace loadtest
