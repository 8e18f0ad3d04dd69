/*
 * Orders the nodes that run in a view's phases, hands out source and destination for
 * post-processing, and answers how a camera is drawn. The format query builds on the two
 * predicates: a camera gets a floating-point main texture only when it is lit deferred and asks
 * for HDR. The descriptor layout of a view's set is defined here too.
 */
#include <render_platform/render/view_nodes.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/light_probes.hpp>
#include <render_platform/render/render_device.hpp>

#include <render_platform/app/assets.hpp>

#include <algorithm>
#include <stdexcept>

namespace render_platform::render {

// Keeps the list sorted by phase, then by order. upper_bound places a node after those equal to
// it, so with orders 0, 0 and 5 present a new 0 goes third and ties run in the order they were
// added.
void ViewNodes::add(ViewNode node) {
    const auto after = std::upper_bound(nodes_.begin(), nodes_.end(), node, [](const ViewNode& a, const ViewNode& b) {
        return a.phase != b.phase ? a.phase < b.phase : a.order < b.order;
    });
    nodes_.insert(after, std::move(node));
}

// After the swap other_ is the texture with the picture so far and current_ the one to write, so
// the result pairs source with destination. The destination counts as current at once: a caller
// must write all of it, even when it changes nothing, or the next reader gets stale pixels.
PostProcessWrite MainTextures::post_process_write() {
    if (other_ == nullptr) throw std::logic_error("a post-process write outside the post-process phase");
    std::swap(current_, other_);
    return PostProcessWrite{*other_, *current_};
}

PostProcessWrite ViewNodeContext::post_process_write() const {
    if (main_textures == nullptr) throw std::logic_error("a post-process write outside the post-process phase");
    return main_textures->post_process_write();
}

bool uses_view_phases(const app::World& world, app::Entity camera) {
    return world.has<DepthPrepass>(camera) || world.has<NormalPrepass>(camera) || world.has<MotionVectorPrepass>(camera) ||
           world.has<DeferredPrepass>(camera);
}

// The prepass alone is not enough: some node must have declared that it does the lighting,
// otherwise the G-buffer would be filled with nobody to shade it.
bool lit_deferred(const app::World& world, app::Entity camera) {
    const auto* nodes = world.get_resource<ViewNodes>();
    return nodes != nullptr && nodes->lights_deferred() && world.has<DeferredPrepass>(camera);
}

// Empty when the camera, the image assets or the target image cannot be found. HDR on a camera
// that is not lit deferred has no effect here, and the target's own format is returned.
std::optional<gpu::Format> main_texture_format(const app::World& world, app::Entity camera) {
    const Camera* settings = world.get<Camera>(camera);
    const auto* images = world.get_resource<app::Assets<Image>>();
    if (settings == nullptr || images == nullptr) return std::nullopt;
    const app::Handle<Image>* target = resolve_target(settings->target, world.get_resource<WindowImage>());
    const Image* image = target != nullptr ? images->get(*target) : nullptr;
    if (image == nullptr) return std::nullopt;
    if (uses_view_phases(world, camera) && lit_deferred(world, camera) && world.has<Hdr>(camera)) return gpu::Format::rgba16_float;
    return to_gpu_format(image->format);
}

// Binding 0 is dynamic, so one set can serve several views by offset. The numbers jump from 6 to
// 20, and shaders declare the same ones, so keep them when adding an entry.
gpu::BindGroupLayout view_layout(gpu::GpuContext& context) {
    const gpu::BindingLayoutEntry entries[] = {
        {0, gpu::BindingType::dynamic_uniform_buffer, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {1, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {2, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {3, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        // The view's light probes ("render/light_probes.glsl").
        {4, gpu::BindingType::uniform_buffer, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {5, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, static_cast<std::uint32_t>(MAX_LIGHT_PROBES)},
        {6, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, static_cast<std::uint32_t>(MAX_LIGHT_PROBES)},
        // The view's shadows ("render/shadows.glsl").
        {20, gpu::BindingType::uniform_buffer, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {21, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {22, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {23, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
    };
    return context.bindings().layout(entries);
}

}  // namespace render_platform::render
