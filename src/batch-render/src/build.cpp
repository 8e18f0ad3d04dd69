/*
 * Turns the recorded scene copies into the batch world: one camera with its output images per
 * logical camera, and one batched mesh per row that has a copy to draw. A build first tears down
 * the previous batch world, then gathers a plan for every camera and refuses bad counts or sizes
 * before anything is spawned. The per-world lists it makes are all indexed by world, with a
 * placeholder, an empty view or a hidden slot where a world has no copy. The spawned entities are
 * noted in `BatchedWorld`, which the next teardown walks to despawn them.
 */
#include <batch_render/event.hpp>
#include <batch_render/systems.hpp>

#include <basic_render/multi_view/camera.hpp>
#include <basic_render/multi_view/types.hpp>
#include <basic_render/overrides/mode.hpp>
#include <basic_render/render/segmentation.hpp>
#include <basic_render/resolve.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/light.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/app/transform.hpp>

#include <vorrik_log/log.hpp>

#include <Eigen/LU>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace batch_render {
namespace app = render_platform::app;
namespace rr = render_platform::render;
using basic_render::overrides::CameraRenderMode;
using types::BatchableCamera;
using types::BatchableMesh;
using types::BatchedWorld;
using types::BatchRenderImage;
using types::BatchRenderMode;
using types::BatchRenderOutputs;
using types::BatchWorldInfo;

