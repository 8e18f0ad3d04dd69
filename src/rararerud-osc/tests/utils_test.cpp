/*
 * Checks the solver's gain setup and the numeric helpers for orientation error and matrix
 * inversion against values worked out by hand. The inputs are small matrices built in place, so no
 * simulated world is needed.
 */
#include <rararerud_osc/solver.hpp>
#include <rararerud_osc/utils.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace rararerud_osc::utils;
using rararerud_osc::solver::OscConfig;
using rararerud_osc::solver::OscSolver;

TEST(OscUtils, GainsAreReorderedOrientationFirstWithDampingFromTheRatio) {
    const OscSolver solver(OscConfig{{100, 120, 140, 30, 40, 50}, 0.8f, 10.0f, true, true});
    Vector6f kp, kd;
    kp << 30, 40, 50, 100, 120, 140;
    // Damping is 2 · ratio · sqrt(kp): with ratio 0.8 and kp 100 that is 1.6 · 10 = 16.
    kd << 1.6f * std::sqrt(30.0f), 1.6f * std::sqrt(40.0f), 1.6f * std::sqrt(50.0f), 16.0f, 1.6f * std::sqrt(120.0f),
        1.6f * std::sqrt(140.0f);
    EXPECT_EQ(solver.task_kp(), kp);
    EXPECT_TRUE((solver.task_kd() - kd).isZero(1e-5f)) << solver.task_kd().transpose();
}

TEST(OscUtils, OrientationErrorOfAQuarterTurnAboutZAndItsReverse) {
    for (const float theta : {0.3f, 1.2f, -2.0f}) {
        Eigen::Matrix3f rz;
        rz << std::cos(theta), -std::sin(theta), 0, std::sin(theta), std::cos(theta), 0, 0, 0, 1;
        // The error carries the sine of the angle, not the angle: 1.2 rad gives about 0.932 and
        // -2.0 rad about -0.909.
        EXPECT_EQ(orientation_error(rz, Eigen::Matrix3f::Identity()), Eigen::Vector3f(0, 0, std::sin(theta)));
        EXPECT_EQ(orientation_error(rz, rz), Eigen::Vector3f::Zero());
    }
    // Unequal rotations: swapping them turns the error round.
    const Eigen::Matrix3f a = Eigen::AngleAxisf(0.4f, Eigen::Vector3f(1, 2, 3).normalized()).toRotationMatrix();
    const Eigen::Matrix3f b = Eigen::AngleAxisf(-0.7f, Eigen::Vector3f(0, 1, 0)).toRotationMatrix();
    EXPECT_TRUE((orientation_error(a, b) + orientation_error(b, a)).isZero(1e-6f));
    // Without this, a function that returned zero for everything would pass the antisymmetry check
    // above.
    EXPECT_FALSE(orientation_error(a, b).isZero(1e-3f));
}

TEST(OscUtils, PseudoInversesDropSingularValuesAtTheirThresholds) {
    // 3·ε = 3.57627869e-07 and 6·ε = 7.15255737e-07 of the largest singular value.
    const Eigen::Matrix3f small = Eigen::Vector3f(2.0f, 2.0f * 4e-7f, 2.0f * 3e-7f).asDiagonal();
    // The largest value is 2, so the cut lies near 7.15e-7: 8e-7 is inverted and 6e-7 becomes
    // zero. A cut not scaled by the largest value would keep both.
    const Eigen::Matrix3f small_inv = pseudo_inverse_3x3(small);
    EXPECT_NEAR(small_inv(1, 1), 1.0f / (2.0f * 4e-7f), 1.0f);
    EXPECT_EQ(small_inv(2, 2), 0.0f);
    Vector6f d;
    // With 1 as the largest value, 8e-7 and 7e-7 lie on either side of 6·ε; a 3·ε cut would keep
    // both.
    d << 1, 1, 1, 1, 8e-7f, 7e-7f;
    const Matrix6f six_inv = pseudo_inverse_6x6(Matrix6f(d.asDiagonal()));
    EXPECT_NEAR(six_inv(4, 4), 1.0f / 8e-7f, 1.0f);
    EXPECT_EQ(six_inv(5, 5), 0.0f);
    // The determinant is 18 and no singular value is near the cut, so the result must equal the
    // plain inverse.
    const Eigen::Matrix3f full = (Eigen::Matrix3f() << 2, 1, 0, 1, 3, 1, 0, 1, 4).finished();
    EXPECT_TRUE((pseudo_inverse_3x3(full) - full.inverse()).isZero(1e-5f));
}

TEST(OscUtils, SingularMassMatrixIsRefusedWithItsText) {
    Eigen::LLT<Eigen::MatrixXf> cholesky;
    Eigen::MatrixXf inverse;
    const Eigen::MatrixXf singular = Eigen::MatrixXf::Zero(3, 3);
    try {
        invert_mass_matrix(singular, cholesky, inverse);
        // Reached only if nothing was thrown, which would otherwise pass unnoticed.
        ADD_FAILURE() << "a singular mass matrix was inverted";
    } catch (const vorrik_utils::Error& e) {
        EXPECT_STREQ(e.what(), "Mass matrix should be invertible");
    }
}

}  // namespace
