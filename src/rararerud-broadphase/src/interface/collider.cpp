#include "rararerud_broadphase/interface/collider.hpp"

#include "vorrik_utils/check.hpp"

#include "lanes/f32x4.hpp"

#include <Eigen/Geometry>

namespace rararerud_broadphase::interface::collider {

std::uint64_t owner_node(const rararerud_core::model::scene::LowPhyScene& scene, std::uint64_t c) {
    const auto& parent = vorrik_utils::check::at(scene.colliders, c).parent;
    using Kind = rararerud_core::model::collider::ColliderParent::Kind;
    return parent.kind == Kind::Link ? parent.index : scene.links.size() + parent.index;
}

namespace {

using lanes::F32x4;

/// Column `k` of `m` in lanes 0 … 2.
F32x4 column(const Eigen::Matrix3f& m, int k) { return F32x4::from_lanes(m(0, k), m(1, k), m(2, k), 0.0f); }

/// m · v with the sums grouped as m₀v₀ + (m₁v₁ + m₂v₂): the grouping of the
/// matrix products these bounds were first defined with, kept so that the
/// boxes stay the same to the bit.
F32x4 times(const F32x4 (&m)[3], float v0, float v1, float v2) {
    return m[0] * F32x4::splat(v0) + (m[1] * F32x4::splat(v1) + m[2] * F32x4::splat(v2));
}

using tarquen_math::spatial::transform::PluckerTransform;

/// Entry (j, k) of four rotations and entry j of four positions, one per
/// lane, from four placements stored as twelve floats (rotation
/// column-major, then position); `transposed` when the stored rotation is
/// the transpose of the one meant.
struct FramesByLane {
    F32x4 rotation[3][3];
    F32x4 position[3];

    template <class Placement>
    FramesByLane(const std::array<const Placement*, 4>& placements, bool transposed) {
        static_assert(sizeof(Placement) == 12 * sizeof(float), "a placement is twelve packed floats");
        F32x4 rows[3][4];
        for (int block = 0; block < 3; ++block) {
            for (int i = 0; i < 4; ++i) {
                rows[block][i] = F32x4::load(reinterpret_cast<const float*>(placements[i]) + 4 * block);
            }
            lanes::transpose(rows[block][0], rows[block][1], rows[block][2], rows[block][3]);
        }
        for (int at = 0; at < 9; ++at) {
            const int row = at % 3, column = at / 3;
            (transposed ? rotation[column][row] : rotation[row][column]) = rows[at / 4][at % 4];
        }
        for (int j = 0; j < 3; ++j) position[j] = rows[2][j + 1];
    }

