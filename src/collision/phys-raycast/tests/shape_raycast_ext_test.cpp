// Colliders of the low-level model cast in world space: placement, the
// scene's up axis, dispatch to SDF shapes, and the kinds turned away.

#include "phys_raycast/shape_raycast_ext.hpp"

#include "support/march.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

using Eigen::Quaternionf;
using Eigen::Vector3f;
using phys_collision::shapes::sdf::octree::Aabb3;
using phys_collision::shapes::sdf::octree::SdfOctreeField;
using phys_collision::height_field::shape::HeightField;
using phys_collision::shapes::sdf::shape::SdfShape;
using phys_raycast::ComplexShapes;
using phys_raycast::Ray;
using phys_raycast::RayHit;
using phys_raycast::shape_raycast_ext::ray_cast;
using phys_raycast::shape_raycast_ext::ray_cast_vec;
using rararerud_core::model::collider::Shape;

constexpr std::uint64_t kZUp = 2;

// Turned about a skew axis, no collider axis lines up with a world axis, so an inverted or omitted
// rotation changes the results.
const Quaternionf kRotation(Eigen::AngleAxisf(0.7f, Vector3f(1, 2, 3).normalized()));
const Vector3f kTranslation(1.0f, -2.0f, 0.5f);

// SDF shapes and height fields by index, as the model's runtime shape store hands them out.
class SdfShapes final : public ComplexShapes {
public:
    // The position in each vector is the index a Shape::Sdf or Shape::HField carries. Lookups
    // return pointers into these vectors, so a later push_back can leave them dangling.
    std::vector<SdfShape> shapes;
    std::vector<HeightField> fields;

    // An index past the end gives null, which the cast is expected to report as a miss.
    const SdfShape* find_sdf(std::uint64_t sdf_index) const override {
        return sdf_index < shapes.size() ? &shapes[sdf_index] : nullptr;
    }
    const HeightField* find_height_field(std::uint64_t hfield_index) const override {
        return hfield_index < fields.size() ? &fields[hfield_index] : nullptr;
    }
    const phys_collision::shapes::convex_hull::ConvexHull* find_convex_hull(std::uint64_t) const override {
        return nullptr;
    }
};

// The half-space y < 0.2 within the box [-1, 1]³: one cell, exact under interpolation.
SdfShape slab_below(float top) {
    const Aabb3 root{Vector3f::Constant(-1.0f), Vector3f::Constant(1.0f)};
    std::array<float, 8> corners{};
    // The bit worth 2 in the corner index selects the high y side, so each corner stores y - top.
    // With top = 0.2 the values are 0.8 at y = 1 and -1.2 at y = -1, and linear interpolation
    // between them is zero exactly at y = 0.2.
    for (int c = 0; c < 8; ++c) corners[c] = ((c & 2) ? 1.0f : -1.0f) - top;
    return SdfShape(SdfOctreeField::from_leaves(root, 0, {{corners, morton_octree::key::MortonKey{}}}),
                    Aabb3{Vector3f(-1, -1, -1), Vector3f(1, top, 1)});
}

// Takes the ray in the collider's frame and carries it to world space with the test pose, so the
// tests can state their numbers in local coordinates. The origin is rotated and translated, the
// direction only rotated. The maximum distance is fixed at 10.
std::optional<RayHit> cast_placed(const Shape& shape, const ComplexShapes* complex_shapes, std::uint64_t up_axis,
                                  const Vector3f& local_origin, const Vector3f& local_direction, bool skip = false) {
    return ray_cast(shape, complex_shapes, kRotation, kTranslation, up_axis,
                    Ray{kTranslation + kRotation * local_origin, kRotation * local_direction}, 10.0f, skip);
}

// The cast answers in world space, so the local normal is rotated before comparing; the distance
// needs no conversion because the pose keeps lengths. A failed ASSERT_TRUE leaves only this
// helper, and the calling test goes on.
void expect_hit(const std::optional<RayHit>& got, float distance, const Vector3f& local_normal, float tolerance) {
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->distance, distance, tolerance);
    EXPECT_TRUE(got->normal.isApprox(kRotation * local_normal, tolerance)) << got->normal.transpose();
}

