#include "rararerud_hl/compile/worldbound.hpp"

#include "rararerud_hl/compile/indexes.hpp"
#include "rararerud_hl/model/apparent.hpp"

#include <phys_geom/obb3.hpp>
#include <rararerud_core/model/scene.hpp>

#include <cmath>
#include <optional>
#include <utility>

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

namespace {

// The colliders (planes, height fields and unbounded shapes left out) and
// origins of the links `wanted` picks, at their initial poses.
template <class Wanted>
std::optional<Aabb3> links_box(const rararerud_core::model::Model& model, Wanted&& wanted) {
    const auto& components = model.components();
    const auto& apparent = components.get<model::apparent::ApparentModel>();
    const auto& scene = components.get<rararerud_core::model::scene::LowPhyScene>();
    const auto& poses = components.get<model::link::InitialLinkWorldPoses>().poses;
    std::optional<Aabb3> box;
    const auto take = [&box](const Aabb3& part) {
        if (box) {
            grow(*box, part);
        } else {
            box = part;
        }
    };
    for (std::size_t i = 0; i < apparent.links.size(); ++i) {
        if (!wanted(apparent, i)) continue;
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
        if (local) {
            const model::link::Pose frame = low_frame_pose(poses.at(i), apparent.link_low_maps.at(i));
            const phys_geom::obb3::OrientedBoundingBox3 oriented{
                frame.rotation, frame.translation + frame.rotation * ((local->min + local->max) * 0.5f),
                (local->max - local->min) * 0.5f};
            take(oriented.axis_aligned_bounding_box());
        }
        // Every entry is a link's origin.
        take(Aabb3{poses.at(i).translation, poses.at(i).translation});
    }
    return box;
}

bool moves(const model::apparent::ApparentModel& apparent, std::size_t link) {
    const model::apparent::ApparentBody& body = apparent.bodies.at(apparent.links.at(link).body);
    return body.kind != model::apparent::BodyKind::Fixed || body.mocap;
}

// Centre and half extents, each half at least `least` (a NaN one too).
std::pair<Eigen::Vector3f, Eigen::Vector3f> centre_and_half(const Aabb3& box, float least) {
    Eigen::Vector3f half = (box.max - box.min) * 0.5f;
    for (int k = 0; k < 3; ++k) half[k] = std::isnan(half[k]) ? least : std::max(half[k], least);
    return {(box.min + box.max) * 0.5f, half};
}

}  // namespace

model::WorldBound compute_world_bound(const rararerud_core::model::Model& model,
                                      const tarquen_scene_descriptor::others::SceneStatistic& statistic) {
    // The world origin is always inside.
    Aabb3 box;
    if (const std::optional<Aabb3> links = links_box(model, [](const auto&, std::size_t) { return true; })) grow(box, *links);
    auto [center, half] = centre_and_half(box, 0.5f);
    if (statistic.center) center = Eigen::Vector3f((*statistic.center)[0], (*statistic.center)[1], (*statistic.center)[2]);
    if (statistic.extent) half = Eigen::Vector3f((*statistic.extent)[0], (*statistic.extent)[1], (*statistic.extent)[2]);
    model::WorldBound bound{center - half, center + half, center - half, center + half};
    // The bodies that move, not the scene's declared extent: a control
    // suite's `extent` of 2 is a box of half side 2 around a runner of 1 m.
    const std::optional<Aabb3> moving = links_box(model, &moves);
    if (moving) {
        const auto [view_center, view_half] = centre_and_half(*moving, 0.05f);
        bound.view_min = view_center - view_half;
        bound.view_max = view_center + view_half;
    }
    return bound;
}

std::vector<tsd2model::PluginDep> CompileWorldBound::deps() const {
    return {tsd2model::dep_on<CompileRuntimeConvexHullIndex>(), tsd2model::dep_on<CompileRuntimeSdfOctreeBounds>()};
}

void CompileWorldBound::build(tsd2model::BuildContext& context) const {
    context.model.add_module(compute_world_bound(context.model, context.world.statistic));
}

}  // namespace rararerud_hl::compile::worldbound
