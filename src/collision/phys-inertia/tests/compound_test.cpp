/*
 * Checks compound, and the accumulator it sums parts with, against results worked out by hand. The
 * cases cover mass scaling, cancelling centres, rotation, empty and massless input, a fully posed
 * pair and the threshold for reporting a centre.
 */
#include "phys_inertia/compound.hpp"
#include "phys_inertia/transformer.hpp"

#include <gtest/gtest.h>

#include <cmath>

using phys_inertia::compound;
using phys_inertia::CompoundPart;
using phys_inertia::Pose;
using V = Eigen::Vector3f;
using Q = Eigen::Quaternionf;

namespace {

Q about_z(float radians) { return Q(Eigen::AngleAxisf(radians, V::UnitZ())); }

Eigen::Matrix3f parallel_axis(const V& c) { return c.squaredNorm() * Eigen::Matrix3f::Identity() - c * c.transpose(); }

// Undoes the split into axes and per-mass moments, giving the tensor about the centre of mass for
// the full mass. Comparing this tensor avoids depending on the order of the principal axes or the
// sign of the quaternion.
Eigen::Matrix3f full_tensor(const phys_inertia::CompoundInertia& result) {
    const auto& rotation = result.inertia.rotation;
    const Eigen::Matrix3f r = rotation ? rotation->toRotationMatrix() : Eigen::Matrix3f::Identity();
    return result.mass * r * result.inertia.principal_moments.asDiagonal() * r.transpose();
}

}  // namespace

// Moments of 2 at reference mass 2 become 4 at mass 4, and dividing by the total mass of 4 gives
// 1. The tensor has no off-diagonal entries, so no rotation is reported.
TEST(Compound, SinglePartScalesItsMomentsToItsMass) {
    CompoundPart part;
    part.reference_mass = 2.0f;
    part.principal_moments = V(2, 2, 2);
    part.mass = 4.0f;
    const auto result = compound({part}, true);
    EXPECT_EQ(result.mass, 4.0f);
    EXPECT_TRUE(result.inertia.principal_moments.isApprox(V(1, 1, 1)));
    EXPECT_FALSE(result.inertia.center_of_mass.has_value());
    EXPECT_FALSE(result.inertia.rotation.has_value());
}

// Each mass adds diag(0, 1, 1) about the origin; the sum diag(0, 2, 2) over mass 2 gives (0, 1,
// 1). This counts on a part's own moments being zero by default. The centres average to (-1 + 1) /
// 2 = 0, so none is reported.
TEST(Compound, TwoPointMassesOnTheXAxis) {
    CompoundPart left;
    left.mass = 1.0f;
    left.pose.translation = V(-1, 0, 0);
    CompoundPart right = left;
    right.pose.translation = V(1, 0, 0);
    const auto result = compound({left, right}, true);
    EXPECT_EQ(result.mass, 2.0f);
    EXPECT_FALSE(result.inertia.center_of_mass.has_value());
    EXPECT_TRUE(result.inertia.principal_moments.isApprox(V(0, 1, 1)));
}

// The 30 degree turn lies within the 45 degrees one Jacobi step can take, so the moments come back
// in their original order instead of swapped.
TEST(Compound, RotatedPartKeepsItsRotation) {
    CompoundPart part;
    part.rotation = about_z(static_cast<float>(M_PI) / 6);
    part.principal_moments = V(1, 2, 3);
    part.mass = 1.0f;
    const auto result = compound({part}, true);
    ASSERT_TRUE(result.inertia.rotation.has_value());
    // q and -q are the same rotation, hence the magnitude of the dot product.
    EXPECT_NEAR(std::abs(result.inertia.rotation->dot(*part.rotation)), 1.0f, 1e-5f);
    EXPECT_TRUE(result.inertia.principal_moments.isApprox(V(1, 2, 3), 1e-5f));
}

// An empty list yields moments of 0.1 at mass 1. The massless part relies on the default mass
// being 0: with the flag set it zeroes the whole result even though the massive part was already
// added, and without the flag it is passed over.
TEST(Compound, EmptyAndMasslessLists) {
    const auto empty = compound({}, true);
    EXPECT_EQ(empty.mass, 1.0f);
    EXPECT_EQ(empty.inertia.principal_moments, V::Constant(0.1f));

    CompoundPart massive;
    massive.mass = 2.0f;
    massive.principal_moments = V(1, 1, 1);
    CompoundPart massless;
    const auto zeroed = compound({massive, massless}, true);
    EXPECT_EQ(zeroed.mass, 0.0f);
    EXPECT_EQ(zeroed.inertia.principal_moments, V::Zero());

    const auto skipped = compound({massive, massless}, false);
    EXPECT_EQ(skipped.mass, 2.0f);
    EXPECT_TRUE(skipped.inertia.principal_moments.isApprox(V(1, 1, 1)));
}

