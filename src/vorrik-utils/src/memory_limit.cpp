#include "vorrik_utils/memory_limit.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>

namespace vorrik_utils::memory {
namespace {

constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

std::uint64_t read_limit(const std::string& path) {
    std::ifstream file(path);
    std::uint64_t limit = 0;
    if (!(file >> limit)) return unlimited;  // "max", or no such file
    return limit;
}

/// The lowest memory limit of this process's own control groups, from the
/// lines of /proc/self/cgroup: "0::/path" (version 2) and "N:memory:/path".
std::uint64_t group_limit() {
    std::ifstream groups("/proc/self/cgroup");
    std::uint64_t limit = unlimited;
    for (std::string line; std::getline(groups, line);) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) limit = std::min(limit, read_limit("/sys/fs/cgroup" + path + "/memory.max"));
        if (controllers == "memory") {
            limit = std::min(limit, read_limit("/sys/fs/cgroup/memory" + path + "/memory.limit_in_bytes"));
        }
    }
    return limit;
}

std::uint64_t resource_limit(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return unlimited;
    return limit.rlim_cur;
}

}  // namespace

std::uint64_t memory_limit_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    std::uint64_t memory = unlimited;
    if (pages > 0 && page_size > 0) memory = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
    return std::min({memory, group_limit(), resource_limit(RLIMIT_AS), resource_limit(RLIMIT_DATA)});
}

MemoryNeed memory_need(std::uint64_t count, std::uint64_t bytes_each) {
    MemoryNeed need;
    if (__builtin_mul_overflow(count, bytes_each, &need.needed)) need.needed = unlimited;
    need.limit = memory_limit_bytes();
    return need;
}

}  // namespace vorrik_utils::memory