TEST(ShapeRaycastExt, CapsuleAlongTheColliderZAxisOfAZUpScene) {
    const Shape capsule{Shape::Capsule{1.0f, 0.5f}};
    const Vector3f z = Vector3f::UnitZ();
    // Half height 1 plus radius 0.5 puts the tip at z = 1.5, halfway down from the origin at z =
    // 3.
    expect_hit(cast_placed(capsule, nullptr, kZUp, 3 * z, -z), 1.5f, z, 1e-5f);
    // Meets the side at x = -0.5, since z = 0.5 is still within the half height.
    expect_hit(cast_placed(capsule, nullptr, kZUp, {-2, 0, 0.5f}, Vector3f::UnitX()), 1.5f, -Vector3f::UnitX(), 1e-5f);
    // Along the collider's y the capsule is only its radius thick.
    expect_hit(cast_placed(capsule, nullptr, kZUp, {0, 3, 0}, -Vector3f::UnitY()), 2.5f, Vector3f::UnitY(), 1e-5f);

    // The entry point taking origin and direction as separate vectors must give exactly the same
    // distance, not merely a close one.
    const std::optional<RayHit> by_vectors = ray_cast_vec(
        capsule, nullptr, kRotation, kTranslation, kZUp, kTranslation + kRotation * (3 * z), kRotation * -z, 10, false);
    ASSERT_TRUE(by_vectors);
    EXPECT_EQ(by_vectors->distance, cast_placed(capsule, nullptr, kZUp, 3 * z, -z)->distance);
}

TEST(ShapeRaycastExt, UpAxisIndexNamesTheAxisOfCylindersCapsulesAndPlanes) {
    const Shape cylinder{Shape::Cylinder{1.0f, 0.5f}};
    const Shape plane{Shape::InfinitePlane{}};
    for (std::uint64_t up_axis : {0u, 1u, 2u, 7u}) {
        SCOPED_TRACE(up_axis);
        // Index 1 means y and 2 means z; any other index is expected to act as x, which 7 checks
        // beside 0.
        const Vector3f up = Vector3f::Unit(up_axis == 1 ? 1 : up_axis == 2 ? 2 : 0);
        // The cylinder's cap lies at 1 along the up axis, the plane at 0, hence 3 - 1 = 2 here and
        // 2 - 0 = 2 below.
        expect_hit(cast_placed(cylinder, nullptr, up_axis, 3 * up, -up), 2.0f, up, 1e-5f);
        expect_hit(cast_placed(plane, nullptr, up_axis, 2 * up, -up), 2.0f, up, 1e-5f);
        // The plane takes rays from below even when the caller skips inside starts.
        expect_hit(cast_placed(plane, nullptr, up_axis, -2 * up, up, true), 2.0f, -up, 1e-5f);
    }
}

// Pairs a shape with an inside test written independently of the ray code, so the march gives a
// reference that shares none of its formulas.
struct PlacedPrimitive {
    const char* name;
    Shape shape;
    // Inside test in the collider's frame, given the unit vector of the up axis.
    std::function<bool(const Vector3f&, const Vector3f&)> inside;
};

