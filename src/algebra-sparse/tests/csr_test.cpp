#include "algebra_sparse/cs_vec_set.hpp"
#include "algebra_sparse/csr.hpp"

#include <vorrik_utils/error.hpp>

#include "test_support/panic.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace as = algebra_sparse;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using test_support::panic_message;

}  // namespace

TEST(CsrMatrixSet, BuildsTwoMatricesAndViewsThemRelative) {
    as::CsrMatrixSet set;
    {
        as::CsrMatrixBuilder m(set, 3);
        {
            auto r = m.row(1e-10f);
            r.push(0, 1.0f);
            r.push(2, 2.0f);
        }
        {
            auto r = m.row(1e-10f);
            r.push(1, 3.0f);
        }
    }
    {
        as::CsrMatrixBuilder m(set, 2);
        auto r = m.row(1e-10f);
        r.push(1, -4.0f);
    }
    ASSERT_EQ(set.num_matrices(), 2u);
    EXPECT_THAT(set.row_offsets, ElementsAre(0, 2, 3, 0, 1));
    const as::CsrMatrixView second = set.view(1);
    EXPECT_THAT(second.row_offsets, ElementsAre(0, 1));
    EXPECT_EQ(second.n_cols, 2u);
    Eigen::MatrixXf expected0(2, 3);
    expected0 << 1, 0, 2, 0, 3, 0;
    EXPECT_EQ(set.view(0).to_dense(), expected0);
    Eigen::MatrixXf expected1(1, 2);
    expected1 << 0, -4;
    EXPECT_EQ(second.to_dense(), expected1);
    EXPECT_FLOAT_EQ(set.view(0).row(0).dot(std::vector<float>{1, 10, 100}), 201.0f);
    EXPECT_THAT(panic_message([&] { (void)set.view(2); }), HasSubstr("index out of bounds"));
}

TEST(CsrMatrixSet, EmptyMatrixAndEmptyRowBuilder) {
    as::CsrMatrixSet set;
    {
        as::CsrMatrixBuilder m(set, 4);
        auto r = m.row(1e-10f);  // dropped without entries: no row
    }
    EXPECT_THAT(set.row_offsets, ElementsAre(0));
    ASSERT_EQ(set.matrix_ranges.size(), 1u);
    EXPECT_EQ(set.matrix_ranges[0].num_entries, 0u);
    EXPECT_EQ(set.matrix_ranges[0].num_row_offsets, 1u);
    const Eigen::MatrixXf dense = set.view(0).to_dense();
    EXPECT_EQ(dense.rows(), 0);
    EXPECT_EQ(dense.cols(), 4);
}

TEST(CsVecBuilder, RejectsBadEntriesWithTheirMessages) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::size_t first_index;
        float first_value;
        std::size_t index;
        float value;
        const char* message;
    };
    const Case cases[] = {
        {0, 1.0f, 1, 1e-10f, "Cannot push zero value to Sparse Vec"},
        {0, 1.0f, 1, -1e-10f, "Cannot push zero value to Sparse Vec"},
        {0, 1.0f, 1, nan, "Cannot push non-finite value to Sparse Vec: NaN"},
        {0, 1.0f, 1, -inf, "Cannot push non-finite value to Sparse Vec: -inf"},
        {3, 1.0f, 3, 1.0f, "sparse element indices must be in ascending order"},
        {3, 1.0f, 2, 1.0f, "sparse element indices must be in ascending order"},
        // Stored truncated, it would read as column 0.
        {0, 1.0f, std::size_t{1} << 32, 1.0f, "sparse index or entry count 4294967296 does not fit in 32 bits"},
    };
    for (const Case& c : cases) {
        as::CsrMatrixSet set;
        const std::string message = panic_message([&] {
            as::CsrMatrixBuilder m(set, 8);
            auto r = m.row(1e-10f);
            r.push(c.first_index, c.first_value);
            r.push(c.index, c.value);
        });
        EXPECT_EQ(message, c.message);
        // The half-written row and the matrix are still closed while unwinding.
        EXPECT_THAT(set.row_offsets, ElementsAre(0, 1)) << c.message;
        ASSERT_EQ(set.matrix_ranges.size(), 1u);
        EXPECT_EQ(set.matrix_ranges[0].num_entries, 1u);
        EXPECT_EQ(set.matrix_ranges[0].num_row_offsets, 2u);
    }
}

TEST(CsVecSet, PushChecksAndRecords) {
    as::CsVecSet set;
    {
        as::CsVecSetBuilder b(set, 4, 1e-4f);
        b.push(1, 2.0f);
        b.push(3, -1.0f);
    }
    {
        as::CsVecSetBuilder empty(set, 4, 1e-4f);
    }
    ASSERT_EQ(set.size(), 1u);
    EXPECT_THAT(set.dims, ElementsAre(4));
    EXPECT_THAT(set.view(0).indices, ElementsAre(1, 3));

    const std::pair<std::function<void(as::CsVecSetBuilder&)>, const char*> cases[] = {
        {[](auto& b) { b.push(0, 1e-4f); }, "Cannot push zero value to sparse vector"},
        {[](auto& b) { b.push(0, std::numeric_limits<float>::quiet_NaN()); },
         "Cannot push non-finite value to sparse vector: NaN"},
        {[](auto& b) { b.push(2, 1.0f); b.push(1, 1.0f); },
         "Sparse vector indices must be in ascending order, got 1 after 2"},
        {[](auto& b) { b.push(4, 1.0f); }, "Index 4 out of bounds for vector with dim 4"},
    };
    for (const auto& [body, message] : cases) {
        as::CsVecSet s;
        EXPECT_EQ(panic_message([&] {
                      as::CsVecSetBuilder b(s, 4, 1e-4f);
                      body(b);
                  }),
                  message);
    }
}
