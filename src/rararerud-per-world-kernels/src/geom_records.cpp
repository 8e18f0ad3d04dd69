/*
 * Fills a float row with one property of one geom in one world: pose, velocity, bounding box,
 * friction or size. Sizes and friction come from the world's own component if it has one and from
 * the shared model data otherwise. Both box records start from `local_box`, which uses the size in
 * effect, so a world's own size changes its boxes too. The row must hold the whole record: 7
 * floats for a pose, 6 for a box, 3 for a velocity or friction; only a size row may be shorter.
 */
#include "rararerud_per_world_kernels/geom_records.hpp"

#include "put_floats.hpp"

#include <rararerud_core/model/collider.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <limits>

namespace rararerud_py::kernels {

using rararerud_core::data::InstanceState;
using rararerud_hl::model::collider::SizeTriple;
using rararerud_hl::model::viewer::SceneTreeViewer;

namespace {

// The box is optional: a geom that has none ends in a panic with the text in `missing`, so each
// caller passes wording that fits its record.
phys_geom::aabb3::Aabb3 local_box(const SceneTreeViewer& viewer, std::size_t geom, const InstanceState& world,
                                  const char* missing) {
    const auto box = rararerud_hl::model::views::GeometryView(viewer, geom)
                         .local_aabb_with_size(size_in_effect(viewer, geom, world));
    if (!box) vorrik_utils::panic(missing);
    return *box;
}

}  // namespace

// A world that holds `GeomSizes` supplies the size of every geom; there is no fallback for a
// single geom. The index is checked in either source.
SizeTriple size_in_effect(const SceneTreeViewer& viewer, std::size_t geom, const InstanceState& world) {
    if (const auto* own = world.components.find<rararerud_hl::model::collider::GeomSizes>()) {
        const auto sizes = own->sizes();
        return vorrik_utils::check::at(sizes, geom);
    }
    return vorrik_utils::check::at(viewer.apparent().geometries, geom).size;
}

void write_geom_record(GeomRecord record, const SceneTreeViewer& viewer, std::size_t geom, const InstanceState& world,
                       std::span<float> row) {
    const rararerud_hl::model::views::GeometryView view(viewer, geom);
    const auto& geometry = view.geometry();
    switch (record) {
        case GeomRecord::Pose: {
            const auto pose = view.get_pose(world);
            put_pose(row.data(), pose.translation, pose.rotation);
            return;
        }
        case GeomRecord::LinearVel:
        case GeomRecord::AngularVel: {
            Eigen::Vector3f w = Eigen::Vector3f::Zero(), v = Eigen::Vector3f::Zero();
            // A geom without a link keeps the zero vectors and so reports no motion.
            if (geometry.link) {
                const auto link = viewer.link(*geometry.link);
                std::tie(w, v) = link.get_vel(world);
                // Moves the velocity from the link's origin to the geom's, with the offset first
                // turned into world axes. For w = (0, 0, 2) and an offset of (1, 0, 0) this adds
                // (0, 2, 0).
                v += w.cross(link.get_pose(world).rotation * geometry.position);
            }
            put3(row.data(), record == GeomRecord::LinearVel ? v : w);
            return;
        }
        case GeomRecord::LocalAabb: {
            const auto box = local_box(viewer, geom, world, "finite geom must have a local AABB");
            put3(row.data(), box.min);
            put3(row.data() + 3, box.max);
            return;
        }
        case GeomRecord::WorldAabb: {
            const auto box = local_box(viewer, geom, world, "finite geom must have a world AABB");
            const auto pose = view.get_pose(world);
            const Eigen::Matrix3f r = pose.rotation.toRotationMatrix();
            constexpr float kLargest = std::numeric_limits<float>::max();
            Eigen::Vector3f lo = Eigen::Vector3f::Constant(kLargest), hi = Eigen::Vector3f::Constant(-kLargest);
            // Each bit of `corner` picks max or min on one axis: 5 is binary 101, so max x, min y,
            // max z. All eight corners are needed because a rotation can make any of them the
            // extreme one.
            for (int corner = 0; corner < 8; ++corner) {
                const Eigen::Vector3f local((corner & 1) ? box.max.x() : box.min.x(),
                                            (corner & 2) ? box.max.y() : box.min.y(),
                                            (corner & 4) ? box.max.z() : box.min.z());
                const Eigen::Vector3f p = r * local + pose.translation;
                for (int k = 0; k < 3; ++k) {
                    // The negated tests are not the same as `p[k] < lo[k]`: a comparison with NaN
                    // is false, so a NaN coordinate replaces the bound instead of being skipped.
                    // When every corner is NaN on an axis, the bounds come out NaN rather than the
                    // start values.
                    if (!(lo[k] <= p[k])) lo[k] = p[k];
                    if (!(p[k] <= hi[k])) hi[k] = p[k];
                }
            }
            put3(row.data(), lo);
            put3(row.data() + 3, hi);
            return;
        }
        case GeomRecord::Friction: {
            using rararerud_core::model::collider::PhysMaterials;
            const auto* own = world.components.find<PhysMaterials>();
            // The world's materials replace the model's as a whole, never entry by entry.
            const auto& materials = own ? *own : viewer.model().components().get<PhysMaterials>();
            // Friction belongs to a material, not to the geom: geoms mapped to the same material
            // index read the same values.
            const auto material = vorrik_utils::check::at(viewer.apparent().geom_low_maps, geom).material;
            const auto& friction = vorrik_utils::check::at(materials.materials, material).friction;
            for (int k = 0; k < 3; ++k) row[k] = friction[k];
            return;
        }
        case GeomRecord::Size: {
            vorrik_utils::check::that(row.size() <= 3, "a size row of at most 3 values");
            const SizeTriple size = size_in_effect(viewer, geom, world);
            // A shorter row gets the leading values, so a row of one float receives only size[0].
            for (std::size_t k = 0; k < row.size(); ++k) row[k] = size[k];
            return;
        }
    }
}

}  // namespace rararerud_py::kernels
