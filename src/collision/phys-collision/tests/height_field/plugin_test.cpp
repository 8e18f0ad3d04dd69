/*
 * Pushes pairs of a convex shape and a height field into collision batches and checks what comes
 * out. The first tests stop after the push and read the queued triangle records: which cells were
 * chosen, in what order, and with what offset and flip. The later ones also execute the batches
 * and read the reduced manifolds from a recorder. Terrain ties the steps together: it holds the
 * field's container, the batches with the plugin registered, and the running pair id that the
 * manifold checks use to tell pairs apart.
 */
#include "phys_collision/height_field/plugin.hpp"
#include "phys_collision/shapes/container.hpp"

#include "../collision_tasks/support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <random>
#include <vector>

namespace phys_collision::height_field::plugin {
namespace {

using collision_tasks::BatchId;
using collision_tasks::Batches;
using collision_tasks::PairInput;
using Eigen::Quaternionf;
using Eigen::Vector3f;
using shape::HeightField;

// Heights are stored row by row and depend on the column alone, so the surface rises along x and
// is level along z. With unit cells, grid(8, 8) has 7 cells each way and spans [-3.5, 3.5] around
// the origin.
HeightField grid(std::size_t nrow, std::size_t ncol, float slope = 0.0f) {
    std::vector<float> heights;
    for (std::size_t row = 0; row < nrow; ++row) {
        for (std::size_t col = 0; col < ncol; ++col) heights.push_back(slope * static_cast<float>(col));
    }
    return HeightField::new_basic(nrow, ncol, heights, 1.0f, 1.0f);
}

struct Terrain {
    // The plugin has to be registered before the first push, because the terrain enters a pair
    // only as a custom shape carrying the plugin's id.
    explicit Terrain(HeightField field) : handle(container.insert(shapes::HEIGHT_FIELD_KIND, std::move(field))) {
        batches.register_plugin(std::make_unique<HeightFieldPlugin>());
    }
    // The lookup yields a pointer, null for an id it cannot resolve; the dereference relies on the
    // handle coming from this same container.
    const HeightField& field() const { return *container.get<HeightField>(shapes::HEIGHT_FIELD_KIND, handle); }
    Shape terrain() const { return phys_collision::shape::Custom{HEIGHT_FIELD_PLUGIN_ID, handle}; }
    /// (other, terrain) with the terrain at the origin and the other at `at`.
    void push_above(const Shape& other, const Vector3f& at, float margin = 0.0f) {
        // The offset of a pair is the second shape's position relative to the first. The terrain
        // is second and sits at the origin, so the offset is -at.
        batches.push(pushed++, PairInput{other, terrain(), -at, Quaternionf::Identity(), Quaternionf::Identity()},
                     container, margin);
    }