TEST(Compound, PosedBoxesMatchTheParallelAxisTheorem) {
    // Box 1 x 2 x 4 of mass 3 with its centre offset in its frame, turned and
    // moved; a unit cube of mass 1 moved elsewhere.
    const V sides(1, 2, 4);
    const V squares = sides.cwiseProduct(sides);
    // The squares (1, 4, 16) give (20, 17, 5) / 12 per unit mass.
    const V box_moments = V(squares.y() + squares.z(), squares.x() + squares.z(), squares.x() + squares.y()) / 12.0f;
    CompoundPart box;
    box.rotation = Q(Eigen::AngleAxisf(0.3f, V::UnitX()));
    box.reference_mass = 1.0f;
    box.principal_moments = box_moments;
    box.center_of_mass = V(0.5f, 0, 0);
    box.pose = Pose{about_z(static_cast<float>(M_PI) / 2), V(0, 3, 0)};
    box.mass = 3.0f;
    CompoundPart cube;
    cube.reference_mass = 2.0f;
    // A unit cube has 1/6 per unit mass, so 2/6 at reference mass 2; compound must scale this back
    // to 1/6 for mass 1.
    cube.principal_moments = V::Constant(2.0f / 6.0f);
    cube.pose.translation = V(2, 0, 1);
    cube.mass = 1.0f;

    // Independent route: each part about its own centre, rotated into the
    // common frame, then shifted to the common centre of mass.
    const Eigen::Matrix3f box_turn = box.pose.rotation.toRotationMatrix() * box.rotation->toRotationMatrix();
    // The quarter turn takes (0.5, 0, 0) to (0, 0.5, 0), and the translation then gives (0, 3.5,
    // 0).
    const V box_center = box.pose.rotation * box.center_of_mass + box.pose.translation;
    const V cube_center = cube.pose.translation;
    // Weighted 3 to 1 with the cube at (2, 0, 1), the common centre is (0.5, 2.625, 0.25).
    const V center = (3.0f * box_center + 1.0f * cube_center) / 4.0f;
    const Eigen::Matrix3f expected = 3.0f * (box_turn * box_moments.asDiagonal() * box_turn.transpose()) +
                                     3.0f * parallel_axis(box_center - center) +
                                     1.0f * Eigen::Matrix3f(V::Constant(1.0f / 6.0f).asDiagonal()) +
                                     1.0f * parallel_axis(cube_center - center);

    const auto result = compound({box, cube}, true);
    EXPECT_FLOAT_EQ(result.mass, 4.0f);
    ASSERT_TRUE(result.inertia.center_of_mass.has_value());
    EXPECT_TRUE(result.inertia.center_of_mass->isApprox(center, 1e-6f));
    EXPECT_LT((full_tensor(result) - expected).cwiseAbs().maxCoeff(), 1e-4f);
}

TEST(InertiaTensorTransformer, TransformMovesTheTensorAboutTheOrigin) {
    // A point mass 2 at (1, 0, 0), turned a quarter about z and moved by (0, 0, 1): ends at (0, 1, 1).
    phys_inertia::InertiaTensorTransformer point;
    point.mass = 2.0f;
    point.center = V(1, 0, 0);
    // A point mass has no inertia of its own, so the parallel-axis term is its whole tensor.
    point.tensor = 2.0f * parallel_axis(point.center);
    point.transform(about_z(static_cast<float>(M_PI) / 2), V(0, 0, 1));
    EXPECT_TRUE(point.center.isApprox(V(0, 1, 1), 1e-6f));
    EXPECT_LT((point.tensor - 2.0f * parallel_axis(V(0, 1, 1))).cwiseAbs().maxCoeff(), 1e-5f);

    phys_inertia::InertiaTensorTransformer other;
    other.mass = 2.0f;
    // Equal mass at the opposite point, so the merged centre is the origin.
    other.center = V(0, -1, -1);
    other.tensor = 2.0f * parallel_axis(other.center);
    point.add(other);
    EXPECT_EQ(point.mass, 4.0f);
    EXPECT_TRUE(point.center.isZero(1e-6f));
}

// The comparison is strict, so a component of exactly 1e-6 is kept and the next smaller float is
// not. Components are tested one by one: (9e-7, -9e-7, 9e-7) is dropped although its length is
// about 1.56e-6.
TEST(Compound, CentreIsKeptFromOneMillionthOfTheOriginOn) {
    // Finer than a mesh, which drops centres below 1e-5.
    struct Case {
        V center;
        bool kept;
    };
    const Case cases[] = {{V(0, 0, 1e-6f), true},
                          {V(0, -1e-6f, 0), true},
                          {V(5e-6f, 0, 0), true},
                          {V(std::nextafter(1e-6f, 0.0f), 0, 0), false},
                          {V(9e-7f, -9e-7f, 9e-7f), false}};
    for (const Case& c : cases) {
        CompoundPart part;
        part.center_of_mass = c.center;
        part.principal_moments = V(1, 1, 1);
        part.mass = 1.0f;
        const auto result = compound({part}, true);
        ASSERT_EQ(result.inertia.center_of_mass.has_value(), c.kept) << c.center.transpose();
        if (c.kept) {
            // Exact equality works because a single part of mass 1 makes add compute (0 + c * 1) /
            // 1, which does not round.
            EXPECT_EQ(*result.inertia.center_of_mass, c.center);
        }
    }
}
