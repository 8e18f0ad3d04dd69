/*
 * Exposure factor from EV100, halved by each added stop: 0 gives about 0.833.
 */
#include <render_platform/render/camera.hpp>

#include <cmath>

namespace render_platform::render {

float Exposure::exposure() const noexcept { return 1.0f / (1.2f * std::exp2(ev100)); }

}  // namespace render_platform::render
