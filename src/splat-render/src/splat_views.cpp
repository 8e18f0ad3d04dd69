/*
 * Keeps one sorted splat buffer per view key and draws it as instanced quads. `gather` opens a
 * frame by counting it and listing the clouds, `prepare` reuses or rebuilds a view's buffer
 * through `project`, and `record` draws only what was prepared in the same frame. `made_`,
 * `projected_`, `order_` and `sorted_splats_` are scratch memory shared by all views, so views are
 * prepared one after another.
 */
#include "splat_views.hpp"

#include <render_platform/render/view_draws.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <splat_render/frame_cost.hpp>
#include <vorrik_utils/interrupt.hpp>

#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <span>

namespace splat_render::detail {
namespace {

constexpr VkShaderStageFlags kVertexFragment = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

}  // namespace

SplatViews::SplatViews(std::shared_ptr<rgpu::GpuContext> context) : context_(std::move(context)), empty_layout_(context_->bindings().layout({})) {
    const rgpu::BindingLayoutEntry entries[] = {{0, rgpu::BindingType::storage_buffer, kVertexFragment, 1}};
    splats_layout_ = context_->bindings().layout(entries);
    // Both triangles share the diagonal from corner 0 to corner 2, so six indices need only four
    // corners.
    const std::uint32_t quad[] = {0, 1, 2, 0, 2, 3};
    quad_indices_ = context_->create_buffer({"gaussian splat quad indices", sizeof(quad), rgpu::BufferUsage::index | rgpu::BufferUsage::copy_dst});
    context_->write_buffer(quad_indices_, 0, std::as_bytes(std::span(quad)));
}

void SplatViews::gather(app::World& world) {
    ++frame_;
    // Drops views that the previous frame did not prepare. With `frame_` now 7, an entry of frame
    // 6 stays (7 < 7 is false) and one of frame 5 goes (6 < 7).
    std::erase_if(views_, [&](const auto& entry) { return entry.second.frame + 1 < frame_; });
    clouds_.clear();
    const auto* stored = world.get_resource<app::Assets<PlanarGaussian3d>>();
    if (stored == nullptr) return;
    for (auto [handle, settings, transform, inherited, layers] :
         world.query<const PlanarGaussian3dHandle, const CloudSettings, const app::GlobalTransform, app::Opt<const app::InheritedVisibility>,
                     app::Opt<const app::RenderLayers>>()) {
        // An entity without the component counts as visible.
        if (inherited != nullptr && !inherited->visible) continue;
        const PlanarGaussian3d* cloud = stored->get(handle.handle);
        if (cloud == nullptr || cloud->size() == 0) continue;
        // The entry borrows the cloud and its layers by pointer, so the list serves this frame
        // only and is rebuilt by the next `gather`, which also ends the pointers callers took into
        // `clouds_`.
        clouds_.push_back({cloud,
                           {transform.to_matrix(), settings.global_scale, settings.global_opacity, settings.opacity_adaptive_radius},
                           &app::layers_or_default(layers)});
    }
}

bool SplatViews::prepare(const Key& key, const SplatView& view, const std::vector<const Cloud*>& seen, bool resort, rgpu::Format format,
                         const rgpu::BindGroupLayout& view_layout) {
    made_.view_from_world = view.view_from_world;
    made_.clip_from_view = view.clip_from_view;
    made_.size = view.size;
    made_.clouds.clear();
    made_.placements.clear();
    for (const Cloud* cloud : seen) {
        made_.clouds.push_back(cloud->cloud);
        made_.placements.push_back(cloud->placement.world_from_local);
    }
    auto [found, fresh] = views_.try_emplace(key);
    Sorted& splats = found->second;
    splats.frame = frame_;
    // `fresh` is tested first because a new entry's matrices hold no values yet and must not be
    // compared.
    const bool sorts = fresh || resort || !(splats.made == made_);
    if (sorts) {
        project(view, seen);
        // Swapping hands the old vectors back to the scratch `made_`, so their memory is used
        // again for the next view.
        std::swap(splats.made, made_);
        splats.count = static_cast<std::uint32_t>(sorted_splats_.size());
        // Room for at least one splat, so that the group below has a buffer of non-zero size to
        // bind even when nothing is visible.
        const std::uint64_t bytes = std::max<std::uint64_t>(sorted_splats_.size(), 1) * sizeof(ProjectedSplat);
        // The buffer only grows: after 1000 splats, a sort that yields 600 writes into the same
        // buffer and `count` limits the draw.
        if (!splats.buffer || splats.buffer.size() < bytes) {
            splats.buffer = context_->create_buffer({"gaussian splat instance buffer", bytes, rgpu::BufferUsage::storage | rgpu::BufferUsage::copy_dst});
        }
        if (!sorted_splats_.empty()) context_->write_buffer(splats.buffer, 0, std::as_bytes(std::span(sorted_splats_)));
    }
    // Groups last one frame.
    const rgpu::BindingResource resources[] = {{0, rgpu::BufferBinding{splats.buffer, 0, splats.buffer.size()}}};
    splats.group = context_->bindings().group(splats_layout_, resources);
    // Without splats `record` returns early, so no pipeline is needed yet; otherwise each format
    // queues its own once.
    if (splats.count == 0 || pipelines_.contains(format)) return sorts;
    render_platform::render::ViewDrawTarget target;
    target.format = format;
    rgpu::GraphicsPipelineDesc desc =
        render_platform::render::blended_view_draw_pipeline(target, "gaussian_splat_pipeline", "splat_render/splat.vert", "splat_render/splat.frag");
    // The position in this list is the set number: 0 is the view and 3 the splats, as `record`
    // binds them, with empty layouts filling 1 and 2.
    desc.layout.sets = {view_layout, empty_layout_, empty_layout_, splats_layout_};
    pipelines_.emplace(format, context_->pipelines().queue(std::move(desc)));
    return sorts;
}

// All clouds go into one array and are sorted together, so that splats of overlapping clouds
// interleave by depth. Leaves the result in `sorted_splats_`.
void SplatViews::project(const SplatView& view, const std::vector<const Cloud*>& seen) {
    std::size_t total = 0;
    for (const Cloud* cloud : seen) total += cloud->cloud->size();
    projected_.resize(total);
    order_.resize(total);
    std::size_t first = 0;
    for (const Cloud* cloud : seen) {
        const std::size_t count = cloud->cloud->size();
        const CloudInView seen_cloud(cloud->placement, view);
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 4096), [&](const tbb::blocked_range<std::size_t>& range) {
            for (std::size_t i = range.begin(); i < range.end(); ++i) {
                const std::optional<ProjectedSplat> splat = project_splat(*cloud->cloud, i, seen_cloud);
                // Each splat owns the slot after those of the earlier clouds, so the parallel
                // ranges never write to the same place.
                const auto at = static_cast<std::uint32_t>(first + i);
                // A culled splat sorts last and is cut off below.
                order_[at] = {splat ? -splat->center.w() : std::numeric_limits<float>::infinity(), at};
                if (splat) projected_[at] = *splat;
            }
        });
        first += count;
        vorrik_utils::check_interrupt();
    }
    // Back to front: the farthest first.
    tbb::parallel_sort(order_.begin(), order_.end(), [](const auto& a, const auto& b) { return a.first < b.first || (a.first == b.first && a.second < b.second); });
    const auto drawn = std::find_if(order_.begin(), order_.end(), [](const auto& entry) { return entry.first == std::numeric_limits<float>::infinity(); });
    sorted_splats_.resize(static_cast<std::size_t>(drawn - order_.begin()));
    // Slots of culled splats in `projected_` may hold values of an earlier call; they are not
    // read, since `order_` is cut before them.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, sorted_splats_.size(), 8192), [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t k = range.begin(); k < range.end(); ++k) sorted_splats_[k] = projected_[order_[k].second];
    });
    vorrik_utils::check_interrupt();
    const double covered = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, sorted_splats_.size(), 8192), 0.0,
        [&](const tbb::blocked_range<std::size_t>& range, double sum) {
            for (std::size_t k = range.begin(); k < range.end(); ++k) sum += covered_pixels(sorted_splats_[k], view.size);
            return sum;
        },
        std::plus<>());
    check_frame_cost(covered, sorted_splats_.size(), view.size);
}

void SplatViews::record(rgpu::CommandRecorder& commands, const Key& key, rgpu::Format format, VkDescriptorSet view_set, std::uint32_t view_offset) {
    const auto splats = views_.find(key);
    // The frame check also keeps a descriptor group of an earlier frame from being bound.
    if (splats == views_.end() || splats->second.frame != frame_ || splats->second.count == 0) return;
    const auto pipeline = pipelines_.find(format);
    if (pipeline == pipelines_.end() || !commands.bind_pipeline(pipeline->second)) return;
    const std::uint32_t offsets[] = {view_offset};
    commands.bind_group(0, view_set, offsets);
    commands.bind_group(3, splats->second.group);
    commands.bind_index_buffer(quad_indices_);
    // Six indices for the quad, one instance per splat.
    commands.draw_indexed(6, splats->second.count);
}

}  // namespace splat_render::detail
