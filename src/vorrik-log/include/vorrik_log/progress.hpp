#pragma once

// Progress of long work at info level: silent while the work is short, then
//     decomposing mesh files: 3 of 15 (arm.obj), 6.2 s
// at most about once a second, and always for the last item. Inside a
// `ProgressScope` (a whole load) the quiet time counts from the scope's
// start, so a job of several stages, each shorter than the quiet time, still
// shows what it is doing once it has run that long.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorrik_log {

class ProgressLog {
public:
    using Clock = std::chrono::steady_clock;
    /// The instant source; tests hand in their own.
    using Now = Clock::time_point (*)();

    /// Work that has taken less than this logs nothing.
    static constexpr std::chrono::milliseconds kQuietFor{2000};
    /// The least time between two lines.
    static constexpr std::chrono::milliseconds kEvery{1000};

    /// `what` says what the work does; `total` is its item count.
    ProgressLog(std::string_view target, std::string what, std::uint64_t total, Now now = &Clock::now);

    /// One more item is done; `item` names it.
    void advance(std::string_view item = {});

private:
    std::string target_;
    std::string what_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    Now now_;
    Clock::time_point start_;
    Clock::time_point quiet_from_;
    Clock::time_point last_line_;
    bool logged_ = false;
};

/// Makes `start` the instant the calling thread's progress logs count their
/// quiet time from while it lives; scopes do not nest.
class [[nodiscard]] ProgressScope {
public:
    explicit ProgressScope(ProgressLog::Clock::time_point start) noexcept;
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    ~ProgressScope();
};

}  // namespace vorrik_log
