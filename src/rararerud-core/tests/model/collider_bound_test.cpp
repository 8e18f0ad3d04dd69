/*
 * Tests Collider::compute_local_bound, which turns a shape, its rotation and its translation into
 * an axis-aligned box with the help of the model's components. Primitive shapes carry their own
 * sizes, while hull, height field and SDF shapes hold an index into bounds registered on the
 * model, so tests for those add the tables first. Further cases fix the panic messages for bad
 * sizes, bad ids and absent components. The last tests cover the text and tag of Shape and the
 * building of the bounds tables.
 */
#include "rararerud_core/model/asset/convex.hpp"
#include "rararerud_core/model/asset/sdf.hpp"
#include "rararerud_core/model/collider.hpp"
#include "rararerud_core/model/hfield.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/scene.hpp"

#include "test_support/panic.hpp"

#include "vorrik_utils/asset.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

using phys_geom::aabb3::Aabb3;
using rararerud_core::model::Model;
using rararerud_core::model::collider::Collider;
using rararerud_core::model::collider::Shape;
using rararerud_core::model::hfield::HField;
using HFieldSet = vorrik_utils::asset::AssetSet<HField>;

namespace {

// Builds the least a bound query accepts. The scene supplies the primitive axis, and the height
// field set has to be present, even if empty, for shapes that never read it.
Model model_with_axis(std::uint64_t axis) {
    Model model;
    rararerud_core::model::scene::LowPhyScene scene;
    scene.primitive_axis = axis;
    model.add_module(scene);
    model.add_module(HFieldSet{});
    return model;
}

// With the default identity rotation and zero translation the result is the shape's own box.
Collider collider(Shape shape, const Eigen::Quaternionf& rotation = Eigen::Quaternionf::Identity(),
                  const Eigen::Vector3f& translation = Eigen::Vector3f::Zero()) {
    Collider c;
    c.shape = shape;
    c.rotation = rotation;
    c.translation = translation;
    c.mask = {1, 1};
    return c;
}

void expect_box(const std::optional<Aabb3>& box, const Eigen::Vector3f& min, const Eigen::Vector3f& max) {
    // On an empty optional this returns from the helper before the dereferences below, while the
    // calling test carries on.
    ASSERT_TRUE(box);
    EXPECT_LT((box->min - min).norm(), 1e-5f) << box->min.transpose();
    EXPECT_LT((box->max - max).norm(), 1e-5f) << box->max.transpose();
}

// A quarter turn about z sends (x, y, z) to (−y, x, z), so a box's extents along x and y trade
// places.
const Eigen::Quaternionf kQuarterZ(Eigen::AngleAxisf(std::numbers::pi_v<float> / 2, Eigen::Vector3f::UnitZ()));

}  // namespace

TEST(ColliderBound, AxialShapesFollowThePrimitiveAxis) {
    struct Case {
        std::uint64_t axis;
        Shape shape;
        Eigen::Vector3f max;
    };
    // A capsule reaches half_height + radius along its axis, 1.5 + 0.25 = 1.75, whereas a cylinder
    // ends at its half height of 1.5. Axis 7 gives the same box as axis 0. With a zero half height
    // the capsule shrinks to a sphere, whose box is the radius on all three axes.
    const Case cases[] = {
        {2, Shape{Shape::Capsule{1.5f, 0.25f}}, {0.25f, 0.25f, 1.75f}},
        {0, Shape{Shape::Capsule{1.5f, 0.25f}}, {1.75f, 0.25f, 0.25f}},
        {7, Shape{Shape::Capsule{1.5f, 0.25f}}, {1.75f, 0.25f, 0.25f}},
        {1, Shape{Shape::Cylinder{1.5f, 0.25f}}, {0.25f, 1.5f, 0.25f}},
        {2, Shape{Shape::Capsule{0.0f, 0.5f}}, {0.5f, 0.5f, 0.5f}},
        {2, Shape{Shape::Sphere{0.75f}}, {0.75f, 0.75f, 0.75f}},
        {2, Shape{Shape::Ellipsoid{{1.0f, 2.0f, 3.0f}}}, {1.0f, 2.0f, 3.0f}},
    };
    for (const Case& c : cases) {
        const Model model = model_with_axis(c.axis);
        // Adds the shape and axis to failures raised inside expect_box, which would otherwise
        // point just at the shared helper.
        SCOPED_TRACE(c.shape.debug_text() + " axis " + std::to_string(c.axis));
        expect_box(collider(c.shape).compute_local_bound(model.components()), -c.max, c.max);
    }
}

