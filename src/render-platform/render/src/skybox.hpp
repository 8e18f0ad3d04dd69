#pragma once

// The skybox of a camera: its cube drawn behind the view's opaque meshes at
// the far depth (0), before the blended ones, sampled along each pixel's
// view ray turned by the skybox's rotation, times its brightness in cd/m²
// and the view's exposure, seen through the view's fog at the projection's
// far distance. It writes no depth and takes no part in the
// prepass, so depth, normal and id products are the meshes' alone.

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/views.hpp>

#include <render_platform/app/world.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>

namespace render_platform::render::detail {

/// The sky pass's push constants, laid out as skybox.frag declares them.
struct SkyPushConstants {
    /// Clip space to the world about the camera (no translation), column-major.
    float world_from_clip[16] = {};
    /// The skybox's rotation undone, as three padded columns.
    float sky_from_world[3][4] = {};
    /// In cd/m².
    float brightness = 0.0f;
    /// Where the fog sees the sky: the projection's far distance.
    float fog_distance = 0.0f;
    float padding[2] = {};
};
static_assert(sizeof(SkyPushConstants) == 32 * sizeof(float));

struct PreparedSkybox {
    gpu::PipelineId pipeline = 0;
    VkDescriptorSet cube_set = VK_NULL_HANDLE;
    /// The cube, made readable before the frame's passes.
    gpu::Image image;
    SkyPushConstants push;
};

class SkyboxPass {
public:
    SkyboxPass(gpu::GpuContext& context, const gpu::BindGroupLayout& view_layout);

    /// The skybox `view`'s camera draws into a colour of `format`, tone-mapped
    /// by `tonemap_in_shader` when the view's meshes are; none without a
    /// `Skybox`, while its image is not in the store, and for an image that
    /// is not a cube or a rotation that is not a turn (each logged once per
    /// camera).
    std::optional<PreparedSkybox> prepare(const app::World& world, RenderAssets& assets, const ExtractedView& view, gpu::Format format,
                                          std::optional<Tonemapping> tonemap_in_shader);
    /// Draws it inside the view's forward pass, whose depth it is tested against.
    void record(gpu::CommandRecorder& commands, const PreparedSkybox& sky, VkDescriptorSet view_set, std::uint32_t view_offset) const;

private:
    gpu::PipelineId pipeline(gpu::Format format, std::optional<Tonemapping> tonemap_in_shader);

    gpu::GpuContext* context_;
    gpu::BindGroupLayout view_layout_;
    gpu::BindGroupLayout cube_layout_;
    gpu::Sampler sampler_;
    std::map<std::pair<gpu::Format, std::optional<Tonemapping>>, gpu::PipelineId> pipelines_;
    // Cameras whose skybox was refused, logged once each.
    std::unordered_set<std::uint64_t> refused_;
};

}  // namespace render_platform::render::detail
