#pragma once

// Progress of long work at info level: silent while the work is short, then
//     decomposing mesh files: 3 of 15 (arm.obj), 6.2 s
// at most about once a second, and always for the last item.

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
    Clock::time_point last_line_;
    bool logged_ = false;
};

}  // namespace vorrik_log
