/*
 * Checks the Jacobi split on a matrix that is already diagonal, on a known rotation, and on random
 * symmetric matrices that are rebuilt from the result and compared with Eigen's own solver.
 */
#include "phys_inertia/diagonalize.hpp"

#include <gtest/gtest.h>

#include <random>

using phys_inertia::diagonalize;

// With no off-diagonal entries the loop stops in its first pass, so exact comparison holds. Eigen
// stores coeffs as x, y, z, w, which puts the identity's 1 last.
TEST(Diagonalize, DiagonalMatrixComesBackUnsortedWithIdentity) {
    const Eigen::Matrix3f a = Eigen::Vector3f(3, 1, 2).asDiagonal();
    const auto result = diagonalize(a);
    EXPECT_EQ(result.diagonal, Eigen::Vector3f(3, 1, 2));
    EXPECT_EQ(result.rotation.coeffs(), Eigen::Vector4f(0, 0, 0, 1));
}

// At 30 degrees the turn is within one step's 45 degree limit, so the order 1, 2, 3 survives.
TEST(Diagonalize, RecoversARotationAboutOneAxis) {
    const float angle = static_cast<float>(M_PI) / 6;
    const Eigen::Matrix3f r = Eigen::AngleAxisf(angle, Eigen::Vector3f::UnitZ()).toRotationMatrix();
    const Eigen::Matrix3f a = r * Eigen::Vector3f(1, 2, 3).asDiagonal() * r.transpose();
    const auto result = diagonalize(a);
    EXPECT_TRUE(result.diagonal.isApprox(Eigen::Vector3f(1, 2, 3), 1e-5f)) << result.diagonal.transpose();
    EXPECT_NEAR(std::abs(result.rotation.dot(Eigen::Quaternionf(r))), 1.0f, 1e-5f);
}

TEST(Diagonalize, RandomSymmetricMatricesAreReconstructed) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> entry(-2.0f, 2.0f);
    for (int trial = 0; trial < 200; ++trial) {
        Eigen::Matrix3f m;
        for (int i = 0; i < 9; ++i) m.data()[i] = entry(rng);
        // Adding the transpose makes the matrix symmetric, as diagonalize requires, with entries
        // between -4 and 4.
        const Eigen::Matrix3f a = m + m.transpose();
        const auto result = diagonalize(a);
        EXPECT_NEAR(result.rotation.norm(), 1.0f, 1e-5f);
        const Eigen::Matrix3f r = result.rotation.toRotationMatrix();
        const Eigen::Matrix3f back = r * result.diagonal.asDiagonal() * r.transpose();
        EXPECT_LT((back - a).cwiseAbs().maxCoeff(), 1e-4f) << trial;
        // The diagonal holds the eigenvalues.
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3f> solver(a);
        Eigen::Vector3f sorted = result.diagonal;
        // diagonalize leaves its values unsorted, while Eigen's solver returns them in increasing
        // order.
        std::sort(sorted.data(), sorted.data() + 3);
        EXPECT_LT((sorted - solver.eigenvalues()).cwiseAbs().maxCoeff(), 1e-4f) << trial;
    }
}