    // Must be declared before the handle: members are initialised in declaration order, and the
    // handle's initialiser inserts into the container.
    shapes::ShapeContainer container;
    std::uint64_t handle;
    Batches batches;
    std::uint64_t pushed = 0;
};

TEST(HeightFieldPlugin, QueuesTheCellsUnderTheBoxButNotAboveIt) {
    Terrain t(grid(8, 8));
    t.push_above(phys_collision::shape::Sphere{0.5f}, {0.25f, 0.3f, 0.25f});
    // The box spans x and z in [-0.25, 0.75] + 3.5: cells 3 and 4 each way.
    EXPECT_EQ(t.batches.batches().list<BatchId::SphereHFieldTriangle>().size(), 8u);
    // Empties the queued lists, so that the next check counts only the second push.
    t.batches.batches().clear();
    // The sphere's lowest point is 0.6 - 0.5 = 0.1 above the plane. That gap is smaller than the
    // margin of 0.5, yet nothing is queued: the margin does not make the cell search reach further
    // down.
    t.push_above(phys_collision::shape::Sphere{0.5f}, {0.25f, 0.6f, 0.25f}, 0.5f);
    EXPECT_TRUE(t.batches.batches().list<BatchId::SphereHFieldTriangle>().empty());
    // Far below the surface the triangles still count: their boxes reach down without end.
    t.push_above(phys_collision::shape::Sphere{0.5f}, {0.25f, -50.0f, 0.25f});
    EXPECT_EQ(t.batches.batches().list<BatchId::SphereHFieldTriangle>().size(), 8u);
}

TEST(HeightFieldPlugin, QueuesColumnsThenRowsThenTriangles) {
    Terrain t(grid(12, 10));
    const Vector3f centre = t.field().center_offset();
    // Adding the centre offset back gives grid coordinates: x covers 5 ± 0.8 = [4.2, 5.8], columns
    // 4 and 5, and z covers 8.5 ± 1.3 = [7.2, 9.8], rows 7 to 9. That is 2 * 3 cells of two
    // triangles, 12 records.
    t.push_above(phys_collision::shape::Cuboid{Vector3f(0.8f, 0.5f, 1.3f)}, Vector3f(5, 0, 8.5f) - centre);
    const auto& records = t.batches.batches().list<BatchId::CuboidHFieldTriangle>();
    ASSERT_EQ(records.size(), 12u);
    std::size_t i = 0;
    for (std::size_t col = 4; col <= 5; ++col) {
        for (std::size_t row = 7; row <= 9; ++row) {
            // The first corner identifies the triangle within its cell: the first triangle starts
            // at the cell's own grid point, the second at the point one row further.
            EXPECT_EQ(records[i++].shape_b().a, t.field().point(col, row));
            EXPECT_EQ(records[i++].shape_b().a, t.field().point(col, row + 1));
        }
    }
}

TEST(HeightFieldPlugin, RecordsCarryTheOffsetAndFlipOfTheirBatchOrder) {
    Terrain t(grid(4, 4));
    const Vector3f sphere_at(0.1f, 0.2f, 0.1f);
    // The same sphere and terrain are pushed in both orders, with the offset negated to match, so
    // pairs 0 and 1 describe one geometric situation.
    t.batches.push(0, PairInput{t.terrain(), phys_collision::shape::Sphere{0.5f}, sphere_at}, t.container, 0.0f);
    t.batches.push(1, PairInput{phys_collision::shape::Sphere{0.5f}, t.terrain(), -sphere_at}, t.container, 0.0f);
    t.batches.push(2, PairInput{phys_collision::shape::Cylinder{0.5f, 0.5f}, t.terrain(), -sphere_at}, t.container,
                   0.0f);
    const auto& spheres = t.batches.batches().list<BatchId::SphereHFieldTriangle>();
    ASSERT_FALSE(spheres.empty());
    for (const auto& record : spheres) {
        EXPECT_EQ(record.offset, -sphere_at);
        // This list puts the sphere first, so only pair 0, pushed with the terrain first, is
        // flipped. The user value of the record's key gives back the pair id passed to push.
        EXPECT_EQ(record.flipped(), t.batches.reduction_context().user_value(record.key) == 0);
    }
    // Here the triangle comes first, so the pair pushed as cylinder then terrain is the flipped
    // one, and its offset changes sign from -sphere_at to sphere_at.
    for (const auto& record : t.batches.batches().list<BatchId::HFieldTriangleCylinder>()) {
        EXPECT_TRUE(record.flipped());
        EXPECT_EQ(record.offset, sphere_at);
    }
}

TEST(HeightFieldPlugin, AShapeOverVeryManyCellsQueuesOnlyABoundedWindowAndSaysSoOnce) {
    std::optional<vorrik_log::sink::SinkGuard> guard;
    const auto warnings = testing::listen(guard, "phys_collision::height_field");
    // 299 cells each way, so the field reaches 149.5 from the origin. The box covers [-140, 140] +
    // 149.5 = [9.5, 289.5], cells 9 to 289, which are the 281 in the message.
    Terrain t(grid(300, 300));
    // The second round queues the same window again but adds no second message; clearing the
    // batches does not bring the warning back.
    for (int step = 0; step < 2; ++step) {
        t.batches.clear();
        t.push_above(phys_collision::shape::Cuboid{Vector3f(140, 1, 140)}, Vector3f::Zero());
        const std::size_t queued = t.batches.batches().list<BatchId::CuboidHFieldTriangle>().size();
        EXPECT_EQ(queued, 2 * MAX_CELLS_PER_AXIS * MAX_CELLS_PER_AXIS);
    }
    EXPECT_EQ(warnings->messages,
              (std::vector<std::string>{
                  "a shape spans 281 x 281 height-field cells; only the middle 64 x 64 are tested against it"}));
}

// Every contact of a box on level ground shares one normal; the reduced
// manifold still keeps the four corners.
TEST(HeightFieldPlugin, ABoxOnLevelGroundKeepsFourContacts) {
    Terrain t(grid(8, 8));
    // The box's bottom lies at 0.65 - 0.75 = -0.1, hence the depth of 0.1 at each corner.
    t.push_above(phys_collision::shape::Cuboid{Vector3f::Constant(0.75f)}, {0.3f, 0.65f, 0.2f});
    testing::Recorder recorder;
    t.batches.execute(t.container, recorder);
    // The box touches many triangles, but their contacts are merged into one manifold per pair.
    ASSERT_EQ(recorder.concave.size(), 1u);
    const ConcaveManifold& manifold = recorder.concave[0].second;
    ASSERT_EQ(manifold.count, 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(manifold.contacts[i].depth, 0.1f, 1e-5f);
        EXPECT_NEAR((manifold.contacts[i].normal - Vector3f::UnitY()).norm(), 0.0f, 1e-6f);
    }
}

// Facets are two-sided for ellipsoids: 0.1 deep from above or from below.
TEST(HeightFieldPlugin, EllipsoidsTouchFacetsFromEitherSide) {
    Terrain t(grid(8, 8));
    const phys_collision::shape::Ellipsoid egg{Vector3f(0.5f, 0.5f, 0.5f)};
    t.push_above(egg, {0.3f, 0.4f, 0.2f});
    t.push_above(egg, {0.3f, -0.4f, 0.2f});
    testing::Recorder recorder;
    t.batches.execute(t.container, recorder);
    ASSERT_EQ(recorder.concave.size(), 2u);
    for (const auto& [pair, manifold] : recorder.concave) {
        ASSERT_GE(manifold.count, 1u);
        EXPECT_NEAR(manifold.contacts[0].depth, 0.1f, 1e-3f);
        EXPECT_NEAR(std::abs(manifold.contacts[0].normal.y()), 1.0f, 1e-3f);
        // The normal points from the facet towards the ellipsoid: up for pair 0, whose centre is
        // above the plane, and down for pair 1 below it.
        EXPECT_EQ(manifold.contacts[0].normal.y() > 0.0f, pair == 0);
    }
}

// Spheres resting 0.1 deep at random points of the plane y = 0.3·x: the
// deepest reduced contact has the plane's normal and depth.
TEST(HeightFieldPlugin, SpheresOnASlopeGetItsNormal) {
    constexpr float slope = 0.3f;
    Terrain t(grid(20, 20, slope));
    const Vector3f centre = t.field().center_offset();
    const Vector3f normal = Vector3f(-slope, 1, 0).normalized();
    std::mt19937 random(7);
    // The 20 x 20 grid runs from 0 to 19 in these coordinates, so spheres of radius 0.5 stay clear
    // of the border.
    std::uniform_real_distribution<float> along(2.0f, 17.0f);
    constexpr float radius = 0.5f;
    for (int i = 0; i < 200; ++i) {
        const float x = along(random), z = along(random);
        const Vector3f on_surface = Vector3f(x, slope * x, z) - centre;
        // Moving the centre off the surface by radius - 0.1 = 0.4 along the normal, rather than
        // straight up, is what makes the depth exactly 0.1 on a slope.
        t.push_above(phys_collision::shape::Sphere{radius}, on_surface + normal * (radius - 0.1f), 0.01f);
    }
    testing::Recorder recorder;
    t.batches.execute(t.container, recorder);
    ASSERT_EQ(recorder.concave.size(), 200u);
    for (const auto& [pair, manifold] : recorder.concave) {
        SCOPED_TRACE(pair);
        ASSERT_GE(manifold.count, 1u);
        EXPECT_NEAR((manifold.contacts[0].normal - normal).norm(), 0.0f, 1e-5f);
        EXPECT_NEAR(manifold.contacts[0].depth, 0.1f, 1e-5f);
    }
}

}  // namespace
}  // namespace phys_collision::height_field::plugin
