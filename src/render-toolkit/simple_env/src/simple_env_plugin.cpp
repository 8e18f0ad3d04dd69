/*
 * Lights 3D cameras with a flat-colour environment and prepares what the fill pass needs. In
 * PostUpdate, config changes raise a modified flag, and cameras gain, update or lose their
 * environment light. In Render, a chained sequence copies the flag, the config and the cube
 * handles into ExtractedSimpleEnv, uploads the colour if it differs, and ends in simple_env_pass.
 * Each link reads what earlier ones wrote, so the chain's order has to be kept.
 */
#include <render_toolkit/simple_env/simple_env_plugin.hpp>

#include <render_toolkit/io/texture/build.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/fullscreen.hpp>
#include <render_platform/render/render_device.hpp>

#include <array>
#include <span>
#include <string>

namespace render_toolkit::simple_env {
namespace app = render_platform::app;
namespace gpu = render_platform::gpu;
namespace render = render_platform::render;

namespace {

// Serves as the key in the shader library and as the fragment shader reference of both pipelines,
// so the three uses have to agree.
constexpr const char* kShaderPath = "render_toolkit/simple_env/envmap.frag";

// Both pipelines write the raw linear colour: a flat environment of that radiance, no factor pi.
constexpr const char* kEnvmapShader = R"(#version 450
layout(set = 0, binding = 0) uniform SimpleEnvConfig { vec4 color; };
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
void main() { colour = color; }
)";

// The render_attachment usage lets simple_env_pass draw into the faces, and texture_binding lets
// shaders sample the result. Dropping either breaks one end of that path.
render::Image env_cube(std::uint32_t side, std::uint32_t levels) {
    render::Image image = io::texture::environment_placeholder(side, levels, true);
    image.usage = render::TextureUsages::texture_binding | render::TextureUsages::render_attachment | render::TextureUsages::copy_dst;
    image.asset_usage = render::RenderAssetUsages::both;
    return image;
}

// The pipelines are only queued here and may not be usable on return, which is why simple_env_pass
// asks for their state before drawing.
SimpleEnvPipeline queue_pipelines(gpu::GpuContext& context) {
    gpu::ShaderLibrary& library = context.shaders().library();
    render::add_render_shaders(library);
    // The lookup keeps the source from being added a second time under the same path.
    if (library.find(kShaderPath) == nullptr) library.add(kShaderPath, kEnvmapShader);
    // Binding 0, visible to the fragment stage, has to match both the uniform block in the shader
    // text and the binding index that simple_env_pass fills.
    const gpu::BindingLayoutEntry entry{0, gpu::BindingType::uniform_buffer, VK_SHADER_STAGE_FRAGMENT_BIT};
    SimpleEnvPipeline pipeline;
    pipeline.layout = context.bindings().layout(std::span(&entry, 1));
    // The colour format given here must equal that of the cube views drawn into. The same holds
    // for the specular pipeline below.
    pipeline.diffuse_pipeline = context.pipelines().queue(
        render::fullscreen_pipeline("env_diffuse_pipeline", {kShaderPath, gpu::ShaderStage::fragment}, gpu::Format::rgba16_float, pipeline.layout));
    pipeline.specular_pipeline = context.pipelines().queue(
        render::fullscreen_pipeline("env_specular_pipeline", {kShaderPath, gpu::ShaderStage::fragment}, gpu::Format::rgba16_float, pipeline.layout));
    return pipeline;
}

}  // namespace

// Any change to the config counts, even one of intensity alone, which leaves the colour as it was.
// An absent config marks nothing.
void mark_simple_env_modified_on_config_change(std::optional<app::Res<SimpleEnvConfig>> config, app::Res<SimpleEnvModified> modified) {
    if (config && config->is_changed()) modified->mark_modified();
}

void prepare_simple_env_textures(app::World& world) {
    const auto* config = world.get_resource<SimpleEnvConfig>();
    app::Commands commands = world.commands();
    // A missing config is handled exactly like a disabled one.
    if (config == nullptr || !config->enabled) {
        // Only the lights added here go; the marker stays for a later switch-on.
        for (const app::Entity camera : world.query<app::Entity, app::With<render::Camera3d>, app::With<SimpleEnvLight>,
                                         app::With<render::EnvironmentMapLight>>()) {
            commands.entity(camera).remove<render::EnvironmentMapLight>();
        }
        return;
    }
    SimpleEnvResources resources;
    // The cubes are created on the first enabled run and reused from then on. Switching off does
    // not drop them, so the handles stay the same when the light returns.
    if (const auto* existing = world.get_resource<SimpleEnvResources>()) {
        resources = *existing;
    } else {
        auto images = world.resource_mut<app::Assets<render::Image>>();
        resources = SimpleEnvResources{images->add(env_cube(DIFFUSE_SIZE, 1)), images->add(env_cube(SPECULAR_SIZE, SPECULAR_LEVELS))};
        // This insertion goes through the command queue, so the loops below work from the local
        // copy instead of reading the resource back.
        commands.insert_resource(resources);
    }
    // Only marked cameras are touched, so a light that someone else put on an unmarked camera
    // keeps its own intensity.
    for (app::Mut<render::EnvironmentMapLight> light : world.query<render::EnvironmentMapLight, app::With<render::Camera3d>, app::With<SimpleEnvLight>>()) {
        light->intensity = config->intensity;
    }
    // Selecting on the absence of a light has two effects: a camera that brought its own is passed
    // over, and a marked camera whose light was removed by a switch-off is picked up again.
    for (const app::Entity camera : world.query<app::Entity, app::With<render::Camera3d>, app::Without<render::EnvironmentMapLight>>()) {
        commands.entity(camera).insert(
            render::EnvironmentMapLight{resources.diffuse, resources.specular, config->intensity, Eigen::Quaternionf::Identity()},
            SimpleEnvLight{});
    }
}

