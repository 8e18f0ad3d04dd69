/*
 * Checks the sparse side of the solver against small hand-worked patterns and against dense Eigen
 * results. A pattern is recorded by clearing the couplings, marking cliques of DOFs and finishing.
 * Finishing yields the elimination order, the column structure and the slots into which Hessian
 * values are written. The solver tests then size the value buffers, fill the slots, put the
 * right-hand side in the workspace's step and read the solution back from the same place. The
 * remaining tests cover the key-to-slot map, the copied block mass matrix and the pool that keeps
 * workspaces by shape.
 */
#include "rararerud_core/solver/sparse_pattern.hpp"
#include "rararerud_core/solver/sparse_workspace.hpp"

#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace sv = rararerud_core::solver;
namespace as = algebra_sparse;

namespace {

using Edges = std::vector<std::pair<std::size_t, std::size_t>>;

// Records one two-DOF clique per edge. An empty edge list is valid and leaves a purely diagonal
// pattern. The result of finish_pattern, which tells whether the structure was rebuilt, is dropped
// here.
sv::SparsePattern pattern_of(std::size_t n, const Edges& edges) {
    sv::SparsePattern p(n);
    p.clear_couplings();
    for (auto [a, b] : edges) {
        const std::size_t dofs[] = {a, b};
        p.mark_clique(dofs);
    }
    p.finish_pattern();
    return p;
}

}  // namespace

