/*
 * Builds an island step by step in plain vectors and hands it to a solver in one of two forms.
 * Mass blocks come first, as constraint rows pick their columns among the DOFs that exist by then;
 * rows are then appended to sets of parallel arrays that must keep equal lengths. `system` lends
 * views of these arrays to a solver that works in place, while `append_to` copies the island
 * behind those already in an islanded system, shifting its indices to that system's numbering.
 * `random_island` drives the steps from a single seeded generator.
 */
#pragma once

// Random well-posed islands owned by value, so that every back end can solve
// its own copy of the same island.

#include "rararerud_core/algorithm/impulse_method/islanded_system.hpp"
#include "rararerud_core/algorithm/impulse_method/writers.hpp"
#include "rararerud_core/solver/types.hpp"

#include <algebra_sparse/csr.hpp>
#include <algebra_sparse/diagonal_block.hpp>
#include <algebra_sparse/ltl.hpp>

#include <Eigen/Core>

#include <optional>
#include <random>
#include <span>
#include <vector>

namespace solver_test {

namespace sv = rararerud_core::solver;
namespace im = rararerud_core::algorithm::impulse_method;

// The largest finite float, used as an upper bound that is never reached in practice. Unlike
// infinity it gives 0, not NaN, when multiplied by zero.
inline constexpr float kBig = 3.4028235e38f;

// A sparse row: `values[p]` belongs to column `cols[p]`, a DOF counted from the start of the
// island. Both empty means a row of zeros.
struct Row {
    std::vector<std::size_t> cols;
    std::vector<float> values;
};

struct IslandData {
    // Starts with 0 and gains one end per block, so it is one longer than the number of blocks.
    // Blocks of 3 and 2 DOFs give {0, 3, 5} here and {0, 9, 13} in `block_elements`.
    std::vector<std::size_t> block_rows{0};
    std::vector<std::size_t> block_elements{0};
    std::vector<std::size_t> row_to_block;
    // Counted from the start of the DOF's own block, not of the island.
    std::vector<std::size_t> parents;
    std::vector<float> mass;
    std::vector<float> v, acceleration, explicit_force, explicit_acceleration, bias_force;
    std::vector<Row> uni_rows, eq_rows;
    // One entry per unilateral row, as in the arrays of the next line and in `lambda`. A friction
    // row names its normal by its index in these arrays.
    std::vector<sv::UnilateralRowKind> kinds;
    std::vector<float> bounciness, position_error, scale, add, lower, upper;
    std::vector<float> eq_position_error, eq_scale, eq_add;
    // Starting impulses on the way in; a solver working on `system` replaces them with its
    // results.
    std::vector<float> lambda, eq_lambda;
    /// Per-DOF joint damping rates; empty for an island without joint damping.
    std::vector<float> joint_damping;
    sv::SolverOptions options{.max_iterations = 50, .relaxation = 1.0f, .tolerance = 1e-6f};
    float dt = 0.01f;

    // Filled by `system`.
    algebra_sparse::CsrMatrixSet uni_set, eq_set;

    // `add_block` pushes one velocity per DOF, so their count is the island's size.
    std::size_t n() const { return v.size(); }

    /// A dense SPD block of size m (a chain tree: every earlier DOF is an ancestor).
    void add_block(std::size_t m, std::mt19937& rng) {
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        Eigen::MatrixXf b(m, m);
        for (auto& x : b.reshaped()) x = u(rng);
        const Eigen::MatrixXf block = b.transpose() * b + Eigen::MatrixXf::Identity(m, m) * 0.5f;
        // Read before the new end is pushed below, when the last entry is still the first row of
        // this block.
        const std::size_t r0 = block_rows.back();
        for (std::size_t j = 0; j < m; ++j) parents.push_back(j == 0 ? algebra_sparse::kNoParent : j - 1);
        mass.insert(mass.end(), block.data(), block.data() + m * m);
        block_rows.push_back(r0 + m);
        block_elements.push_back(block_elements.back() + m * m);
        for (std::size_t j = 0; j < m; ++j) {
            // The end of this block is already in `block_rows`: for the first block the size is 2,
            // which gives index 0.
            row_to_block.push_back(block_rows.size() - 2);
            v.push_back(u(rng));
            acceleration.push_back(0.0f);
            explicit_force.push_back(u(rng));
            explicit_acceleration.push_back(0.1f * u(rng));
            bias_force.push_back(u(rng));
        }
    }

    // Draws distinct columns by shuffling the DOFs and keeping the first few, then puts them in
    // ascending order. Asking for more entries than there are DOFs gives a full row.
    static Row random_row(std::size_t n, std::size_t entries, std::mt19937& rng) {
        // Magnitudes stay between 0.2 and 1, with the sign drawn apart, so no chosen entry comes
        // out near zero.
        std::uniform_real_distribution<float> u(0.2f, 1.0f);
        std::vector<std::size_t> all(n);
        for (std::size_t i = 0; i < n; ++i) all[i] = i;
        std::shuffle(all.begin(), all.end(), rng);
        all.resize(std::min(entries, n));
        std::sort(all.begin(), all.end());
        Row row;
        for (std::size_t c : all) {
            row.cols.push_back(c);
            row.values.push_back(rng() % 2 ? u(rng) : -u(rng));
        }
        return row;
    }

