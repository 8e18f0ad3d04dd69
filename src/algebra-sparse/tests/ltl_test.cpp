#include "algebra_sparse/ltl.hpp"

#include <Eigen/Dense>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vorrik_utils/error.hpp>

#include <limits>
#include <random>
#include <vector>

namespace as = algebra_sparse;
constexpr std::size_t kNone = as::kNoParent;

namespace {

as::TreePaths paths(const std::vector<std::size_t>& parents) {
    as::TreePaths tree;
    tree.rebuild(parents);
    return tree;
}

as::DenseMatrixMut map(Eigen::MatrixXf& m) {
    return as::DenseMatrixMut(m.data(), m.rows(), m.cols(), Eigen::OuterStride<>(m.rows()));
}

// A symmetric positive-definite matrix that is non-zero only on the diagonal
// and at (row, ancestor) positions of the tree: the mass matrix of a chain or
// tree of bodies has this structure.
Eigen::MatrixXf tree_spd(const std::vector<std::size_t>& parents, unsigned seed) {
    const auto n = static_cast<Eigen::Index>(parents.size());
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // L^T L with L supported on the tree gives exactly that pattern.
    Eigen::MatrixXf l = Eigen::MatrixXf::Zero(n, n);
    for (Eigen::Index k = 0; k < n; ++k) {
        l(k, k) = 1.0f + 0.5f * std::abs(u(rng));
        for (std::size_t a = parents[static_cast<std::size_t>(k)]; a != kNone; a = parents[a]) {
            l(k, static_cast<Eigen::Index>(a)) = u(rng);
        }
    }
    return l.transpose() * l;
}

bool is_ancestor_or_self(const std::vector<std::size_t>& parents, std::size_t a, std::size_t k) {
    for (std::size_t x = k; x != kNone; x = parents[x]) {
        if (x == a) return true;
    }
    return false;
}

}  // namespace

TEST(Ltl, OneByOne) {
    Eigen::MatrixXf h(1, 1);
    h << 4.0f;
    const as::TreePaths tree = paths({kNone});
    auto result = as::ltl(map(h), tree);
    auto& f = std::get<as::LtlFactorization>(result);
    EXPECT_EQ(h(0, 0), 2.0f);
    std::vector<float> b{8.0f};
    f.solve_in_place(b);
    EXPECT_EQ(b[0], 2.0f);
    Eigen::MatrixXf inv(1, 1);
    f.inverse_to(inv);
    EXPECT_EQ(inv(0, 0), 0.25f);
}

TEST(Ltl, DiagonalBlockIsElementwiseSqrt) {
    Eigen::MatrixXf h = Eigen::Vector3f(4, 9, 16).asDiagonal();
    const as::TreePaths tree = paths({kNone, kNone, kNone});
    auto result = as::ltl(map(h), tree);
    const auto& f = std::get<as::LtlFactorization>(result);
    EXPECT_EQ(h.diagonal(), Eigen::Vector3f(2, 3, 4));
    std::vector<float> b{8, 9, 32};
    f.solve_in_place(b);
    EXPECT_EQ(b, (std::vector<float>{2, 1, 2}));
}