TEST(SparsePattern, OrderingFollowsMinimumDegreeWithTiesToTheLowestDof) {
    // The rows in column_rows are positions in the elimination order, not DOF numbers.
    struct Case {
        const char* name;
        std::size_t n;
        Edges edges;
        std::vector<std::size_t> permutation;
        std::vector<std::vector<std::size_t>> column_rows;
    };
    // In the star, leaves 1, 2 and 3 have degree 1 and the hub 0 has degree 3. Leaves 1 and 2 go
    // first; then 0 and 3 both have degree 1 and the tie goes to 0, giving 1, 2, 0, 3. The hub
    // thus sits at position 2, which is why the first two columns hold {2}.
    const Case cases[] = {
        {"no couplings", 3, {}, {0, 1, 2}, {{}, {}, {}}},
        {"star", 4, {{0, 1}, {0, 2}, {0, 3}}, {1, 2, 0, 3}, {{2}, {2}, {3}, {}}},
        // 4-cycle 0-1-2-3-0: eliminating 0 fills (1, 3).
        {"cycle", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, {0, 1, 2, 3}, {{1, 3}, {2, 3}, {3}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sv::SparsePattern p = pattern_of(c.n, c.edges);
        EXPECT_EQ(p.permutation, c.permutation);
        EXPECT_EQ(p.column_rows, c.column_rows);
        for (std::size_t q = 0; q < c.n; ++q) EXPECT_EQ(p.inverse_permutation[p.permutation[q]], q);
        // Capacity rather than size is compared, so the sets used during elimination must have
        // given their memory back, not merely been emptied.
        for (const auto& set : p.elimination_sets) EXPECT_EQ(set.capacity(), 0u);
    }
}

// Slots run column by column through the lower triangle, with a diagonal slot even for the
// uncoupled DOF 1.
TEST(SparsePattern, HessianSlotsFollowTheDofs) {
    const sv::SparsePattern p = pattern_of(3, {{2, 0}});
    EXPECT_EQ(p.hessian_rows, (std::vector<std::size_t>{0, 2, 1, 2}));
    EXPECT_EQ(p.hessian_columns, (std::vector<std::size_t>{0, 0, 1, 2}));
    // With n = 3 a key is column * 3 + row for these lower-triangle entries: (2, 0) gives 2 and
    // (2, 2) gives 8. Key 1 would be the pair of DOFs 0 and 1, which is not coupled.
    const std::pair<std::uint64_t, std::uint64_t> keys[] = {{0, 0}, {2, 1}, {4, 2}, {8, 3}};
    for (auto [key, slot] : keys) {
        const std::uint64_t* found = p.hessian_slot_map.find(key);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(*found, slot) << key;
    }
    EXPECT_EQ(p.hessian_slot_map.find(1), nullptr);
    // The entry is stored as row 2, column 0, yet asking for (0, 2) finds it, so the caller need
    // not order the two DOFs.
    EXPECT_EQ(p.hessian_slot(0, 2), 1u);
    EXPECT_EQ(test_support::panic_message([&] { p.hessian_slot(1, 2); }),
              "sparse Hessian entry (1, 2) is not in the pattern");
}

TEST(SlotMap, KeepsTheFirstSlotOfAKeyThroughGrowthAndClearingKeepsTheTable) {
    // Keys of a 40 x 40 matrix, far past the first table, in a scattered
    // order; every key is emplaced twice, the second slot ignored.
    sv::SlotMap map;
    std::vector<std::uint64_t> keys;
    for (std::uint64_t i = 0; i < 40; ++i) {
        // j steps by 3 and stays at or below i, so the keys are distinct and the gaps leave pairs
        // that can be looked up as absent. This makes 287 keys.
        for (std::uint64_t j = 0; j <= i; j += 3) keys.push_back(sv::pair_key(i, j, 40));
    }
    std::mt19937 rng(3);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (std::size_t k = 0; k < keys.size(); ++k) map.emplace(keys[k], k);
    for (std::size_t k = 0; k < keys.size(); ++k) map.emplace(keys[k], k + 1000);
    EXPECT_EQ(map.size(), keys.size());
    // The table stays at most half full: 287 keys need a capacity of at least 574.
    EXPECT_GE(map.capacity(), 2 * keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::uint64_t* slot = map.find(keys[k]);
        ASSERT_NE(slot, nullptr) << keys[k];
        EXPECT_EQ(*slot, k) << keys[k];
    }
    // Column 1 is not a multiple of 3, so this key was never emplaced although its row was used.
    EXPECT_EQ(map.find(sv::pair_key(39, 1, 40)), nullptr);
    const std::size_t capacity = map.capacity();
    map.clear();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.capacity(), capacity);
    EXPECT_EQ(map.find(keys[0]), nullptr);
    // The key had slot 0 before the clear. Getting 7 back shows that the first-slot-wins rule
    // starts afresh and no old entry survives in the kept table.
    map.emplace(keys[0], 7);
    EXPECT_EQ(*map.find(keys[0]), 7u);
}

TEST(SparsePattern, StructureIsRebuiltOnlyWhenTheCouplingsChange) {
    sv::SparsePattern p = pattern_of(4, {{0, 1}, {1, 2}});
    // Records a whole new set of couplings on the same pattern and returns whether finish_pattern
    // had to rebuild the structure.
    const auto record = [&](const Edges& edges) {
        p.clear_couplings();
        for (auto [a, b] : edges) {
            const std::size_t dofs[] = {a, b, a};  // repeated DOF: no self-coupling
            p.mark_clique(dofs);
        }
        return p.finish_pattern();
    };
    // The same two couplings as at construction, in another order and with one repeated: only the
    // resulting set counts, so nothing is rebuilt.
    EXPECT_FALSE(record({{1, 2}, {0, 1}, {0, 1}}));
    EXPECT_TRUE(record({{0, 1}, {1, 3}}));
    EXPECT_EQ(p.cached_adjacency[1], (std::vector<std::size_t>{0, 3}));
    EXPECT_FALSE(record({{0, 1}, {1, 3}}));
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j : p.adjacency[i]) EXPECT_NE(i, j);
    }
    // Valid DOFs are 0 to 3, so 4 is the first index past the end.
    const std::size_t bad[] = {0, 4};
    EXPECT_EQ(test_support::panic_message([&] { p.mark_clique(bad); }), "Matrix index out of bounds.");
}

namespace {

// A workspace over a random sparse SPD matrix of n DOFs with the given couplings.
struct SparseSystem {
    sv::SparseWorkspace ws;
    Eigen::MatrixXf dense;

    // Diagonal values lie in [3, 5) and couplings are at most 1 in size, so positive definiteness
    // relies on few couplings per DOF; the ladder below has at most three. A repeated edge would
    // keep its last value, since the dense entry is assigned, not summed.
    SparseSystem(std::size_t n, const Edges& edges, unsigned seed) : ws(n, 0, 0), dense(Eigen::MatrixXf::Zero(n, n)) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        ws.pattern.clear_couplings();
        for (auto [a, b] : edges) {
            const std::size_t dofs[] = {a, b};
            ws.pattern.mark_clique(dofs);
            const float x = u(rng);
            dense(Eigen::Index(a), Eigen::Index(b)) = dense(Eigen::Index(b), Eigen::Index(a)) = x;
        }
        ws.pattern.finish_pattern();
        // Must follow finish_pattern, as the number of values comes from the pattern, and precede
        // load, which loops over the sized buffer.
        ws.size_values();
        for (std::size_t i = 0; i < n; ++i) dense(Eigen::Index(i), Eigen::Index(i)) = 4.0f + u(rng);
        load();
    }

