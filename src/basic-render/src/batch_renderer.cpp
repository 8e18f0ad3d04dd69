/*
 * Draws the overridden views of one frame. `render` has `gather` flatten the world into `work_`:
 * shared record buffers plus, for each view, its targets, tiles, lights and mesh items, which
 * refer to the records by index or offset. The main renderer and the shard renderers then draw
 * from that same `work_`, which is why its layout has to suit the uniform alignment of every
 * device. Once shards are open, their threads read back bands of pixel rows, copy them straight
 * into matching world-major buffers, and `compose` uploads the bands into the main device's
 * images. World access stays on the calling thread, before and after the parallel job, and the
 * lists the job reads are complete before it starts.
 */
#include "batch_renderer.hpp"

#include <basic_render/multi_view/types.hpp>
#include <basic_render/overrides/mode.hpp>
#include <basic_render/overrides/specialization.hpp>
#include <basic_render/render/segmentation.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/pbr_records.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/views.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <render_platform/gpu/ensure_image.hpp>

#include <vorrik_log/log.hpp>

#include <fmt/format.h>

#include <Eigen/LU>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace basic_render::detail {
namespace gpu = render_platform::gpu;
namespace rr = render_platform::render;
namespace app = render_platform::app;
using multi_view::camera::BatchedCamera;
using multi_view::camera::ExtractedBatchCamera;
using multi_view::types::BatchedTransform;
using overrides::CameraRenderMode;
using overrides::types::OverridePass;
using render::segmentation::SegmentationTag;

namespace {

/// A band read back with every image `write` is made of.
bool fills(const world_major::WorldMajorWrite& write, const ShardRenderer::BandBytes& band) {
    // An empty band fills nothing, and a write that wants both colour and depth needs both read
    // back. Workers use this test before writing and `mark_world_major` uses it again when
    // counting rows, so the two agree on which bands arrived.
    return band.band.end_pixel_row > band.band.first_pixel_row && (write.color_channels == 0 || !band.color.empty()) &&
           (!write.with_depth || !band.linear_depth.empty());
}

constexpr std::string_view kLogTarget = "basic_render";

// Views the object in place without copying it. A temporary passed in lives only to the end of the
// full expression, so the span has to be consumed within that same call, as the `push` calls below
// do.
template <class T>
std::span<const std::byte> bytes_of(const T& value) {
    return std::as_bytes(std::span<const T>(&value, 1));
}

// The matrices are copied in Eigen's default column-major order. The upper 3 x 3 part must be
// invertible, because the normal matrix is built from its inverse.
BatchMeshRecord mesh_record(const Eigen::Matrix4f& world_from_local) {
    BatchMeshRecord record{};
    std::memcpy(record.world_from_local, world_from_local.data(), sizeof(record.world_from_local));
    // Normals take the inverse transpose, so a non-uniform scale shades right.
    Eigen::Matrix4f normal = Eigen::Matrix4f::Identity();
    // A scale of (2, 1, 1) gives normals the factors (0.5, 1, 1), which keeps them perpendicular
    // to the stretched surface. Only the 3 x 3 corner is replaced, so translation never reaches a
    // normal.
    normal.topLeftCorner<3, 3>() = world_from_local.topLeftCorner<3, 3>().inverse().transpose();
    std::memcpy(record.normal_from_local, normal.data(), sizeof(record.normal_from_local));
    return record;
}

// The position is that of the view's own camera, stored as a point with w = 1; each tile of a
// batch camera gets its own record.
BatchViewRecord view_record(const Eigen::Matrix4f& clip_from_world, const Eigen::Vector3f& position) {
    BatchViewRecord record{};
    std::memcpy(record.clip_from_world, clip_from_world.data(), sizeof(record.clip_from_world));
    record.world_position[0] = position.x();
    record.world_position[1] = position.y();
    record.world_position[2] = position.z();
    record.world_position[3] = 1.0f;
    return record;
}

/// What an image must be to serve a view, or why it cannot.
std::optional<std::string> unfit(const rr::Image* image, const char* role, const OverridePass& pass, std::initializer_list<rr::TextureFormat> formats) {
    // The checks run from existence to size to format, and the first that fails supplies the
    // reason; `nullopt` means the image fits. The null check has to stay first because the later
    // ones read the image.
    if (image == nullptr) return fmt::format("its {} is not in the image store", role);
    if (image->width != pass.size[0] || image->height != pass.size[1]) {
        return fmt::format("its {} is {} x {}, the pass size {} x {}", role, image->width, image->height, pass.size[0], pass.size[1]);
    }
    for (const rr::TextureFormat format : formats) {
        if (image->format == format) return std::nullopt;
    }
    return fmt::format("its {} has format {}, which this mode cannot write", role, rr::format_name(image->format));
}

// Collects everything that selects a pipeline, so two meshes with equal keys share one. A
// double-sided, alpha-masked mesh without tangents gets mesh_key 2 | 4 = 6 and material_key 1.
// Blending sets material_key 2 but no discard bit.
overrides::OverrideMaterialPipelineKey key_of(const rr::Mesh& mesh, const rr::StandardMaterial& material, CameraRenderMode mode, bool batched) {
    overrides::OverrideMaterialPipelineKey key;
    if (mesh.tangents) key.mesh_key |= overrides::MESH_KEY_TANGENTS;
    if (material.double_sided) key.mesh_key |= overrides::MESH_KEY_DOUBLE_SIDED;
    if (std::holds_alternative<rr::AlphaMask>(material.alpha_mode)) {
        key.mesh_key |= overrides::MESH_KEY_MAY_DISCARD;
        key.material_key = 1;
    } else if (std::holds_alternative<rr::AlphaBlend>(material.alpha_mode)) {
        key.material_key = 2;
    }
    key.mode = mode;
    key.batched = batched;
    return key;
}

// Binary search over pairs ordered by entity bits. The list must be sorted before the first
// lookup, which the gathering functions do as their last step; a missing key gives `end()`.
template <class V>
auto find(const std::vector<std::pair<std::uint64_t, V>>& sorted, std::uint64_t key) {
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), key, [](const auto& entry, std::uint64_t k) { return entry.first < k; });
    return at != sorted.end() && at->first == key ? at : sorted.end();
}

}  // namespace

