// A plane turned a quarter turn is level to the last bit: the normal the
// plane testers report has exact zeros off its axis, and the corners of a
// level box on it are equally deep and come in the same order every step.

#include "../shapes/convex_hull/meshes.hpp"
#include "support.hpp"

#include "phys_collision/collision_tasks/plane_normal.hpp"
#include "phys_geom/shape_axis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace phys_collision::testing {
namespace {

struct Turn {
    std::string name;
    Eigen::Quaternionf rotation;
    int axis;  // the world axis the plane's normal runs along
};

std::vector<Turn> quarter_turns() {
    const float c = std::sqrt(0.5f);
    return {{"y_up", phys_geom::shape_axis_rotation(1), 1},
            {"z_up", phys_geom::shape_axis_rotation(2), 2},
            {"x_up", phys_geom::shape_axis_rotation(0), 0},
            {"z_down", Eigen::Quaternionf(c, -c, 0.0f, 0.0f), 2},
            {"x_down", Eigen::Quaternionf(c, 0.0f, 0.0f, c), 0}};
}

TEST(PlaneNormal, AQuarterTurnedPlaneHasExactZerosOffItsAxis) {
    for (const Turn& turn : quarter_turns()) {
        SCOPED_TRACE(turn.name);
        const Eigen::Vector3f n = collision_tasks::plane_normal(lanes::Quat3x4::splat(turn.rotation)).lane(0);
        const Eigen::Vector3f expected = turn.rotation.toRotationMatrix().col(1);
        for (int k = 0; k < 3; ++k) {
            if (k == turn.axis) {
                EXPECT_NEAR(n[k], expected[k], 1e-6f);
            } else {
                EXPECT_EQ(n[k], 0.0f);
            }
        }
    }
}

TEST(PlaneNormal, IsTheRotationsYAxisForAnyTurn) {
    std::mt19937 rng(7);
    std::normal_distribution<float> gauss;
    float worst = 0.0f;
    for (int i = 0; i < 1000; ++i) {
        const Eigen::Quaternionf q = Eigen::Quaternionf(gauss(rng), gauss(rng), gauss(rng), gauss(rng)).normalized();
        const Eigen::Vector3f n = collision_tasks::plane_normal(lanes::Quat3x4::splat(q)).lane(0);
        worst = std::max(worst, (n - q.toRotationMatrix().col(1)).cwiseAbs().maxCoeff());
    }
    EXPECT_LT(worst, 1e-6f);
}

/// `shape`, `extent` from its centre to its lowest point, resting 1 mm deep on a plane turned by `turn`.
ConvexContactManifold resting(const Shape& shape, float extent, const Turn& turn,
                              const Eigen::Quaternionf& shape_rotation = identity,
                              const shapes::ShapeContainer& container = {}) {
    Eigen::Vector3f up = Eigen::Vector3f::Zero();
    up[turn.axis] = turn.rotation.toRotationMatrix().col(1)[turn.axis] > 0.0f ? 1.0f : -1.0f;
    // The plane's origin seen from the shape's centre.
    return run_one(pair(shape, plane(), -(extent - 0.001f) * up, shape_rotation, turn.rotation), 0.002f, container);
}

TEST(PlaneNormal, EveryShapeOnAQuarterTurnedPlaneReportsItsExactNormal) {
    struct Resting {
        std::string name;
        Shape shape;
        float extent;
    };
    const HullStore store = store_of({build(cube_mesh())});
    const std::vector<Resting> shapes = {{"sphere", sphere(0.1f), 0.1f},
                                         {"cuboid", cuboid(0.1f, 0.1f, 0.1f), 0.1f},
                                         {"ellipsoid", ellipsoid(0.1f, 0.1f, 0.1f), 0.1f},
                                         {"capsule", capsule(0.2f, 0.1f), 0.1f},
                                         {"cylinder", cylinder(0.2f, 0.1f), 0.1f},
                                         {"hull", shape::ConvexHull{store.ids[0]}, 0.5f}};
    for (const Turn& turn : quarter_turns()) {
        for (const Resting& r : shapes) {
            // The capsule and the cylinder lie along their local y, which must lie in the plane.
            if ((r.name == "capsule" || r.name == "cylinder") && turn.axis == 1) continue;
            SCOPED_TRACE(turn.name + " " + r.name);
            const ConvexContactManifold m = resting(r.shape, r.extent, turn, identity, store.container);
            ASSERT_GT(m.count, 0u);
            for (int k = 0; k < 3; ++k) {
                if (k != turn.axis) {
                    EXPECT_EQ(m.normal[k], 0.0f);
                }
            }
            for (std::size_t i = 1; i < m.count; ++i) EXPECT_EQ(m.contacts[i].depth, m.contacts[0].depth);
        }
    }
}

TEST(PlaneNormal, ALevelBoxKeepsItsCornersOrderUnderRoundingSizedTilts) {
    const Turn z_up = quarter_turns()[1];
    const ConvexContactManifold level = resting(cuboid(0.2f, 0.1f, 0.05f), 0.05f, z_up);
    ASSERT_EQ(level.count, 4u);
    for (const float radians : {1e-7f, -1e-7f, 2e-6f, -2e-6f}) {
        for (const Eigen::Vector3f axis : {Eigen::Vector3f::UnitX(), Eigen::Vector3f::UnitY()}) {
            SCOPED_TRACE(std::to_string(radians));
            const Eigen::Quaternionf tilt(Eigen::AngleAxisf(radians, axis));
            const ConvexContactManifold tilted = resting(cuboid(0.2f, 0.1f, 0.05f), 0.05f, z_up, tilt);
            ASSERT_EQ(tilted.count, 4u);
            for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(tilted.contacts[i].feature_id, level.contacts[i].feature_id);
        }
    }
    // A tilt that lowers one edge by more than a micrometre puts that edge first.
    const Eigen::Quaternionf tilt(Eigen::AngleAxisf(1e-4f, Eigen::Vector3f::UnitX()));
    const ConvexContactManifold tilted = resting(cuboid(0.2f, 0.1f, 0.05f), 0.05f, z_up, tilt);
    ASSERT_EQ(tilted.count, 4u);
    EXPECT_GT(tilted.contacts[0].depth, tilted.contacts[3].depth + 1e-6f);
    EXPECT_GT(tilted.contacts[1].depth, tilted.contacts[2].depth + 1e-6f);
}

}  // namespace
}  // namespace phys_collision::testing
