#pragma once

// Pair records: one plain record per broad-phase pair, stored in its batch in
// the batch's canonical order (A, B). A pair given in the other order is
// stored swapped, with the offset negated and `flip` set, so the offset
// always points from the record's A to its B. Same-kind records keep the
// caller's order and have no flip.

#include "phys_collision/shape.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <variant>

namespace phys_collision::collision_tasks {

/// Slot index in the low 32 bits, generation in the high 32 bits.
using PairKey = std::uint64_t;

/// The key of no pair (slot index all ones, generation 1).
inline constexpr PairKey NONE_PAIR_KEY = 0x1FFFFFFFFull;

/// What every record carries besides its shapes and orientations.
struct PairCommon {
    PairKey key = NONE_PAIR_KEY;
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    float margin = 0.0f;
};

/// Sphere with sphere: no orientations, no flip.
struct SpherePair {
    using ShapeA = shape::Sphere;
    using ShapeB = shape::Sphere;

    PairKey key = NONE_PAIR_KEY;
    float radius_a = 0.0f;
    float radius_b = 0.0f;
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    float margin = 0.0f;

    ShapeA shape_a() const { return {radius_a}; }
    ShapeB shape_b() const { return {radius_b}; }
    Eigen::Quaternionf orientation_a() const { return Eigen::Quaternionf::Identity(); }
    Eigen::Quaternionf orientation_b() const { return Eigen::Quaternionf::Identity(); }
    bool flipped() const { return false; }

    static SpherePair make(const ShapeA& a, const ShapeB& b, const Eigen::Quaternionf&, const Eigen::Quaternionf&,
                           const PairCommon& common, bool) {
        return {common.key, a.radius, b.radius, common.offset, common.margin};
    }
};

/// A sphere as shape A with a shape of kind B; the sphere has no orientation.
template <class B>
struct SphereIncludingPair {
    using ShapeA = shape::Sphere;
    using ShapeB = B;

    B shape_b_data{};
    Eigen::Quaternionf orientation_b_data = Eigen::Quaternionf::Identity();
    PairKey key = NONE_PAIR_KEY;
    float radius_a = 0.0f;
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    float margin = 0.0f;
    std::uint8_t flip = 0;

    ShapeA shape_a() const { return {radius_a}; }
    const B& shape_b() const { return shape_b_data; }
    Eigen::Quaternionf orientation_a() const { return Eigen::Quaternionf::Identity(); }
    const Eigen::Quaternionf& orientation_b() const { return orientation_b_data; }
    bool flipped() const { return flip != 0; }

    static SphereIncludingPair make(const ShapeA& a, const B& b, const Eigen::Quaternionf&,
                                    const Eigen::Quaternionf& ob, const PairCommon& common, bool flip) {
        return {b, ob, common.key, a.radius, common.offset, common.margin, static_cast<std::uint8_t>(flip)};
    }
};

/// Two shapes of kind T, in the caller's order.
template <class T>
struct FliplessPair {
    using ShapeA = T;
    using ShapeB = T;

    Eigen::Quaternionf orientation_a_data = Eigen::Quaternionf::Identity();
    Eigen::Quaternionf orientation_b_data = Eigen::Quaternionf::Identity();
    T shape_a_data{};
    T shape_b_data{};
    PairKey key = NONE_PAIR_KEY;
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    float margin = 0.0f;

    const T& shape_a() const { return shape_a_data; }
    const T& shape_b() const { return shape_b_data; }
    const Eigen::Quaternionf& orientation_a() const { return orientation_a_data; }
    const Eigen::Quaternionf& orientation_b() const { return orientation_b_data; }
    bool flipped() const { return false; }

    static FliplessPair make(const T& a, const T& b, const Eigen::Quaternionf& oa, const Eigen::Quaternionf& ob,
                             const PairCommon& common, bool) {
        return {oa, ob, a, b, common.key, common.offset, common.margin};
    }
};

/// Two shapes of different kinds A and B.
template <class A, class B>
struct StandardPair {
    using ShapeA = A;
    using ShapeB = B;

    A shape_a_data{};
    B shape_b_data{};
    Eigen::Quaternionf orientation_a_data = Eigen::Quaternionf::Identity();
    Eigen::Quaternionf orientation_b_data = Eigen::Quaternionf::Identity();
    PairKey key = NONE_PAIR_KEY;
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    float margin = 0.0f;
    std::uint8_t flip = 0;

    const A& shape_a() const { return shape_a_data; }
    const B& shape_b() const { return shape_b_data; }
    const Eigen::Quaternionf& orientation_a() const { return orientation_a_data; }
    const Eigen::Quaternionf& orientation_b() const { return orientation_b_data; }
    bool flipped() const { return flip != 0; }

    static StandardPair make(const A& a, const B& b, const Eigen::Quaternionf& oa, const Eigen::Quaternionf& ob,
                             const PairCommon& common, bool flip) {
        return {a, b, oa, ob, common.key, common.offset, common.margin, static_cast<std::uint8_t>(flip)};
    }
};

/// A shape of an SDF pair; tags 0 Sdf, 1 Sphere, 2 Cuboid, 3 Capsule, 4 Cylinder.
using SdfPairShape = std::variant<shape::Sdf, shape::Sphere, shape::Cuboid, shape::Capsule, shape::Cylinder>;

/// Any pair with an SDF shape, the SDF always as shape A.
struct SdfPair {
    SdfPairShape shape_a{};
    SdfPairShape shape_b{};
    Eigen::Quaternionf orientation_a = Eigen::Quaternionf::Identity();
    Eigen::Quaternionf orientation_b = Eigen::Quaternionf::Identity();
    PairKey key = NONE_PAIR_KEY;
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    float margin = 0.0f;
    std::uint8_t flip = 0;
};

}  // namespace phys_collision::collision_tasks