// A shard count of 0 is raised to 1. No shard device is opened here: `render` does that when the
// first batched view appears. `main` is copied rather than moved because later initialisers still
// read it.
BatchRenderer::BatchRenderer(std::shared_ptr<gpu::GpuContext> main, std::uint32_t shards, const gpu::ContextOptions& options)
    : main_context_(main),
      shard_count_(std::max(shards, 1u)),
      shard_options_(options),
      work_(main->limits().min_uniform_offset_alignment),
      main_(main, true, 0, 1) {}

// All or nothing: if the third of four devices fails to open, the two already opened are dropped
// as well. Setting the count to 1 then keeps `render` from trying again on later frames.
void BatchRenderer::open_shards() {
    gpu::ContextOptions options = shard_options_;
    options.expected_contexts = shard_count_;
    try {
        for (std::uint32_t i = 0; i < shard_count_; ++i) {
            options.label = fmt::format("batch-shard-{}", i);
            std::shared_ptr<gpu::GpuContext> context = gpu::GpuContext::create(options);
            // The records' offsets are laid out once for every device.
            if (context->limits().min_uniform_offset_alignment != work_.alignment) {
                // Caught below like a device that fails to open. An offset laid out for 64-byte
                // alignment, such as 64, could not be used as a dynamic offset on a device that
                // requires multiples of 256.
                throw gpu::GpuError(fmt::format("batch shard {} aligns uniforms to {} bytes, the main device to {}", i,
                                                context->limits().min_uniform_offset_alignment, work_.alignment));
            }
            shards_.push_back(std::make_unique<ShardRenderer>(std::move(context), false, i, shard_count_));
        }
        workers_ = std::make_unique<ShardWorkers>(shard_count_ - 1);
    } catch (const gpu::GpuError& error) {
        vorrik_log::error(kLogTarget, "batched views are drawn on the render step's device alone: {} shard devices could not be opened: {}",
                          shard_count_, error.what());
        shards_.clear();
        shard_count_ = 1;
    }
    // The main renderer was constructed for a count of 1. It is rebuilt with the count that came
    // out of the attempt, which is still 1 after a failure.
    main_ = ShardRenderer(main_context_, true, 0, shard_count_);
}

