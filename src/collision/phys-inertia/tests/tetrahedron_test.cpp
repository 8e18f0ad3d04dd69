/*
 * Checks the closed-form tensor against a corner tetrahedron with known integrals, then checks
 * that moving a general tetrahedron changes the tensor by the parallel-axis term alone.
 */
#include "phys_inertia/tetrahedron.hpp"

#include <gtest/gtest.h>

using phys_inertia::tetrahedron;
using V = Eigen::Vector3f;

namespace {

Eigen::Matrix3f parallel_axis(const V& c) { return c.squaredNorm() * Eigen::Matrix3f::Identity() - c * c.transpose(); }

}  // namespace

TEST(Tetrahedron, CornerTetrahedronClosedForm) {
    // Corner at the origin, legs a, b, c along the axes: <x^2> = a^2/10, <xy> = ab/20.
    const float a = 1.0f;
    const float b = 2.0f;
    const float c = 3.0f;
    // With legs 1, 2, 3 the first diagonal entry is (4 + 9) / 10 = 1.3 and the xy entry is -2 / 20
    // = -0.1.
    const Eigen::Matrix3f tensor = tetrahedron({V::Zero(), V(a, 0, 0), V(0, b, 0), V(0, 0, c)});
    Eigen::Matrix3f expected;
    expected << (b * b + c * c) / 10, -a * b / 20, -a * c / 20,
                -a * b / 20, (a * a + c * c) / 10, -b * c / 20,
                -a * c / 20, -b * c / 20, (a * a + b * b) / 10;
    EXPECT_TRUE(tensor.isApprox(expected, 1e-6f)) << tensor;
}

TEST(Tetrahedron, TranslationFollowsTheParallelAxisTheorem) {
    const std::array<V, 4> p = {V(0.3f, -0.2f, 0.1f), V(1.1f, 0.4f, -0.3f), V(-0.2f, 0.9f, 0.5f), V(0.4f, 0.2f, 1.2f)};
    // The centre of mass of a uniform tetrahedron is the mean of its corners.
    const V centroid = (p[0] + p[1] + p[2] + p[3]) / 4;
    const V offset(2.0f, -1.0f, 0.5f);
    const std::array<V, 4> moved = {p[0] + offset, p[1] + offset, p[2] + offset, p[3] + offset};
    // For unit mass, subtracting the parallel-axis term moves the tensor from the origin to the
    // centroid, where the position no longer matters and both results must agree.
    const Eigen::Matrix3f about_centroid = tetrahedron(p) - parallel_axis(centroid);
    const Eigen::Matrix3f moved_about_centroid = tetrahedron(moved) - parallel_axis(centroid + offset);
    EXPECT_LT((about_centroid - moved_about_centroid).cwiseAbs().maxCoeff(), 1e-5f);
    // Positive definite about its centroid.
    EXPECT_GT(Eigen::SelfAdjointEigenSolver<Eigen::Matrix3f>(about_centroid).eigenvalues().minCoeff(), 0.0f);
}
