/*
 * Turns the world's light probes into uniform records, one per view. `begin_frame` rebuilds the
 * list of usable probes and empties the record writer, so it has to run before the frame's first
 * `prepare_view`. Each `prepare_view` then ranks that list by distance, appends one record and
 * returns its offset together with the cube maps to bind. The sets of entities already warned
 * about outlive the frame, which keeps a lasting fault from filling the log.
 */
#include "light_probes.hpp"
#include "forward_common.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/image.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/transform.hpp>

#include <vorrik_log/log.hpp>

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render_platform::render {

// Asks just whether the components exist: a probe that `begin_frame` leaves out still counts here.
bool lit_by_environment(app::World& world, app::Entity camera) {
    return world.has<EnvironmentMapLight>(camera) || !world.query<app::Entity, app::With<LightProbe>, app::With<EnvironmentMapLight>>().is_empty();
}

namespace detail {
namespace {

// A rotation read from a file may be zero or not finite.
bool is_turn(const Eigen::Quaternionf& rotation) {
    // A NaN or infinite component carries over into the norm, so one test covers all four.
    const float norm = rotation.norm();
    return std::isfinite(norm) && norm > 1e-6f;
}

// A cube with a side of zero or a value that is not finite has no inside to
// light: its inverse would put NaN in the shading. A zero turn of its own
// would be taken for none.
bool places_a_cube(const Eigen::Matrix4f& world_from_probe, const app::Transform* local, const Eigen::Quaternionf& maps_rotation) {
    // The determinant is the product of the scales: a uniform scale of 0.001 gives 1e-9 and
    // passes, 0.00001 gives 1e-15 and is refused.
    return world_from_probe.allFinite() && std::abs(world_from_probe.topLeftCorner<3, 3>().determinant()) > 1e-12f &&
           (local == nullptr || is_turn(local->rotation)) && is_turn(maps_rotation);
}

}  // namespace

LightProbes::LightProbes(std::uint64_t alignment) : records_(sizeof(GpuLightProbes), alignment) {}

void LightProbes::begin_frame(app::World& world, RenderAssets& assets) {
    // Both are emptied before the early return, so a world without an image store yields views
    // with no probes instead of last frame's.
    usable_.clear();
    records_.clear();
    const auto* images = world.get_resource<app::Assets<Image>>();
    if (images == nullptr) return;
    for (auto [entity, light, transform, local] :
         world.query<app::Entity, const EnvironmentMapLight, const app::GlobalTransform, app::Opt<const app::Transform>, app::With<LightProbe>>()) {
        // A lookup uploads the map on first use, so both maps may reach the GPU even if the probe
        // is refused below.
        const gpu::Image* diffuse = assets.image(*images, light.diffuse_map.id());
        const gpu::Image* specular = assets.image(*images, light.specular_map.id());
        if (diffuse == nullptr || specular == nullptr) continue;
        const Eigen::Matrix4f world_from_probe = transform.to_matrix();
        const bool placed = places_a_cube(world_from_probe, local, light.rotation);
        const bool cubes = diffuse->desc().kind == gpu::ImageKind::cube && specular->desc().kind == gpu::ImageKind::cube;
        if (!placed || !cubes) {
            // `insert` reports true the first time an entity is seen; the entity stays in the set,
            // so a probe that recovers and fails again is not named twice.
            if (refused_.insert(entity.to_bits()).second) {
                vorrik_log::warn(kLogTarget, "light probe {} lights nothing: {}", app::debug_string(entity),
                                 !placed ? "its transform or its maps' rotation is singular or not finite" : "its maps are not cubes");
            }
            continue;
        }
        Usable& usable = usable_.emplace_back();
        const Eigen::Matrix4f probe_from_world = world_from_probe.inverse();
        // Eigen stores matrices by column, as std140 does, so the floats are copied without a
        // transpose.
        std::memcpy(usable.record.probe_from_world, probe_from_world.data(), sizeof(usable.record.probe_from_world));
        Eigen::Matrix4f environment_from_world = Eigen::Matrix4f::Identity();
        // The conjugate inverts a rotation only at unit length, hence `normalized` first;
        // `is_turn` has already ruled out a norm of zero.
        environment_from_world.topLeftCorner<3, 3>() = light.rotation.normalized().conjugate().toRotationMatrix();
        std::memcpy(usable.record.environment_from_world, environment_from_world.data(), sizeof(usable.record.environment_from_world));
        usable.position = transform.translation();
        put(usable.record.position_intensity, Eigen::Vector4f(usable.position.x(), usable.position.y(), usable.position.z(), light.intensity));
        // The index of the last specular level: a cube with 9 levels gives 8.
        put(usable.record.levels, Eigen::Vector4f(static_cast<float>(specular->desc().mip_levels - 1), 0.0f, 0.0f, 0.0f));
        // Held by value, because the pointer leads into the asset cache, where the entry can be
        // erased.
        usable.diffuse = *diffuse;
        usable.specular = *specular;
    }
}

ViewProbes LightProbes::prepare_view(app::Entity camera, const Eigen::Vector3f& camera_position) {
    nearest_.clear();
    // Indices are sorted in place of the probes, which leaves `usable_` untouched for the next
    // view.
    for (std::size_t i = 0; i < usable_.size(); ++i) nearest_.push_back(i);
    const std::size_t kept = std::min(nearest_.size(), MAX_LIGHT_PROBES);
    // Ties keep the query's order.
    std::partial_sort(nearest_.begin(), nearest_.begin() + static_cast<std::ptrdiff_t>(kept), nearest_.end(), [&](std::size_t a, std::size_t b) {
        const float da = (usable_[a].position - camera_position).squaredNorm(), db = (usable_[b].position - camera_position).squaredNorm();
        // `partial_sort` is not stable, so equal distances are settled by index.
        return da != db ? da < db : a < b;
    });
    if (kept < nearest_.size() && over_budget_.insert(camera.to_bits()).second) {
        vorrik_log::warn(kLogTarget, "camera {} is lit by the {} light probes nearest to it; {} more light nothing in its view",
                         app::debug_string(camera), kept, nearest_.size() - kept);
    }
    // Zeroed, so the slots past `count` hold no stray values.
    GpuLightProbes record{};
    ViewProbes view;
    view.count = static_cast<std::uint32_t>(kept);
    record.count[0] = view.count;
    for (std::size_t i = 0; i < kept; ++i) {
        const Usable& usable = usable_[nearest_[i]];
        record.probes[i] = usable.record;
        view.diffuse[i] = usable.diffuse;
        view.specular[i] = usable.specular;
    }
    // Pushed even when no probe is kept, so the view still gets an offset to a record, with a
    // count of 0.
    view.offset = records_.push(bytes_of(record));
    return view;
}

}  // namespace detail
}  // namespace render_platform::render
