#pragma once

// The elliptic friction cone of one contact (a normal row and 1 to 5 friction
// rows) as a convex cost of the rows' velocity residuals: its value, the row
// impulses (minus its gradient), its curvature block and the zone the
// contact is in; gathering a contact's inputs; adding its curvature to a
// dense Hessian over generalised velocities.
//
// One contact has m rows, row 0 the normal and rows 1 .. m-1 its friction
// rows. Inputs per row k: the residual r_k = J_k v + b_k (constraint_model.hpp),
// the weight D_k and, for a friction row, its coefficient mu_k. Scaled
// coordinates (cone.cpp names in brackets):
//   mc  = mu_1 sqrt(D_0 / D_1)                                   [mc]
//   N   = mc r_0,  U_k = mu_k r_k,  T = |U|                      [normal, tangent, tangent_norm]
// Zones, cost, impulses lambda_k = -d cost / d r_k and Hessian in r:
//   inactive   N >= mc T (separating):  cost 0, lambda 0
//   quadratic  mc N + T <= 0 (sticking): cost sum_k 1/2 D_k r_k^2,
//              lambda_k = -D_k r_k, Hessian diag(D)
//   cone       otherwise (sliding): delta = N - mc T,
//              D_m = D_0 / (mc^2 (1 + mc^2))                     [dm]
//              cost 1/2 D_m delta^2, lambda_0 = -D_m delta mc,
//              lambda_k = D_m delta mc mu_k U_k / T,
//              Hessian D_m C K C with C = diag(mc, mu_1, ..), K the Hessian
//              of 1/2 delta^2 in (N, U): K_00 = 1, K_0k = -mc U_k / T,
//              K_jk = mc N U_j U_k / T^3 + [j = k] (mc^2 - mc N / T)
// With m = 1 or T <= 1e-20 the zone is inactive for N >= 0, else quadratic.
// Without usable friction (mc <= 1e-20 or not finite) only the normal row
// counts: cost 1/2 D_0 r_0^2 and lambda_0 = -D_0 r_0 while -D_0 r_0 >= 0, else 0.

#include "rararerud_core/solver/cone_zone.hpp"
#include "rararerud_core/solver/constraint_model.hpp"
#include "rararerud_core/solver/types.hpp"

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rararerud_core::solver {

/// Largest contact dimension: one normal row and five friction rows.
inline constexpr std::size_t kMaxContactDim = 6;

struct ConePotential {
    float cost = 0.0f;
    /// Impulse of each row of the contact; entries past the dimension are 0.
    std::array<float, kMaxContactDim> force{};
    /// 6 x 6 symmetric, column-major (element (i, j) at 6 j + i).
    std::array<float, kMaxContactDim * kMaxContactDim> hessian{};
    ConeZone zone = ConeZone::inactive;
};

/// r: residual per row (normal first), D: row weights (at least max(m, 2)),
/// mu: friction per tangent row (at least max(m - 1, 1)).
ConePotential elliptic_cone_potential(std::span<const float> r, std::span<const float> D, std::span<const float> mu);

/// The cost of `elliptic_cone_potential` alone.
float elliptic_cone_cost(std::span<const float> r, std::span<const float> D, std::span<const float> mu);
/// The same cost formed in double from double residuals (mc and D_m from
/// the float weights and friction, as above), where differences of contact
/// costs must be resolved.
double elliptic_cone_cost(std::span<const double> r, std::span<const float> D, std::span<const float> mu);

/// The cost and zone of `elliptic_cone_potential`, without impulses or curvature.
struct ConeCost {
    float cost = 0.0f;
    ConeZone zone = ConeZone::inactive;
    /// The frictionless fallback: only the normal row has curvature.
    bool normal_only = false;
};
ConeCost elliptic_cone_cost_and_zone(std::span<const float> r, std::span<const float> D, std::span<const float> mu);

/// One contact's inputs; the first `m` entries of r and D and `m - 1` of mu
/// are filled. Residuals are float, or double where differences of contact
/// costs must be resolved.
template <class T>
struct BasicContactInputs {
    std::array<T, kMaxContactDim> r{};
    std::array<float, kMaxContactDim> D{};
    std::array<float, kMaxContactDim - 1> mu{};
    std::size_t m = 0;

    std::span<const T> residuals() const { return std::span(r).first(m); }
    std::span<const float> weights() const { return std::span(D).first(m); }
    std::span<const float> friction() const { return std::span(mu).first(m - 1); }
};
using ContactInputs = BasicContactInputs<float>;

/// Inputs at velocity v: r = J v + bias of each row. Returns m.
std::size_t fill_contact_inputs(std::size_t normal_row, std::span<const std::uint64_t> tangent_rows,
                                std::span<const float> v, const UnilateralConstraintsView& rows,
                                const ConstraintModel& model, ContactInputs& out);

/// Inputs along the Newton ray: r = s + alpha J d from the plan, formed in T
/// (float or double). Returns m.
template <class T>
std::size_t fill_contact_affine_inputs(std::size_t normal_row, const ContactRows& contact, std::size_t tangent_count,
                                       std::span<const UnilateralRowKind> kinds, float alpha,
                                       std::span<const float> weights, const PrimalConstraintEvaluationPlan& plan,
                                       BasicContactInputs<T>& out);

/// Per-thread scratch of the dense contact block assembly.
struct ContactHessianScratch {
    Eigen::MatrixXf row_jacobian;       // 6 x n
    Eigen::MatrixXf weighted_jacobian;  // 6 x n
    std::vector<std::size_t> contact_dofs;
    /// The DOFs of the last contact whose couplings were recorded.
    std::vector<std::size_t> previous_dofs;
    std::vector<bool> dof_marks;

    void resize(std::size_t n);
};

/// H += J_c^T B J_c on the lower triangle, J_c the contact's m rows.
void add_dense_contact_block_hessian(Eigen::Ref<Eigen::MatrixXf> hessian, const UnilateralConstraintsView& rows,
                                     std::size_t normal_row, std::span<const std::uint64_t> tangent_rows,
                                     std::size_t tangent_count, std::span<const float> block,
                                     ContactHessianScratch& scratch);

}  // namespace rararerud_core::solver
