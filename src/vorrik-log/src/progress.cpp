#include "vorrik_log/progress.hpp"

#include "vorrik_log/log.hpp"

namespace vorrik_log {

ProgressLog::ProgressLog(std::string_view target, std::string what, std::uint64_t total, Now now)
    : target_(target), what_(std::move(what)), total_(total), now_(now), start_(now()), last_line_(start_) {}

void ProgressLog::advance(std::string_view item) {
    ++done_;
    const Clock::time_point at = now_();
    if (at - start_ < kQuietFor) return;
    if (logged_ && at - last_line_ < kEvery && done_ < total_) return;
    logged_ = true;
    last_line_ = at;
    const double seconds = std::chrono::duration<double>(at - start_).count();
    if (item.empty()) {
        vorrik_log::info(target_, "{}: {} of {}, {:.1f} s", what_, done_, total_, seconds);
    } else {
        vorrik_log::info(target_, "{}: {} of {} ({}), {:.1f} s", what_, done_, total_, item, seconds);
    }
}

}  // namespace vorrik_log