std::vector<std::shared_ptr<gpu::GpuContext>> BatchRenderer::shard_contexts() const {
    std::vector<std::shared_ptr<gpu::GpuContext>> contexts;
    for (const auto& shard : shards_) contexts.push_back(shard->context());
    return contexts;
}

// The whole message is the key of the set, so a camera failing for the same reason frame after
// frame is logged once, while a new reason, such as a different image size, is logged again.
void BatchRenderer::refuse(app::Entity camera, const std::string& reason) {
    const std::string text = fmt::format("camera {} is not drawn through the override pass: {}", app::debug_string(camera), reason);
    if (refused_.insert(text).second) vorrik_log::error(kLogTarget, "{}", text);
}

// Rebuilds `work_` from nothing each frame. When an asset store or the pipeline cache is missing
// it returns with no views, which `render` takes as nothing to draw.
void BatchRenderer::gather(app::World& world) {
    work_.clear();
    rr::collect_lights(world, work_.lights);
    const auto* images = world.get_resource<app::Assets<rr::Image>>();
    const auto* meshes = world.get_resource<app::Assets<rr::Mesh>>();
    const auto* materials = world.get_resource<app::Assets<rr::StandardMaterial>>();
    auto cache_mut = world.get_resource_mut<overrides::SpecializedOverridePipelineCache>();
    overrides::SpecializedOverridePipelineCache* cache = cache_mut ? &cache_mut.bypass_change_detection() : nullptr;
    if (images == nullptr || meshes == nullptr || materials == nullptr || cache == nullptr) return;

    // The records every view selects from come first: segmentation slots by
    // tag and the batched meshes' per-world records.
    gather_segmentation_tags(world);
    // These records take the front of `work_.mesh_offsets`; ordinary views append theirs behind
    // them, so the index ranges stored here stay valid while views are added.
    gather_batched_records(world);
    for (auto [camera_entity, camera, pass, mode_component, extracted, batched_camera, transform, projection, exposure, layers] :
         world.query<app::Entity, const rr::Camera, const OverridePass, app::Opt<const CameraRenderMode>, app::Opt<const ExtractedBatchCamera>,
                     app::Opt<const BatchedCamera>, const app::GlobalTransform, const rr::Projection, app::Opt<const rr::Exposure>,
                     app::Opt<const app::RenderLayers>>()) {
        // A camera without a mode component counts as `Rgb`, so it is taken only if it is a batch
        // camera.
        const CameraRenderMode mode = mode_component ? *mode_component : CameraRenderMode::Rgb;
        const bool batched = batched_camera != nullptr;
        if (!camera.is_active || !overrides::is_overridden(mode, batched)) continue;
        if (pass.size[0] == 0 || pass.size[1] == 0) continue;
        // A batch camera refused at extraction draws nothing this frame.
        if (batched && extracted == nullptr) continue;
        ViewWork& view = work_.add_view();
        view.camera = camera_entity;
        view.mode = mode;
        view.batched = batched;
        view.width = pass.size[0];
        view.height = pass.size[1];
        // Then, per view: its targets, its tiles' view records, their lights and its items.
        if (!take_targets(view, pass, *images)) {
            // Targets are settled before any record is pushed for the view, so dropping it leaves
            // no view, light or mesh records behind in the shared buffers.
            work_.drop_view();
            continue;
        }
        write_view_records(view, extracted, transform, projection);
        write_tile_lights(view, extracted, batched_camera, transform.translation(), exposure);
        gather_items(world, view, *meshes, *materials, *cache, app::layers_or_default(layers));
    }
}

// Slots are written in one go from the complete tag list, so the query runs twice and slot k
// belongs to the k-th entity of both runs. No entity or tag may be added or removed in between.
// With tags 7 and 2 and an alignment of 64, the slots hold 8 and 3 at offsets 0 and 64.
void BatchRenderer::gather_segmentation_tags(app::World& world) {
    tags_.clear();
    tag_offsets_.clear();
    for (auto [entity, tag] : world.query<app::Entity, const SegmentationTag>()) tags_.push_back(tag.id);
    work_.segmentation.write(tags_, work_.alignment);
    std::size_t slot = 0;
    for (auto [entity, tag] : world.query<app::Entity, const SegmentationTag>()) tag_offsets_.emplace_back(entity.to_bits(), work_.segmentation.offsets[slot++]);
    // Sorted by entity for `find`; each offset travels with its entity, so the slots themselves
    // stay in query order.
    std::sort(tag_offsets_.begin(), tag_offsets_.end());
}

