#include <vorrik_render/platform/left_threads.hpp>

#include <vorrik_log/log.hpp>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace vorrik_render::platform {

namespace {

constexpr std::string_view kLogTarget = "vorrik_render::platform::desktop";

struct LeftThreads {
    std::mutex mutex;
    std::vector<std::shared_ptr<ThreadOutcome>> outcomes;
};

// Never destroyed: the exit handler reads it while the statics go.
LeftThreads& left_threads() {
    static auto* const threads = new LeftThreads;
    return *threads;
}

bool any_running(LeftThreads& threads) {
    const std::lock_guard lock(threads.mutex);
    for (const std::shared_ptr<ThreadOutcome>& outcome : threads.outcomes) {
        const std::lock_guard outcome_lock(outcome->mutex);
        if (!outcome->finished) return true;
    }
    return false;
}

// Registered after every static that a renderer thread uses was made, so it
// runs before their destructors would.
void end_before_static_teardown(int status, void*) {
    if (!any_running(left_threads())) return;
    vorrik_log::error(kLogTarget, "Render thread still running at exit, ending the process without its teardown");
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

void leave_at_exit(std::shared_ptr<ThreadOutcome> outcome) {
    LeftThreads& threads = left_threads();
    const std::lock_guard lock(threads.mutex);
    if (threads.outcomes.empty() && on_exit(end_before_static_teardown, nullptr) != 0) {
        vorrik_log::error(kLogTarget, "could not guard the process end against the running render thread");
    }
    threads.outcomes.push_back(std::move(outcome));
}

}  // namespace vorrik_render::platform
