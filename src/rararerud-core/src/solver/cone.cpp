/*
 * Evaluates the elliptic friction cone of a contact: cost, force and Hessian block as functions of
 * the residuals r, the row weights D and the friction coefficients mu. Entry 0 is the normal row
 * and the tangents follow, so mu is indexed one lower than r and D. The residuals are mapped to
 * scaled coordinates, these decide the zone, and the zone picks the formula. The fill functions
 * gather a contact's inputs, from a velocity or from a prepared plan at a step length, and the
 * dense assembly folds a block back onto the degrees of freedom.
 */
#include "rararerud_core/solver/cone.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/insertion_sort.hpp>

#include <algorithm>
#include <cmath>

namespace rararerud_core::solver {
namespace as = algebra_sparse;
namespace check = vorrik_utils::check;

namespace {

constexpr float kTiny = 1e-20f;

// mc = mu[0] sqrt(D[0] / D[1]), as the ratio of the two compliances.
float scaled_friction(std::span<const float> D, std::span<const float> mu) {
    // Two weights are needed even for a contact without tangents, as the ratio reads D[1]. With
    // D[0] = 4, D[1] = 1 and mu[0] = 0.5 the ratio is 1 / 0.25 = 4, so mc = 2 * 0.5 = 1.
    check::matrix_index(D.size() >= 2 && !mu.empty());
    return std::sqrt((1.0f / D[1]) / (1.0f / D[0])) * mu[0];
}

// The negated comparison makes NaN count as frictionless too, so past this test mc is positive and
// finite.
bool frictionless(float mc) { return !(mc > kTiny) || !std::isfinite(mc); }

template <class T>
struct ConeCoordinates {
    T normal = 0;                             // N
    std::array<T, kMaxContactDim> tangent{};  // U[1..m)
    T tangent_norm = 0;                       // T
};

// Coordinates, zone and cost are formed in T: float, or double where
// differences of costs must be resolved (weights, friction and mc stay float).
template <class T>
ConeCoordinates<T> coordinates(std::span<const T> r, std::span<const float> mu, float mc, std::size_t tangents) {
    ConeCoordinates<T> c;
    c.normal = mc * r[0];
    T sum = 0;
    for (std::size_t k = 1; k <= tangents; ++k) {
        c.tangent[k] = mu[k - 1] * r[k];
        sum += c.tangent[k] * c.tangent[k];
    }
    c.tangent_norm = std::sqrt(sum);
    return c;
}

// For mc = 1, (N, T) = (2, 1) is inactive, (-2, 1) is quadratic and (0, 1) lies between them in
// the cone zone.
template <class T>
ConeZone decide_zone(std::size_t m, const ConeCoordinates<T>& c, float mc) {
    const T n = c.normal;
    const T t = c.tangent_norm;
    // A vanishing tangent norm is settled by the sign of N alone, so the cone zone is reached only
    // with t > 0, which its divisions by t rely on.
    if (m == 1 || t <= T(kTiny)) return n >= T(0) ? ConeZone::inactive : ConeZone::quadratic;
    if (n >= mc * t) return ConeZone::inactive;
    if (mc * n + t <= T(0)) return ConeZone::quadratic;
    return ConeZone::cone;
}

// With this factor the cone cost meets the quadratic one without a jump where mc * N + T = 0,
// provided D[k] / mu[k-1]^2 is the same for each tangent.
float cone_weight(float D0, float mc) { return D0 / (mc * mc * (1.0f + mc * mc)); }

template <class T>
struct BasicConeCost {
    T cost = 0;
    ConeZone zone = ConeZone::inactive;
    // Set when the frictionless branch returns a cost from r[0] alone; a separated contact leaves
    // it false.
    bool normal_only = false;
};

template <class T>
BasicConeCost<T> cone_cost(std::span<const T> r, std::span<const float> D, std::span<const float> mu) {
    const std::size_t m = r.size();
    check::matrix_index(m > 0 && m <= kMaxContactDim);
    const float mc = scaled_friction(D, mu);
    if (frictionless(mc)) {
        // The normal can only push: a negative f means the rows are apart, and the contact costs
        // nothing.
        const T f = -D[0] * r[0];
        if (f < T(0)) return {};
        return {T(0.5) * D[0] * r[0] * r[0], D[0] != T(0) ? ConeZone::quadratic : ConeZone::inactive, true};
    }
    const ConeCoordinates<T> c = coordinates(r, mu, mc, std::min(m - 1, mu.size()));
    const ConeZone zone = decide_zone(m, c, mc);
    switch (zone) {
        case ConeZone::inactive: return {};
        case ConeZone::quadratic: {
            T cost = 0;
            for (std::size_t k = 0; k < std::min(m, D.size()); ++k) cost += T(0.5) * D[k] * r[k] * r[k];
            return {cost, zone, false};
        }
        case ConeZone::cone: break;
    }
    // Negative throughout the cone zone, since n >= mc * t was already classed as inactive.
    const T delta = c.normal - mc * c.tangent_norm;
    return {T(0.5) * cone_weight(D[0], mc) * delta * delta, zone, false};
}

void check_contact_dimension(std::size_t tangent_count) {
    // Called before the inputs are filled, so an oversized contact panics before an entry is
    // written. The message adds one because the normal counts as a row.
    if (tangent_count > kMaxTangentRows) {
        vorrik_utils::panic("elliptic contact dimension {} exceeds supported maximum {}", tangent_count + 1,
                            kMaxContactDim);
    }
}

float tangent_friction(std::span<const UnilateralRowKind> kinds, std::uint64_t row) {
    check::matrix_index(row < kinds.size());
    if (!kinds[row].is_tangent()) vorrik_utils::panic("contact tangent must carry friction metadata");
    return kinds[row].friction;
}

}  // namespace

ConePotential elliptic_cone_potential(std::span<const float> r, std::span<const float> D, std::span<const float> mu) {
    const std::size_t m = r.size();
    // Stricter than the cost-only path: each row needs its own weight and each tangent its own
    // coefficient, as the loops below index them without clamping to the spans' sizes.
    check::matrix_index(m > 0 && m <= kMaxContactDim && D.size() >= m && mu.size() + 1 >= m);
    const float mc = scaled_friction(D, mu);
    ConePotential out;
    if (frictionless(mc)) {
        const float f = -D[0] * r[0];
        // Returns the potential as constructed, with no force or curvature added.
        if (f < 0.0f) return out;
        out.cost = 0.5f * D[0] * r[0] * r[0];
        out.force[0] = f;
        out.hessian[0] = D[0];
        out.zone = D[0] != 0.0f ? ConeZone::quadratic : ConeZone::inactive;
        return out;
    }
    const ConeCoordinates<float> c = coordinates(r, mu, mc, m - 1);
    out.zone = decide_zone(m, c, mc);
    if (out.zone == ConeZone::inactive) return out;
    if (out.zone == ConeZone::quadratic) {
        for (std::size_t k = 0; k < m; ++k) {
            out.force[k] = -D[k] * r[k];
            // The block is stored with a stride of kMaxContactDim whatever m is, so the diagonal
            // entry k sits at kMaxContactDim * k + k.
            out.hessian[kMaxContactDim * k + k] = D[k];
            out.cost += 0.5f * D[k] * r[k] * r[k];
        }
        return out;
    }
    const float dm = cone_weight(D[0], mc);
    const float n = c.normal;
    const float t = c.tangent_norm;
    const float delta = n - mc * t;
    out.cost = 0.5f * dm * delta * delta;
    // The force is minus the gradient of the cost. For D = (4, 1), mu = 0.5 and r = (0, 2): mc =
    // 1, N = 0, T = 1, delta = -1 and dm = 2, giving cost 1, normal force 2 and tangent force -1,
    // which is exactly mu times the normal force.
    out.force[0] = -dm * delta * mc;
    for (std::size_t k = 1; k < m; ++k) out.force[k] = dm * delta * mc * c.tangent[k] / t * mu[k - 1];
    // Hessian = Dm C K C, C = diag(mc, mu...).
    std::array<float, kMaxContactDim> scale{};
    scale[0] = mc;
    for (std::size_t k = 1; k < m; ++k) scale[k] = mu[k - 1];
    const float t3 = t * t * t;
    // K is the second derivative of delta^2 / 2 in the scaled coordinates (N, U). The terms in n
    // come from the curvature of the tangent norm; the chain rule back to r is the scaling by C on
    // both sides.
    const auto k_entry = [&](std::size_t i, std::size_t j) {
        if (i == 0 && j == 0) return 1.0f;
        if (i == 0) return -mc * c.tangent[j] / t;
        if (j == 0) return -mc * c.tangent[i] / t;
        float value = mc * n * c.tangent[i] * c.tangent[j] / t3;
        if (i == j) value += mc * mc - mc * n / t;
        return value;
    };
    // The lower triangle, mirrored: the block is exactly symmetric.
    for (std::size_t j = 0; j < m; ++j) {
        for (std::size_t i = j; i < m; ++i) {
            const float value = dm * (scale[i] * k_entry(i, j) * scale[j]);
            out.hessian[kMaxContactDim * j + i] = value;
            out.hessian[kMaxContactDim * i + j] = value;
        }
    }
    return out;
}

float elliptic_cone_cost(std::span<const float> r, std::span<const float> D, std::span<const float> mu) {
    return elliptic_cone_cost_and_zone(r, D, mu).cost;
}

ConeCost elliptic_cone_cost_and_zone(std::span<const float> r, std::span<const float> D, std::span<const float> mu) {
    const BasicConeCost<float> c = cone_cost(r, D, mu);
    return {c.cost, c.zone, c.normal_only};
}

// The double path shares zones and formulas with the float one, so the two differ in rounding but
// not in model.
double elliptic_cone_cost(std::span<const double> r, std::span<const float> D, std::span<const float> mu) {
    return cone_cost(r, D, mu).cost;
}

std::size_t fill_contact_inputs(std::size_t normal_row, std::span<const std::uint64_t> tangent_rows,
                                std::span<const float> v, const UnilateralConstraintsView& rows,
                                const ConstraintModel& model, ContactInputs& out) {
    check_contact_dimension(tangent_rows.size());
    const std::size_t m = tangent_rows.size() + 1;
    // A row's residual is its Jacobian row times v plus its bias, so a changed bias shows up here
    // at the next call.
    const auto residual = [&](std::size_t row) { return rows.jacobian.row(row).dot(v) + model.unilateral_bias[row]; };
    out.r[0] = residual(normal_row);
    out.D[0] = model.unilateral_weights[normal_row];
    for (std::size_t k = 1; k < m; ++k) {
        const std::uint64_t row = tangent_rows[k - 1];
        out.mu[k - 1] = tangent_friction(rows.tangent_friction, row);
        out.r[k] = residual(row);
        out.D[k] = model.unilateral_weights[row];
    }
    // Entries beyond m keep what an earlier contact left in them, so readers have to stop at m.
    out.m = m;
    return m;
}

template <class T>
std::size_t fill_contact_affine_inputs(std::size_t normal_row, const ContactRows& contact, std::size_t tangent_count,
                                       std::span<const UnilateralRowKind> kinds, float alpha,
                                       std::span<const float> weights, const PrimalConstraintEvaluationPlan& plan,
                                       BasicContactInputs<T>& out) {
    check_contact_dimension(tangent_count);
    const std::size_t m = tangent_count + 1;
    // Along a ray the residual is linear in alpha, so the Jacobian isn't needed: a residual of 0.5
    // with rate -2 reaches 0 at alpha = 0.25. The plan must already hold both lists. Converting to
    // T before the product keeps the double variant from rounding to float.
    const auto residual = [&](std::size_t row) {
        return T(plan.unilateral_residuals[row]) + T(alpha) * plan.unilateral_step_rates[row];
    };
    out.r[0] = residual(normal_row);
    out.D[0] = weights[normal_row];
    for (std::size_t k = 1; k < m; ++k) {
        const std::uint64_t row = contact.tangent_rows[k - 1];
        out.mu[k - 1] = tangent_friction(kinds, row);
        out.r[k] = residual(row);
        out.D[k] = weights[row];
    }
    out.m = m;
    return m;
}

// The template's body is in this source file, so both scalar types are instantiated here for
// callers elsewhere to link against.
template std::size_t fill_contact_affine_inputs(std::size_t, const ContactRows&, std::size_t,
                                                std::span<const UnilateralRowKind>, float, std::span<const float>,
                                                const PrimalConstraintEvaluationPlan&, BasicContactInputs<float>&);
template std::size_t fill_contact_affine_inputs(std::size_t, const ContactRows&, std::size_t,
                                                std::span<const UnilateralRowKind>, float, std::span<const float>,
                                                const PrimalConstraintEvaluationPlan&, BasicContactInputs<double>&);

void ContactHessianScratch::resize(std::size_t n) {
    const auto cols = Eigen::Index(n);
    row_jacobian.setZero(Eigen::Index(kMaxContactDim), cols);
    weighted_jacobian.setZero(Eigen::Index(kMaxContactDim), cols);
    contact_dofs.clear();
    // Each degree of freedom is listed at most once per contact, so n entries suffice and later
    // pushes don't reallocate.
    contact_dofs.reserve(n);
    dof_marks.assign(n, false);
}

// Adds J^T H J of one contact, with H the given block, to the lower triangle of the Hessian. It
// visits just the columns its rows touch, and needs dof_marks all false on entry.
void add_dense_contact_block_hessian(Eigen::Ref<Eigen::MatrixXf> hessian, const UnilateralConstraintsView& rows,
                                     std::size_t normal_row, std::span<const std::uint64_t> tangent_rows,
                                     std::size_t tangent_count, std::span<const float> block,
                                     ContactHessianScratch& scratch) {
    check_contact_dimension(tangent_count);
    const std::size_t m = tangent_count + 1;
    check::matrix_index(block.size() >= kMaxContactDim * kMaxContactDim && tangent_rows.size() >= tangent_count);
    const auto n = std::size_t(hessian.rows());
    scratch.contact_dofs.clear();
    for (std::size_t k = 0; k < m; ++k) {
        const as::CsVecView row = rows.jacobian.row(k == 0 ? normal_row : tangent_rows[k - 1]);
        for (std::size_t p = 0; p < row.indices.size(); ++p) {
            const std::size_t j = row.indices[p];
            check::matrix_index(j < n && j < scratch.dof_marks.size());
            if (!scratch.dof_marks[j]) {
                scratch.dof_marks[j] = true;
                scratch.contact_dofs.push_back(j);
                // The scratch column may still hold another contact's values; clearing it at first
                // touch gives zeros for the rows that don't reach this column.
                scratch.row_jacobian.col(Eigen::Index(j)).head(Eigen::Index(m)).setZero();
            }
            scratch.row_jacobian(Eigen::Index(k), Eigen::Index(j)) = row.values[p];
        }
    }
    // Ascending order makes i >= j below, which keeps the writes in the lower triangle: columns
    // found as 7, 2 become 2, 7 and write (2, 2), (7, 2) and (7, 7). Both sorts give the same
    // list.
    if (scratch.contact_dofs.size() <= 20) {
        vorrik_utils::insertion_sort(scratch.contact_dofs);
    } else {
        std::sort(scratch.contact_dofs.begin(), scratch.contact_dofs.end());
    }
    for (std::size_t j : scratch.contact_dofs) {
        const auto cj = Eigen::Index(j);
        for (std::size_t k = 0; k < m; ++k) {
            // First half of the product, H times column j of J, kept so that the pair loop below
            // needs only one dot product of length m per entry.
            float sum = 0.0f;
            for (std::size_t l = 0; l < m; ++l) {
                sum += block[kMaxContactDim * l + k] * scratch.row_jacobian(Eigen::Index(l), cj);
            }
            scratch.weighted_jacobian(Eigen::Index(k), cj) = sum;
        }
    }
    for (std::size_t a = 0; a < scratch.contact_dofs.size(); ++a) {
        const auto j = Eigen::Index(scratch.contact_dofs[a]);
        for (std::size_t b = a; b < scratch.contact_dofs.size(); ++b) {
            const auto i = Eigen::Index(scratch.contact_dofs[b]);
            float sum = 0.0f;
            for (std::size_t k = 0; k < m; ++k) {
                sum += scratch.row_jacobian(Eigen::Index(k), i) * scratch.weighted_jacobian(Eigen::Index(k), j);
            }
            // Accumulates, so contacts sharing degrees of freedom add up.
            hessian(i, j) += sum;
        }
    }
    // Restores the all-false marks for the next contact by undoing just the touched entries, not
    // the whole array.
    for (std::size_t j : scratch.contact_dofs) scratch.dof_marks[j] = false;
}

}  // namespace rararerud_core::solver
