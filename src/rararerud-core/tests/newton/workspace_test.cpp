#include "rararerud_core/solver/primal_workspace.hpp"

#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <malloc.h>

#include <fstream>
#include <limits>
#include <random>
#include <string>

namespace sv = rararerud_core::solver;

TEST(PrimalWorkspacePool, ByteEstimateFollowsTheBufferSizes) {
    // 4 (2 n^2 + 6 n + ne + nu) + 154 nu + 8 (ne + nu) + 57 n (+ 8 n^2 from 24 DOFs).
    EXPECT_EQ(sv::workspace_byte_estimate(1, 0, 0), 4u * 8 + 57);
    EXPECT_EQ(sv::workspace_byte_estimate(23, 2, 3), 4u * (2 * 529 + 138 + 5) + 154 * 3 + 40 + 57 * 23);
    EXPECT_EQ(sv::workspace_byte_estimate(24, 2, 3), 4u * (2 * 576 + 144 + 5) + 154 * 3 + 40 + 57 * 24 + 8 * 576);
    EXPECT_EQ(sv::workspace_byte_estimate(std::uint64_t(1) << 40, 0, 0), std::numeric_limits<std::uint64_t>::max());
}

TEST(PrimalWorkspacePool, KeysAreFoundAgainAndTheOldestIsEvicted) {
    sv::PrimalWorkspacePool pool;
    sv::CachedPrimalWorkspace& a = pool.workspace(3, 1, 2);
    const std::uint64_t total = pool.retained_total();
    EXPECT_EQ(total, sv::workspace_byte_estimate(3, 1, 2));
    EXPECT_EQ(&pool.workspace(3, 1, 2), &a);
    EXPECT_EQ(pool.retained_total(), total);
    EXPECT_EQ(pool.entries()[0].last_used, 2u);
    pool.workspace(4, 0, 1);
    pool.workspace(3, 1, 2);  // now the (4, 0, 1) entry is the least recently used
    // 2000 DOFs need about 48 MiB: the two small entries fit beside it ...
    pool.workspace(2000, 0, 0);
    EXPECT_EQ(pool.entries().size(), 3u);
    // ... a second such workspace evicts the oldest entries until it fits.
    pool.workspace(2001, 0, 0);
    ASSERT_EQ(pool.entries().size(), 1u);
    EXPECT_EQ(pool.entries()[0].n, 2001u);
    EXPECT_EQ(pool.retained_total(), sv::workspace_byte_estimate(2001, 0, 0));
    EXPECT_EQ(test_support::panic_message([&] { pool.workspace(0, 1, 1); }), "assertion failed: num_dof > 0");
}

TEST(PrimalWorkspacePool, EvictedEntryIsReplacedByTheLastOne) {
    sv::PrimalWorkspacePool pool;
    pool.workspace(1000, 0, 0);  // about 16 MB each: four fit in 64 MiB
    pool.workspace(1001, 0, 0);
    pool.workspace(1002, 0, 0);
    pool.workspace(1003, 0, 0);
    pool.workspace(1000, 0, 0);  // refreshed: 1001 is now the oldest
    pool.workspace(1004, 0, 0);  // 1001 goes, 1003 takes its place
    pool.workspace(1005, 0, 0);  // 1002 goes, 1004 takes its place
    std::vector<std::uint64_t> keys;
    for (const auto& e : pool.entries()) keys.push_back(e.n);
    EXPECT_EQ(keys, (std::vector<std::uint64_t>{1000, 1003, 1004, 1005}));
}

namespace {

/// A memory figure of /proc/self/status ("VmRSS", "VmHWM"), in KiB.
long status_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

/// Sets the peak resident size back to the current one.
bool reset_peak() {
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5";
    clear_refs.flush();
    return clear_refs.good();
}

}  // namespace

TEST(PrimalWorkspacePool, EvictsBeforeCreatingSoThePeakStaysWithinTheBound) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer keeps freed memory resident in its quarantine";
#endif
    // Large buffers are mapped and unmapped one by one, so resident memory
    // follows the workspaces alive.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    sv::PrimalWorkspacePool pool;
    for (std::size_t n = 1000; n < 1004; ++n) pool.workspace(n, 0, 0);  // about 16 MB each, 64 MiB in all
    ASSERT_EQ(pool.entries().size(), 4u);
    const long resident = status_kib("VmRSS");
    if (!reset_peak()) GTEST_SKIP() << "the peak resident size cannot be reset here";
    pool.workspace(1004, 0, 0);  // one 16 MB workspace goes, one comes
    const long peak_growth = status_kib("VmHWM") - resident;
    EXPECT_LT(peak_growth, 4 * 1024) << "KiB above the pool's full size while replacing a workspace";
}

