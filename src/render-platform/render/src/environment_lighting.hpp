#pragma once

// The environment lighting of the render step: per view, the cubes of its
// camera's `EnvironmentMapLight` and the light probes nearest to it, with
// the split-sum table made at start, as bindings 1 to 6 of set 0
// ("render/pbr_shading.glsl", "render/light_probes.glsl"). The black cube
// stands in for the cubes a view lacks.

#include "light_probes.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/pbr_records.hpp>
#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/views.hpp>

#include <render_platform/app/world.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>

namespace render_platform::render::detail {

/// What lights one view besides its lights.
struct ViewEnvironment {
    /// The cubes of the camera's environment map light, once both are in the store.
    std::optional<gpu::Image> diffuse;
    std::optional<gpu::Image> specular;
    /// The light probes nearest to the camera.
    ViewProbes probes;
    /// The view's meshes sample the environment: the camera has an
    /// environment map light (its cubes in the store or not) or probes.
    bool lit = false;

    /// Each image the view's passes sample, cubes first.
    template <class Visit>
    void for_each_image(Visit visit) const {
        if (diffuse) visit(*diffuse);
        if (specular) visit(*specular);
        for (std::uint32_t i = 0; i < probes.count; ++i) {
            visit(probes.diffuse[i]);
            visit(probes.specular[i]);
        }
    }
};

class EnvironmentLighting {
public:
    explicit EnvironmentLighting(std::shared_ptr<gpu::GpuContext> context);

    /// Before the views: this frame's usable light probes.
    void begin_frame(app::World& world, RenderAssets& assets);
    /// The environment of `view`, lit by `light` (null without one); writes
    /// the environment fields of its uniform `record`.
    ViewEnvironment prepare_view(RenderAssets& assets, const app::Assets<Image>& images, const EnvironmentMapLight* light,
                                 const ExtractedView& view, GpuView& record);
    /// Writes the views' probe records; before the views' sets are made.
    void upload();
    /// Bindings 1 to 6 of set 0 for a view prepared this frame.
    std::array<gpu::BindingResource, 4 + 2 * MAX_LIGHT_PROBES> bindings(const ViewEnvironment& environment) const;
    /// Makes the black cube and the split-sum table readable, before the views' passes.
    void use(gpu::CommandRecorder& commands) const;

private:
    std::shared_ptr<gpu::GpuContext> context_;
    gpu::Sampler sampler_;
    gpu::Image black_cube_;
    gpu::Image split_sum_;
    LightProbes light_probes_;
    gpu::Buffer light_probe_buffer_;
    // Cameras whose environment maps are not cubes, logged once each.
    std::unordered_set<std::uint64_t> refused_;
};

}  // namespace render_platform::render::detail