namespace {

// Rgb and Rgba draw alike; they differ only in the channel count of the linearised output.
CameraRenderMode camera_mode_of(BatchRenderMode mode) {
    switch (mode) {
        case BatchRenderMode::RgbDepth: return CameraRenderMode::RgbDepth;
        case BatchRenderMode::LinearUnnormalizedDepth: return CameraRenderMode::Depth;
        case BatchRenderMode::Segmentation: return CameraRenderMode::Segmentation;
        case BatchRenderMode::Rgb:
        case BatchRenderMode::Rgba: return CameraRenderMode::Rgb;
    }
    return CameraRenderMode::Rgb;
}

// Modes with a depth output need the camera's depth texture to be copied or sampled after drawing;
// for the others it is only an attachment.
rr::TextureUsages depth_texture_usages_of(BatchRenderMode mode) {
    using U = rr::TextureUsages;
    return types::has_depth(mode) ? U::copy_src | U::texture_binding | U::render_attachment : U::render_attachment;
}

// Takes the image size from `record`, so its width and height must be set before the call.
app::Handle<rr::Image> output_image(app::World& world, const BatchRenderImage& record, rr::TextureFormat format, rr::TextureUsages usage) {
    rr::Image image = rr::Image::target(record.width, record.height, format);
    image.usage = usage;
    return world.resource_mut<app::Assets<rr::Image>>().bypass_change_detection().add(std::move(image));
}

/// The record of one logical camera: a grid of `tiles` x `tiles` tiles of the requested size.
BatchRenderImage create_output_texture(app::World& world, std::uint32_t tile_width, std::uint32_t tile_height, std::uint32_t tiles,
                                       BatchRenderMode mode) {
    using U = rr::TextureUsages;
    // Three tiles per side of 64 x 48 pixels give a 192 x 144 texture.
    BatchRenderImage record;
    record.width = tile_width * tiles;
    record.height = tile_height * tiles;
    record.tiles_per_side = tiles;
    record.mode = mode;
    if (types::has_color(mode)) {
        // Segmentation ids are integers and need an integer format; a normalised colour format
        // would not keep them.
        const auto format = mode == BatchRenderMode::Segmentation ? rr::TextureFormat::r32_uint : rr::TextureFormat::rgba8_unorm;
        record.color = output_image(world, record, format, U::texture_binding | U::render_attachment);
    }
    if (types::has_depth(mode)) {
        record.depth = output_image(world, record, rr::TextureFormat::r32_float, U::copy_dst | U::texture_binding | U::render_attachment);
    }
    return record;
}

// Callers dereference these three components without a null check once this has returned true.
bool is_camera_copy(const app::World& world, app::Entity entity) {
    return world.has<BatchableCamera>(entity) && world.has<app::GlobalTransform>(entity) && world.has<rr::Camera>(entity);
}

// The remainder keeps the shift below 32, as a wider one is undefined. With the mask 0b111, group
// 2 passes, group 3 does not, and group 34 passes because it falls on bit 2.
bool contributes(const app::World& world, app::Entity entity, std::uint32_t group_mask) {
    const auto* marker = world.get<BatchableMesh>(entity);
    return marker != nullptr && (group_mask >> (marker->group % 32) & 1u) != 0 && world.has<rr::Mesh3d>(entity) &&
           world.has<rr::MeshMaterial3d<rr::StandardMaterial>>(entity) && world.has<app::GlobalTransform>(entity);
}

// Serves both as the key that finds cameras sharing a target and as the text of the log message,
// so equal image ids must give equal strings.
std::string target_text(const rr::RenderTarget& target) {
    if (const auto* image = std::get_if<rr::ImageTarget>(&target)) return "image " + app::debug_string(image->image.id().value());
    return std::holds_alternative<rr::WindowTarget>(target) ? "window" : "none";
}

/// A world without a copy of an object draws it nowhere.
app::Transform hidden_slot() { return app::Transform::from_scale(Eigen::Vector3f::Zero()); }

// All that is read from the copies of one logical camera, gathered before spawning so that a
// refused build leaves no entities behind.
struct CameraPlan {
    std::vector<Eigen::Matrix4f> views;
    std::vector<app::Entity> sources;
    // Kept when a row has no camera copy at all; the camera is still built, with empty views, so
    // output indices stay equal to logical camera indices.
    std::size_t width = 64, height = 64;
    BatchRenderMode mode = BatchRenderMode::Rgb;
    std::optional<rr::Projection> projection;
    std::optional<rr::RenderTarget> presentation;
};

/// Step 7.1: one view per world, an all-zero (empty) view where the world
/// has no copy; size and mode from the last copy, projection from the first.
CameraPlan plan_camera(const app::World& world, const std::vector<app::Entity>& row, std::size_t world_count) {
    CameraPlan plan;
    plan.views.assign(world_count, Eigen::Matrix4f::Zero());
    plan.sources.assign(world_count, app::Entity::PLACEHOLDER);
    bool first_found = false;
    for (std::size_t w = 0; w < row.size() && w < world_count; ++w) {
        const app::Entity entity = row[w];
        if (!is_camera_copy(world, entity)) continue;
        // The inverse of the camera's pose takes world coordinates to view coordinates.
        plan.views[w] = world.get<app::GlobalTransform>(entity)->to_matrix().inverse();
        plan.sources[w] = entity;
        const auto& marker = *world.get<BatchableCamera>(entity);
        // One texture has one tile size, so each copy overwrites the last: requests of 64 x 64 in
        // world 0 and 128 x 128 in world 1 give both worlds 128 x 128.
        plan.width = marker.width;
        plan.height = marker.height;
        plan.mode = marker.mode;
        // Comes from the lowest world whose copy has a projection, which need not be the first
        // copy found.
        if (!plan.projection) {
            if (const auto* projection = world.get<rr::Projection>(entity)) plan.projection = *projection;
        }
        // The copy of the lowest world decides where the camera presents.
        if (!first_found) plan.presentation = available_presentation_target(&world.get<rr::Camera>(entity)->target, world);
        // Set even when that copy has no usable target, so a later world's target is never taken
        // instead.
        first_found = true;
    }
    return plan;
}

// `presents` may be true only when the plan holds a presentation target, which is dereferenced
// here.
void spawn_camera(app::World& world, std::size_t index, const CameraPlan& plan, const BatchRenderImage& record, bool presents) {
    rr::Projection projection = plan.projection.value_or(rr::Projection{});
    // Uses the tile's size rather than the texture's, so the aspect ratio is that of one world's
    // picture. It must precede the reading of the matrix below.
    projection.update(static_cast<float>(plan.width), static_cast<float>(plan.height));
    auto batched = basic_render::multi_view::camera::BatchedCamera::create(record.tiles_per_side, record.tiles_per_side, record.width,
                                                                           record.height, plan.views);
    batched.projection_override = projection.matrix();
    // Each tile is lit by the lights of its own world's camera layers.
    copy_world_layers(world, plan.sources, batched.world_layers);

    rr::Camera camera;
    camera.order = 90 + static_cast<std::int32_t>(index);
    camera.target = presents ? *plan.presentation : rr::RenderTarget{rr::NoTarget{}};
    rr::Camera3d settings;
    settings.depth_texture_usages = depth_texture_usages_of(plan.mode);
    app::Transform transform = app::Transform::from_xyz(-2.0f, 2.5f, 5.0f);
    // A camera looks along its negative Z axis; this turns that axis from the camera's position
    // towards the origin.
    transform.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), (-transform.translation).normalized());
    basic_render::overrides::types::OverridePass pass;
    pass.target = record.color;
    pass.depth_target = record.depth;
    pass.size = {record.width, record.height};
    const app::Entity entity = world.spawn(std::move(camera), settings, std::move(batched), transform, rr::Msaa{1}, std::move(pass),
                                           camera_mode_of(plan.mode), std::move(projection));
    if (presents) world.insert(entity, basic_render::resolve::ViewResolveKey{0});
    // Both lists grow together, so entry i of each belongs to the same batch camera.
    auto& batch_world = world.resource_mut<BatchedWorld>().write();
    batch_world.cameras.push_back(entity);
    batch_world.camera_sources.push_back(plan.sources);
}

