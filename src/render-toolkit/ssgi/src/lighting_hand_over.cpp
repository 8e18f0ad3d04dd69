/*
 * Passes each camera's finished textures and settings offset to deferred lighting, keyed by the
 * camera's entity bits. An entry exists only while the pipelines are ready and the view has its
 * settings, resources and prepasses; otherwise it is removed. If one of the needed world resources
 * is absent, the inputs stay as they were.
 */
#include <render_toolkit/ssgi/frame_recording.hpp>

#include <render_toolkit/deferred/deferred_lighting.hpp>

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/render_device.hpp>

namespace render_toolkit::ssgi {
namespace app = render_platform::app;
namespace render = render_platform::render;

void hand_over_ssgi_results(app::World& world) {
    auto found = world.get_resource_mut<deferred::DeferredLightingInputs>();
    const auto* device = world.get_resource<render::RenderDevice>();
    const auto* pipelines = world.get_resource<ScreenSpaceGiPipelines>();
    const auto* views = world.get_resource<SsgiViews>();
    const auto* uniforms = world.get_resource<SsgiSettingsUniforms>();
    if (!found || device == nullptr || pipelines == nullptr || views == nullptr || uniforms == nullptr) return;
    auto& inputs = found.bypass_change_detection().ssgi;
    // The same readiness test guards record_screen_space_gi, so lighting is not given textures
    // whose passes were held back by pipelines still being built.
    const bool ready = pipelines->ready(device->context->pipelines());
    for (const auto& [bits, view] : *views->views) {
        const app::Entity camera = app::Entity::from_bits(bits);
        const bool recorded = ready && view.settings && view.resources && view.settings_offset && world.has<render::DepthPrepass>(camera) &&
                              world.has<render::DepthPrepassDoubleBuffer>(camera) && world.has<render::NormalPrepass>(camera) &&
                              world.has<render::MotionVectorPrepass>(camera) && world.has<render::DeferredPrepass>(camera);
        if (!recorded) {
            inputs.erase(bits);
            continue;
        }
        const ScreenSpaceGiResources& r = *view.resources;
        inputs[bits] = deferred::DeferredSsgiInput{r.texture(SsgiTexture::ssgi), r.texture(SsgiTexture::ssao), uniforms->records.buffer(),
                                                   view.settings_offset->offset, r.texture(SsgiTexture::prev_radiance)};
    }
    // The loop above visits only cameras that still have a view, so entries of vanished cameras
    // have to be dropped here.
    std::erase_if(inputs, [&](const auto& entry) { return !views->views->contains(entry.first); });
}

}  // namespace render_toolkit::ssgi