void BatchRenderer::gather_batched_records(app::World& world) {
    // One record per batched mesh and world, shared by every batch camera;
    // transforms beyond the tile count are not written.
    batched_records_.clear();
    // Without the resource the count is 0 and every batched mesh gets an empty range.
    const std::size_t scene_count = world.get_resource<multi_view::types::BatchSceneCount>()
                                        ? world.get_resource<multi_view::types::BatchSceneCount>()->value
                                        : 0;
    for (auto [entity, batched] : world.query<app::Entity, const BatchedTransform>()) {
        // An index into `mesh_offsets`, not a byte offset. With 4 tiles, a first mesh with 4
        // transforms and a second with 6 get the ranges (0, 4) and (4, 4): the last two transforms
        // of the second are left out.
        const auto first = static_cast<std::uint32_t>(work_.mesh_offsets.size());
        const std::size_t n = std::min(batched.transforms.size(), scene_count);
        for (std::size_t i = 0; i < n; ++i) {
            Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
            // The affine part fills the top three rows; the bottom row keeps 0 0 0 1 from the
            // identity.
            m.topRows<3>() = batched.transforms[i].compute_affine();
            work_.mesh_offsets.push_back(work_.batch_meshes.push(bytes_of(mesh_record(m))));
        }
        // Added even when the range is empty, because `gather_items` dereferences the lookup for
        // every batched mesh without checking for `end()`.
        batched_records_.emplace_back(entity.to_bits(), std::make_pair(first, static_cast<std::uint32_t>(n)));
    }
    std::sort(batched_records_.begin(), batched_records_.end());
}

// Resolves the pass's images into ids on the view, and returns false, with the reason logged, when
// the view cannot be drawn.
bool BatchRenderer::take_targets(ViewWork& view, const OverridePass& pass, const app::Assets<rr::Image>& images) {
    if (view.draws_color()) {
        if (!pass.target) {
            refuse(view.camera, "its override pass has no target");
            return false;
        }
        const rr::Image* image = images.get(*pass.target);
        // Segmentation writes integer ids and so accepts only the integer format; the colour modes
        // accept any of the three listed.
        const auto why = view.mode == CameraRenderMode::Segmentation
                             ? unfit(image, "target", pass, {rr::TextureFormat::r32_uint})
                             : unfit(image, "target", pass, {rr::TextureFormat::rgba8_unorm, rr::TextureFormat::rgba8_unorm_srgb, rr::TextureFormat::rgba16_float});
        if (why) {
            refuse(view.camera, *why);
            return false;
        }
        view.target = pass.target->id();
        // Every format `unfit` lets through has a GPU format.
        view.target_format = *rr::to_gpu_format(image->format);
    }
    // A missing depth target does not refuse the view, unlike a missing colour target:
    // `depth_target` simply stays unset.
    if (view.converts_depth() && pass.depth_target) {
        if (const auto why = unfit(images.get(*pass.depth_target), "depth target", pass, {rr::TextureFormat::r32_float})) {
            refuse(view.camera, *why);
            return false;
        }
        view.depth_target = pass.depth_target->id();
    }
    return true;
}