namespace {

// A random SPD matrix's lower triangle in the workspace's Hessian.
Eigen::MatrixXf random_spd(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Eigen::MatrixXf b(n, n);
    for (auto& x : b.reshaped()) x = u(rng);
    return b * b.transpose() + Eigen::MatrixXf::Identity(Eigen::Index(n), Eigen::Index(n)) * float(n) * 0.1f;
}

}  // namespace

TEST(PrimalCholesky, SolvesReadingOnlyTheLowerTriangleAndCachesFrom24Dofs) {
    for (std::size_t n : {5u, 23u, 24u, 40u}) {
        SCOPED_TRACE(n);
        sv::CachedPrimalWorkspace ws(n, 0, 0);
        const Eigen::MatrixXf h = random_spd(n, unsigned(n));
        const Eigen::VectorXf b = Eigen::VectorXf::LinSpaced(Eigen::Index(n), -1.0f, 2.0f);
        ws.hessian = h;
        ws.hessian.triangularView<Eigen::StrictlyUpper>().setConstant(std::numeric_limits<float>::quiet_NaN());
        ws.step = b;
        ASSERT_TRUE(sv::solve_cholesky_in_place(ws, false));
        const Eigen::VectorXf expected = h.llt().solve(b);
        EXPECT_LT((ws.step - expected).cwiseAbs().maxCoeff(), 1e-4f);
        EXPECT_EQ(ws.factor_valid, n >= 24);
        if (n < 24) continue;
        // An equal Hessian (or a requested reuse) solves with the cached factor;
        // the hessian storage holds stale values, which the reuse never reads.
        ws.hessian.setConstant(std::numeric_limits<float>::quiet_NaN());
        ws.step = b;
        ASSERT_TRUE(sv::solve_cholesky_in_place(ws, true));
        EXPECT_LT((ws.step - expected).cwiseAbs().maxCoeff(), 1e-4f);
        ws.hessian = h;
        ws.step = b;
        ASSERT_TRUE(sv::solve_cholesky_in_place(ws, false));
        EXPECT_LT((ws.step - expected).cwiseAbs().maxCoeff(), 1e-4f);
        // A different Hessian is factored anew.
        ws.hessian = h * 2.0f;
        ws.step = b;
        ASSERT_TRUE(sv::solve_cholesky_in_place(ws, false));
        EXPECT_LT((ws.step - expected * 0.5f).cwiseAbs().maxCoeff(), 1e-4f);
    }
}

TEST(PrimalCholesky, FailedFactorisationZeroesTheHessian) {
    for (std::size_t n : {4u, 30u}) {
        for (float pivot : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
            sv::CachedPrimalWorkspace ws(n, 0, 0);
            ws.hessian = random_spd(n, 1);
            ws.hessian(2, 2) = pivot;
            ws.hessian(2, 1) = ws.hessian(2, 0) = 0.0f;
            ws.step.setOnes();
            EXPECT_FALSE(sv::solve_cholesky_in_place(ws, false)) << n << " " << pivot;
            EXPECT_TRUE(ws.hessian.isZero(0.0f));
            EXPECT_FALSE(ws.factor_valid);
        }
    }
}

TEST(PrimalHessian, RankOneTouchesOnlyTheRowsLowerTriangle) {
    Eigen::MatrixXf hessian = Eigen::MatrixXf::Zero(4, 4);
    Eigen::VectorXf gradient = Eigen::VectorXf::Ones(4);
    const std::vector<algebra_sparse::SparseIndex> cols{1, 3};
    const std::vector<float> values{2.0f, -1.0f};
    sv::add_row_force_and_rank_one(gradient, hessian, {cols, values}, 0.5f, 3.0f);
    EXPECT_EQ(gradient, Eigen::Vector4f(1.0f, 0.0f, 1.0f, 1.5f));
    Eigen::MatrixXf expected = Eigen::MatrixXf::Zero(4, 4);
    expected(1, 1) = 12.0f;
    expected(3, 1) = -6.0f;
    expected(3, 3) = 3.0f;
    EXPECT_EQ(hessian, expected);
    sv::add_rank_one(hessian, {cols, values}, 0.0f);
    EXPECT_EQ(hessian, expected);
}