// World rays against every primitive at a rotated, translated pose, for each
// up axis, agree with a march using the collider-frame inside test.
TEST(ShapeRaycastExt, PlacedPrimitivesAgreeWithTheMarchForEveryUpAxis) {
    const auto axial = [](float half_height, float radius, bool rounded) {
        return [=](const Vector3f& p, const Vector3f& up) {
            const float along = p.dot(up);
            // The nearest point of the core segment lies at this height. For half height 0.8 and
            // radius 0.3, an axis point at 1.0 clamps to 0.8, is 0.2 away and so counts as inside
            // the capsule.
            const float clamped = std::clamp(along, -half_height, half_height);
            if (rounded) return (p - clamped * up).squaredNorm() <= radius * radius;
            // Flat ends need the height and the distance from the axis tested separately.
            return std::abs(along) <= half_height && (p - along * up).squaredNorm() <= radius * radius;
        };
    };
    const std::vector<PlacedPrimitive> primitives{
        {"sphere", Shape{Shape::Sphere{0.7f}}, [](const Vector3f& p, const Vector3f&) { return p.norm() <= 0.7f; }},
        {"cylinder", Shape{Shape::Cylinder{0.9f, 0.4f}}, axial(0.9f, 0.4f, false)},
        {"capsule", Shape{Shape::Capsule{0.8f, 0.3f}}, axial(0.8f, 0.3f, true)},
        {"cuboid", Shape{Shape::Cuboid{Vector3f(0.3f, 1.1f, 0.6f)}},
         [](const Vector3f& p, const Vector3f&) {
             // The largest excess over the half extents is at most 0 only when no coordinate
             // sticks out.
             return (p.cwiseAbs() - Vector3f(0.3f, 1.1f, 0.6f)).maxCoeff() <= 0;
         }},
        {"ellipsoid", Shape{Shape::Ellipsoid{Vector3f(1.2f, 0.4f, 0.7f)}},
         [](const Vector3f& p, const Vector3f&) { return p.cwiseQuotient(Vector3f(1.2f, 0.4f, 0.7f)).norm() <= 1; }},
    };
    for (const PlacedPrimitive& primitive : primitives) {
        for (std::uint64_t up_axis : {0u, 1u, 2u}) {
            SCOPED_TRACE(testing::Message() << primitive.name << " up " << up_axis);
            const Vector3f up = Vector3f::Unit(int(up_axis));
            const auto inside = [&](const Vector3f& world) {
                // Undoes the pose in reverse order: first the translation, then the rotation,
                // whose conjugate is its inverse because the quaternion is unit length.
                return primitive.inside(kRotation.conjugate() * (world - kTranslation), up);
            };
            // Seeded afresh for each shape and axis, so a failing case does not depend on the ones
            // run before it.
            std::mt19937 rng(3);
            std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
            int hits = 0;
            for (int i = 0; i < 200; ++i) {
                const Vector3f origin = kTranslation + 3.0f * raycast_test::random_direction(rng);
                const Vector3f target = kTranslation + Vector3f(coordinate(rng), coordinate(rng), coordinate(rng));
                const Ray ray{origin, (target - origin).normalized()};
                const std::optional<RayHit> got =
                    ray_cast(primitive.shape, nullptr, kRotation, kTranslation, up_axis, ray, 10.0f, true);
                // Every primitive lies within 1.5 of the collider's origin.
                const float closest = (kTranslation - ray.origin).dot(ray.direction);
                // The window reaches 1.5 to either side of the ray's closest point to the
                // collider's origin and is cut off at the ray's start. With closest = 3 it runs
                // from 1.5 to 4.5, which keeps the march short without losing any part of the
                // shape.
                const std::optional<float> reference = raycast_test::first_inside_near(
                    inside, ray.origin, ray.direction, std::max(closest - 1.5f, 0.0f), closest + 1.5f, 4e-3f,
                    got ? std::optional<float>(got->distance) : std::nullopt);
                // A march can step over a very short chord, so a hit it does not confirm is
                // accepted only when the ray is nearly tangent: a cosine under 0.05 is within
                // about 3 degrees of the surface.
                if (!reference) {
                    if (got) {
                        EXPECT_LT(std::abs(got->normal.dot(ray.direction)), 0.05f)
                            << "hit even a fine march did not see";
                    }
                    continue;
                }
                ++hits;
                // Has to be fatal, because the lines below dereference the result.
                ASSERT_TRUE(got) << "missed a hit at " << *reference;
                EXPECT_NEAR(got->distance, *reference, 1e-4f);
                EXPECT_NEAR(got->normal.norm(), 1.0f, 1e-5f);
                const Vector3f point = ray.origin + got->distance * ray.direction;
                // A small step against the normal must land inside and one along it outside. This
                // checks the hit point and the sign of the normal together.
                EXPECT_TRUE(inside(point - 1e-4f * got->normal));
                EXPECT_FALSE(inside(point + 1e-4f * got->normal));
            }
            // Keeps the loop from passing with hardly any ray having reached the comparisons
            // above.
            EXPECT_GT(hits, 40);
        }
    }
}

