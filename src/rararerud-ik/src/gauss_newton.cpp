/*
 * Moves a chain towards a target by repeated pseudo-inverse steps. Each pass measures the error,
 * solves for a step, clamps the coordinates and evaluates again, so the error and axes in use
 * belong to the current q.
 */
#include "rararerud_ik/gauss_newton.hpp"

#include "evaluation.hpp"

#include <Eigen/SVD>

namespace rararerud_ik::gauss_newton {

namespace {

struct GaussNewtonScratch {
    Eigen::MatrixXf jacobian;
    Eigen::JacobiSVD<Eigen::MatrixXf> svd;
    Eigen::VectorXf projected;
    Eigen::VectorXf step;
};

}  // namespace

IkResult gauss_newton_ik(const rararerud_hl::model::viewer::SceneTreeViewer& viewer, const utils::LinkChain& chain,
                         std::span<const float> initial, const utils::ChainFrame& frame,
                         const utils::SolverTarget& target, const GaussNewtonIkSolver& settings,
                         vorrik_utils::mem::ObjectPools& pools) {
    // Has to come first: evaluate takes the last transform of the chain, which an empty chain
    // lacks.
    detail::check_initial(chain, initial);
    const auto& scene = viewer.scene();
    const std::size_t n = chain.dof_vel_indices.size();
    const utils::Vector6f unweighted = utils::Vector6f::Ones();
    auto q = detail::pooled_copy(initial, pools);
    auto scratch = pools.take<GaussNewtonScratch>();
    detail::Evaluation current = detail::evaluate(scene, chain, *q, frame, target, unweighted, pools);
    std::size_t it = 0;
    float r = 0.0f;
    while (true) {
        r = current.error.norm();
        // The negated comparison also stops on a NaN error, which is then returned as the
        // residual.
        if (!(r > settings.tolerance) || it >= settings.max_iter) break;
        utils::compute_endlink_jacobian(*current.kinematics.axes, n, current.point, scratch->jacobian);
        // Without an orientation the angular error is zero; leaving these rows in would make the
        // solver resist rotation instead of ignoring it.
        if (!target.orientation) scratch->jacobian.topRows<3>().setZero();
        scratch->svd.compute(scratch->jacobian, Eigen::ComputeThinU | Eigen::ComputeThinV);
        // dq = V·S⁺·Uᵀ·e with the small singular values dropped.
        scratch->projected.noalias() = scratch->svd.matrixU().transpose() * current.error;
        const auto& sigma = scratch->svd.singularValues();
        for (Eigen::Index i = 0; i < sigma.size(); ++i) {
            // Dividing by a tiny value would blow the step up: 0.0005 would multiply the error by
            // 2000, so that direction is skipped.
            scratch->projected[i] = sigma[i] > kSingularThreshold ? scratch->projected[i] / sigma[i] : 0.0f;
        }
        scratch->step.noalias() = scratch->svd.matrixV() * scratch->projected;
        for (std::size_t i = 0; i < n && i < q->size(); ++i) {
            (*q)[i] += settings.step_size * scratch->step[static_cast<Eigen::Index>(i)];
        }
        // Clamping before the evaluation keeps the residual true to the coordinates returned.
        utils::ik_limit_dof_pos(scene, chain, *q);
        current = detail::evaluate(scene, chain, *q, frame, target, unweighted, pools);
        ++it;
    }
    // Each iteration makes one evaluation, so the count is given twice; the initial evaluation is
    // left out.
    return {std::move(q), it, r, it};
}

}  // namespace rararerud_ik::gauss_newton
