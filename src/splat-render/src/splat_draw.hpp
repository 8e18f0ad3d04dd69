#pragma once

// The splats' share of every view's pass of the render step, for the
// cameras that carry `GaussianCamera`.

#include "splat_views.hpp"

#include <render_platform/render/view_draws.hpp>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace splat_render::detail {

namespace rr = render_platform::render;

class SplatDraw final : public rr::ViewDraw {
public:
    explicit SplatDraw(std::shared_ptr<rgpu::GpuContext> context) : views_(std::move(context)) {}

    void prepare(app::World& world, rr::RenderAssets& assets) override;
    void prepare_view(const rr::ViewDrawTarget& target) override;
    void record(rgpu::CommandRecorder& commands, const rr::ViewDrawTarget& target) override;

private:
    struct Camera {
        /// Among this frame's splat cameras.
        bool present = false;
        bool resort = false;
        /// Still warming up: sorted again until a sorted frame was drawn.
        bool warmup = false;
    };

    SplatViews views_;
    /// The splat cameras of this frame, by entity.
    std::unordered_map<std::uint64_t, Camera> cameras_;
    /// Cameras whose sorted splats were drawn: their warm-up ends.
    std::vector<std::uint64_t> sorted_;
    std::vector<const SplatViews::Cloud*> seen_;
};

}  // namespace splat_render::detail
