#include "support.hpp"

#include "phys_collision/collision_tasks/common.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace phys_collision::testing {
namespace {

// Boxes straddling the rim of an upright cylinder's top cap, mirrored into
// all four quadrants so that some face edge runs toward the disc and stops
// short of it: every cap contact must lie on the cap disc.
TEST(CuboidCylinderTester, CapContactsStayOnTheCapDisc) {
    const float radius = 0.5f;
    std::vector<PairInput> inputs;
    for (float sx : {1.0f, -1.0f}) {
        for (float sz : {1.0f, -1.0f}) {
            const Eigen::Vector3f centre(sx * 0.25f, 1.08f, sz * 0.45f);
            inputs.push_back(pair(cuboid(0.2f, 0.1f, 0.15f), cylinder(1, radius), -centre));
        }
    }
    const auto reports = run_pairs(inputs, std::vector<float>(inputs.size(), 0.01f));
    ASSERT_EQ(reports.size(), inputs.size());
    for (const Reported& r : reports) {
        SCOPED_TRACE(r.user_value);
        const ConvexContactManifold& m = r.manifold;
        EXPECT_LT((m.normal - Eigen::Vector3f::UnitY()).norm(), 1e-4f);
        for (std::size_t k = 0; k < m.count; ++k) {
            // The matching point on the cylinder, from its centre.
            const Eigen::Vector3f on_cap = m.contacts[k].offset + m.normal * m.contacts[k].depth - m.offset;
            EXPECT_NEAR(on_cap.y(), 1.0f, 1e-4f);
            EXPECT_LE(std::hypot(on_cap.x(), on_cap.z()), radius + 1e-4f) << "contact " << k;
            EXPECT_NEAR(m.contacts[k].depth, 0.02f, 1e-4f);
        }
    }
}

// A cylinder shows its cap only strictly beyond 45 degrees: exactly at it
// (the float nearest cos 45°) it shows its side, whichever the sign.
TEST(CylinderFacing, CapOnlyStrictlyBeyondFortyFiveDegrees) {
    const float at = 0.70710677f;
    const float beyond = std::nextafter(at, 1.0f);
    const lanes::Mask4 cap = collision_tasks::common::presents_cap(lanes::F32x4::from_lanes(at, -at, beyond, -beyond));
    EXPECT_FALSE(cap.lane(0));
    EXPECT_FALSE(cap.lane(1));
    EXPECT_TRUE(cap.lane(2));
    EXPECT_TRUE(cap.lane(3));
}

}  // namespace
}  // namespace phys_collision::testing