    // Copies the dense entries into their slots. Call it again after changing the dense matrix,
    // because the solver reads only the workspace.
    void load() {
        for (std::size_t k = 0; k < ws.hessian_values.size(); ++k) {
            ws.hessian_values[k] =
                dense(Eigen::Index(ws.pattern.hessian_rows[k]), Eigen::Index(ws.pattern.hessian_columns[k]));
        }
    }

    // The step buffer is not resized, so b must not be longer than the number of DOFs. A
    // successful solve overwrites it with the solution, so it must be set again before the next
    // solve.
    void set_step(const Eigen::VectorXf& b) { std::copy(b.data(), b.data() + b.size(), ws.step.begin()); }
    Eigen::VectorXf step() const {
        return Eigen::Map<const Eigen::VectorXf>(ws.step.data(), Eigen::Index(ws.step.size()));
    }
};

}  // namespace

TEST(SparseCholesky, SolvesLikeADenseFactorisationAndReusesItsFactor) {
    // A ladder with rungs: fill appears during elimination.
    Edges edges;
    const std::size_t n = 12;
    // Rails join i to i + 2 and rungs join 0-1, 2-3 and so on. Writing i + 2 < n avoids the
    // unsigned wrap that n - 2 would have for small n.
    for (std::size_t i = 0; i + 2 < n; ++i) edges.push_back({i, i + 2});
    for (std::size_t i = 0; i + 1 < n; i += 2) edges.push_back({i, i + 1});
    SparseSystem s(n, edges, 3);
    const Eigen::VectorXf b = Eigen::VectorXf::LinSpaced(Eigen::Index(n), -2.0f, 1.0f);
    const Eigen::VectorXf expected = s.dense.llt().solve(b);
    s.set_step(b);
    ASSERT_TRUE(sv::solve_sparse_cholesky(s.ws));
    EXPECT_LT((s.step() - expected).cwiseAbs().maxCoeff(), 1e-5f);
    EXPECT_TRUE(s.ws.factor_valid);
    // Unchanged values: the factor is reused (a poisoned factor would show).
    const std::vector<float> factor = s.ws.factor_values;
    s.set_step(b);
    ASSERT_TRUE(sv::solve_sparse_cholesky(s.ws));
    EXPECT_LT((s.step() - expected).cwiseAbs().maxCoeff(), 1e-5f);
    EXPECT_EQ(s.ws.factor_values, factor);
    // Changed values are factored anew.
    s.dense *= 2.0f;
    s.load();
    s.set_step(b);
    ASSERT_TRUE(sv::solve_sparse_cholesky(s.ws));
    // Doubling the matrix halves the solution for the same b, so a stale factor would give twice
    // the expected values.
    EXPECT_LT((s.step() - expected * 0.5f).cwiseAbs().maxCoeff(), 1e-5f);
}

