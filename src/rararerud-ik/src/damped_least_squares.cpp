#include "rararerud_ik/damped_least_squares.hpp"

#include "evaluation.hpp"

#include <vorrik_utils/check.hpp>

#include <Eigen/Cholesky>

#include <algorithm>

namespace rararerud_ik::damped_least_squares {

namespace {

// Per-thread work matrices; their storage is kept while the DOF count stays.
struct DlsScratch {
    Eigen::MatrixXf jacobian;
    Eigen::MatrixXf normal;
    Eigen::MatrixXf damped;
    Eigen::VectorXf gradient;
    Eigen::VectorXf step;
    Eigen::LLT<Eigen::MatrixXf> cholesky;
    std::vector<float> lower;
    std::vector<float> upper;
};

// 1/3 as the nearest 32-bit float.
constexpr float kDecrease = 0.333333343f;

// Drops from the weighted Jacobian every coordinate that sits on a bound
// while the descent direction Jᵀe pushes it further out, and keeps
// `scratch.gradient` as Jᵀe of the Jacobian left. Clamping such a coordinate
// after the solve would leave the free coordinates with a step that counted
// on its motion, so a solve stalled at the bound short of a stationary point.
void drop_blocked_coordinates(DlsScratch& scratch, const std::vector<float>& q, const utils::Vector6f& error) {
    scratch.gradient.noalias() = scratch.jacobian.transpose() * error;
    const auto n = std::min(static_cast<std::size_t>(scratch.gradient.size()), q.size());
    bool dropped = false;
    for (std::size_t i = 0; i < n; ++i) {
        const float push = scratch.gradient[static_cast<Eigen::Index>(i)];
        if ((q[i] <= scratch.lower[i] && push < 0.0f) || (q[i] >= scratch.upper[i] && push > 0.0f)) {
            scratch.jacobian.col(static_cast<Eigen::Index>(i)).setZero();
            dropped = true;
        }
    }
    if (dropped) scratch.gradient.noalias() = scratch.jacobian.transpose() * error;
}

}  // namespace

IkResult damped_least_squares_ik(const rararerud_hl::model::viewer::SceneTreeViewer& viewer,
                                 const utils::LinkChain& chain, std::span<const float> initial, const ChainFrame& frame,
                                 const SolverTarget& target, const DlsIkSolver& settings,
                                 vorrik_utils::mem::ObjectPools& pools) {
    detail::check_initial(chain, initial);
    const auto& scene = viewer.scene();
    const float wo = target.orientation ? settings.orientation_weight : 0.0f;
    const float wp = settings.position_weight;
    utils::Vector6f weights;
    weights << wo, wo, wo, wp, wp, wp;
    const std::size_t n = chain.dof_vel_indices.size();

    auto q = detail::pooled_copy(initial, pools);
    auto best = detail::pooled_copy(initial, pools);
    auto trial = pools.take_sized<float>(initial.size());
    auto scratch = pools.take<DlsScratch>();
    scratch->lower.resize(initial.size());
    scratch->upper.resize(initial.size());
    utils::ik_dof_bounds(scene, chain, scratch->lower, scratch->upper);
    detail::Evaluation current = detail::evaluate(scene, chain, *q, frame, target, weights, pools);

    float best_norm = current.error.norm();
    float lambda = settings.damping;
    const float step = settings.adaptive_damping ? 1.0f : settings.step_size;
    std::size_t evaluations = 0;
    const std::size_t cap = kEvaluationsPerIteration * settings.max_iter;
    std::size_t it = 0;
    bool stopped = false;
    while (it != settings.max_iter && !stopped) {
        if (!(current.error.norm() > settings.tolerance) || evaluations >= cap) break;
        float lc = lambda;
        utils::compute_endlink_jacobian(*current.kinematics.axes, n, current.point, scratch->jacobian);
        for (Eigen::Index r = 0; r < 6; ++r) scratch->jacobian.row(r) *= weights[r];
        drop_blocked_coordinates(*scratch, *q, current.error);
        scratch->normal.noalias() = scratch->jacobian.transpose() * scratch->jacobian;
        const float f = 0.5f * current.error.squaredNorm();
        while (true) {
            scratch->damped = scratch->normal;
            scratch->damped.diagonal().array() += lc * lc;
            scratch->cholesky.compute(scratch->damped);
            // JᵀJ of a redundant chain is singular: a λ too small to register
            // against it is raised like a rejected trial instead of ending the solve.
            if (scratch->cholesky.info() != Eigen::Success) {
                if (!(lc < kMaxDamping)) {
                    stopped = true;
                    break;
                }
                lc = std::min(2.0f * lc, kMaxDamping);
                continue;
            }
            scratch->step = scratch->cholesky.solve(scratch->gradient);
            const std::size_t shared = std::min(trial->size(), n);
            for (std::size_t i = 0; i < shared; ++i) {
                (*trial)[i] = (*q)[i] + step * scratch->step[static_cast<Eigen::Index>(i)];
            }
            utils::ik_limit_dof_pos(scene, chain, *trial);
            detail::Evaluation candidate = detail::evaluate(scene, chain, *trial, frame, target, weights, pools);
            ++evaluations;
            bool accept = true;
            if (settings.adaptive_damping) {
                const float f_new = 0.5f * candidate.error.squaredNorm();
                const float predicted = 0.5f * scratch->step.dot(lc * lc * scratch->step + scratch->gradient);
                // Written so that NaN comparisons accept, as a NaN trial never becomes the best.
                if (predicted > 0.0f) {
                    const float rho = (f - f_new) / predicted;
                    if (rho > 0.75f) {
                        lambda = std::max(lc * kDecrease, kMinDamping);
                    } else if (rho < 0.25f) {
                        accept = false;
                    } else {
                        lambda = lc;
                    }
                } else if (f_new >= f) {
                    accept = false;
                } else {
                    lambda = lc;
                }
            }
            if (!accept) {
                lc = std::min(2.0f * lc, kMaxDamping);
                if (evaluations >= cap) {
                    stopped = true;
                    break;
                }
                continue;
            }
            std::copy(trial->begin(), trial->end(), q->begin());
            current = std::move(candidate);
            const float norm = current.error.norm();
            if (best_norm > norm) {
                best_norm = norm;
                std::copy(q->begin(), q->end(), best->begin());
            }
            ++it;
            break;
        }
    }
    return {std::move(best), it, best_norm, evaluations};
}

}  // namespace rararerud_ik::damped_least_squares