void BatchRenderer::write_view_records(ViewWork& view, const ExtractedBatchCamera* extracted, const app::GlobalTransform& transform,
                                       const rr::Projection& projection) {
    Eigen::Matrix4f clip_from_view;
    // Read before any push, so the record of view i sits at `first_view_record + i`.
    view.first_view_record = static_cast<std::uint32_t>(work_.view_offsets.size());
    if (view.batched) {
        view.tiles = extracted->physical_positions;
        view.tile_size = extracted->physical_size;
        view.columns = extracted->grid.first;
        view.rows = extracted->grid.second;
        view.count = static_cast<std::uint32_t>(extracted->count);
        clip_from_view = extracted->clip_from_view;
        for (std::size_t i = 0; i < extracted->count; ++i) {
            work_.view_offsets.push_back(work_.batch_views.push(bytes_of(view_record(extracted->clip_from_worlds[i], extracted->world_positions[i]))));
        }
    } else {
        // The one tile of an ordinary view.
        rr::Projection fitted = projection;
        // Done on a copy, so the camera's own projection component keeps its values while the
        // aspect ratio follows the pass size.
        fitted.update(static_cast<float>(view.width), static_cast<float>(view.height));
        clip_from_view = fitted.matrix();
        view.tiles = {{0u, 0u}};
        view.tile_size = {view.width, view.height};
        view.count = 1;
        // The inverse of the camera's transform is view from world, so the product takes world
        // positions to clip space.
        const Eigen::Matrix4f clip_from_world = clip_from_view * transform.to_matrix().inverse();
        work_.view_offsets.push_back(work_.batch_views.push(bytes_of(view_record(clip_from_world, transform.translation()))));
    }
    // The entries a, b, c, e that tie view z to clip z and w: depth d = (a z + b) / (c z + e),
    // hence z = (b - d e) / (d c - a). With a = 0, b = 0.1, c = -1 and e = 0, a stored depth of
    // 0.05 gives z = -2, a distance of 2.
    view.projection_rows = {clip_from_view(2, 2), clip_from_view(2, 3), clip_from_view(3, 2), clip_from_view(3, 3)};
}

// Pushes one offset per tile whether or not the record is shared, so `gpu_view_offsets[i]` can be
// indexed by tile.
void BatchRenderer::write_tile_lights(ViewWork& view, const ExtractedBatchCamera* extracted, const BatchedCamera* batched_camera,
                                      const Eigen::Vector3f& camera_position, const rr::Exposure* exposure) {
    // A tile takes the lights nearest to its own camera, of its world's
    // layers when the camera gives them; a tile whose lights are the
    // previous tile's shares its record.
    const std::span<const app::RenderLayers> world_layers =
        batched_camera != nullptr ? std::span<const app::RenderLayers>(batched_camera->world_layers) : std::span<const app::RenderLayers>();
    static const app::RenderLayers no_layers = app::RenderLayers::none();
    for (std::uint32_t i = 0; i < view.count; ++i) {
        rr::GpuView gpu_view{};
        // Null means no filtering by layer. With three layer sets and four tiles, tiles 0 to 2 use
        // their own and tile 3 gets `no_layers`, which no light meets.
        const app::RenderLayers* tile_layers = world_layers.empty() ? nullptr : i < world_layers.size() ? &world_layers[i] : &no_layers;
        // A world without a camera (an all-zero view) has no place of its own.
        const bool placed = view.batched && extracted->world_positions[i].allFinite();
        rr::select_lights(work_.lights, placed ? extracted->world_positions[i] : camera_position, tile_layers, gpu_view);
        // This is the batch camera's own position, the same for all its tiles. A per-tile position
        // here would make the records differ and defeat the sharing below; the tile's position is
        // in its view record instead.
        gpu_view.camera_position_exposure[0] = camera_position.x();
        gpu_view.camera_position_exposure[1] = camera_position.y();
        gpu_view.camera_position_exposure[2] = camera_position.z();
        gpu_view.camera_position_exposure[3] = exposure ? exposure->exposure() : rr::Exposure{}.exposure();
        gpu_view.viewport_size[0] = static_cast<float>(view.tile_size.first);
        gpu_view.viewport_size[1] = static_cast<float>(view.tile_size.second);
        // The test on i keeps a view's first tile from being compared with the last record of
        // another view, and from calling `back()` on an empty list. Only neighbours are compared:
        // lights A, A, B, A produce three records, not two.
        if (i > 0 && std::memcmp(&gpu_view, &previous_light_view_, sizeof(rr::GpuView)) == 0) {
            view.gpu_view_offsets.push_back(view.gpu_view_offsets.back());
            continue;
        }
        view.gpu_view_offsets.push_back(work_.gpu_views.push(bytes_of(gpu_view)));
        previous_light_view_ = gpu_view;
    }
}