void spawn_meshes(app::World& world, const BatchWorldInfo& info, std::uint32_t group_mask) {
    for (std::size_t r = 0; r < info.meshes.size(); ++r) {
        const types::MeshRow& row = info.meshes[r];
        // Every slot starts at zero scale, which collapses the mesh to a point, and stays so for
        // worlds whose copy is missing or filtered out.
        std::vector<app::Transform> transforms(info.world_count, hidden_slot());
        std::vector<app::Entity> sources(info.world_count, app::Entity::PLACEHOLDER);
        std::optional<rr::Mesh3d> mesh;
        std::optional<rr::MeshMaterial3d<rr::StandardMaterial>> material;
        for (std::size_t w = 0; w < row.worlds.size() && w < info.world_count; ++w) {
            const app::Entity entity = row.worlds[w];
            if (!contributes(world, entity, group_mask)) continue;
            // The lowest contributing world supplies mesh and material for all worlds; later
            // copies add only their transforms.
            if (!mesh) {
                mesh = *world.get<rr::Mesh3d>(entity);
                material = *world.get<rr::MeshMaterial3d<rr::StandardMaterial>>(entity);
            }
            transforms[w] = world.get<app::GlobalTransform>(entity)->compute_transform();
            sources[w] = entity;
        }
        // Rows with nothing to draw spawn no entity, so the mesh list can be shorter than the row
        // list and each entry stores its row. If row 1 of three is filtered out, the entries hold
        // rows 0 and 2.
        if (!mesh) continue;
        // The poses to draw are in `BatchedTransform`, not in the entity's own far-off transform.
        // The tag is the object index, so all bundles of an object share one segmentation id in
        // every world.
        const app::Entity entity = world.spawn(
            std::move(*mesh), std::move(*material), basic_render::multi_view::types::BatchedTransform{std::move(transforms)},
            basic_render::render::segmentation::SegmentationTag{static_cast<std::uint32_t>(row.object_index)}, rr::NotShadowCaster{},
            rr::NotShadowReceiver{}, app::Transform::from_xyz(10000.0f, 10000.0f, 10000.0f));
        world.resource_mut<BatchedWorld>().write().meshes.push_back({entity, r, row.object_index, std::move(sources)});
    }
}

void clear_world(app::World& world) {
    auto& batch_world = world.resource_mut<BatchedWorld>().write();
    for (const app::Entity entity : batch_world.cameras) world.despawn(entity);
    for (const auto& mesh : batch_world.meshes) world.despawn(mesh.entity);
    // Forgetting the despawned entities lets a repeated call find nothing to despawn. The scene
    // copies themselves are left alone.
    batch_world = BatchedWorld{};
}

}  // namespace

std::optional<rr::RenderTarget> available_presentation_target(const rr::RenderTarget* target, const app::World& world) {
    if (target == nullptr) return std::nullopt;
    if (const auto* image = std::get_if<rr::ImageTarget>(target)) {
        const auto* images = world.get_resource<app::Assets<rr::Image>>();
        // An image handle can outlive its asset, so the id is looked up rather than assumed valid.
        if (images != nullptr && images->get(image->image.id()) != nullptr) return *target;
    }
    return std::nullopt;
}

