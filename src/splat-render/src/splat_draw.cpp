/*
 * Feeds the cameras that carry a `GaussianCamera` into `SplatViews`. `prepare` comes first in a
 * frame and copies each camera's flags, `prepare_view` then picks the clouds a view sees and has
 * them sorted, and `record` draws them under the same key. `sorted_` carries the cameras that were
 * sorted over to the next `prepare`, which ends their warm-up.
 */
#include "splat_draw.hpp"

#include <render_platform/app/query.hpp>

#include <algorithm>

namespace splat_render::detail {
namespace {

SplatView splat_view(const rr::ExtractedView& view) {
    SplatView splat;
    splat.view_from_world = view.view_from_world;
    splat.clip_from_view = view.clip_from_view;
    // A zero extent counts as one pixel.
    splat.size = Eigen::Vector2f(static_cast<float>(std::max(view.size.x(), 1u)), static_cast<float>(std::max(view.size.y(), 1u)));
    splat.eye = view.world_position;
    splat.orthographic = view.orthographic;
    splat.forward = -view.world_back;
    return splat;
}

}  // namespace

void SplatDraw::prepare(app::World& world, rr::RenderAssets&) {
    // Must run before the query below, so that the flag copied there is already down: a camera
    // sorted in frame 1 is no longer forced to sort in frame 2.
    for (const std::uint64_t bits : sorted_) {
        if (auto camera = world.get_mut<GaussianCamera>(app::Entity::from_bits(bits)); camera && camera.read().warmup) camera.write().warmup = false;
    }
    sorted_.clear();
    // Kept across frames, so that only a camera that comes or goes allocates or frees.
    for (auto& entry : cameras_) entry.second.present = false;
    for (auto [entity, camera, sort] : world.query<app::Entity, const GaussianCamera, app::Opt<GaussianCameraSort>>()) {
        Camera& seen = cameras_[entity.to_bits()];
        seen.present = true;
        seen.warmup = camera.warmup;
        seen.resort = sort && sort.read().resort;
        // One request lasts one frame; the copy in `seen` still serves the camera's views in it.
        if (seen.resort) sort.write().resort = false;
    }
    std::erase_if(cameras_, [](const auto& entry) { return !entry.second.present; });
    views_.gather(world);
}

void SplatDraw::prepare_view(const rr::ViewDrawTarget& target) {
    const std::uint64_t camera_bits = target.view->entity.to_bits();
    const auto camera = cameras_.find(camera_bits);
    if (camera == cameras_.end()) return;
    seen_.clear();
    for (const SplatViews::Cloud& cloud : views_.clouds()) {
        if (rr::sees(*target.layers, *cloud.layers)) seen_.push_back(&cloud);
    }
    const bool resort = camera->second.resort || camera->second.warmup;
    if (views_.prepare({camera_bits, 0}, splat_view(*target.view), seen_, resort, target.format, target.view_layout)) sorted_.push_back(camera_bits);
}

void SplatDraw::record(rgpu::CommandRecorder& commands, const rr::ViewDrawTarget& target) {
    views_.record(commands, {target.view->entity.to_bits(), 0}, target.format, target.view_set, target.view_offset);
}

}  // namespace splat_render::detail
