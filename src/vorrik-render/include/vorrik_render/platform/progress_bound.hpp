#pragma once

// The bound of a client wait on work of the renderer thread, counted from
// the thread's last sign of progress rather than from the request.

#include <vorrik_render/platform/desktop.hpp>

#include <chrono>
#include <cstdint>

namespace vorrik_render::platform {

/// Runs out once the thread has shown no progress (no frame begun, no beat
/// within one) for `bound`, or, while its frames go on, once `bound` has
/// passed since the wait began and `kAnswerFrames` frames began since,
/// within which a working renderer answers any request. A loaded machine's
/// or a large scene's slow frames are thereby never taken for a stuck
/// renderer, and an answer that never comes still ends the wait. A frame
/// that itself outlasts `bound` (its pipelines built on a loaded machine)
/// is progress while it beats.
class ProgressBound {
public:
    static constexpr std::uint64_t kAnswerFrames = 30;
    /// How often a wait looks at the frames.
    static constexpr std::chrono::milliseconds kPoll{20};

    ProgressBound(const PlatformRunner& runner, std::chrono::milliseconds bound);

    /// Looks at the frames now; whether the wait ran out.
    bool ran_out();

private:
    const PlatformRunner& runner_;
    std::chrono::milliseconds bound_;
    std::chrono::steady_clock::time_point began_;
    std::uint64_t first_frame_;
    std::uint64_t last_progress_;
    std::chrono::steady_clock::time_point last_progress_seen_;
};

}  // namespace vorrik_render::platform