void release_batch_world(app::World& world) {
    world.resource_mut<BatchRenderOutputs>().write().clear_generated_resources();
    clear_world(world);
}

void build_batch_world(app::World& world) {
    {
        const auto& info = world.resource<BatchWorldInfo>();
        if (!info.dirty || info.shut_down) return;
    }
    // Runs before the checks, so a refused build leaves empty outputs and a new generation instead
    // of stale images.
    release_batch_world(world);
    // Cleared before the checks too: a refused build is not tried again until something sets the
    // flag anew.
    world.resource_mut<BatchWorldInfo>().write().dirty = false;
    const BatchWorldInfo& info = world.resource<BatchWorldInfo>();

    // Copies of removed worlds are no longer in the tables: count the recorded ones.
    std::size_t camera_count = 0;
    for (const auto& row : info.cameras) {
        for (const app::Entity entity : row) camera_count += is_camera_copy(world, entity) ? 1 : 0;
    }
    // Without cameras there is nothing to draw into, so the meshes are not built either, and no
    // error is logged.
    if (camera_count == 0) return;
    // Also guards the division below against zero.
    if (info.world_count == 0) {
        vorrik_log::error("batch_render", "{} scene cameras but world count 0. Failed to enable batch render mode.", camera_count);
        return;
    }
    // Rounds down: with 4 worlds, 15 copies give 3 and pass, while 16 give 4 and are refused.
    const std::size_t per_world = camera_count / info.world_count;
    if (per_world >= types::MAX_CAMERAS_PER_WORLD) {
        vorrik_log::error("batch_render", "Too many scene cameras : {} in one model (Valid count : {}). Failed to enable batch render mode.",
                          per_world, types::MAX_CAMERAS_PER_WORLD);
        return;
    }

    std::vector<CameraPlan> plans;
    plans.reserve(info.cameras.size());
    for (const auto& row : info.cameras) plans.push_back(plan_camera(world, row, info.world_count));
    // Checks every plan before the first spawn, so one bad camera refuses the whole build without
    // leaving half of it.
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (std::min(plans[i].width, plans[i].height) == 0) {
            vorrik_log::error("batch_render", "Batch camera {} has a zero-sized output ({} x {}). Failed to enable batch render mode.", i,
                              plans[i].width, plans[i].height);
            return;
        }
    }

    // Plans without a presentation target are not counted and so cannot conflict.
    std::map<std::string, std::size_t> per_target;
    for (const CameraPlan& plan : plans) {
        if (plan.presentation) ++per_target[target_text(*plan.presentation)];
    }
    for (const auto& [text, count] : per_target) {
        if (count > 1) {
            vorrik_log::error("batch_render", "Multiple logical batch cameras ({}) target {}; presentation is disabled for every conflicting camera",
                              count, text);
        }
    }

    // Five worlds need 3 tiles per side, which leaves 4 of the 9 tiles unused.
    const std::uint32_t tiles = types::tiles_per_side(info.world_count);
    const std::size_t world_count = info.world_count;
    const std::uint32_t group_mask = world.resource<types::BatchRenderSetting>().group_mask;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        BatchRenderImage record = create_output_texture(world, static_cast<std::uint32_t>(plans[i].width),
                                                        static_cast<std::uint32_t>(plans[i].height), tiles, plans[i].mode);
        // The presence test must come first, since the lookup dereferences the target. A camera
        // that loses its target still draws into its own output images.
        const bool presents = plans[i].presentation && per_target[target_text(*plans[i].presentation)] == 1;
        spawn_camera(world, i, plans[i], record, presents);
        world.resource_mut<BatchRenderOutputs>().write().images.push_back(std::move(record));
    }
    // Reached only after every check has passed, so a refused build keeps the 0 set by the
    // release.
    world.resource_mut<BatchRenderOutputs>().write().world_count = static_cast<std::uint32_t>(world_count);
    spawn_meshes(world, world.resource<BatchWorldInfo>(), group_mask);
    // Comes last so that observers find the cameras, outputs and meshes in place; a refused build
    // triggers nothing.
    world.trigger(event::BatchWorldEvent{0, world.resource<BatchRenderOutputs>().images.size()});
}

}  // namespace batch_render
