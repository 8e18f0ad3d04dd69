/*
 * Damps a block-diagonal mass matrix implicitly, factorises it block by block and solves with the
 * factors, either for the free velocity or for a whole step without constraint rows. Damping comes
 * before the factorisation, and the couplings it adds must be recorded in the elimination parents,
 * since the factorisation reads only tree positions. The factors lie at the same offsets as the
 * matrix values, so later solves need the matrix only for its layout. The functions that go
 * through all blocks report a failed row by its place in the whole matrix.
 */
#include "rararerud_core/solver/common.hpp"

#include <algebra_sparse/ltl.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <string>

namespace rararerud_core::solver {
namespace as = algebra_sparse;
namespace check = vorrik_utils::check;

FactorisationError::FactorisationError(std::string_view cause, std::optional<std::size_t> row)
    : vorrik_utils::Error(fmt::format("constraint factorisation failed: {}", cause)), cause_(cause), row_(row) {}

// Turns a row counted within a block into one counted in the whole matrix: row 2 of a block that
// starts at row 6 becomes row 8. An error without a row stays without one.
FactorisationError FactorisationError::in_rows_from(std::size_t first) const {
    return FactorisationError(cause_, row_ ? std::optional(first + *row_) : std::nullopt);
}

namespace {

std::size_t block_first_row(const as::DiagonalBlockMatrixViewMut& m, std::size_t k) {
    return m.block_row_offsets[k];
}

std::size_t block_size(const as::DiagonalBlockMatrixViewMut& m, std::size_t k) {
    return m.block_row_offsets[k + 1] - m.block_row_offsets[k];
}

// The force's columns, checked against its block, and the block's parents.
struct ForceInBlock {
    as::CsVecView row;
    std::size_t block;
    // Where the block starts in the whole matrix. The columns in `row` count from here, so
    // first_row plus a column gives the DOF in v and rhs.
    std::size_t first_row;
    std::size_t size;
};

ForceInBlock force_in_block(const as::DiagonalBlockMatrixViewMut& m, const DampingView& damping, std::size_t k) {
    const std::size_t block = damping.articulation_indices[k];
    if (block >= m.num_blocks()) {
        vorrik_utils::panic("mass group index {} out of bounds (num_mass_groups = {})", block, m.num_blocks());
    }
    const as::CsVecView row = damping.force(k);
    const std::size_t size = block_size(m, block);
    // The columns later index the block and its parents directly, so one beyond the block's size
    // has to be stopped here.
    for (std::size_t c : row.indices) check::matrix_index(c < size);
    return {row, block, block_first_row(m, block), size};
}

// Recording neighbouring pairs is enough. Columns 1, 4 and 6 record (1, 4) and (4, 6), which makes
// 1 an ancestor of 4 and 4 one of 6, so the pair (1, 6) lies on the same path. The columns must
// ascend, as the lower one of a pair becomes the ancestor.
void record_force_couplings(std::span<std::size_t> parents, const ForceInBlock& f) {
    std::span<std::size_t> block_parents = parents.subspan(f.first_row, f.size);
    for (std::size_t p = 0; p + 1 < f.row.indices.size(); ++p) {
        record_coupling(block_parents, f.row.indices[p], f.row.indices[p + 1]);
    }
}

// Adds dt_c J^T J. With dt_c = 0.5 and values 1 and -1 in columns 0 and 2, both diagonal entries
// gain 0.5 and the two entries that couple them lose 0.5.
void add_damping_term(as::DiagonalBlockMatrixViewMut& m, const ForceInBlock& f, float dt_c) {
    as::BlockMap block = m.view_block_mut(f.block);
    const as::CsVecView& j = f.row;
    for (std::size_t p = 0; p < j.indices.size(); ++p) {
        for (std::size_t q = 0; q < j.indices.size(); ++q) {
            block(Eigen::Index(j.indices[p]), Eigen::Index(j.indices[q])) += dt_c * j.values[p] * j.values[q];
        }
    }
}

as::DenseMatrixMut square_map(std::vector<float>& storage, std::size_t m) {
    const auto mi = static_cast<Eigen::Index>(m);
    return as::DenseMatrixMut(storage.data(), mi, mi, Eigen::OuterStride<>(mi));
}

// The share of its diagonal that row `row` of `block` keeps once the rows
// after it, which the factorisation eliminates first, are eliminated, in
// double precision from the block's own entries; none when a row after it
// or its own diagonal is not positive. Only a failed factorisation asks, so
// the copy may allocate.
std::optional<double> kept_share(const as::ConstBlockMap& block, std::size_t row) {
    Eigen::MatrixXd a = block.cast<double>();
    const auto r = static_cast<Eigen::Index>(row);
    for (Eigen::Index k = a.rows() - 1; k > r; --k) {
        const double pivot = a(k, k);
        if (!(pivot > 0.0)) return std::nullopt;
        // Eliminates row k from the rows before it. For a diagonal of 4 and 2 with coupling 2, row
        // 0 is left with 4 - 2 * 2 / 2 = 2, a share of 0.5. The column and row read here lie
        // outside the corner written, so noalias holds.
        a.topLeftCorner(k, k).noalias() -= a.col(k).head(k) * a.row(k).head(k) / pivot;
    }
    if (!(block(r, r) > 0.0f)) return std::nullopt;
    return a(r, r) / double(block(r, r));
}

// Below this share of its diagonal a row's pivot is rounding of its entries:
// single precision keeps about 6e-8 of each, and a chain sums several.
constexpr double kRoundingShare = 1e-5;

// The factorisation failure's text. A row whose diagonal is positive but
// whose pivot is lost to rounding (it carries links whose mass or inertia
// along its motion dwarfs its own, or it has none) is named as the cause.
std::string failure_text(const as::FactorizationError& error, const as::ConstBlockMap& block) {
    const auto* lost = std::get_if<as::NotPositiveDefinite>(&error);
    if (lost == nullptr || lost->row >= std::size_t(block.rows())) return as::debug(error);
    const std::optional<double> share = kept_share(block, lost->row);
    // The absolute value lets a pivot that rounding pushed slightly below zero count as lost too.
    // A clearly negative share, such as -0.3, means the block is not positive definite in double
    // precision either, and gets the plain text.
    if (!share || !(std::abs(*share) < kRoundingShare)) return as::debug(error);
    return fmt::format("{}; that DOF keeps less of its diagonal than single precision resolves once the DOFs it "
                       "carries are eliminated: its own mass or inertia is too small against that of the links "
                       "beyond it (single precision holds ratios down to about 1e-7)",
                       as::debug(error));
}

// Copies a block into `work` and factorises it there, L^T kept above the
// diagonal for the solves. The factorisation reads only tree positions; one
// contiguous copy of the whole block costs less than picking them out.
as::LtlFactorization factorize(const as::ConstBlockMap& block, as::DenseMatrixMut work, const as::TreePaths& tree) {
    check::eq(std::size_t(work.rows()), std::size_t(block.rows()));
    check::eq(std::size_t(work.cols()), std::size_t(block.cols()));
    // The flat copy below fills `work` without gaps between columns, so its stride has to equal
    // its number of rows.
    check::eq(std::size_t(work.outerStride()), std::size_t(block.rows()));
    std::copy_n(block.data(), block.size(), work.data());
    auto result = as::ltl_keeping_transpose(work, tree);
    if (auto* error = std::get_if<as::FactorizationError>(&result)) {
        const auto* pivot = std::get_if<as::NotPositiveDefinite>(error);
        // The row is counted within the block here, as the block's place is not known; callers
        // that go through several blocks shift it with in_rows_from.
        throw FactorisationError(failure_text(*error, block), pivot ? std::optional(pivot->row) : std::nullopt);
    }
    return std::get<as::LtlFactorization>(result);
}

std::span<const std::size_t> block_parents(std::span<const std::size_t> parents,
                                           const as::DiagonalBlockMatrixViewMut& m, std::size_t k) {
    const std::size_t r0 = m.block_row_offsets[k];
    const std::size_t r1 = m.block_row_offsets[k + 1];
    return check::slice_range(parents, r0, r1);
}

}  // namespace

// Makes l an ancestor of m in the elimination tree while keeping the ancestors m already has. It
// relies on l < m and on parents having lower indices than their children. With 2 the parent of 5,
// recording 3 for 5 gives 5 the parent 3, then goes on to record 2 for 3, so the path becomes 5,
// 3, 2.
void record_coupling(std::span<std::size_t> parents, std::size_t l, std::size_t m) {
    if (l == as::kNoParent || l == m) return;
    check::matrix_index(m < parents.size() && l < parents.size());
    std::size_t o = m;
    // Each round moves o to a lower index, so the walk ends.
    while (true) {
        const std::size_t u = parents[o];
        if (u == as::kNoParent) {
            parents[o] = l;
            return;
        }
        // l belongs between o and its parent u. Once it is put there, u still has to become an
        // ancestor of l, so the walk goes on from l with u as the row to place.
        if (u < l) {
            parents[o] = l;
            o = l;
            l = u;
            continue;
        }
        if (u == l) return;
        // The parent lies above l in index, so l's place is further up the path.
        o = u;
    }
}

void apply_joint_damping(as::DiagonalBlockMatrixViewMut& mass_matrix, std::span<const float> joint_damping, float dt) {
    for (std::size_t k = 0; k < mass_matrix.num_blocks(); ++k) {
        as::BlockMap block = mass_matrix.view_block_mut(k);
        const std::size_t r0 = block_first_row(mass_matrix, k);
        for (Eigen::Index j = 0; j < block.rows(); ++j) {
            block(j, j) = block(j, j) + joint_damping[r0 + std::size_t(j)] * block(j, j) * dt;
        }
    }
}

void apply_generalized_damping(as::DiagonalBlockMatrixViewMut& mass_matrix, std::span<std::size_t> elimination_parents,
                               const DampingView& damping, float dt) {
    for (std::size_t k = 0; k < damping.num_damping_forces(); ++k) {
        const float c = damping.coefficients[k];
        if (c == 0.0f) continue;  // NaN is applied
        const ForceInBlock f = force_in_block(mass_matrix, damping, k);
        // The added term can fill entries where the mass matrix alone has no coupling. Unless they
        // are recorded in the parents the matrix is later factorised with, the factorisation would
        // not read them.
        record_force_couplings(elimination_parents, f);
        add_damping_term(mass_matrix, f, dt * c);
    }
}

// The right side loses D v and the matrix gains dt D, so the solved acceleration a obeys (M + dt
// D) a = f - D v. That is damping taken at the end velocity v + dt a.
void apply_joint_damping_with_acceleration_rhs(as::DiagonalBlockMatrixViewMut& mass_matrix,
                                               std::span<const float> joint_damping, std::span<const float> v,
                                               std::span<float> rhs, float dt) {
    for (std::size_t k = 0; k < mass_matrix.num_blocks(); ++k) {
        as::BlockMap block = mass_matrix.view_block_mut(k);
        const std::size_t r0 = block_first_row(mass_matrix, k);
        for (Eigen::Index j = 0; j < block.rows(); ++j) {
            const std::size_t dof = r0 + std::size_t(j);
            // Taken before the diagonal changes, so that both the right side and the matrix use
            // the undamped entry.
            const float t = joint_damping[dof] * block(j, j);
            rhs[dof] -= v[dof] * t;
            block(j, j) += t * dt;
        }
    }
}

// The counterpart for damping forces that couple several DOFs: s = J v is the velocity along the
// force, and the right side loses c J^T s. With c = 2, J = (1, -1) and v = (3, 1), s is 2 and the
// right side changes by -4 and +4.
void apply_generalized_damping_with_acceleration_rhs(as::DiagonalBlockMatrixViewMut& mass_matrix,
                                                     std::span<std::size_t> elimination_parents,
                                                     const DampingView& damping, std::span<const float> v,
                                                     std::span<float> rhs, float dt) {
    for (std::size_t k = 0; k < damping.num_damping_forces(); ++k) {
        const float c = damping.coefficients[k];
        if (c == 0.0f) continue;
        const ForceInBlock f = force_in_block(mass_matrix, damping, k);
        float s = 0.0f;
        for (std::size_t p = 0; p < f.row.indices.size(); ++p) s += f.row.values[p] * v[f.first_row + f.row.indices[p]];
        record_force_couplings(elimination_parents, f);
        for (std::size_t p = 0; p < f.row.indices.size(); ++p) rhs[f.first_row + f.row.indices[p]] -= c * f.row.values[p] * s;
        add_damping_term(mass_matrix, f, dt * c);
    }
}

// Overwrites the block with its inverse. The factorisation works in scratch memory, so a block
// that fails to factorise is left as it was. A failure thrown from here counts its row within the
// block.
void invert_inertia_matrix2(as::BlockMap block, vorrik_utils::mem::ObjectPools& pool,
                            std::span<const std::size_t> parents) {
    const std::size_t m = static_cast<std::size_t>(block.rows());
    auto scratch = pool.take_sized<float>(m * m);
    auto tree = pool.take<as::TreePaths>();
    tree->rebuild(parents);
    as::LtlFactorization f =
        factorize(as::ConstBlockMap(block.data(), block.rows(), block.cols()), square_map(*scratch, m), *tree);
    f.inverse_to(block);
}

void invert_diag_inertia_matrix(as::DiagonalBlockMatrixViewMut& mass_matrix,
                                std::span<const std::size_t> elimination_parents,
                                vorrik_utils::mem::ObjectPools& pool) {
    // Blocks are inverted in place one after another: when one fails, those before it already hold
    // their inverses.
    for (std::size_t k = 0; k < mass_matrix.num_blocks(); ++k) {
        try {
            invert_inertia_matrix2(mass_matrix.view_block_mut(k), pool, block_parents(elimination_parents, mass_matrix, k));
        } catch (const FactorisationError& failure) {
            throw failure.in_rows_from(block_first_row(mass_matrix, k));
        }
    }
}

void solve_diag_inertia_matrix(const as::DiagonalBlockMatrixViewMut& mass_matrix,
                               std::span<const std::size_t> elimination_parents, std::span<float> b,
                               vorrik_utils::mem::ObjectPools& pool) {
    // The factors go to a pooled object, so the mass matrix keeps its values and b alone is
    // overwritten with the solution.
    auto factored = pool.take<FactoredInertia>();
    factorize_diag_inertia_matrix(mass_matrix, elimination_parents, *factored);
    solve_factored_inertia_matrix(mass_matrix, *factored, b);
}

// Changes the diagonal only: an entry of 4 with scale 1.5 and add 0.25 becomes 6.25. Both spans
// may be longer than the matrix, but not shorter.
void scale_add_diag_elements(Eigen::Ref<Eigen::MatrixXf> matrix, std::span<const float> scale,
                             std::span<const float> add) {
    const Eigen::Index n = matrix.rows();
    check::matrix_index(scale.size() >= std::size_t(n) && add.size() >= std::size_t(n));
    for (Eigen::Index i = 0; i < n; ++i) matrix(i, i) = matrix(i, i) * scale[std::size_t(i)] + add[std::size_t(i)];
}

void factorize_diag_inertia_matrix(const as::DiagonalBlockMatrixViewMut& mass_matrix,
                                   std::span<const std::size_t> elimination_parents, FactoredInertia& out) {
    // Sized like the matrix values, because each block's factor is stored at that block's own
    // element offset.
    out.factors.resize(mass_matrix.values.size());
    // The list of trees grows but never shrinks here, which keeps their storage for reuse. After a
    // smaller matrix, entries past its block count are left over from an earlier one.
    if (out.trees.size() < mass_matrix.num_blocks()) out.trees.resize(mass_matrix.num_blocks());
    for (std::size_t k = 0; k < mass_matrix.num_blocks(); ++k) {
        const as::ConstBlockMap block = mass_matrix.view_block(k);
        const std::size_t m = static_cast<std::size_t>(block.rows());
        const std::size_t e0 = mass_matrix.block_element_offsets[k];
        check::matrix_index(e0 + m * m <= out.factors.size());
        out.trees[k].rebuild(block_parents(elimination_parents, mass_matrix, k));
        try {
            factorize(block,
                      as::DenseMatrixMut(out.factors.data() + e0, block.rows(), block.rows(), Eigen::OuterStride<>(block.rows())),
                      out.trees[k]);
        } catch (const FactorisationError& failure) {
            throw failure.in_rows_from(block_first_row(mass_matrix, k));
        }
    }
}

namespace {

// The factorisation of block k.
as::LtlFactorization factored_block(const as::DiagonalBlockMatrixViewMut& mass_matrix, FactoredInertia& factored,
                                    std::size_t k) {
    // Equal sizes only show that the layouts can agree. Matrix values changed since the
    // factorisation go unnoticed, and solves go on using the old factors.
    check::eq(factored.factors.size(), mass_matrix.values.size());
    check::matrix_index(k < factored.trees.size());
    const auto m = static_cast<Eigen::Index>(mass_matrix.block_row_offsets[k + 1] - mass_matrix.block_row_offsets[k]);
    return as::LtlFactorization(factored.trees[k],
                                as::DenseMatrixMut(factored.factors.data() + mass_matrix.block_element_offsets[k], m, m,
                                                   Eigen::OuterStride<>(m)),
                                as::LtlFactorization::kTransposeAbove);
}

// Applies `half` of every block's factor to the block's slice of x.
void apply_factored_blocks(const as::DiagonalBlockMatrixViewMut& mass_matrix, FactoredInertia& factored,
                           std::span<float> x, void (as::LtlFactorization::*half)(std::span<float>) const) {
    check::eq(x.size(), mass_matrix.dim());
    for (std::size_t k = 0; k < mass_matrix.num_blocks(); ++k) {
        const as::LtlFactorization f = factored_block(mass_matrix, factored, k);
        (f.*half)(x.subspan(mass_matrix.block_row_offsets[k], f.dim()));
    }
}

}  // namespace

// Replaces x by the solution of M y = x, M being the matrix as it was when factorised.
void solve_factored_inertia_matrix(const as::DiagonalBlockMatrixViewMut& mass_matrix, FactoredInertia& factored,
                                   std::span<float> x) {
    apply_factored_blocks(mass_matrix, factored, x, &as::LtlFactorization::solve_in_place);
}

void solve_transposed_factored_inertia_matrix(const as::DiagonalBlockMatrixViewMut& mass_matrix,
                                              FactoredInertia& factored, as::DenseMatrixMut rows) {
    check::eq(static_cast<std::size_t>(rows.cols()), mass_matrix.dim());
    for (std::size_t k = 0; k < mass_matrix.num_blocks(); ++k) {
        const as::LtlFactorization f = factored_block(mass_matrix, factored, k);
        const auto r0 = static_cast<Eigen::Index>(mass_matrix.block_row_offsets[k]);
        // A view of this block's columns, solved without a copy. It keeps the stride of `rows`,
        // since neighbouring columns stay as far apart as in the whole matrix.
        f.solve_transposed_rows_in_place(as::DenseMatrixMut(rows.col(r0).data(), rows.rows(), Eigen::Index(f.dim()),
                                                            Eigen::OuterStride<>(rows.outerStride())));
    }
}

// The second half of a solve, with L. It has to follow the half with L^T, as M = L^T L makes the
// inverse of M apply L^T's inverse first.
void solve_factor_factored_inertia_matrix(const as::DiagonalBlockMatrixViewMut& mass_matrix,
                                          FactoredInertia& factored, std::span<float> x) {
    apply_factored_blocks(mass_matrix, factored, x, &as::LtlFactorization::solve_factor_in_place);
}

// The first half of a solve: finds y with L^T y = x. Its squared length y . y equals x^T M^-1 x,
// which factored_row_quadratic uses.
void solve_half_factored_inertia_matrix(const as::DiagonalBlockMatrixViewMut& mass_matrix, FactoredInertia& factored,
                                        std::span<float> x) {
    apply_factored_blocks(mass_matrix, factored, x, &as::LtlFactorization::solve_transposed_in_place);
}

// Spreads the entries of a sparse row that fall in one block, from position p on, into the dense x
// and half solves them. For a block of rows 3 to 5 and columns 3, 4 and 8, starting at p = 0 fills
// x[0] and x[1] and returns an end of 2, where the next call picks up column 8. Columns of one
// block must stand together in the row.
RowBlockPart half_solve_row_part(const as::DiagonalBlockMatrixViewMut& mass_matrix, FactoredInertia& factored,
                                 const as::CsVecView& row, std::size_t p, std::vector<float>& x) {
    check::matrix_index(p < row.indices.size() && row.indices[p] < mass_matrix.row_to_block.size());
    const std::size_t block = mass_matrix.row_to_block[row.indices[p]];
    check::matrix_index(block < mass_matrix.num_blocks());
    const as::LtlFactorization f = factored_block(mass_matrix, factored, block);
    const std::size_t r0 = mass_matrix.block_row_offsets[block];
    const std::size_t r1 = r0 + f.dim();
    x.assign(f.dim(), 0.0f);
    // One past the last filled entry of x, 2 in the example above. L^T is upper triangular, so
    // entries from there on stay zero in the solution and the solve can skip them.
    std::size_t head = 0;
    for (; p < row.indices.size() && row.indices[p] < r1; ++p) {
        // A column before the block means the row is out of order; without this check the unsigned
        // subtraction below would wrap.
        check::matrix_index(row.indices[p] >= r0);
        x[row.indices[p] - r0] += row.values[p];
        head = std::max(head, row.indices[p] - r0 + 1);
    }
    f.solve_transposed_head_in_place(x, head);
    return {block, r0, p, head};
}

// Computes J M^-1 J^T for one sparse row J as the sum of squares of its half-solved parts. Blocks
// do not couple, so their shares simply add up. An empty row gives 0.
float factored_row_quadratic(const as::DiagonalBlockMatrixViewMut& mass_matrix, FactoredInertia& factored,
                             const as::CsVecView& row, std::vector<float>& x) {
    float total = 0.0f;
    for (std::size_t p = 0; p < row.indices.size();) {
        // Continues at the first entry the last part did not take, so each entry is used once.
        p = half_solve_row_part(mass_matrix, factored, row, p, x).end;
        for (const float e : x) total += e * e;
    }
    return total;
}

namespace {

// Steps 1 and 2 of the free velocity: v_free <- v + dt a, momentum <- M v_free
// with the undamped M, then M is damped in place.
void damped_momentum(ImpulseDynamicSystem& system, std::span<float> momentum, std::span<float> v_free) {
    const std::size_t n = system.v.size();
    check::eq(momentum.size(), n);
    check::eq(v_free.size(), n);
    for (std::size_t j = 0; j < n; ++j) v_free[j] = system.v[j] + system.dt * system.explicit_acceleration[j];
    // Has to come before the damping below. The damped step solves (M + dt D) v_new = M v_free
    // plus the forces' share; with the damped matrix on both sides the damping of v_free would
    // cancel out.
    as::mul_bd_vec(system.mass_matrix.as_const(), v_free, momentum);
    if (system.joint_damping) apply_joint_damping(system.mass_matrix, *system.joint_damping, system.dt);
    if (system.damping.num_damping_forces() > 0) {
        apply_generalized_damping(system.mass_matrix, system.elimination_parents, system.damping, system.dt);
    }
}

void add_forces_to_momentum(const ImpulseDynamicSystem& system, std::span<float> momentum) {
    for (std::size_t j = 0; j < momentum.size(); ++j) {
        momentum[j] = momentum[j] + system.dt * (system.explicit_force[j] - system.bias_force[j]);
    }
}

}  // namespace

// Leaves the half-solved free velocity in u_free, the whole right side in momentum, and the matrix
// damped.
void compute_free_half_velocity(ImpulseDynamicSystem& system, FactoredInertia& factored, std::span<float> momentum,
                                std::span<float> u_free) {
    // u_free serves first as room for v + dt a, which is no longer needed once momentum holds its
    // product with M.
    damped_momentum(system, momentum, u_free);
    factorize_diag_inertia_matrix(system.mass_matrix, system.elimination_parents, factored);
    add_forces_to_momentum(system, momentum);
    std::copy(momentum.begin(), momentum.end(), u_free.begin());
    solve_half_factored_inertia_matrix(system.mass_matrix, factored, u_free);
}

// On return v_free solves M v_free = momentum with the damped M, and `factored` is ready for
// further solves with that matrix.
void compute_free_velocity_factored(ImpulseDynamicSystem& system, FactoredInertia& factored,
                                    std::span<float> momentum, std::span<float> v_free) {
    // Each block's two halves touch only its own rows, so halving every block
    // first gives the whole solve's operations in the same order.
    compute_free_half_velocity(system, factored, momentum, v_free);
    solve_factor_factored_inertia_matrix(system.mass_matrix, factored, v_free);
}

// Solves for the acceleration instead of the velocity, which gives the same step up to rounding.
// One DOF with mass 2, damping 0.5, dt 0.1, v = 1 and no forces has a right side of -1 and a
// damped mass of 2.1, so v becomes 1 - 0.1 / 2.1 = 0.952, the same as 2 / 2.1 from the momentum.
// The mass matrix is left damped.
void integrate_without_rows(ImpulseDynamicSystem& system) {
    const std::size_t n = system.v.size();
    // Shares storage with system.acceleration, so the right side built here is replaced by the
    // solved acceleration there.
    std::span<float> rhs = system.acceleration;
    // Needs the undamped matrix, so it precedes both damping calls.
    as::mul_bd_vec(system.mass_matrix.as_const(), system.explicit_acceleration, rhs);
    for (std::size_t j = 0; j < n; ++j) rhs[j] = rhs[j] + system.explicit_force[j] - system.bias_force[j];
    if (system.joint_damping) {
        apply_joint_damping_with_acceleration_rhs(system.mass_matrix, *system.joint_damping, system.v, rhs, system.dt);
    }
    if (system.damping.num_damping_forces() > 0) {
        apply_generalized_damping_with_acceleration_rhs(system.mass_matrix, system.elimination_parents, system.damping,
                                                        system.v, rhs, system.dt);
    }
    solve_diag_inertia_matrix(system.mass_matrix, system.elimination_parents, rhs, system.pool);
    // The velocity changes last, as both damping calls read the old one.
    for (std::size_t j = 0; j < n; ++j) system.v[j] += system.dt * rhs[j];
}

void check_relaxation(float relaxation) {
    // Written as a negated range test so that NaN, which fails every comparison, panics too. Both
    // 0 and 2 are accepted.
    if (!(relaxation >= 0.0f && relaxation <= 2.0f)) {
        vorrik_utils::panic("Relaxation factor must be in the range [0, 2]. current is {}",
                            vorrik_utils::format::display_f32(relaxation));
    }
}

// Numbers threads from 1 in the order of their first call, and a thread keeps its number for life.
// Relaxed order is enough, since the counter only has to give different values and guards no other
// data.
std::uint64_t current_thread_id() {
    static std::atomic<std::uint64_t> next{1};
    thread_local const std::uint64_t id = next.fetch_add(1, std::memory_order_relaxed);
    return id;
}

// Splits the time into whole seconds and the remaining nanoseconds: 2.5 s gives 2 and 500000000.
// `start` must not lie in the future, as a negative count would wrap in the unsigned casts.
Duration elapsed_since(std::chrono::steady_clock::time_point start) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    return {static_cast<std::uint64_t>(ns / 1'000'000'000), static_cast<std::uint32_t>(ns % 1'000'000'000)};
}

}  // namespace rararerud_core::solver
