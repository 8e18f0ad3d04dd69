/*
 * Turns the world's point clouds into instanced draws in three steps. The prepare step syncs one
 * GPU copy per entity and rebuilds the list of drawable clouds, which the other two steps read. A
 * pipeline is then queued once per target format, and recording looks it up by that format. The
 * list borrows pointers to meshes and render layers, so these must stay in place until the last
 * view is recorded.
 */
#include "point_cloud_draw.hpp"

#include <render_platform/render/mesh.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

namespace point_render::detail {

PointCloudDraw::PointCloudDraw(std::shared_ptr<rgpu::GpuContext> context)
    : context_(std::move(context)),
      empty_layout_(context_->bindings().layout({})),
      points_layout_(gpu::points_layout(*context_)) {}

void PointCloudDraw::prepare(app::World& world, rr::RenderAssets& assets) {
    ++frame_;
    drawn_.clear();
    const auto* meshes = world.get_resource<app::Assets<rr::Mesh>>();
    for (auto [entity, cloud, transform, inherited, layers, mesh] :
         world.query<app::Entity, const point_cloud::PointCloud, const app::GlobalTransform, app::Opt<const app::InheritedVisibility>,
                     app::Opt<const app::RenderLayers>, app::Opt<const rr::Mesh3d>>()) {
        // The GPU copy follows every cloud, shown or not, so that it is
        // current the frame it shows.
        const Eigen::Matrix4f world_from_local = transform.to_matrix();
        // A new entry has version 0, which is also a cloud's default, so an update could take it
        // for current and skip the points; hence a fresh entry is created in full.
        auto [found, fresh] = copies_.try_emplace(entity.to_bits());
        Copy& copy = found->second;
        copy.frame = frame_;
        if (fresh) {
            copy.gpu = gpu::create_gpu_point_cloud(*context_, cloud, world_from_local);
        } else {
            gpu::update_gpu_point_cloud(*context_, copy.gpu, cloud, world_from_local);
        }
        if (inherited != nullptr && !inherited->visible) continue;
        // An empty cloud still owns a buffer with one zero point, which must not be drawn.
        if (mesh == nullptr || meshes == nullptr || copy.gpu.point_count == 0) continue;
        const rr::GpuMesh* gpu_mesh = assets.mesh(*meshes, mesh->mesh.id());
        if (gpu_mesh == nullptr) continue;
        drawn_.push_back({gpu_mesh, &app::layers_or_default(layers), gpu::points_group(*context_, points_layout_, copy.gpu), copy.gpu.point_count});
    }
    // Hidden clouds were stamped above and keep their copies; only entities the query no longer
    // yields, such as despawned ones, lose theirs.
    std::erase_if(copies_, [&](const auto& entry) { return entry.second.frame != frame_; });
}

void PointCloudDraw::prepare_view(const rr::ViewDrawTarget& target) {
    if (drawn_.empty() || pipelines_.contains(target.format)) return;
    rgpu::GraphicsPipelineDesc desc = rr::blended_view_draw_pipeline(target, "default_point_cloud_pipeline", "point_render/point_cloud.vert",
                                                                      "point_render/point_cloud.frag");
    // The mesh store's vertices: position, normal, UV; only the position is read.
    desc.vertex_buffers = {{32, false, {{0, rgpu::VertexFormat::float32x3, 0}}}};
    // Lidar hits lie on the surfaces they hit: a few steps of depth towards
    // the camera keep them from losing the depth test to those surfaces.
    desc.depth->bias_constant = 16.0f;
    // The position in this list is the set number: the two empty layouts fill sets 1 and 2, so the
    // points land in set 3, where recording binds them.
    desc.layout.sets = {target.view_layout, empty_layout_, empty_layout_, points_layout_};
    pipelines_.emplace(target.format, context_->pipelines().queue(std::move(desc)));
}

void PointCloudDraw::record(rgpu::CommandRecorder& commands, const rr::ViewDrawTarget& target) {
    if (drawn_.empty()) return;
    const auto pipeline = pipelines_.find(target.format);
    // A pipeline that cannot be bound yet skips the clouds for this view only; the next call tries
    // again.
    if (pipeline == pipelines_.end() || !commands.bind_pipeline(pipeline->second)) return;
    const std::uint32_t view_offset[] = {target.view_offset};
    commands.bind_group(0, target.view_set, view_offset);
    for (const Drawn& cloud : drawn_) {
        if (!rr::sees(*target.layers, *cloud.layers)) continue;
        commands.bind_group(3, cloud.points);
        commands.bind_vertex_buffer(0, cloud.mesh->vertices);
        commands.bind_index_buffer(cloud.mesh->indices);
        // One instance per point: a quad of 6 indices and a cloud of 500 points give 500 discs in
        // one call.
        commands.draw_indexed(cloud.mesh->index_count, cloud.point_count);
    }
}

}  // namespace point_render::detail
