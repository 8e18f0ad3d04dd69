/*
 * Evaluates a signed distance field stored as corner values on the leaves of a Morton octree.
 * Building checks the values and caches one bound per leaf; a query then locates the leaf that
 * holds the point and interpolates its eight corners. Sampling takes the derivative of that
 * interpolation and falls back to finite differences where it is too flat. Failures in a query
 * come back as error values, while failures in building throw.
 */
#include "phys_collision/shapes/sdf/octree.hpp"

#include "morton_octree/bound.hpp"

#include <cmath>
#include <string>

namespace phys_collision::shapes::sdf::octree {
namespace {

using morton_octree::error::MortonOctreeError;

/// Gradients with a squared length at or below 2^-23 are too flat to use.
constexpr float kMinGradientSquaredLength = 1.1920929e-7f;
/// Smallest finite-difference step.
constexpr float kMinDifferenceStep = 0.00034526698f;

std::string build_error_text(const SdfOctreeFieldBuildError::Case& error) {
    if (const auto* octree = std::get_if<MortonOctreeError>(&error)) {
        return std::string("invalid SDF octree field: ") + octree->what();
    }
    return "SDF leaf contains non-finite corner value";
}

float lerp(float u, float w, float t) { return u + (w - u) * t; }

// Corner values interpolated along x, then y, then z.
float trilinear(const SdfCorners& c, const Eigen::Vector3f& t) {
    // Corner index bits are x = 4, y = 2, z = 1, so c[6] sits at high x, high y and low z. The
    // stored corner order must match this.
    const float a = lerp(c[0], c[4], t.x());
    const float b = lerp(c[1], c[5], t.x());
    const float e = lerp(c[2], c[6], t.x());
    const float f = lerp(c[3], c[7], t.x());
    return lerp(lerp(a, e, t.y()), lerp(b, f, t.y()), t.z());
}

// Derivative of `trilinear` with respect to t.
Eigen::Vector3f trilinear_derivative(const SdfCorners& c, const Eigen::Vector3f& t) {
    const float a = lerp(c[0], c[4], t.x());
    const float b = lerp(c[1], c[5], t.x());
    const float e = lerp(c[2], c[6], t.x());
    const float f = lerp(c[3], c[7], t.x());
    // The x slope is taken on each of the four x edges and then blended over y and z. The result
    // is per leaf width, not per unit of length, so the caller has to divide by the extent.
    const float along_x = lerp(lerp(c[4] - c[0], c[6] - c[2], t.y()), lerp(c[5] - c[1], c[7] - c[3], t.y()), t.z());
    const float along_y = lerp(e - a, f - b, t.z());
    const float along_z = lerp(b, f, t.y()) - lerp(a, e, t.y());
    return {along_x, along_y, along_z};
}

// The finite test also rejects infinite components, which would pass the length test.
bool usable_gradient(const Eigen::Vector3f& gradient) {
    return gradient.allFinite() && gradient.squaredNorm() > kMinGradientSquaredLength;
}

// A leaf's bound when every extent is a positive finite number.
std::optional<Aabb3> usable_leaf_bound(const Aabb3& root_bound, std::uint8_t max_depth,
                                       const morton_octree::key::MortonKey& key) {
    Aabb3 bound;
    try {
        bound = morton_octree::bound::leaf_bound(root_bound, max_depth, key);
    } catch (const MortonOctreeError&) {
        return std::nullopt;
    }
    const Eigen::Vector3f extent = bound.max - bound.min;
    // The negated comparison also rejects NaN extents. A leaf deep in the tree can round to zero
    // width, which would divide by zero during interpolation.
    if (!(extent.array() > 0.0f).all() || !extent.allFinite()) return std::nullopt;
    return bound;
}

}  // namespace

// The base class is initialized first, so the text is built before error is moved into the member.
SdfOctreeFieldBuildError::SdfOctreeFieldBuildError(Case error)
    : vorrik_utils::Error(build_error_text(error)), error_(std::move(error)) {}

SdfOctreeField SdfOctreeField::from_leaves(const Aabb3& root_bound, std::uint8_t max_depth,
                                           std::vector<SdfLeaf> leaves) {
    // Runs before the leaves are moved into the tree, so a bad corner value is reported ahead of
    // any structural error.
    for (const SdfLeaf& leaf : leaves) {
        for (const float value : leaf.data) {
            if (!std::isfinite(value)) throw SdfOctreeFieldBuildError(SdfOctreeFieldBuildError::NonFiniteCornerValue{});
        }
    }
    try {
        return SdfOctreeField(
            morton_octree::octree::MortonOctree<SdfCorners>::from_leaves(root_bound, max_depth, std::move(leaves)));
    } catch (const MortonOctreeError& error) {
        throw SdfOctreeFieldBuildError(error);
    }
}

// leaf_bounds_ runs parallel to the tree's leaves. A leaf with an unusable bound keeps an empty
// slot, so the indices stay aligned and only queries that land in it fail.
SdfOctreeField::SdfOctreeField(morton_octree::octree::MortonOctree<SdfCorners> octree) : octree_(std::move(octree)) {
    leaf_bounds_.reserve(octree_.leaves().size());
    for (const SdfLeaf& leaf : octree_.leaves()) {
        leaf_bounds_.push_back(usable_leaf_bound(root_bound(), octree_.max_depth(), leaf.key));
    }
}

// Both a point outside the root and one in a region no leaf covers give OutsideDomain; a leaf
// without a usable bound gives InvalidQuery. The returned corner pointer refers into octree_ and
// must not outlive the field.
std::variant<SdfOctreeField::LocatedLeaf, SdfQueryError> SdfOctreeField::locate(const Eigen::Vector3f& point) const {
    const std::optional<std::uint64_t> code =
        morton_octree::bound::point_to_morton_code(root_bound(), octree_.max_depth(), point);
    if (!code) return SdfQueryError::OutsideDomain;
    const std::optional<std::size_t> index = octree_.find_leaf_index(*code);
    if (!index) return SdfQueryError::OutsideDomain;
    const std::optional<Aabb3>& bound = leaf_bounds_[*index];
    if (!bound) return SdfQueryError::InvalidQuery;
    return LocatedLeaf{&octree_.leaves()[*index].data, *bound};
}

SdfDistanceResult SdfOctreeField::signed_distance(const Eigen::Vector3f& point) const {
    const auto located = locate(point);
    if (const auto* error = std::get_if<SdfQueryError>(&located)) return *error;
    const auto& [corners, bound] = std::get<LocatedLeaf>(located);
    // Maps the point to 0..1 across the leaf: in a leaf from 2 to 4, x = 2.5 becomes 0.25. The
    // cached bound guarantees nonzero divisors.
    return trilinear(*corners, (point - bound.min).cwiseQuotient(bound.max - bound.min));
}

SdfSampleResult SdfOctreeField::sample(const Eigen::Vector3f& point) const {
    const auto located = locate(point);
    if (const auto* error = std::get_if<SdfQueryError>(&located)) return *error;
    const auto& [corners, bound] = std::get<LocatedLeaf>(located);
    const Eigen::Vector3f extent = bound.max - bound.min;
    const Eigen::Vector3f t = (point - bound.min).cwiseQuotient(extent);
    const float distance = trilinear(*corners, t);
    // Chain rule: a slope of 0.5 across a leaf 2 wide is 0.25 per unit of length. The gradient is
    // returned without being normalized.
    const Eigen::Vector3f gradient = trilinear_derivative(*corners, t).cwiseQuotient(extent);
    if (usable_gradient(gradient)) return SdfSample{distance, gradient};
    const auto difference = difference_gradient(point, distance, extent);
    if (const auto* error = std::get_if<SdfQueryError>(&difference)) return *error;
    return SdfSample{distance, std::get<Eigen::Vector3f>(difference)};
}

// Takes central differences through signed_distance, not sample, so the fallback cannot call
// itself. The steps may cross into neighboring leaves, which can give a slope where this leaf
// alone is flat.
std::variant<Eigen::Vector3f, SdfQueryError> SdfOctreeField::difference_gradient(
    const Eigen::Vector3f& point, float distance, const Eigen::Vector3f& leaf_extent) const {
    // A smallest side of 1 gives a step of 0.001; for 0.1 the floor applies, since 0.0001 is below
    // it.
    const float h = std::fmax(0.001f * leaf_extent.minCoeff(), kMinDifferenceStep);
    Eigen::Vector3f gradient;
    for (int axis = 0; axis < 3; ++axis) {
        Eigen::Vector3f plus = point;
        Eigen::Vector3f minus = point;
        plus[axis] += h;
        minus[axis] -= h;
        const bool plus_inside = plus[axis] <= root_bound().max[axis];
        const bool minus_inside = minus[axis] >= root_bound().min[axis];
        // Both steps leave the root only when it is thinner than the step on this axis.
        if (!plus_inside && !minus_inside) return SdfQueryError::DegenerateGradient;
        // A side outside the root keeps the center value, which turns the difference into a
        // one-sided one.
        float upper = distance;
        float lower = distance;
        if (plus_inside) {
            const SdfDistanceResult d = signed_distance(plus);
            if (const auto* error = std::get_if<SdfQueryError>(&d)) return *error;
            upper = std::get<float>(d);
        }
        if (minus_inside) {
            const SdfDistanceResult d = signed_distance(minus);
            if (const auto* error = std::get_if<SdfQueryError>(&d)) return *error;
            lower = std::get<float>(d);
        }
        // With h = 0.001, values 0.501 and 0.499 give 0.002 / 0.002 = 1; at the upper root face,
        // 0.5 and 0.499 give 0.001 / 0.001 = 1.
        gradient[axis] = (upper - lower) / (plus_inside && minus_inside ? 2.0f * h : h);
    }
    if (!usable_gradient(gradient)) return SdfQueryError::DegenerateGradient;
    return gradient;
}

}  // namespace phys_collision::shapes::sdf::octree
