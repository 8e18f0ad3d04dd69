// Rows that couple strongly are solved together: which rows a block takes,
// and that its solve lands where every row is at a bound or has no velocity
// left, a friction row bounded by its normal's new impulse.

#include "island_fixture.hpp"

#include "rararerud_core/solver/normal_blocks.hpp"

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace st = solver_test;
namespace sv = rararerud_core::solver;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

/// Rows on columns of their own (so that no normal rows share a block), of
/// the kinds given, with `couple` reading `a`.
struct CoupledRows {
    st::IslandData d;
    Eigen::MatrixXd a;
    sv::NormalBlocks blocks;

    CoupledRows(const std::vector<sv::UnilateralRowKind>& kinds, Eigen::MatrixXd matrix) : a(std::move(matrix)) {
        std::mt19937 rng(3);
        d.add_block(kinds.size(), rng);
        for (std::size_t r = 0; r < kinds.size(); ++r) {
            const bool tangent = kinds[r].is_tangent();
            d.add_unilateral(st::Row{{r}, {1.0f}}, kinds[r], tangent ? -kInf : 0.0f, kInf, 0.0f, 0.0f);
        }
        st::IslandData::fill(d.uni_set, d.uni_rows, d.n());
        const sv::UnilateralConstraintsView view{d.uni_set.view(0), d.kinds,  d.bounciness, d.position_error,
                                                 d.scale,           d.add,    d.lower,      d.upper};
        blocks.find(view);
        blocks.couple(view, [&](std::size_t i, std::size_t j) { return float(a(Eigen::Index(i), Eigen::Index(j))); });
    }

    /// The rows of the block row `r` stands in, or none.
    std::vector<std::uint32_t> block_of(std::uint32_t r) const {
        for (std::size_t b = 0; b < blocks.num_blocks(); ++b) {
            const auto rows = blocks.block(b);
            if (std::find(rows.begin(), rows.end(), r) != rows.end()) return {rows.begin(), rows.end()};
        }
        return {};
    }
};

Eigen::MatrixXd symmetric(std::size_t n, const std::vector<std::tuple<int, int, double>>& entries) {
    Eigen::MatrixXd a = Eigen::MatrixXd::Identity(Eigen::Index(n), Eigen::Index(n));
    for (const auto& [i, j, v] : entries) a(i, j) = a(j, i) = v;
    return a;
}

}  // namespace

TEST(CoupledBlocks, JoinTheStrongestPairsFirstAndLinkAFrictionRowToItsNormalInTheBlock) {
    // Two contacts (a normal and its friction row each) and a limit: the two
    // friction rows all but parallel, the first friction row loading its
    // normal, the second normal weakly coupled to the limit.
    const std::vector<sv::UnilateralRowKind> kinds{sv::UnilateralRowKind::normal(),
                                                   sv::UnilateralRowKind::coulomb_tangent(0, 0.8f),
                                                   sv::UnilateralRowKind::normal(),
                                                   sv::UnilateralRowKind::coulomb_tangent(2, 0.6f),
                                                   sv::UnilateralRowKind::normal()};
    // The diagonal unequal, so that the coupling is read over it.
    Eigen::MatrixXd a = symmetric(5, {{1, 3, 0.99 * std::sqrt(2.0 * 3.0)}, {0, 1, 0.5 * std::sqrt(2.0)}, {2, 4, 0.3}});
    a(1, 1) = 2.0;
    a(3, 3) = 3.0;
    const CoupledRows rows(kinds, a);

    ASSERT_EQ(rows.blocks.num_blocks(), 1u);
    EXPECT_EQ(rows.blocks.first_coupled, 0u);
    EXPECT_EQ(rows.block_of(0), (std::vector<std::uint32_t>{0, 1, 3}));
    EXPECT_TRUE(rows.block_of(2).empty());
    EXPECT_TRUE(rows.block_of(4).empty());
    EXPECT_EQ(rows.blocks.role[0], 0u);
    EXPECT_EQ(rows.blocks.role[1], sv::NormalBlocks::kMember);
    EXPECT_EQ(rows.blocks.role[2], sv::NormalBlocks::kAlone);
    // Row 1's normal stands first in the block; row 3's is outside it.
    EXPECT_EQ(rows.blocks.links, (std::vector<std::int8_t>{-1, 0, -1}));
    EXPECT_EQ(rows.blocks.frictions[1], 0.8f);
}