TEST(Ltl, InvertsTreeStructuredMassMatrices) {
    const std::vector<std::vector<std::size_t>> trees = {
        {kNone, 0, 1},                          // chain
        {kNone, 0, 1, 1, 0, 4, kNone, 6},       // branching tree and a second root
        {kNone, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9},  // long chain
    };
    unsigned seed = 1;
    // Both factorisations: zeros above the diagonal, or L^T kept there for the solves.
    for (const auto& [parents, keep_transpose] : {std::pair{trees[0], false}, {trees[1], false}, {trees[2], false},
                                                  {trees[0], true}, {trees[1], true}, {trees[2], true}}) {
        SCOPED_TRACE(keep_transpose ? "keeping L^T" : "clearing the upper triangle");
        const auto n = static_cast<Eigen::Index>(parents.size());
        const Eigen::MatrixXf h = tree_spd(parents, seed++);
        const Eigen::MatrixXd reference_inverse = h.cast<double>().inverse();

        Eigen::MatrixXf work(n, n);
        work.setConstant(std::numeric_limits<float>::quiet_NaN());  // off-tree garbage is never read
        const as::TreePaths tree = paths(parents);
        as::copy_matrix(tree, h, work, true);
        auto result = keep_transpose ? as::ltl_keeping_transpose(map(work), tree) : as::ltl(map(work), tree);
        auto& f = std::get<as::LtlFactorization>(result);
        for (Eigen::Index r = 0; r < n; ++r) {
            for (Eigen::Index c = r + 1; c < n; ++c) {
                const bool on_tree = is_ancestor_or_self(parents, std::size_t(r), std::size_t(c));
                EXPECT_EQ(work(r, c), keep_transpose && on_tree ? work(c, r) : 0.0f) << r << "," << c;
            }
        }

        // L^T L reproduces H everywhere (off-tree elements are zero in both).
        Eigen::MatrixXf l = Eigen::MatrixXf::Zero(n, n);  // only tree positions hold L
        for (Eigen::Index r = 0; r < n; ++r) {
            for (Eigen::Index c = 0; c <= r; ++c) {
                if (is_ancestor_or_self(parents, std::size_t(c), std::size_t(r))) l(r, c) = work(r, c);
            }
        }
        for (Eigen::Index r = 0; r < n; ++r) {
            for (Eigen::Index c = 0; c < n; ++c) {
                if (!is_ancestor_or_self(parents, std::size_t(c), std::size_t(r))) continue;
                EXPECT_NEAR((l.transpose() * l)(r, c), h(r, c), 1e-5f) << r << "," << c;
            }
        }

        Eigen::VectorXf x_expected = Eigen::VectorXf::LinSpaced(n, -1.0f, 2.0f);
        Eigen::VectorXf b = h * x_expected;
        f.solve_in_place(std::span<float>(b.data(), std::size_t(n)));
        EXPECT_LT((b - x_expected).norm(), 1e-4f);

        // Rows J through the first half give J H^-1 J^T as their Gram
        // matrix, all rows at once as one row at a time; the second half
        // finishes a row's solve.
        Eigen::MatrixXf j = Eigen::MatrixXf::Zero(3, n);
        j(0, n - 1) = 1.0f;
        j(1, 0) = -2.0f;
        j.row(2) = Eigen::VectorXf::LinSpaced(n, 0.5f, -1.0f).transpose();
        Eigen::MatrixXf y = j;
        f.solve_transposed_rows_in_place(map(y));
        for (Eigen::Index r = 0; r < 3; ++r) {
            Eigen::VectorXf row = j.row(r).transpose();
            f.solve_transposed_in_place(std::span<float>(row.data(), std::size_t(n)));
            EXPECT_LT((row - y.row(r).transpose()).cwiseAbs().maxCoeff(), 1e-6f);
            f.solve_factor_in_place(std::span<float>(row.data(), std::size_t(n)));
            const Eigen::VectorXd expected = reference_inverse * j.row(r).transpose().cast<double>();
            EXPECT_LT((row.cast<double>() - expected).norm(), 1e-5 * expected.norm());
        }
        // A row zero past its head comes out of the head's solve exactly as
        // out of the whole one.
        for (Eigen::Index head = 1; head <= n; ++head) {
            Eigen::VectorXf row = Eigen::VectorXf::Zero(n);
            row.head(head) = j.row(2).head(head).transpose();
            Eigen::VectorXf whole = row;
            f.solve_transposed_in_place(std::span<float>(whole.data(), std::size_t(n)));
            f.solve_transposed_head_in_place(std::span<float>(row.data(), std::size_t(n)), std::size_t(head));
            for (Eigen::Index c = 0; c < n; ++c) EXPECT_EQ(row[c], whole[c]) << head << "," << c;
        }
        // Thirteen rows, eight, four and then one at a time, each on its own
        // path or zero, in storage with a gap after every column: each comes
        // out exactly as its own solve.
        {
            constexpr Eigen::Index kRows = 13;
            Eigen::MatrixXf many = Eigen::MatrixXf::Zero(kRows, n);
            for (Eigen::Index r = 0; r < kRows; ++r) {
                if (r % 5 == 4) continue;
                many(r, (3 * r) % n) = 0.5f + 0.25f * static_cast<float>(r);
                if (r % 3 == 0) many.row(r) += j.row(2);
            }
            Eigen::MatrixXf storage = Eigen::MatrixXf::Constant(kRows + 3, n, 7.0f);
            storage.topRows(kRows) = many;
            f.solve_transposed_rows_in_place(as::DenseMatrixMut(storage.data(), kRows, n, Eigen::OuterStride<>(kRows + 3)));
            EXPECT_TRUE((storage.bottomRows(3).array() == 7.0f).all());
            for (Eigen::Index r = 0; r < kRows; ++r) {
                Eigen::VectorXf row = many.row(r).transpose();
                f.solve_transposed_in_place(std::span<float>(row.data(), std::size_t(n)));
                for (Eigen::Index c = 0; c < n; ++c) EXPECT_EQ(storage(r, c), row[c]) << r << "," << c;
            }
        }
        // The same rows interleaved entry by entry, two to eight at a time
        // (a row again past three), come out exactly as the rows' own
        // solves; two sides start with the whole row and the lone entry.
        for (const Eigen::Index count : {2, 3, 4, 6, 8}) {
            SCOPED_TRACE(count);
            Eigen::MatrixXf sides(count, n);
            for (Eigen::Index r = 0; r < count; ++r) sides.row(r) = j.row((r + 2) % 3);
            f.solve_transposed_interleaved_in_place(std::span<float>(sides.data(), std::size_t(count * n)),
                                                    std::size_t(count));
            for (Eigen::Index r = 0; r < count; ++r) {
                for (Eigen::Index c = 0; c < n; ++c) EXPECT_EQ(sides(r, c), y((r + 2) % 3, c)) << r << "," << c;
            }
        }
        const Eigen::MatrixXd reference_gram = j.cast<double>() * reference_inverse * j.cast<double>().transpose();
        EXPECT_LT((y.cast<double>() * y.cast<double>().transpose() - reference_gram).cwiseAbs().maxCoeff(),
                  1e-5 * reference_gram.cwiseAbs().maxCoeff());

        Eigen::MatrixXf inv(n, n);
        f.inverse_to(inv);
        EXPECT_LT((inv.cast<double>() - reference_inverse).norm() / reference_inverse.norm(), 1e-5);
        EXPECT_LT((inv * h - Eigen::MatrixXf::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-4f);
    }
}

TEST(Ltl, TreePathsListEveryAncestorNearestFirst) {
    as::TreePaths tree;
    tree.rebuild(std::vector<std::size_t>{kNone, 0, 1, 1, 0, 4, kNone, 6});
    const std::vector<std::vector<std::uint32_t>> expected = {{}, {0}, {1, 0}, {1, 0}, {0}, {4, 0}, {}, {6}};
    ASSERT_EQ(tree.dim(), expected.size());
    for (std::size_t row = 0; row < expected.size(); ++row) {
        const auto listed = tree.ancestors(row);
        EXPECT_EQ(std::vector<std::uint32_t>(listed.begin(), listed.end()), expected[row]) << row;
    }
    // A rebuild reuses the storage for another tree.
    tree.rebuild(std::vector<std::size_t>{kNone, 0});
    EXPECT_EQ(tree.dim(), 2u);
    EXPECT_EQ(tree.ancestors(1)[0], 0u);
    for (const std::vector<std::size_t>& bad : {std::vector<std::size_t>{kNone, 1}, std::vector<std::size_t>{kNone, 2, 0}}) {
        EXPECT_THAT([&] { tree.rebuild(bad); },
                    testing::ThrowsMessage<vorrik_utils::Panic>(testing::HasSubstr("is not below it")));
    }
    // A refused tree leaves nothing behind: the earlier tree is listed anew.
    tree.rebuild(std::vector<std::size_t>{kNone, 0});
    ASSERT_EQ(tree.dim(), 2u);
    EXPECT_EQ(tree.ancestors(1).size(), 1u);
}

TEST(Ltl, ReportsErrors) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const as::TreePaths tree = paths({kNone, 0, 1});
    struct Case {
        float pivot;
        std::size_t row;
    };
    for (const Case c : {Case{0.0f, 1}, Case{-1.0f, 2}, Case{nan, 0}}) {
        Eigen::MatrixXf h = Eigen::Matrix3f::Identity() * 2.0f;
        h(Eigen::Index(c.row), Eigen::Index(c.row)) = c.pivot;
        auto result = as::ltl(map(h), tree);
        ASSERT_TRUE(std::holds_alternative<as::FactorizationError>(result));
        EXPECT_EQ(as::debug(std::get<as::FactorizationError>(result)),
                  "NotPositiveDefinite { row: " + std::to_string(c.row) + ", col: " +
                      std::to_string(c.row) + " }");
    }
    Eigen::MatrixXf h3 = Eigen::Matrix3f::Identity();
    const as::TreePaths short_tree = paths({kNone, 0});
    EXPECT_EQ(as::debug(std::get<as::FactorizationError>(as::ltl(map(h3), short_tree))),
              "DimensionMismatch { expected: 3, found: 2 }");
    Eigen::MatrixXf h23 = Eigen::MatrixXf::Ones(2, 3);
    EXPECT_EQ(as::debug(std::get<as::FactorizationError>(as::ltl(map(h23), short_tree))),
              "NotSquare { nrows: 2, ncols: 3 }");
}
