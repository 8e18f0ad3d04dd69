#pragma once

#include "phys_collision/shapes/sdf/field.hpp"

#include "morton_octree/error.hpp"
#include "morton_octree/octree.hpp"

#include "vorrik_utils/error.hpp"

#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace phys_collision::shapes::sdf::octree {

using phys_geom::aabb3::Aabb3;

/// Distances at the eight corners of a leaf; corner 4·i + 2·j + k lies at the
/// upper x face when i = 1, the upper y face when j = 1, the upper z face when
/// k = 1 (the octant numbering of the octree).
using SdfCorners = std::array<float, 8>;
using SdfLeaf = morton_octree::MortonLeaf<SdfCorners>;

/// Why a field could not be built from its leaves.
class SdfOctreeFieldBuildError : public vorrik_utils::Error {
public:
    struct NonFiniteCornerValue {};
    using Case = std::variant<morton_octree::error::MortonOctreeError, NonFiniteCornerValue>;

    explicit SdfOctreeFieldBuildError(Case error);

    const Case& error() const { return error_; }

private:
    Case error_;
};

/// Distances sampled at leaf corners of an octree over the field's domain,
/// interpolated trilinearly inside each leaf.
class SdfOctreeField {
public:
    /// Refuses the first leaf holding an infinite or NaN corner value, then
    /// validates the octree. Throws `SdfOctreeFieldBuildError`.
    static SdfOctreeField from_leaves(const Aabb3& root_bound, std::uint8_t max_depth, std::vector<SdfLeaf> leaves);

    const morton_octree::octree::MortonOctree<SdfCorners>& octree() const { return octree_; }
    /// The field's domain.
    const Aabb3& root_bound() const { return octree_.root_bound(); }

    SdfDistanceResult signed_distance(const Eigen::Vector3f& point) const;
    /// The distance with the interpolant's gradient, or a central-difference
    /// gradient where the interpolant is flat.
    SdfSampleResult sample(const Eigen::Vector3f& point) const;

private:
    explicit SdfOctreeField(morton_octree::octree::MortonOctree<SdfCorners> octree);

    struct LocatedLeaf {
        const SdfCorners* corners;
        Aabb3 bound;
    };
    std::variant<LocatedLeaf, SdfQueryError> locate(const Eigen::Vector3f& point) const;
    std::variant<Eigen::Vector3f, SdfQueryError> difference_gradient(const Eigen::Vector3f& point, float distance,
                                                                     const Eigen::Vector3f& leaf_extent) const;

    morton_octree::octree::MortonOctree<SdfCorners> octree_;
    /// Each leaf's bound, worked out once when the field is built; none for a
    /// leaf whose bound is unusable (no positive finite extent).
    std::vector<std::optional<Aabb3>> leaf_bounds_;
};

static_assert(SdfField<SdfOctreeField>);

}  // namespace phys_collision::shapes::sdf::octree