    // Pushes to each per-row array once, which keeps them aligned. `reg` goes to `add`, the
    // regularisation of the row, and `warm` is its starting impulse.
    void add_unilateral(Row row, sv::UnilateralRowKind kind, float lo, float hi, float pe, float reg, float bounce = 0.0f,
                        float warm = 0.0f) {
        uni_rows.push_back(std::move(row));
        kinds.push_back(kind);
        bounciness.push_back(bounce);
        position_error.push_back(pe);
        scale.push_back(1.0f);
        add.push_back(reg);
        lower.push_back(lo);
        upper.push_back(hi);
        lambda.push_back(warm);
    }

    void add_equality(Row row, float pe, float reg, float warm = 0.0f) {
        eq_rows.push_back(std::move(row));
        eq_position_error.push_back(pe);
        eq_scale.push_back(1.0f);
        eq_add.push_back(reg);
        eq_lambda.push_back(warm);
    }

    static void fill(algebra_sparse::CsrMatrixSet& set, const std::vector<Row>& rows, std::size_t n) {
        // Makes refilling possible: without it a second call to `system` would append the rows
        // again.
        set.clear();
        algebra_sparse::CsrMatrixBuilder builder(set, n);
        for (const Row& r : rows) {
            if (r.cols.empty()) {
                // An empty row still has to take its place, or the rows after it would no longer
                // match their bounds and impulses.
                builder.push_empty_row();
                continue;
            }
            auto b = builder.row(1e-10f);
            for (std::size_t p = 0; p < r.cols.size(); ++p) b.push(r.cols[p], r.values[p]);
        }
    }

    /// A system over this island's own arrays (the back end overwrites mass,
    /// parents, velocities and impulses).
    sv::ImpulseDynamicSystem system(vorrik_utils::mem::ObjectPools& pool) {
        fill(uni_set, uni_rows, n());
        fill(eq_set, eq_rows, n());
        std::optional<sv::ConstraintsView> constraints;
        // An island without rows passes no constraints at all, rather than a view of two empty
        // sets.
        if (!uni_rows.empty() || !eq_rows.empty()) {
            constraints = sv::ConstraintsView{
                {uni_set.view(0), kinds, bounciness, position_error, scale, add, lower, upper},
                {eq_set.view(0), eq_position_error, eq_scale, eq_add}};
        }
        // The system refers to this island's vectors. The island must outlive it, and adding
        // blocks or rows meanwhile could move the storage it points to.
        return sv::ImpulseDynamicSystem{
            .joint_damping = joint_damping.empty() ? std::nullopt : std::optional<std::span<const float>>(joint_damping),
            .options = options,
            .mass_matrix = {mass, block_rows, block_elements, row_to_block},
            .elimination_parents = parents,
            .damping = {},
            .pool = pool,
            .bias_force = bias_force,
            .constraints = constraints,
            .v = v,
            .acceleration = acceleration,
            .explicit_force = explicit_force,
            .explicit_acceleration = explicit_acceleration,
            .lambda = lambda,
            .eq_lambda = eq_lambda,
            .dt = dt,
        };
    }

    /// The undamped mass matrix as a dense n x n matrix.
    Eigen::MatrixXf dense_mass() const {
        // Reads `mass` as it is now, so call it before a solver has overwritten the array.
        Eigen::MatrixXf m = Eigen::MatrixXf::Zero(n(), n());
        for (std::size_t k = 0; k + 1 < block_rows.size(); ++k) {
            const std::size_t r0 = block_rows[k], s = block_rows[k + 1] - r0;
            m.block(r0, r0, s, s) = Eigen::Map<const Eigen::MatrixXf>(mass.data() + block_elements[k], s, s);
        }
        return m;
    }

