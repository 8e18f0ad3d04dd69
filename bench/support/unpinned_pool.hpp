#pragma once

// A shared pool of one worker per available CPU, none pinned, so that the
// system may move a worker whose CPU another process holds: against the
// default pool, whose workers are pinned, it shows what pinning costs on a
// machine other work shares.

#include "vorrik_utils/thread_pool.hpp"

#include <optional>

namespace bench {

/// Builds the unpinned pool on the first call; false when the shared pool was
/// built before (a benchmark on the default pool ran first in this process).
inline bool unpinned_pool() {
    static const bool built = [] {
        try {
            const auto cpus = vorrik_utils::thread_pool::native::available_cpus();
            vorrik_utils::thread_pool::init({.num_threads = cpus ? cpus->size() : 0, .core_ids = std::nullopt});
            return true;
        } catch (const vorrik_utils::thread_pool::ThreadPoolInitError&) {
            return false;
        }
    }();
    return built;
}

}  // namespace bench