TEST(ShapeRaycastExt, SdfCollidersAnswerThroughTheirRuntimeShape) {
    SdfShapes store;
    store.shapes.push_back(slab_below(0.2f));
    const Shape sdf{Shape::Sdf{0}};
    // Not turned to the up axis: the slab's top stays at the collider's y = 0.2.
    expect_hit(cast_placed(sdf, &store, kZUp, {0.3f, 3, -0.2f}, -Vector3f::UnitY()), 2.8f, Vector3f::UnitY(), 1e-3f);
    // At y = -0.5 the origin is already in the slab, so the hit is at distance 0 with the normal
    // opposite to the ray.
    expect_hit(cast_placed(sdf, &store, kZUp, {0.3f, -0.5f, -0.2f}, Vector3f::UnitX()), 0.0f, -Vector3f::UnitX(),
               1e-5f);
    EXPECT_FALSE(cast_placed(sdf, &store, kZUp, {0.3f, -0.5f, -0.2f}, Vector3f::UnitX(), true));
    // An index the store cannot resolve is a miss, not an error.
    EXPECT_FALSE(cast_placed(Shape{Shape::Sdf{1}}, &store, kZUp, {0.3f, 3, -0.2f}, -Vector3f::UnitY()));
}

TEST(ShapeRaycastExt, HeightFieldsStandAlongTheUpAxis) {
    SdfShapes store;
    // Nine equal samples give a flat surface at height 0.2, so a cast from 3 above the base
    // travels 2.8 wherever it lands.
    store.fields.push_back(HeightField::new_basic(3, 3, std::vector<float>(9, 0.2f), 1.0f, 1.0f));
    const Shape field{Shape::HField{0}};
    const Vector3f z = Vector3f::UnitZ();
    expect_hit(cast_placed(field, &store, kZUp, {0.3f, -0.4f, 3}, -z), 2.8f, z, 1e-5f);
    // Starting on the surface (within the cast's 1e-6, above any rounding of the placement).
    const Vector3f on_surface(0.3f, -0.4f, 0.2000005f);
    expect_hit(cast_placed(field, &store, kZUp, on_surface, -z), 0.0f, z, 1e-5f);
    // Skipping inside starts also drops the hit at the surface itself, and a ray going down meets
    // nothing further.
    EXPECT_FALSE(cast_placed(field, &store, kZUp, on_surface, -z, true));
    // The store holds only index 0, so this is a miss, as for SDF shapes.
    EXPECT_FALSE(cast_placed(Shape{Shape::HField{1}}, &store, kZUp, {0.3f, -0.4f, 3}, -z));
}

TEST(ShapeRaycastExt, CollidersThatCannotBeCastAreRefused) {
    SdfShapes store;
    const Vector3f origin(0, 3, 0);
    const Vector3f down = -Vector3f::UnitY();
    const auto panics_with = [&](const Shape& shape, const ComplexShapes* complex_shapes, const char* text) {
        SCOPED_TRACE(shape.debug_text());
        try {
            // The result is ignored: returning at all is the failure recorded on the next line. An
            // exception of another type is not caught here and fails the test through the
            // framework.
            cast_placed(shape, complex_shapes, kZUp, origin, down);
            ADD_FAILURE() << "no panic";
        } catch (const vorrik_utils::Panic& panic) {
            EXPECT_STREQ(panic.what(), text);
        }
    };
    // Having no store at all is a panic for shapes kept by index, unlike an index that an existing
    // store cannot resolve, which is a miss.
    for (const Shape& shape : {Shape{Shape::Sdf{0}}, Shape{Shape::ConvexHull{0}}, Shape{Shape::HField{0}}}) {
        panics_with(shape, nullptr, "ComplexCollisionShapes is never None");
    }
    // Primitives need no store, so null is fine here and the panic comes from their own
    // dimensions.
    panics_with(Shape{Shape::Sphere{0.0f}}, nullptr, "assertion failed: radius > 0.0");
    panics_with(Shape{Shape::Cylinder{0.0f, 1.0f}}, nullptr, "assertion failed: half_height > 0.0");
    // Only the y extent is zero, so the message names index 1.
    panics_with(Shape{Shape::Cuboid{Vector3f(1, 0, 1)}}, nullptr, "assertion failed: length[1] > 0.0");
}

}  // namespace
