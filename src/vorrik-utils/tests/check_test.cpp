/*
 * Pins the exact panic texts of the bounds and assertion checks, then shows that passing checks
 * give access to the caller's own storage. Each failing call is wrapped in a function so that
 * panic_message can run it and return the text to compare.
 */
#include "vorrik_utils/check.hpp"

#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace {

namespace check = vorrik_utils::check;

using test_support::panic_message;

TEST(Check, FailureTexts) {
    std::vector<int> v{1, 2, 3};
    // `range` and `slice` take a start and a length, `slice_range` a start and an end. So range(2,
    // 2, 3) reports end 2 + 2 = 4, and slice(v, 1, 3) reports 1 + 3 = 4. A start past the end
    // fails even with length 0, and slice_range(v, 2, 1), whose end lies before its start, is
    // reported by its end index.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { check::at(v, 3); }, "index out of bounds: the len is 3 but the index is 3"},
        {[&] { check::range(2, 2, v.size()); }, "range end index 4 out of range for slice of length 3"},
        {[&] { check::range(4, 0, v.size()); }, "range end index 4 out of range for slice of length 3"},
        {[&] { check::range_end(5, v.size()); }, "range end index 5 out of range for slice of length 3"},
        {[&] { check::slice(v, 1, 3); }, "range end index 4 out of range for slice of length 3"},
        {[&] { check::slice_range(v, 2, 1); }, "range end index 1 out of range for slice of length 3"},
        {[&] { check::slice_range(v, 1, 4); }, "range end index 4 out of range for slice of length 3"},
        {[] { check::slice_index_order(3, 2); }, "slice index starts at 3 but ends at 2"},
        {[] { check::matrix_index(false); }, "Matrix index out of bounds."},
        {[] { check::matrix_slice(false); }, "Matrix slicing out of bounds."},
        {[] { check::that(false, "radius > 0.0"); }, "assertion failed: radius > 0.0"},
        {[] { check::assertion_failed("a < b"); }, "assertion failed: a < b"},
        {[] { check::eq(std::size_t{2}, std::size_t{3}); }, "assertion `left == right` failed\n  left: 2\n right: 3"},
        {[] { check::unreachable(); }, "internal error: entered unreachable code"},
        {[] { check::unreachable("no backend"); }, "internal error: entered unreachable code: no backend"},
    };
    for (const auto& [f, text] : cases) EXPECT_EQ(panic_message(f), text);
}

TEST(Check, PassingChecksGiveAccess) {
    std::vector<int> v{1, 2, 3};
    // The result is a reference, so the write lands in v itself.
    check::at(v, 2) = 7;
    EXPECT_EQ(v[2], 7);
    auto s = check::slice(v, 1, 2);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], 2);
    const std::vector<int>& c = v;
    // A const vector gives a span of const elements. It views the same storage, as its data
    // pointer is v's plus 1.
    const std::span<const int> r = check::slice_range(c, 1, 3);
    EXPECT_EQ(r.data(), v.data() + 1);
    EXPECT_EQ(r.size(), 2u);
    // A start equal to the length is accepted because the slice is empty.
    EXPECT_TRUE(check::slice_range(v, 3, 3).empty());
    check::range(3, 0, v.size());  // an empty slice at the end is fine
    check::range_end(3, v.size());
    // Equal bounds count as ordered; the failing case above has start 3 after end 2.
    check::slice_index_order(2, 2);
    check::matrix_index(true);
    check::matrix_slice(true);
    check::that(true, "x");
    check::eq(1, 1);
}

}  // namespace
