/*
 * Checks one function that completes a unit normal n to a basis with tangents t and b, and another
 * that fills a vector with directions spread over half a turn in the plane across n. Fixed axes
 * pin down the exact tangents chosen, while oblique normals test general properties such as
 * length, orthogonality and spacing.
 */
#include "rararerud_core/math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using rararerud_core::math::generate_orthogonal_unit_vectors;
using rararerud_core::math::generate_plannar_symmetric_unit_vectors;

namespace {

void expect_near(const Eigen::Vector3f& a, const Eigen::Vector3f& b) {
    EXPECT_LT((a - b).norm(), 1e-6f) << a.transpose() << " vs " << b.transpose();
}

}  // namespace

TEST(OrthogonalUnitVectors, DocumentedAxes) {
    const auto [t, b] = generate_orthogonal_unit_vectors({0, 0, 1});
    // Turning t and b together about n would give an equally valid basis, so these values pin the
    // chosen one. Here (0, 1, 0) × (−1, 0, 0) = (0, 0, 1), which is n.
    expect_near(t, {0, 1, 0});
    expect_near(b, {-1, 0, 0});
    const auto [t2, b2] = generate_orthogonal_unit_vectors({1, 0, 0});
    expect_near(t2, {0, 0, 1});
    expect_near(b2, {0, -1, 0});
}

TEST(OrthogonalUnitVectors, RightHandedOrthonormalBasis) {
    for (const Eigen::Vector3f& n : {Eigen::Vector3f(1, 2, 3).normalized(), Eigen::Vector3f(0.95f, 0.1f, -0.2f).normalized(),
                                    Eigen::Vector3f(-1, 0, 0), Eigen::Vector3f(0, -1, 0)}) {
        const auto [t, b] = generate_orthogonal_unit_vectors(n);
        EXPECT_NEAR(t.norm(), 1.0f, 1e-6f);
        EXPECT_NEAR(b.norm(), 1.0f, 1e-6f);
        EXPECT_NEAR(t.dot(n), 0.0f, 1e-6f);
        EXPECT_NEAR(b.dot(t), 0.0f, 1e-6f);
        // Fixes the handedness: with t and b swapped the product would be −n, yet the length and
        // dot checks would still pass.
        expect_near(t.cross(b), n);
    }
}

TEST(PlanarSymmetricUnitVectors, DocumentedCounts) {
    // Starts with a stale element, so a final size of 2 shows that the output is replaced, not
    // appended to.
    std::vector<Eigen::Vector3f> out = {Eigen::Vector3f::Ones()};
    generate_plannar_symmetric_unit_vectors({0, 0, 1}, 2, out);
    ASSERT_EQ(out.size(), 2u);
    expect_near(out[0], {0, 1, 0});
    expect_near(out[1], {-1, 0, 0});
    generate_plannar_symmetric_unit_vectors({0, 0, 1}, 1, out);
    ASSERT_EQ(out.size(), 1u);
    expect_near(out[0], {0, 1, 0});
    generate_plannar_symmetric_unit_vectors({0, 0, 1}, 0, out);
    EXPECT_TRUE(out.empty());
}

TEST(PlanarSymmetricUnitVectors, EvenlySpacedOverHalfATurnInThePlane) {
    const Eigen::Vector3f n = Eigen::Vector3f(1, -2, 2).normalized();
    std::vector<Eigen::Vector3f> out;
    generate_plannar_symmetric_unit_vectors(n, 6, out);
    ASSERT_EQ(out.size(), 6u);
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(out[i].norm(), 1.0f, 1e-5f);
        EXPECT_NEAR(out[i].dot(n), 0.0f, 1e-5f);
        // Signed angle from out[0] to out[i] about n, with the cross product along n as sine and
        // the dot product as cosine. Six vectors are π/6 apart and end at 5π/6; one at π would
        // only be out[0] reversed.
        const float angle = std::atan2(out[0].cross(out[i]).dot(n), out[0].dot(out[i]));
        EXPECT_NEAR(angle, static_cast<float>(i) * std::numbers::pi_v<float> / 6.0f, 1e-5f);
    }
    // Four vectors fit in the capacity left by six, so an unchanged address shows that the
    // caller's buffer is reused.
    const auto* storage = out.data();
    generate_plannar_symmetric_unit_vectors(n, 4, out);
    EXPECT_EQ(out.data(), storage);
}