TEST(CoupledBlocks, HoldAtMostEightRows) {
    const std::size_t n = 11;
    Eigen::MatrixXd a = Eigen::MatrixXd::Constant(Eigen::Index(n), Eigen::Index(n), 0.9);
    a.diagonal().setOnes();
    const CoupledRows rows(std::vector<sv::UnilateralRowKind>(n, sv::UnilateralRowKind::normal()), a);
    std::size_t grouped = 0;
    for (std::size_t b = 0; b < rows.blocks.num_blocks(); ++b) {
        EXPECT_LE(rows.blocks.block(b).size(), sv::kMaxBlockRows);
        EXPECT_GE(rows.blocks.block(b).size(), 2u);
        grouped += rows.blocks.block(b).size();
    }
    EXPECT_EQ(grouped, n);
}

// Random blocks of normals, friction rows linked to a normal in the block or
// bounded by one outside it, and limits: the solve ends where every row is
// at a bound with its velocity pushing it there, or inside with none left.
TEST(CoupledBlocks, LandOnTheBlocksSolution) {
    constexpr int kSeeds = 500;
    int unsolved_boxed = 0, unsolved_linked = 0, boxed_blocks = 0, linked_blocks = 0;
    for (int seed = 0; seed < kSeeds; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        const std::size_t k = 2 + std::size_t(seed) % (sv::kMaxBlockRows - 1);
        const auto size = Eigen::Index(k);
        Eigen::MatrixXd b(size, size);
        for (auto& entry : b.reshaped()) entry = u(rng);
        const Eigen::MatrixXd a = b * b.transpose() + 0.05 * Eigen::MatrixXd::Identity(size, size);
        std::vector<float> af(k * k), w0(k), lower(k), upper(k), x(k), friction(k, 0.0f);
        std::vector<std::int8_t> link(k, -1);
        for (std::size_t p = 0; p < k; ++p) {
            for (std::size_t q = 0; q < k; ++q) af[p * k + q] = float(a(Eigen::Index(p), Eigen::Index(q)));
            w0[p] = float(u(rng));
            const int kind = p == 0 ? 0 : int(rng() % 3);
            if (kind == 1) {
                link[p] = 0;  // a friction row of the block's first row
                friction[p] = float(0.5 + 0.5 * std::abs(u(rng)));
            } else if (kind == 2) {
                const float cone = float(std::abs(u(rng)));  // bounded by a normal outside the block
                lower[p] = -cone;
                upper[p] = cone;
            } else {
                lower[p] = 0.0f;
                upper[p] = kInf;
            }
        }
        for (std::size_t p = 0; p < k; ++p) {
            if (link[p] >= 0) {
                lower[p] = -friction[p] * std::max(x[0], 0.0f);
                upper[p] = -lower[p];
            }
            x[p] = std::clamp(float(u(rng)), lower[p], upper[p]);
        }
        const std::vector<float> x0 = x;
        sv::CoupledFactor factor;
        sv::solve_coupled(k, af.data(), w0.data(), lower.data(), upper.data(), x.data(), link.data(), friction.data(),
                          factor);
        // Solved again from the same start, the kept factor gives the same impulses.
        std::vector<float> again = x0;
        sv::solve_coupled(k, af.data(), w0.data(), lower.data(), upper.data(), again.data(), link.data(),
                          friction.data(), factor);
        EXPECT_EQ(again, x) << "seed " << seed;

        bool solved = true;
        for (std::size_t p = 0; p < k; ++p) {
            double w = w0[p];
            for (std::size_t q = 0; q < k; ++q) w += double(af[p * k + q]) * (double(x[q]) - double(x0[q]));
            const double lo = link[p] >= 0 ? -friction[p] * x[std::size_t(link[p])] : lower[p];
            const double hi = link[p] >= 0 ? friction[p] * x[std::size_t(link[p])] : upper[p];
            const double slack = 1e-4 * (1.0 + std::abs(x[p]));
            if (x[p] < lo - slack || x[p] > hi + slack) solved = false;
            const bool at_lower = x[p] <= lo + slack, at_upper = x[p] >= hi - slack;
            const double tolerance = 1e-4;
            if (!at_lower && !at_upper && std::abs(w) > tolerance) solved = false;
            if (at_lower && !at_upper && w < -tolerance) solved = false;
            if (at_upper && !at_lower && w > tolerance) solved = false;
        }
        const bool linked = std::any_of(link.begin(), link.end(), [](std::int8_t l) { return l >= 0; });
        if (!solved) ++(linked ? unsolved_linked : unsolved_boxed);
        ++(linked ? linked_blocks : boxed_blocks);
    }
    // Bounded by boxes the problem is a convex one, solved every time; a
    // friction row bounded by its normal's new impulse may cycle between
    // sets, where the block falls back on its sweeps.
    EXPECT_EQ(unsolved_boxed, 0) << "of " << boxed_blocks;
    EXPECT_LE(unsolved_linked, linked_blocks / 25) << unsolved_linked << " of " << linked_blocks << " not solved";
}
