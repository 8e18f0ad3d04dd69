#include <render_platform/render/view_nodes.hpp>

#include <render_platform/render/camera_settings.hpp>

#include <algorithm>
#include <stdexcept>

namespace render_platform::render {

void ViewNodes::add(ViewNode node) {
    const auto after = std::upper_bound(nodes_.begin(), nodes_.end(), node, [](const ViewNode& a, const ViewNode& b) {
        return a.phase != b.phase ? a.phase < b.phase : a.order < b.order;
    });
    nodes_.insert(after, std::move(node));
}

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

gpu::BindGroupLayout view_layout(gpu::GpuContext& context) {
    const gpu::BindingLayoutEntry entry{0, gpu::BindingType::dynamic_uniform_buffer, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 1};
    return context.bindings().layout(std::span(&entry, 1));
}

}  // namespace render_platform::render