TEST(SparseCholesky, SolvesRandomSparseSpdSystemsToRoundOff) {
    // H = diag(d) + sum of w a a^T over random rows of a few DOFs, the shape
    // the Newton Hessian has. A backward stable factorisation leaves a
    // residual below a few float epsilons relative to |H| |x| + |b|.
    const double eps = std::numeric_limits<float>::epsilon();
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        const std::size_t n = std::size_t(1) + rng() % 150;
        // Zero rows is possible and leaves a diagonal system; n = 1 is covered as well.
        const std::size_t rows = rng() % (2 * n + 1);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << n << " DOFs, " << rows << " rows");
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::vector<std::vector<as::SparseIndex>> cols(rows);
        std::vector<std::vector<float>> values(rows);
        std::vector<float> weights(rows);
        sv::SparseWorkspace ws(n, 0, 0);
        ws.pattern.clear_couplings();
        for (std::size_t r = 0; r < rows; ++r) {
            const std::size_t entries = 1 + rng() % std::min<std::size_t>(n, 6);
            for (std::size_t e = 0; e < entries; ++e) cols[r].push_back(rng() % n);
            std::sort(cols[r].begin(), cols[r].end());
            // Duplicate columns are merged before the values are drawn, so 5, 2, 5 becomes 2, 5
            // with two values and the lengths match.
            cols[r].erase(std::unique(cols[r].begin(), cols[r].end()), cols[r].end());
            for (std::size_t e = 0; e < cols[r].size(); ++e) values[r].push_back(u(rng));
            // Weights spread from 0.01 to 100, which makes the rows differ strongly in scale.
            weights[r] = std::pow(10.0f, 2.0f * u(rng));
            // Marking the whole row as a clique gives each pair of its columns a slot, which
            // add_sparse_rank_one needs later.
            ws.pattern.mark_clique(cols[r]);
        }
        ws.pattern.finish_pattern();
        ws.size_values();
        // Sorting the permutation must give 0 to n - 1, which shows that no DOF is lost or
        // eliminated twice.
        std::vector<std::size_t> order = ws.pattern.permutation;
        std::sort(order.begin(), order.end());
        for (std::size_t q = 0; q < n; ++q) ASSERT_EQ(order[q], q);

        Eigen::MatrixXd h = Eigen::MatrixXd::Zero(Eigen::Index(n), Eigen::Index(n));
        for (std::size_t i = 0; i < n; ++i) {
            // d lies in [0.1, 1.1), so the sum with the positively weighted rows is positive
            // definite even where no row touches a DOF. The diagonal is assigned before the rows
            // are added, as assigning later would wipe their contributions.
            const float d = 0.1f + 0.5f * (u(rng) + 1.0f);
            ws.hessian_values[ws.pattern.hessian_slot(i, i)] = d;
            h(Eigen::Index(i), Eigen::Index(i)) = d;
        }
        for (std::size_t r = 0; r < rows; ++r) {
            sv::add_sparse_rank_one(ws.pattern, ws.hessian_values, {cols[r], values[r]}, weights[r]);
            for (std::size_t a = 0; a < cols[r].size(); ++a) {
                for (std::size_t b = 0; b < cols[r].size(); ++b) {
                    h(Eigen::Index(cols[r][a]), Eigen::Index(cols[r][b])) +=
                        double(weights[r]) * values[r][a] * values[r][b];
                }
            }
        }
        Eigen::VectorXd b(n);
        for (std::size_t i = 0; i < n; ++i) {
            b(Eigen::Index(i)) = u(rng);
            ws.step[i] = float(b(Eigen::Index(i)));
        }
        ASSERT_TRUE(sv::solve_sparse_cholesky(ws));
        Eigen::VectorXd x(n);
        for (std::size_t i = 0; i < n; ++i) x(Eigen::Index(i)) = ws.step[i];
        // The largest absolute row sum of H times the largest |x|, plus the largest |b|. The
        // residual is computed in double so that its own rounding does not hide the float solver's
        // error.
        const double scale =
            h.cwiseAbs().rowwise().sum().maxCoeff() * x.cwiseAbs().maxCoeff() + b.cwiseAbs().maxCoeff();
        EXPECT_LT((b - h * x).cwiseAbs().maxCoeff() / scale, 4.0 * eps);
    }
}

TEST(SparseCholesky, BadPivotFailsAndIsFactoredAgainNextTime) {
    // Infinity is positive but must fail too, so a pivot has to be finite as well as greater than
    // zero.
    for (float pivot : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SparseSystem s(3, {}, 1);
        s.ws.hessian_values[s.ws.pattern.hessian_slot(1, 1)] = pivot;
        s.set_step(Eigen::Vector3f(1, 2, 3));
        EXPECT_FALSE(sv::solve_sparse_cholesky(s.ws)) << pivot;
        EXPECT_FALSE(s.ws.factor_valid);
        EXPECT_EQ(s.step(), Eigen::Vector3f(1, 2, 3));  // right-hand side untouched
        s.ws.hessian_values[s.ws.pattern.hessian_slot(1, 1)] = 4.0f;
        // The right-hand side is not set again: the failed solve left 1, 2, 3 in place, and the
        // repaired pivot gives 2 / 4 = 0.5 for DOF 1.
        EXPECT_TRUE(sv::solve_sparse_cholesky(s.ws));
        EXPECT_FLOAT_EQ(s.step()[1], 0.5f);
    }
}

