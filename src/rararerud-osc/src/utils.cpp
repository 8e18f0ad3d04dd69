#include "rararerud_osc/utils.hpp"

#include <Eigen/Geometry>
#include <Eigen/SVD>

#include <cmath>
#include <limits>

namespace rararerud_osc::utils {

namespace {

template <int N>
Eigen::Matrix<float, N, N> pseudo_inverse(const Eigen::Matrix<float, N, N>& a, float k) {
    const Eigen::JacobiSVD<Eigen::Matrix<float, N, N>> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const auto& sigma = svd.singularValues();
    const float threshold = k * std::numeric_limits<float>::epsilon() * sigma[0];  // sorted, largest first
    Eigen::Matrix<float, N, 1> inverse;
    for (int i = 0; i < N; ++i) inverse[i] = sigma[i] > threshold ? 1.0f / sigma[i] : 0.0f;
    return svd.matrixV() * inverse.asDiagonal() * svd.matrixU().transpose();
}

}  // namespace

Eigen::Vector3f orientation_error(const Eigen::Matrix3f& desired, const Eigen::Matrix3f& current) {
    Eigen::Vector3f sum = Eigen::Vector3f::Zero();
    for (int i = 0; i < 3; ++i) sum += Eigen::Vector3f(current.col(i)).cross(Eigen::Vector3f(desired.col(i)));
    return 0.5f * sum;
}

Eigen::Matrix3f pseudo_inverse_3x3(const Eigen::Matrix3f& a) { return pseudo_inverse<3>(a, 3.0f); }

Matrix6f pseudo_inverse_6x6(const Matrix6f& a) { return pseudo_inverse<6>(a, 6.0f); }

void invert_mass_matrix(const Eigen::MatrixXf& mass, Eigen::LLT<Eigen::MatrixXf>& cholesky, Eigen::MatrixXf& inverse) {
    cholesky.compute(mass);
    if (cholesky.info() != Eigen::Success || !mass.allFinite()) {
        throw vorrik_utils::Error("Mass matrix should be invertible");
    }
    inverse.setIdentity(mass.rows(), mass.cols());
    cholesky.solveInPlace(inverse);
}

void opspace_matrices_coupled(const Eigen::MatrixXf& mass_inv, const Eigen::MatrixXf& jac, OpspaceMatrices& out) {
    const Matrix6f task_inv = jac * mass_inv * jac.transpose();
    out.lambda = pseudo_inverse_6x6(task_inv);
    out.nullspace.setIdentity(mass_inv.rows(), mass_inv.cols());
    out.nullspace.noalias() -= mass_inv * jac.transpose() * out.lambda * jac;
}

void opspace_matrices_uncoupled(const Eigen::MatrixXf& mass_inv, const Eigen::MatrixXf& jac, OpspaceMatrices& out) {
    opspace_matrices_coupled(mass_inv, jac, out);
    const Eigen::Matrix3f ori = jac.topRows<3>() * mass_inv * jac.topRows<3>().transpose();
    const Eigen::Matrix3f pos = jac.bottomRows<3>() * mass_inv * jac.bottomRows<3>().transpose();
    out.lambda_orientation = pseudo_inverse_3x3(ori);
    out.lambda_position = pseudo_inverse_3x3(pos);
}

void add_nullspace_torques(const Eigen::MatrixXf& mass, const Eigen::MatrixXf& nullspace,
                           const Eigen::VectorXf& target, const Eigen::VectorXf& pos, const Eigen::VectorXf& vel,
                           float kp, Eigen::VectorXf& torques) {
    torques.noalias() +=
        nullspace.transpose() * (mass * (kp * (target - pos) - 2.0f * std::sqrt(kp) * vel));
}

}  // namespace rararerud_osc::utils