    /// Appends this island to an islanded system through the writers.
    void append_to(im::IslandedDynamicSystem& s) const {
        im::IslandPartition part;
        // The island starts where the last partition ends. The per-DOF and mass arrays of `s` are
        // written by index below, so the caller must have sized them for this island already.
        part.dof_offset = s.partitions.empty() ? 0 : s.partitions.back().dof_offset + s.partitions.back().num_dofs;
        part.num_dofs = n();
        // Counts entries of the offset array, not groups. Each island brings its own leading 0, so
        // after one island of 2 groups the next starts at 3.
        part.massgroup_offset = s.block_row_offsets.size();
        part.num_massgroups = block_rows.size() - 1;
        part.mass_element_offset = s.partitions.empty()
                                       ? 0
                                       : s.partitions.back().mass_element_offset + s.partitions.back().num_mass_elements;
        part.num_mass_elements = mass.size();
        // Taken before the writers run, while the count still covers just the earlier islands.
        part.unilateral_row_offset = s.lambda.size();
        part.equality_row_offset = s.eq_lambda.size();
        const std::size_t d0 = part.dof_offset;
        for (std::size_t j = 0; j < n(); ++j) {
            s.v[d0 + j] = v[j];
            s.explicit_force[d0 + j] = explicit_force[j];
            s.explicit_acceleration[d0 + j] = explicit_acceleration[j];
            s.bias_force[d0 + j] = bias_force[j];
            s.elimination_parents[d0 + j] = parents[j];
        }
        std::copy(mass.begin(), mass.end(), s.mass_matrix.begin() + std::ptrdiff_t(part.mass_element_offset));
        s.block_row_offsets.insert(s.block_row_offsets.end(), block_rows.begin(), block_rows.end());
        s.block_element_offsets.insert(s.block_element_offsets.end(), block_elements.begin(), block_elements.end());

        // Leads from a DOF of the system back to one of this island. With d0 = 5, local DOF 2 is 7
        // outside and `dof_map[7]` is 2. DOFs of other islands stay at 0, and no row below uses
        // them.
        std::vector<std::size_t> dof_map(s.v.size(), 0);
        for (std::size_t j = 0; j < n(); ++j) dof_map[d0 + j] = j;
        std::vector<std::size_t> world(n());
        auto world_row = [&](const Row& r) {
            // One buffer serves all rows, so a row has to be pushed before the next one is built.
            world.clear();
            for (std::size_t c : r.cols) world.push_back(d0 + c);
            return im::ConstraintRow{world, r.values};
        };
        {
            const im::RowOrder row_map({}, part.unilateral_row_offset + uni_rows.size());
            im::IslandUnilateralConstraintsWriter w(s, dof_map, n(), row_map, part.unilateral_row_offset);
            for (std::size_t i = 0; i < uni_rows.size(); ++i) {
                im::UnilateralForceParams p{std::nullopt, bounciness[i], scale[i], add[i], position_error[i], lower[i], upper[i]};
                // The normal's index is shifted from the island's numbering to the system's: with
                // 6 rows ahead, normal 3 becomes 9.
                if (kinds[i].is_tangent()) {
                    p.tangent_friction = im::TangentFriction{
                        static_cast<std::uint32_t>(part.unilateral_row_offset + kinds[i].normal_jacobi_index),
                        kinds[i].friction};
                }
                im::ConstraintRow row = world_row(uni_rows[i]);
                row.impulse = lambda[i];
                w.push(row, p);
            }
            part.num_unilateral_rows = w.num_rows();
        }
        {
            im::IslandEqualityConstraintsWriter w(s, dof_map, n());
            for (std::size_t i = 0; i < eq_rows.size(); ++i) {
                im::ConstraintRow row = world_row(eq_rows[i]);
                row.impulse = eq_lambda[i];
                w.push(row, {eq_scale[i], eq_add[i], eq_position_error[i]});
            }
            part.num_equality_rows = w.num_rows();
        }
        part.damping_force_offset = s.damping.size();
        // Comes last, because the offsets above are worked out from the partition that was at the
        // back.
        s.partitions.push_back(part);
    }
};

/// An island of `groups` mass groups with contacts (normal + two friction
/// rows), box-bounded limit rows and equality rows, all regularised so that
/// the solution is unique.
inline IslandData random_island(unsigned seed, std::vector<std::size_t> groups, std::size_t contacts,
                                std::size_t limits, std::size_t equalities) {
    // All draws come from this one generator, so an extra draw anywhere changes everything that
    // follows it for the same seed.
    std::mt19937 rng(seed);
    IslandData d;
    for (std::size_t m : groups) d.add_block(m, rng);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const std::size_t n = d.n();
    for (std::size_t c = 0; c < contacts; ++c) {
        // Read before the push, this is the index the normal row is about to get: 0 for the first
        // contact, 3 for the second.
        const std::size_t normal = d.uni_rows.size();
        d.add_unilateral(IslandData::random_row(n, 3, rng), sv::UnilateralRowKind::normal(), 0.0f, kBig,
                         -0.5f * u(rng), 0.05f, 0.2f * u(rng), u(rng));
        for (int t = 0; t < 2; ++t) {
            // The bounds are passed as 0 because friction is limited by the normal's impulse, not
            // by a fixed box: with coefficient 0.5, a normal impulse of 0.8 allows -0.4 to 0.4.
            d.add_unilateral(IslandData::random_row(n, 3, rng), sv::UnilateralRowKind::coulomb_tangent(normal, 0.5f),
                             0.0f, 0.0f, 0.2f * (u(rng) - 0.5f), 0.05f);
        }
    }
    for (std::size_t l = 0; l < limits; ++l) {
        // Shares the normal kind with contacts but has a finite box reaching below zero, so its
        // impulse may take either sign.
        d.add_unilateral(IslandData::random_row(n, 2, rng), sv::UnilateralRowKind::normal(), -0.3f, 0.4f,
                         u(rng) - 0.5f, 0.05f);
    }
    for (std::size_t e = 0; e < equalities; ++e) {
        d.add_equality(IslandData::random_row(n, 3, rng), 0.3f * (u(rng) - 0.5f), 0.05f, 0.1f * u(rng));
    }
    return d;
}

}  // namespace solver_test
