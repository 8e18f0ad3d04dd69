#pragma once

// The flat-colour environment: while `SimpleEnvConfig` is enabled, every 3D
// camera without an environment map light gets one (marked `SimpleEnvLight`)
// whose two cubes hold the configured linear colour in every texel. Post-update
// makes the cubes and the lights; in the `Render` schedule, before the render
// step draws, the config, the cubes and the refill request are taken over, the
// colour is uploaded when it changed, and the cubes are filled in a frame of
// their own.

#include <render_toolkit/simple_env/simple_env.hpp>

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/pipeline.hpp>
#include <render_platform/gpu/resources.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <optional>

namespace render_toolkit::simple_env {

/// Sides of the cubes and the specular cube's level count.
inline constexpr std::uint32_t DIFFUSE_SIZE = 32;
inline constexpr std::uint32_t SPECULAR_SIZE = 64;
inline constexpr std::uint32_t SPECULAR_LEVELS = 5;

/// A resource of the render side: what the application side last handed over.
struct ExtractedSimpleEnv {
    SimpleEnvConfig config;
    SimpleEnvResources resources;
    bool modified = false;
};

/// A resource of the render side: the colour last uploaded and its 16-byte buffer.
struct SimpleEnvUniformBuffer {
    Eigen::Vector4f color;
    render_platform::gpu::Buffer buffer;
};

/// A resource of the render side: the layout and the two queued pipelines.
struct SimpleEnvPipeline {
    render_platform::gpu::BindGroupLayout layout;
    render_platform::gpu::PipelineId diffuse_pipeline = 0;
    render_platform::gpu::PipelineId specular_pipeline = 0;
};

void mark_simple_env_modified_on_config_change(std::optional<render_platform::app::Res<SimpleEnvConfig>> config,
                                               render_platform::app::Res<SimpleEnvModified> modified);
void prepare_simple_env_textures(render_platform::app::World& world);
void extract_simple_env(render_platform::app::World& world);
void prepare_simple_env_uniform(render_platform::app::World& world);
void simple_env_pass(render_platform::app::World& world);

class SimpleEnvPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
    /// With a render device: the render-side resources, the shader (a file
    /// already in the device's library is kept) and the `Render` systems.
    void finish(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::simple_env