// Builds the view's draw list. A mesh that fails a check is skipped before it touches the key
// cache or the record buffers, so cache entries and records are made only for items that are
// drawn.
void BatchRenderer::gather_items(app::World& world, ViewWork& view, const app::Assets<rr::Mesh>& meshes,
                                 const app::Assets<rr::StandardMaterial>& materials, overrides::SpecializedOverridePipelineCache& cache,
                                 const app::RenderLayers& camera_layers) {
    // The subscript creates the view's key table on first use.
    auto& keys = cache.views[view.camera.to_bits()];
    for (auto [entity, mesh3d, material3d, mesh_transform, inherited, mesh_layers, batched_transform] :
         world.query<app::Entity, const rr::Mesh3d, const rr::MeshMaterial3d<rr::StandardMaterial>, const app::GlobalTransform,
                     app::Opt<const app::InheritedVisibility>, app::Opt<const app::RenderLayers>, app::Opt<const BatchedTransform>>()) {
        // A mesh without the visibility component counts as visible.
        if (inherited != nullptr && !inherited->visible) continue;
        if (!rr::sees(camera_layers, app::layers_or_default(mesh_layers))) continue;
        // A batched view needs a transform per world. An ordinary view still draws a batched mesh,
        // placed by its `GlobalTransform`.
        if (view.batched && batched_transform == nullptr) continue;
        ItemWork item;
        if (view.mode == CameraRenderMode::Segmentation) {
            // Untagged meshes are not drawn: they write nothing and hide nothing.
            const auto tag = find(tag_offsets_, entity.to_bits());
            if (tag == tag_offsets_.end()) continue;
            item.segmentation_offset = tag->second;
        }
        const rr::StandardMaterial* material = materials.get(material3d.material);
        const rr::Mesh* mesh = meshes.get(mesh3d.mesh);
        if (material == nullptr || mesh == nullptr) continue;
        if (mesh->indices.empty()) {
            vorrik_log::warn(kLogTarget, "Non-indexed meshes are not yet supported. Skipping draw call.");
            continue;
        }
        const overrides::OverrideMaterialPipelineKey key = key_of(*mesh, *material, view.mode, view.batched);
        // `try_emplace` leaves an existing key alone, so the old one can be compared with the new.
        // The counter rises for a new entity or a changed key, for example when a material turns
        // from opaque to masked, and stands still otherwise.
        auto [slot_key, inserted] = keys.try_emplace(entity.to_bits(), key);
        if (inserted || slot_key->second != key) {
            slot_key->second = key;
            ++cache.specializations;
        }
        item.mesh = mesh3d.mesh.id();
        item.key = key;
        // The index is taken before the push, so it names the record added on the next line.
        item.draw_record = static_cast<std::uint32_t>(work_.draw_records.size());
        work_.draw_records.push_back(rr::material_draw_record(*material, mesh_transform.to_matrix()));
        if (view.batched) {
            // The range made in `gather_batched_records` is reused, so two batch cameras showing
            // the same mesh do not duplicate its transforms.
            const auto [first, count] = find(batched_records_, entity.to_bits())->second;
            item.first_mesh_record = first;
            item.mesh_record_count = count;
        } else {
            // Here too the index precedes the push. Ordinary views add a record per item, so a
            // mesh seen by two of them is written twice.
            item.first_mesh_record = static_cast<std::uint32_t>(work_.mesh_offsets.size());
            item.mesh_record_count = 1;
            work_.mesh_offsets.push_back(work_.batch_meshes.push(bytes_of(mesh_record(mesh_transform.to_matrix()))));
        }
        view.items.push_back(item);
    }
}

