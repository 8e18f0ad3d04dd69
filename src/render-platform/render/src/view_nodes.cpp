#include <render_platform/render/view_nodes.hpp>

#include <render_platform/render/camera_settings.hpp>

#include <algorithm>

namespace render_platform::render {

void ViewNodes::add(ViewNode node) {
    const auto after = std::upper_bound(nodes_.begin(), nodes_.end(), node, [](const ViewNode& a, const ViewNode& b) {
        return a.phase != b.phase ? a.phase < b.phase : a.order < b.order;
    });
    nodes_.insert(after, std::move(node));
}

bool uses_view_phases(const app::World& world, app::Entity camera) {
    return world.has<DepthPrepass>(camera) || world.has<NormalPrepass>(camera) || world.has<MotionVectorPrepass>(camera) ||
           world.has<DeferredPrepass>(camera);
}

gpu::BindGroupLayout view_layout(gpu::GpuContext& context) {
    const gpu::BindingLayoutEntry entries[] = {
        {0, gpu::BindingType::dynamic_uniform_buffer, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {1, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {2, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
        {3, gpu::BindingType::combined_image_sampler, VK_SHADER_STAGE_FRAGMENT_BIT, 1},
    };
    return context.bindings().layout(entries);
}

}  // namespace render_platform::render
