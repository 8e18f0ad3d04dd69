/*
 * Logs the progress of long work at limited intervals and stays silent for short work. A
 * `ProgressScope` gives the logs created on its thread an earlier start for the quiet period.
 */
#include "vorrik_log/progress.hpp"

#include "vorrik_log/log.hpp"

#include <algorithm>
#include <optional>

namespace vorrik_log {

namespace {

thread_local std::optional<ProgressLog::Clock::time_point> scope_start;

}  // namespace

ProgressLog::ProgressLog(std::string_view target, std::string what, std::uint64_t total, Now now)
    : target_(target),
      what_(std::move(what)),
      total_(total),
      now_(now),
      start_(now()),
      quiet_from_(scope_start ? std::min(*scope_start, start_) : start_),
      last_line_(start_) {}

void ProgressLog::advance(std::string_view item) {
    ++done_;
    const Clock::time_point at = now_();
    // Comes before the completion test, so work that ends within the quiet period logs nothing.
    if (at - quiet_from_ < kQuietFor) return;
    // After the first line, `kEvery` spaces the others, but reaching `total_` logs at once.
    if (logged_ && at - last_line_ < kEvery && done_ < total_) return;
    logged_ = true;
    last_line_ = at;
    // Counts from this log's own start, even when the scope began earlier.
    const double seconds = std::chrono::duration<double>(at - start_).count();
    if (item.empty()) {
        vorrik_log::info(target_, "{}: {} of {}, {:.1f} s", what_, done_, total_, seconds);
    } else {
        vorrik_log::info(target_, "{}: {} of {} ({}), {:.1f} s", what_, done_, total_, item, seconds);
    }
}

ProgressScope::ProgressScope(ProgressLog::Clock::time_point start) noexcept { scope_start = start; }

ProgressScope::~ProgressScope() { scope_start.reset(); }

}  // namespace vorrik_log