void BatchRenderer::render(app::World& world, rr::RenderAssets& store) {
    // The matches hold pointers into the `WorldMajorWrites` resource, so last frame's are dropped
    // before anything else can use them.
    world_major_.clear();
    if (auto writes = world.get_resource_mut<world_major::WorldMajorWrites>()) {
        // Cleared ahead of every early return, so a frame that draws nothing does not leave a
        // buffer marked as filled.
        for (auto& write : writes.bypass_change_detection().writes) write.written = false;
    }
    gather(world);
    if (work_.views.empty()) return;
    // The shard devices open with the first batched view.
    if (shard_count_ > 1 && shards_.empty() &&
        std::any_of(work_.views.begin(), work_.views.end(), [](const ViewWork& view) { return view.batched; })) {
        // Has to happen before `main_.prepare`, since `open_shards` replaces `main_` and would
        // discard what it had prepared.
        open_shards();
    }
    main_.prepare(world, work_, store);
    main_.draw(work_);
    if (shards_.empty()) return;
    for (const auto& shard : shards_) shard->prepare(world, work_, store);
    // Completed before the job starts, because all the workers read the match list without
    // locking.
    match_world_major(world, store);
    auto job = [this](std::size_t i) {
        shards_[i]->draw(work_);
        for (const WorldMajorMatch& match : world_major_) {
            const ShardRenderer::BandBytes band = shards_[i]->band_bytes(match.view);
            if (!fills(*match.write, band)) continue;
            // Shards write to the same destination at the same time, which works because their
            // bands are separate rows. With bands 0 to 256 and 256 to 512, the second call gets
            // first row 256 and 256 rows.
            world_major::write_rows(*match.write, work_.views[match.view].width, band.band.first_pixel_row,
                                    band.band.end_pixel_row - band.band.first_pixel_row, band.color, band.linear_depth);
        }
    };
    workers_->run(job);
    // Needs the job finished, as it looks at the bands of all shards.
    mark_world_major(world);
    compose(world, store);
}

// Pairs each batched view with the buffers made from exactly its images, comparing Vulkan handles,
// so the job needs no access to the world.
void BatchRenderer::match_world_major(app::World& world, rr::RenderAssets& store) {
    const auto* writes = world.get_resource<world_major::WorldMajorWrites>();
    const auto* images = world.get_resource<app::Assets<rr::Image>>();
    if (writes == nullptr || images == nullptr) return;
    const auto handle = [&](const std::optional<app::AssetId<rr::Image>>& id) {
        const gpu::Image* image = id ? store.image(*images, *id) : nullptr;
        return image == nullptr ? VK_NULL_HANDLE : image->handle();
    };
    for (std::size_t v = 0; v < work_.views.size(); ++v) {
        const ViewWork& view = work_.views[v];
        if (!view.batched) continue;
        const VkImage color = view.draws_color() ? handle(view.target) : VK_NULL_HANDLE;
        const VkImage depth = view.converts_depth() ? handle(view.depth_target) : VK_NULL_HANDLE;
        for (const world_major::WorldMajorWrite& write : writes->writes) {
            // The bands hold texels of the view's target format; only these two are decoded.
            const gpu::Format wanted = write.ids ? gpu::Format::r32_uint : gpu::Format::rgba8_unorm;
            // The test against the null handle matters: a write with an unset image would
            // otherwise equal a view that has none.
            const bool color_matches =
                write.color_channels == 0 || (write.color == color && color != VK_NULL_HANDLE && view.target_format == wanted);
            const bool depth_matches = !write.with_depth || (write.depth == depth && depth != VK_NULL_HANDLE);
            // Keeps a pointer to the element inside the resource's vector, so the vector must not
            // grow or shrink until `mark_world_major` has run.
            if (write.channels() != 0 && color_matches && depth_matches) world_major_.push_back({v, &write});
        }
    }
}

void BatchRenderer::mark_world_major(app::World& world) {
    auto writes = world.get_resource_mut<world_major::WorldMajorWrites>();
    if (!writes) return;
    for (const WorldMajorMatch& match : world_major_) {
        // A buffer counts as written only when the usable bands add up to the full view height.
        // For a view 512 rows high, two bands of 256 pass; if one was not read back, the sum is
        // 256 and the flag stays false.
        std::uint32_t rows = 0;
        for (const auto& shard : shards_) {
            const ShardRenderer::BandBytes band = shard->band_bytes(match.view);
            if (fills(*match.write, band)) rows += band.band.end_pixel_row - band.band.first_pixel_row;
        }
        // The match holds a const pointer; its distance from the start of the vector gives the
        // index of the same element for writing.
        auto& write = writes.bypass_change_detection().writes[static_cast<std::size_t>(match.write - writes->writes.data())];
        write.written = rows == work_.views[match.view].height;
    }
}