TEST(SparseCholesky, RankOneAddsThroughTheSlotMap) {
    sv::SparsePattern p = pattern_of(3, {{0, 2}});
    std::vector<float> values(p.hessian_rows.size(), 0.0f);
    const std::vector<as::SparseIndex> cols{0, 2};
    const std::vector<float> row{2.0f, -1.0f};
    sv::add_sparse_rank_one(p, values, {cols, row}, 0.0f);
    EXPECT_EQ(values, (std::vector<float>{0, 0, 0, 0}));
    sv::add_sparse_rank_one(p, values, {cols, row}, 3.0f);
    // 3 * 2 * 2 = 12 at (0, 0), 3 * 2 * -1 = -6 at (2, 0) and 3 * 1 = 3 at (2, 2). The slot of (1,
    // 1) lies between them and stays 0.
    EXPECT_EQ(values, (std::vector<float>{12, -6, 0, 3}));
    const std::vector<as::SparseIndex> one{1};
    const std::vector<float> three{3.0f};
    sv::add_sparse_rank_one(p, values, {one, three}, 0.5f);
    EXPECT_EQ(values[p.hessian_slot(1, 1)], 4.5f);
}

TEST(EffectiveMassSnapshot, CopiesValuesAndRebuildsStructureWhenBlockSizesChange) {
    sv::EffectiveMassSnapshot snap;
    const std::vector<float> values(13, 1.0f);
    // Both layouts have 5 rows and 13 values (4 + 9 or 9 + 4), so totals alone cannot reveal the
    // change; the row offsets must be compared.
    const std::vector<std::size_t> rows23{0, 2, 5}, rows32{0, 3, 5}, none{0};
    snap.assign({values, rows23, {}, {}});
    EXPECT_EQ(snap.block_element_offsets, (std::vector<std::size_t>{0, 4, 13}));
    EXPECT_EQ(snap.row_to_block, (std::vector<std::size_t>{0, 0, 1, 1, 1}));
    snap.assign({values, rows32, {}, {}});
    EXPECT_EQ(snap.block_sizes, (std::vector<std::size_t>{3, 2}));
    EXPECT_EQ(snap.block_element_offsets, (std::vector<std::size_t>{0, 9, 13}));
    EXPECT_EQ(snap.row_to_block, (std::vector<std::size_t>{0, 0, 0, 1, 1}));
    snap.assign({{}, none, {}, {}});
    EXPECT_EQ(snap.block_row_offsets, (std::vector<std::size_t>{0}));
    EXPECT_EQ(snap.block_element_offsets, (std::vector<std::size_t>{0}));
    EXPECT_TRUE(snap.row_to_block.empty());

    // Blocks [2] and [[1, 2], [3, 4]] (column-major 1, 3, 2, 4).
    snap.assign({std::vector<float>{2, 1, 3, 2, 4}, std::vector<std::size_t>{0, 1, 3}, {}, {}});
    std::vector<float> y(3);
    // The rows give 2 * 1 = 2, 1 * 1 + 2 * 2 = 5 and 3 * 1 + 4 * 2 = 11. Reading the second block
    // row by row would give 7 and 10 instead.
    sv::multiply_effective_mass(snap.view(), std::vector<float>{1, 1, 2}, y);
    EXPECT_EQ(y, (std::vector<float>{2, 5, 11}));
}

TEST(SparseWorkspacePool, ShapesKeepTheirWorkspacesAndTrimmingEvictsOversizedOnes) {
    sv::SparseWorkspacePool pool;
    sv::SparseWorkspace& a = pool.workspace(4, 1, 2);
    sv::SparseWorkspace& b = pool.workspace(5, 0, 3);
    // Creating the second workspace must not move the first, since callers hold references to
    // them.
    EXPECT_EQ(&pool.workspace(4, 1, 2), &a);
    EXPECT_EQ(&pool.workspace(5, 0, 3), &b);
    EXPECT_EQ(pool.entries().size(), 2u);
    // The use counter advances with each request: the first shape was asked for in calls 1 and 3,
    // the second in calls 2 and 4.
    EXPECT_EQ(pool.entries()[0].last_used, 3u);
    EXPECT_EQ(pool.entries()[1].last_used, 4u);
    pool.trim_retained();
    EXPECT_EQ(pool.retained_total(), a.retained_bytes() + b.retained_bytes());
    // A workspace grown beyond 64 MiB during its solve: the older entry goes
    // first, then the oversized one itself.
    b.hessian_values.reserve(17 * 1024 * 1024);
    pool.trim_retained();
    EXPECT_TRUE(pool.entries().empty());
    EXPECT_EQ(pool.retained_total(), 0u);
}