TEST(ColliderBound, RotatedAndTranslatedCuboid) {
    const Model model = model_with_axis(2);
    const Collider c = collider(Shape{Shape::Cuboid{{1.0f, 2.0f, 3.0f}}}, kQuarterZ, {10.0f, 20.0f, 30.0f});
    // The turn changes the half extents from (1, 2, 3) to (2, 1, 3). Around (10, 20, 30) that
    // spans 8 to 12, 19 to 21 and 27 to 33.
    expect_box(c.compute_local_bound(model.components()), {8, 19, 27}, {12, 21, 33});
}

// The hull's own box is off-centre: its centre (1, 1, 1) turns to (−1, 1, 1).
TEST(ColliderBound, OffCentreHullBoxTurnsWithTheCollider) {
    Model model = model_with_axis(2);
    // The entry at index 0 lies far away from the expected box, so reading the wrong hull would
    // show.
    model.add_module(rararerud_core::model::asset::convex::RuntimeConvexHullIndex{
        {Aabb3{{9, 9, 9}, {9, 9, 9}}, Aabb3{{0, 0, 0}, {2, 2, 2}}}});
    const Collider c = collider(Shape{Shape::ConvexHull{1}}, kQuarterZ);
    // Rotating just the extents and leaving the centre in place would give 0 to 2 along x instead
    // of −2 to 0.
    expect_box(c.compute_local_bound(model.components()), {-2, 0, 0}, {0, 2, 2});
}

TEST(ColliderBound, ReferencedBoundsAndPlane) {
    Model model = model_with_axis(2);
    std::vector<HField> fields(1);
    fields[0].bound = Aabb3{{-1, -2, 0}, {1, 2, 0.5f}};
    // model_with_axis has already registered an empty set, so its contents are replaced in place.
    model.components_mut().get_mut<HFieldSet>() = HFieldSet(std::move(fields));
    model.add_module(rararerud_core::model::asset::sdf::RuntimeSdfOctreeBounds{{Aabb3{{-1, -1, -1}, {3, 1, 1}}}});
    expect_box(collider(Shape{Shape::HField{0}}).compute_local_bound(model.components()), {-1, -2, 0},
               {1, 2, 0.5f});
    // The SDF box runs from −1 to 3 along x, and the translation by 1 moves it to 0 to 4.
    expect_box(collider(Shape{Shape::Sdf{0}}, Eigen::Quaternionf::Identity(), {1, 0, 0})
                   .compute_local_bound(model.components()),
               {0, -1, -1}, {4, 1, 1});
    // A plane has no finite box, and this is reported as an empty optional, not as a panic.
    EXPECT_FALSE(collider(Shape{Shape::InfinitePlane{}}).compute_local_bound(model.components()));
}

TEST(ColliderBound, InvalidSizesAndIdsStop) {
    const float nan = std::nanf("");
    struct Case {
        Shape shape;
        const char* message;
    };
    // NaN fails a "> 0.0" test like any non-positive size. Rows with two bad values also fix the
    // order of the checks: a cylinder with both sizes zero reports its radius, a capsule with −1
    // and 0 its half height, and the cuboid its y length before z.
    const Case cases[] = {
        {Shape{Shape::Sphere{0.0f}}, "assertion failed: radius > 0.0"},
        {Shape{Shape::Sphere{nan}}, "assertion failed: radius > 0.0"},
        {Shape{Shape::Cylinder{0.0f, 0.25f}}, "assertion failed: half_height > 0.0"},
        {Shape{Shape::Cylinder{0.0f, 0.0f}}, "assertion failed: radius > 0.0"},
        {Shape{Shape::Capsule{-1.0f, 0.0f}}, "assertion failed: half_height >= 0.0"},
        {Shape{Shape::Capsule{1.0f, 0.0f}}, "assertion failed: radius > 0.0"},
        {Shape{Shape::Cuboid{{1.0f, 0.0f, -1.0f}}}, "assertion failed: length[1] > 0.0"},
        {Shape{Shape::Ellipsoid{{1.0f, nan, 1.0f}}}, "Ellipsoid semi-axes must be positive"},
        {Shape{Shape::HField{0}}, "invalid hfield id"},
        {Shape{Shape::ConvexHull{3}}, "missing runtime convex hull index for convex hull shape 3"},
        {Shape{Shape::Sdf{4}}, "missing runtime SDF octree index for SDF shape 4"},
    };
    // The height field set exists but is empty, so id 0 is out of range. The hull and SDF tables
    // are absent altogether, which has its own messages.
    const Model model = model_with_axis(2);
    for (const Case& c : cases) {
        EXPECT_EQ(test_support::panic_message([&] { collider(c.shape).compute_local_bound(model.components()); }),
                  c.message)
            << c.shape.debug_text();
    }

    // Now both tables exist and the ids lie just past their ends: hull 1 in a table of one, SDF 0
    // in an empty table.
    Model indexed = model_with_axis(2);
    indexed.add_module(rararerud_core::model::asset::convex::RuntimeConvexHullIndex{{Aabb3{}}});
    indexed.add_module(rararerud_core::model::asset::sdf::RuntimeSdfOctreeBounds{});
    EXPECT_EQ(test_support::panic_message(
                  [&] { collider(Shape{Shape::ConvexHull{1}}).compute_local_bound(indexed.components()); }),
              "invalid convex hull id 1 in runtime convex hull index");
    EXPECT_EQ(test_support::panic_message(
                  [&] { collider(Shape{Shape::Sdf{0}}).compute_local_bound(indexed.components()); }),
              "invalid SDF octree id 0 in runtime SDF octree index");
}