// The main renderer's own depth texture wins, then the one put together from shard bands; null if
// the camera has neither. A composed image can be erased by a later `compose`, so the pointer
// should not be kept across frames.
const gpu::Image* BatchRenderer::override_depth(app::Entity camera) const {
    if (const gpu::Image* depth = main_.override_depth(camera)) return depth;
    const auto found = composed_depths_.find(camera.to_bits());
    return found == composed_depths_.end() ? nullptr : &found->second;
}

void BatchRenderer::compose(app::World& world, rr::RenderAssets& store) {
    const auto& images = world.resource<app::Assets<rr::Image>>();
    std::vector<CompositeCopy>& copies = copies_;
    copies.clear();
    for (std::size_t v = 0; v < work_.views.size(); ++v) {
        const ViewWork& view = work_.views[v];
        if (!view.batched) continue;
        enum class Output : std::uint8_t { color, linear_depth, device_depth };
        const auto put_together = [&](const gpu::Image* image, Output output) {
            if (image == nullptr) return;
            // Texels take 8 bytes in rgba16_float and 4 in the other formats used here, so a row
            // of 640 pixels is 5120 or 2560 bytes.
            const std::uint64_t row_bytes = std::uint64_t{image->width()} * (image->format() == gpu::Format::rgba16_float ? 8 : 4);
            // Three consecutive keys per camera, one for each output: entity bits 5 give 15, 16
            // and 17, and bits 6 start at 18.
            gpu::Buffer& buffer = composites_[view.camera.to_bits() * 3 + static_cast<std::uint64_t>(output)];
            // Buffers only grow; a smaller image reuses the larger one from offset 0.
            if (!buffer || buffer.size() < row_bytes * image->height()) {
                buffer = main_context_->create_buffer({"batch_band_composite", row_bytes * image->height(), gpu::BufferUsage::copy_src, gpu::MemoryLocation::upload});
            }
            for (const auto& shard : shards_) {
                const ShardRenderer::BandBytes band = shard->band_bytes(v);
                const std::span<const std::byte> bytes = output == Output::color ? band.color
                                                         : output == Output::linear_depth ? band.linear_depth
                                                                                          : band.device_depth;
                if (bytes.empty()) continue;
                // The band goes to its place in the full image: first row 256 with 2560-byte rows
                // starts at byte 655360.
                std::memcpy(buffer.mapped().data() + band.band.first_pixel_row * row_bytes, bytes.data(), bytes.size());
            }
            copies.push_back({buffer, image});
        };
        const auto stored = [&](const std::optional<app::AssetId<rr::Image>>& id) { return id ? store.image(images, *id) : nullptr; };
        if (view.draws_color()) put_together(stored(view.target), Output::color);
        if (view.converts_depth()) put_together(stored(view.depth_target), Output::linear_depth);
        // Only pure depth views get a device depth image, the one `override_depth` hands out;
        // `RgbDepth` views stop at the linear depth.
        if (view.mode == CameraRenderMode::Depth) {
            gpu::Image& depth = gpu::ensure_image(*main_context_, composed_depths_[view.camera.to_bits()], "override_view_depth_texture", view.width,
                                                  view.height, gpu::Format::d32_float,
                                                  gpu::ImageUsage::depth_attachment | gpu::ImageUsage::sampled | gpu::ImageUsage::copy_dst);
            put_together(&depth, Output::device_depth);
        }
    }
    // Frees the depth images of cameras that no longer have a batched depth view. Images queued in
    // `copies` belong to views of this frame, so none of them is erased before the copy below.
    std::erase_if(composed_depths_, [&](const auto& entry) {
        return std::none_of(work_.views.begin(), work_.views.end(), [&](const ViewWork& view) {
            return view.batched && view.mode == CameraRenderMode::Depth && view.camera.to_bits() == entry.first;
        });
    });
    if (copies.empty()) return;
    gpu::Frame frame = main_context_->begin_frame();
    // The copies of all views share one pass and one submission.
    frame.add_pass("batch_band_composite", [&](gpu::CommandRecorder& commands) {
        for (const CompositeCopy& copy : copies) commands.copy_buffer_to_image(copy.buffer, 0, *copy.image, 0);
    });
    main_context_->submit(frame);
    main_context_->poll(true);
}

}  // namespace basic_render::detail
