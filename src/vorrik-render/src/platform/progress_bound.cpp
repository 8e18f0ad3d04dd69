/*
 * Decides when waiting on a runner has lasted too long, either because progress stalled or because
 * enough frames went by without an answer.
 */
#include <vorrik_render/platform/progress_bound.hpp>

namespace vorrik_render::platform {

ProgressBound::ProgressBound(const PlatformRunner& runner, std::chrono::milliseconds bound)
    : runner_(runner),
      bound_(bound),
      began_(std::chrono::steady_clock::now()),
      first_frame_(runner.frames()),
      last_progress_(runner.progress()),
      last_progress_seen_(began_) {}

bool ProgressBound::ran_out() {
    const auto now = std::chrono::steady_clock::now();
    const std::uint64_t progress = runner_.progress();
    if (progress != last_progress_) {
        last_progress_ = progress;
        last_progress_seen_ = now;
    }
    if (now - last_progress_seen_ >= bound_) return true;
    // A runner that keeps making progress runs out only when the bound has passed since
    // construction and at least `kAnswerFrames` frames were drawn.
    return now - began_ >= bound_ && runner_.frames() - first_frame_ >= kAnswerFrames;
}

}  // namespace vorrik_render::platform