void extract_simple_env_modified(app::World& world) { extract_modified<SimpleEnvModified, ExtractedSimpleEnv>(world); }

void extract_simple_env_settings(app::World& world) {
    const auto* config = world.get_resource<SimpleEnvConfig>();
    auto extracted = world.get_resource_mut<ExtractedSimpleEnv>();
    if (!extracted) return;
    // Without a config the defaults are written, so values from a removed config do not linger on
    // the render side.
    extracted.bypass_change_detection().config = config != nullptr ? *config : SimpleEnvConfig{};
}

void extract_simple_env_resources(app::World& world) {
    const auto* resources = world.get_resource<SimpleEnvResources>();
    auto extracted = world.get_resource_mut<ExtractedSimpleEnv>();
    if (!extracted) return;
    extracted.bypass_change_detection().resources = resources != nullptr ? *resources : SimpleEnvResources{};
}

// Keeps the uniform buffer in step with the colour. While disabled it returns early and leaves an
// earlier buffer in place. Changing only the intensity, say from 500 to 900, passes the comparison
// below and uploads nothing.
void prepare_simple_env_uniform(app::World& world) {
    const auto* extracted = world.get_resource<ExtractedSimpleEnv>();
    const auto* device = world.get_resource<render::RenderDevice>();
    if (extracted == nullptr || device == nullptr || !extracted->config.enabled) return;
    const Eigen::Vector4f& color = extracted->config.color;
    const auto* uploaded = world.get_resource<SimpleEnvUniformBuffer>();
    // Exact comparison: a NaN component never equals itself, so it is uploaded every frame.
    if (uploaded != nullptr && uploaded->color[0] == color[0] && uploaded->color[1] == color[1] && uploaded->color[2] == color[2] &&
        uploaded->color[3] == color[3])
        return;
    gpu::GpuContext& context = *device->context;
    // A changed colour gets a new buffer instead of a write into the current one. Its 16 bytes are
    // the four floats of the shader's vec4.
    gpu::Buffer buffer = context.create_buffer({"simple_env_uniform", sizeof(float) * 4, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
    context.write_buffer(buffer, 0, std::as_bytes(std::span(color.data(), 4)));
    // The colour is stored beside its buffer because the next run compares against it.
    world.insert_resource(SimpleEnvUniformBuffer{color, std::move(buffer)});
}

void SimpleEnvPlugin::build(app::App& app) {
    app.world().insert_resource(SimpleEnvModified(true));
    // No order is set between the two PostUpdate systems, and neither reads what the other writes.
    app.add_systems(app::PostUpdate{}, app::system("render_toolkit::simple_env::mark_simple_env_modified_on_config_change",
                                                   mark_simple_env_modified_on_config_change));
    app.add_systems(app::PostUpdate{}, app::system("render_toolkit::simple_env::prepare_simple_env_textures", prepare_simple_env_textures));
}

void SimpleEnvPlugin::finish(app::App& app) {
    app::World& world = app.world();
    const auto* device = world.get_resource<render::RenderDevice>();
    // Without a render device no render system is registered, while the PostUpdate systems added
    // by build still run.
    if (device == nullptr) return;
    world.insert_resource(ExtractedSimpleEnv{});
    world.insert_resource(queue_pipelines(*device->context));
    // Running ahead of the main render lets cubes filled in this frame already light it.
    app.add_systems(app::Render{},
                    app::chain(app::system("render_toolkit::simple_env::extract_simple_env_modified", extract_simple_env_modified),
                               app::system("render_toolkit::simple_env::extract_simple_env_settings", extract_simple_env_settings),
                               app::system("render_toolkit::simple_env::extract_simple_env_resources", extract_simple_env_resources),
                               app::system("render_toolkit::simple_env::prepare_simple_env_uniform", prepare_simple_env_uniform),
                               app::system("render_toolkit::simple_env::simple_env_pass", simple_env_pass))
                        .before("render_platform::render::render"));
}

}  // namespace render_toolkit::simple_env
