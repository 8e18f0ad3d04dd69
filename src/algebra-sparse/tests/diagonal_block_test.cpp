#include "algebra_sparse/diagonal_block.hpp"

#include <vorrik_utils/error.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace as = algebra_sparse;

namespace {

// Blocks of the given sizes (1, 2 and 3 unless named) and the assembled dense
// matrix.
struct MixedBlocks {
    std::vector<float> values;
    std::vector<std::size_t> rows{0};
    std::vector<std::size_t> elements{0};
    std::vector<std::size_t> row_to_block;
    Eigen::MatrixXf dense;

    explicit MixedBlocks(const std::vector<std::size_t>& sizes = {1, 2, 3}) {
        for (const std::size_t m : sizes) {
            rows.push_back(rows.back() + m);
            elements.push_back(elements.back() + m * m);
        }
        const auto n = static_cast<Eigen::Index>(rows.back());
        dense = Eigen::MatrixXf::Zero(n, n);
        row_to_block.resize(rows.back());
        float next = 1.0f;
        for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
            const std::size_t r = rows[k], m = rows[k + 1] - rows[k];
            for (std::size_t c = 0; c < m; ++c) {
                for (std::size_t i = 0; i < m; ++i) {
                    values.push_back(next);
                    dense(static_cast<Eigen::Index>(r + i), static_cast<Eigen::Index>(r + c)) = next;
                    next += 0.5f;
                }
            }
        }
        as::compute_row_to_block(rows, row_to_block);
    }
    as::DiagonalBlockMatrixView view() const { return {values, rows, elements, row_to_block}; }
};

// A copy of `values` ending where an unreadable page begins, so that a read
// past its end faults.
class BeforeUnreadablePage {
public:
    explicit BeforeUnreadablePage(const std::vector<float>& values)
        : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
          base_(mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
        if (base_ == MAP_FAILED || values.size() * sizeof(float) > page_ ||
            mprotect(static_cast<char*>(base_) + page_, page_, PROT_NONE) != 0) {
            std::abort();
        }
        float* const first = reinterpret_cast<float*>(static_cast<char*>(base_) + page_) - values.size();
        std::copy(values.begin(), values.end(), first);
        values_ = std::span<const float>(first, values.size());
    }
    ~BeforeUnreadablePage() { munmap(base_, 2 * page_); }
    BeforeUnreadablePage(const BeforeUnreadablePage&) = delete;
    BeforeUnreadablePage& operator=(const BeforeUnreadablePage&) = delete;

    std::span<const float> values() const { return values_; }

private:
    std::size_t page_;
    void* base_;
    std::span<const float> values_;
};

}  // namespace

TEST(DiagonalBlock, RowToBlockAndBlockViews) {
    MixedBlocks b;
    EXPECT_THAT(b.row_to_block, testing::ElementsAre(0, 1, 1, 2, 2, 2));
    EXPECT_EQ(b.view().view_block(1), b.dense.block(1, 1, 2, 2));
    EXPECT_EQ(b.view().view_block(2), b.dense.block(3, 3, 3, 3));
    EXPECT_THROW((void)b.view().view_block(3), vorrik_utils::Panic);
    std::vector<std::size_t> short_out(2);
    EXPECT_THROW(as::compute_row_to_block(b.rows, short_out), vorrik_utils::Panic);
}

TEST(DiagonalBlock, ProductsEqualTheDenseProduct) {
    MixedBlocks b;
    Eigen::VectorXf x(6);
    x << 1, -2, 3, 0.5, -1, 2;
    EXPECT_TRUE((b.view() * x).isApprox(b.dense * x));
    Eigen::MatrixXf xs(6, 2);
    xs.col(0) = x;
    xs.col(1) = x.reverse();
    EXPECT_TRUE((b.view() * xs).isApprox(b.dense * xs));

    std::vector<float> out(6, 99.0f);
    as::mul_bd_vec(b.view(), std::span<const float>(x.data(), 6), out);
    EXPECT_TRUE(Eigen::Map<Eigen::VectorXf>(out.data(), 6).isApprox(b.dense * x));
}

// Blocks of eight rows and more: whole groups of eight rows, a whole group
// with a partial one after it, the last block's rows ending the storage.
TEST(DiagonalBlock, VectorProductOfLargeBlocksEqualsTheDenseProduct) {
    for (const std::vector<std::size_t>& sizes : {std::vector<std::size_t>{8}, {11, 2}, {3, 16, 13}}) {
        MixedBlocks b(sizes);
        const auto n = static_cast<Eigen::Index>(b.rows.back());
        Eigen::VectorXf x(n);
        for (Eigen::Index i = 0; i < n; ++i) x[i] = 1.0f - 0.25f * static_cast<float>(i % 7);
        std::vector<float> out(static_cast<std::size_t>(n), 99.0f);
        as::mul_bd_vec(b.view(), std::span<const float>(x.data(), static_cast<std::size_t>(n)), out);
        EXPECT_TRUE(Eigen::Map<Eigen::VectorXf>(out.data(), n).isApprox(b.dense * x)) << "block sizes " << sizes.size();
    }
}

// The last block's values end the readable memory: its product reads none
// past them, whatever the block's size and place within a group of eight rows.
TEST(DiagonalBlock, VectorProductReadsNothingPastTheLastBlock) {
    for (const std::vector<std::size_t>& sizes :
         {std::vector<std::size_t>{2}, {3}, {1, 2}, {3, 2}, {2, 3}, {4}, {5}, {11, 3}, {13}}) {
        const MixedBlocks b(sizes);
        const BeforeUnreadablePage guarded(b.values);
        const as::DiagonalBlockMatrixView view{guarded.values(), b.rows, b.elements, b.row_to_block};
        const auto n = static_cast<Eigen::Index>(b.rows.back());
        Eigen::VectorXf x(n);
        for (Eigen::Index i = 0; i < n; ++i) x[i] = 2.0f - 0.5f * static_cast<float>(i % 5);
        EXPECT_EXIT(
            {
                std::vector<float> out(static_cast<std::size_t>(n), 99.0f);
                as::mul_bd_vec(view, std::span<const float>(x.data(), static_cast<std::size_t>(n)), out);
                std::exit(Eigen::Map<Eigen::VectorXf>(out.data(), n).isApprox(b.dense * x) ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << "block sizes " << testing::PrintToString(sizes);
    }
}

TEST(DiagonalBlock, LengthChecks) {
    MixedBlocks b;
    std::vector<float> x(5), out(6);
    EXPECT_THROW(as::mul_bd_vec(b.view(), x, out), vorrik_utils::Panic);
    // No blocks: n = 0 and only empty vectors are accepted.
    const as::DiagonalBlockMatrixView empty{};
    as::mul_bd_vec(empty, {}, {});
    std::vector<float> one(1);
    EXPECT_THROW(as::mul_bd_vec(empty, one, one), vorrik_utils::Panic);
}
