#include <vorrik_render/platform/progress_bound.hpp>

namespace vorrik_render::platform {

ProgressBound::ProgressBound(const PlatformRunner& runner, std::chrono::milliseconds bound)
    : runner_(runner),
      bound_(bound),
      began_(std::chrono::steady_clock::now()),
      first_frame_(runner.frames()),
      last_frame_(first_frame_),
      last_frame_seen_(began_) {}

bool ProgressBound::ran_out() {
    const auto now = std::chrono::steady_clock::now();
    const std::uint64_t frame = runner_.frames();
    if (frame != last_frame_) {
        last_frame_ = frame;
        last_frame_seen_ = now;
    }
    if (now - last_frame_seen_ >= bound_) return true;
    return now - began_ >= bound_ && frame - first_frame_ >= kAnswerFrames;
}

}  // namespace vorrik_render::platform