TEST(ColliderBound, MissingModelComponentsStop) {
    // A sphere's box depends on neither height fields nor the axis, yet the query stops if either
    // component is absent. The two lookups word their errors differently.
    Model no_assets;
    no_assets.add_module(rararerud_core::model::scene::LowPhyScene{});
    EXPECT_EQ(test_support::panic_message(
                  [&] { collider(Shape{Shape::Sphere{1.0f}}).compute_local_bound(no_assets.components()); }),
              "Type not found: \"vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>\"");
    Model no_scene;
    no_scene.add_module(HFieldSet{});
    EXPECT_EQ(test_support::panic_message(
                  [&] { collider(Shape{Shape::Sphere{1.0f}}).compute_local_bound(no_scene.components()); }),
              "Data not found: \"rararerud_core::model::scene::LowPhyScene\"");
}

TEST(Shape, DebugText) {
    EXPECT_EQ(Shape{Shape::Sphere{1.0f}}.debug_text(), "Sphere { radius: 1.0 }");
    EXPECT_EQ((Shape{Shape::Capsule{0.5f, 2.0f}}.debug_text()), "Capsule { half_height: 0.5, radius: 2.0 }");
    EXPECT_EQ((Shape{Shape::Cuboid{{1.0f, 2.0f, 0.5f}}}.debug_text()), "Cuboid { half_extents: [1.0, 2.0, 0.5] }");
    EXPECT_EQ(Shape{Shape::InfinitePlane{}}.debug_text(), "InfinitePlane");
    EXPECT_EQ(Shape{Shape::HField{3}}.debug_text(), "HField(3)");
    EXPECT_EQ(Shape{Shape::Sdf{1}}.debug_text(), "Sdf(1)");
    // The tag tells the kind of shape, not the id it holds: hull 2 has tag 7, and a default Shape
    // has tag 0.
    EXPECT_EQ(Shape{Shape::ConvexHull{2}}.tag(), 7u);
    EXPECT_EQ(Shape{}.tag(), 0u);
}

TEST(RuntimeBounds, FromPreparedItemsCopiesInOrder) {
    // A local struct with nothing but a bound shows that the factories need no other member of
    // their items.
    struct Prepared {
        Aabb3 bound;
    };
    const std::vector<Prepared> items = {{Aabb3{{0, 0, 0}, {1, 1, 1}}}, {Aabb3{{-2, 0, 0}, {0, 1, 1}}}};
    const auto hulls = rararerud_core::model::asset::convex::RuntimeConvexHullIndex::from_prepared_hulls(items);
    ASSERT_EQ(hulls.bounds.size(), 2u);
    // Order matters because shapes refer to these bounds by index.
    EXPECT_EQ(hulls.bounds[1].min, Eigen::Vector3f(-2, 0, 0));
    const auto octrees = rararerud_core::model::asset::sdf::RuntimeSdfOctreeBounds::from_prepared_octrees(
        std::vector<Prepared>{});
    EXPECT_TRUE(octrees.bounds.empty());
}
