#include "rararerud_hl/compile/worldbound.hpp"

#include "rararerud_hl/compile/indexes.hpp"
#include "rararerud_hl/model/apparent.hpp"

#include <phys_geom/obb3.hpp>
#include <rararerud_core/model/scene.hpp>

#include <cmath>
#include <optional>

namespace rararerud_hl::compile::worldbound {

namespace {

using phys_geom::aabb3::Aabb3;

void grow(Aabb3& box, const Eigen::Vector3f& point) {
    box.min = box.min.cwiseMin(point);
    box.max = box.max.cwiseMax(point);
}

void grow(Aabb3& box, const Aabb3& other) {
    grow(box, other.min);
    grow(box, other.max);
}

// The pose of the low-level frame a link's colliders are placed in.
model::link::Pose low_frame_pose(const model::link::Pose& link_pose, const model::link::LowLinkMap& map) {
    if (!map.offset) return link_pose;
    const model::link::Pose link_in_low{Eigen::Quaternionf(map.offset->rotation.transpose()), map.offset->translation};
    return link_pose.compose(link_in_low.inverse());
}

}  // namespace

model::WorldBound compute_world_bound(const rararerud_core::model::Model& model,
                                      const tarquen_scene_descriptor::others::SceneStatistic& statistic) {
    const auto& components = model.components();
    const auto& apparent = components.get<model::apparent::ApparentModel>();
    const auto& scene = components.get<rararerud_core::model::scene::LowPhyScene>();
    const auto& poses = components.get<model::link::InitialLinkWorldPoses>().poses;

    Aabb3 box;
    for (std::size_t i = 0; i < apparent.links.size(); ++i) {
        std::optional<Aabb3> local;
        for (const std::size_t g : apparent.links[i].geoms) {
            // A plane is ground, however large its drawn size: the view frames the bodies on it.
            if (apparent.geometries.at(g).shape == tarquen_scene_descriptor::multibody::geom::ShapeType::Plane) continue;
            const auto& map = apparent.geom_low_maps.at(g);
            for (std::uint64_t c = map.first_collider; c < map.first_collider + map.collider_count; ++c) {
                const auto& collider = scene.colliders.at(c);
                if (std::holds_alternative<rararerud_core::model::collider::Shape::HField>(collider.shape.value)) continue;
                const std::optional<Aabb3> bound = collider.compute_local_bound(components);
                if (!bound) continue;
                if (local) {
                    grow(*local, *bound);
                } else {
                    local = bound;
                }
            }
        }
        if (!local) continue;
        const model::link::Pose frame = low_frame_pose(poses.at(i), apparent.link_low_maps.at(i));
        const phys_geom::obb3::OrientedBoundingBox3 oriented{
            frame.rotation, frame.translation + frame.rotation * ((local->min + local->max) * 0.5f),
            (local->max - local->min) * 0.5f};
        grow(box, oriented.axis_aligned_bounding_box());
    }
    // Every entry is a link's origin; the world origin is already inside.
    for (const auto& pose : poses) grow(box, pose.translation);

    Eigen::Vector3f center = (box.min + box.max) * 0.5f;
    Eigen::Vector3f half = (box.max - box.min) * 0.5f;
    for (int k = 0; k < 3; ++k) half[k] = std::isnan(half[k]) ? 0.5f : std::max(half[k], 0.5f);
    if (statistic.center) center = Eigen::Vector3f((*statistic.center)[0], (*statistic.center)[1], (*statistic.center)[2]);
    if (statistic.extent) half = Eigen::Vector3f((*statistic.extent)[0], (*statistic.extent)[1], (*statistic.extent)[2]);
    return {center - half, center + half};
}

std::vector<tsd2model::PluginDep> CompileWorldBound::deps() const {
    return {tsd2model::dep_on<CompileRuntimeConvexHullIndex>(), tsd2model::dep_on<CompileRuntimeSdfOctreeBounds>()};
}

void CompileWorldBound::build(tsd2model::BuildContext& context) const {
    context.model.add_module(compute_world_bound(context.model, context.world.statistic));
}

}  // namespace rararerud_hl::compile::worldbound
