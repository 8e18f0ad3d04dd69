#pragma once

// The light probes of a frame and the records of each view's: the usable
// probes are gathered once per frame, and every view takes the ones nearest
// to its camera ("render/light_probes.glsl" reads the records).

#include <render_platform/render/light_probes.hpp>
#include <render_platform/render/render_assets.hpp>

#include <render_platform/app/world.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/resources.hpp>

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

namespace render_platform::render::detail {

/// The std140 records of "render/light_probes.glsl".
struct GpuLightProbe {
    float probe_from_world[16];
    float environment_from_world[16];
    float position_intensity[4];
    float levels[4];
};
struct GpuLightProbes {
    std::uint32_t count[4];
    GpuLightProbe probes[MAX_LIGHT_PROBES];
};
static_assert(sizeof(GpuLightProbes) == 16 + 160 * MAX_LIGHT_PROBES);

/// The probes lighting one view: its record's offset and, below `count`, the cubes.
struct ViewProbes {
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
    std::array<gpu::Image, MAX_LIGHT_PROBES> diffuse;
    std::array<gpu::Image, MAX_LIGHT_PROBES> specular;
};

class LightProbes {
public:
    explicit LightProbes(std::uint64_t alignment);

    /// This frame's usable probes. One whose maps are not both in the store
    /// is left out silently; one whose transform or map rotation is
    /// singular or not finite, or whose maps are not cubes, is left out and
    /// named once.
    void begin_frame(app::World& world, RenderAssets& assets);
    /// The view of `camera` at `camera_position` takes the `MAX_LIGHT_PROBES`
    /// usable probes nearest to it; a camera that leaves some out is named once.
    ViewProbes prepare_view(app::Entity camera, const Eigen::Vector3f& camera_position);
    /// Every view's record, in the order of `prepare_view`.
    std::span<const std::byte> bytes() const noexcept { return records_.bytes(); }

private:
    struct Usable {
        GpuLightProbe record;
        Eigen::Vector3f position;
        gpu::Image diffuse;
        gpu::Image specular;
    };
    std::vector<Usable> usable_;
    std::vector<std::size_t> nearest_;
    gpu::DynamicUniformWriter records_;
    std::unordered_set<std::uint64_t> refused_;
    std::unordered_set<std::uint64_t> over_budget_;
};

}  // namespace render_platform::render::detail