    /// Row j of the rotation times (v0, v1, v2), grouped as `times` groups it.
    F32x4 row_times(int j, F32x4 v0, F32x4 v1, F32x4 v2) const {
        return rotation[j][0] * v0 + (rotation[j][1] * v1 + rotation[j][2] * v2);
    }
};

}  // namespace

std::array<Aabb3, 4> ColliderQuerier::world_boxes_at(const std::array<std::uint64_t, 4>& ids,
                                                     const std::array<const PluckerTransform*, 4>& owners) const {
    const FramesByLane o(owners, true);
    const FramesByLane own(std::array<const Frame*, 4>{&local_frames[ids[0]], &local_frames[ids[1]],
                                                       &local_frames[ids[2]], &local_frames[ids[3]]},
                           false);
    // Local box corners: (min x, min y, min z, max x) and (min z, max x, max y, max z).
    F32x4 low[4], high[4];
    for (int i = 0; i < 4; ++i) {
        const float* corners = std::get<Aabb3>(local_bounds[ids[i]]).min.data();
        low[i] = F32x4::load(corners);
        high[i] = F32x4::load(corners + 2);
    }
    lanes::transpose(low[0], low[1], low[2], low[3]);
    lanes::transpose(high[0], high[1], high[2], high[3]);
    const F32x4 box_min[3] = {low[0], low[1], low[2]};
    const F32x4 box_max[3] = {low[3], high[2], high[3]};
    const F32x4 one_half = F32x4::splat(0.5f);
    F32x4 mid[3], extent[3];
    for (int k = 0; k < 3; ++k) {
        mid[k] = (box_min[k] + box_max[k]) * one_half;
        extent[k] = (box_max[k] - box_min[k]) * one_half;
    }
    // The steps of `world_bound_at` with a lane per collider: w[j][k] is
    // entry (j, k) of the collider's world rotation.
    F32x4 w[3][3];
    for (int j = 0; j < 3; ++j) {
        for (int k = 0; k < 3; ++k) w[j][k] = o.row_times(j, own.rotation[0][k], own.rotation[1][k], own.rotation[2][k]);
    }
    F32x4 lo[3], hi[3];
    for (int j = 0; j < 3; ++j) {
        const F32x4 position = o.position[j] + o.row_times(j, own.position[0], own.position[1], own.position[2]);
        const F32x4 center = position + (w[j][0] * mid[0] + (w[j][1] * mid[1] + w[j][2] * mid[2]));
        const F32x4 half =
            lanes::abs(w[j][0]) * extent[0] + (lanes::abs(w[j][1]) * extent[1] + lanes::abs(w[j][2]) * extent[2]);
        lo[j] = center - half;
        hi[j] = center + half;
    }
    F32x4 unused[2];
    lanes::transpose(lo[0], lo[1], lo[2], hi[0]);
    lanes::transpose(hi[1], hi[2], unused[0], unused[1]);
    const F32x4 first[4] = {lo[0], lo[1], lo[2], hi[0]};
    const F32x4 rest[4] = {hi[1], hi[2], unused[0], unused[1]};
    std::array<Aabb3, 4> boxes;
    for (int i = 0; i < 4; ++i) {
        const std::array<float, 4> a = first[i].to_array();
        const std::array<float, 4> b = rest[i].to_array();
        boxes[i] = Aabb3{{a[0], a[1], a[2]}, {a[3], b[0], b[1]}};
    }
    return boxes;
}

ColliderWorldBound ColliderQuerier::world_bound_at(std::uint64_t i, const Frame& owner) const {
    const ColliderLocalBound& local = vorrik_utils::check::at(local_bounds, i);
    const Frame converted = local_frames.empty()
                                ? Frame{scene.colliders[i].rotation.toRotationMatrix(), scene.colliders[i].translation}
                                : Frame{};
    const Frame& placed = local_frames.empty() ? converted : local_frames[i];
    const Eigen::Matrix3f& own = placed.rotation;
    const Eigen::Vector3f& translation = placed.position;
    const Aabb3* box = std::get_if<Aabb3>(&local);
    if (box == nullptr) {
        return broad_phase::Pose::from({owner.rotation * own, owner.position + owner.rotation * translation});
    }
    // The box around the oriented local box: per world axis the sum of
    // |rotation entry| times the local half extents. Each lane is one world
    // axis.
    const F32x4 o[3] = {column(owner.rotation, 0), column(owner.rotation, 1), column(owner.rotation, 2)};
    const F32x4 w[3] = {times(o, own(0, 0), own(1, 0), own(2, 0)), times(o, own(0, 1), own(1, 1), own(2, 1)),
                        times(o, own(0, 2), own(1, 2), own(2, 2))};
    const F32x4 position = F32x4::from_lanes(owner.position.x(), owner.position.y(), owner.position.z(), 0.0f) +
                           times(o, translation.x(), translation.y(), translation.z());
    const Eigen::Vector3f mid = (box->min + box->max) * 0.5f;
    const Eigen::Vector3f extent = (box->max - box->min) * 0.5f;
    const F32x4 center = position + times(w, mid.x(), mid.y(), mid.z());
    const F32x4 abs_w[3] = {lanes::abs(w[0]), lanes::abs(w[1]), lanes::abs(w[2])};
    const F32x4 half = times(abs_w, extent.x(), extent.y(), extent.z());
    const std::array<float, 4> lo = (center - half).to_array();
    const std::array<float, 4> hi = (center + half).to_array();
    return Aabb3{{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}};
}

}  // namespace rararerud_broadphase::interface::collider
