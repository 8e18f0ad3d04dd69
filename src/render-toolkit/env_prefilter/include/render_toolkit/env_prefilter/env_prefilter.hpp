#pragma once

// Prefiltering of an equirectangular HDR environment on the render device:
// a 16 x 16 irradiance cube and a 256 x 256 specular cube whose five levels
// hold GGX-prefiltered radiance for perceptual roughness 0, 0.25 ... 1.
//
// Scene spawning stores one entry in `PendingEnvPrefilter`; post-update raises
// `EnvPrefilterModified` while it is there. In the `Render` schedule, before the
// render step draws, the entry and the flag are taken into
// `ExtractedEnvPrefilter` and the whole run is recorded in one frame of its
// own, so that the same frame's drawing samples the filled cubes. Until the
// source image and the four pipelines are ready the run is retried silently;
// a pipeline that failed drops the entry with one error naming the texture.

#include <render_toolkit/io/texture/loaded_textures.hpp>
#include <render_toolkit/modified_flag.hpp>

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/pipeline.hpp>
#include <render_platform/gpu/resources.hpp>

#include <cstdint>
#include <optional>

namespace render_toolkit::env_prefilter {

using io::texture::PendingEnvEntry;

/// A resource: the environment waiting for prefiltering (at most one).
struct PendingEnvPrefilter {
    std::optional<PendingEnvEntry> entry;
};

/// A resource: raised while an entry waits on the application side.
struct EnvPrefilterModified : ModifiedFlag {
    using ModifiedFlag::ModifiedFlag;
};

/// A resource. `continuous`: keep the entry and the request after a run, so
/// the prefilter is recorded every frame.
struct EnvPrefilterSettings {
    bool continuous = false;
};

/// A resource of the render side: the entry and request taken from the
/// application side.
struct ExtractedEnvPrefilter {
    std::optional<PendingEnvEntry> entry;
    bool modified = false;
};

/// A resource of the render side, made once per frame while an entry waits.
struct EnvPrefilterBindGroups {
    render_platform::gpu::Sampler sampler;
};

/// A resource of the render side: the layouts and the queued pipelines.
struct EnvPrefilterPipelines {
    render_platform::gpu::BindGroupLayout equirect_layout;
    render_platform::gpu::BindGroupLayout mip_downsample_layout;
    render_platform::gpu::BindGroupLayout convolution_layout;
    render_platform::gpu::PipelineId equirect_pipeline = 0;
    render_platform::gpu::PipelineId mip_downsample_pipeline = 0;
    render_platform::gpu::PipelineId diffuse_pipeline = 0;
    render_platform::gpu::PipelineId specular_pipeline = 0;
};

/// Byte layouts shared with the shaders.
struct FaceUniforms {
    std::uint32_t face_index = 0;
    std::uint32_t face_size = 0;
    std::uint32_t src_width = 0;
    std::uint32_t src_height = 0;
};
static_assert(sizeof(FaceUniforms) == 16);

struct SpecularUniforms {
    std::uint32_t face_index = 0;
    std::uint32_t face_size = 0;
    float roughness = 0.0f;
    std::uint32_t mip_level = 0;
    std::uint32_t src_face_size = 0;
    std::uint32_t padding[3] = {0, 0, 0};
};
static_assert(sizeof(SpecularUniforms) == 32);

/// Side of the intermediate and specular cubes, their level count, and the side of the diffuse cube.
inline constexpr std::uint32_t SPECULAR_SIZE = 256;
inline constexpr std::uint32_t SPECULAR_LEVELS = 5;
inline constexpr std::uint32_t DIFFUSE_SIZE = 16;

void mark_env_prefilter_modified_on_pending(render_platform::app::World& world);
void extract_pending_prefilter(render_platform::app::World& world);
void extract_env_prefilter_modified(render_platform::app::World& world);
void prepare_env_prefilter_bind_groups(render_platform::app::World& world);
void env_prefilter_pass(render_platform::app::World& world);

class EnvPrefilterPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
    /// With a render device: the render-side resources, the shaders (files
    /// already in the device's library are kept) and the `Render` systems.
    void finish(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::env_prefilter
