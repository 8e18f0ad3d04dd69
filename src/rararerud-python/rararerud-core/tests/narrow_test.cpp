// 32-bit index lists refuse values they cannot hold instead of keeping the low bits.

#include "rararerud_py/low/narrow.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using rararerud_py::low::checked_index;

// The largest value of each target type is still accepted: 2147483647 for signed, 4294967295 for
// unsigned.
TEST(CheckedIndex, KeepsEveryValueThatFits) {
    EXPECT_EQ(checked_index<std::int32_t>(0, "link"), 0);
    EXPECT_EQ(checked_index<std::int32_t>(2147483647u, "link"), 2147483647);
    EXPECT_EQ(checked_index<std::uint32_t>(4294967295u, "collider"), 4294967295u);
}

TEST(CheckedIndex, RefusesValuesBeyondThirtyTwoBitsNamingThem) {
    // 2147483648 stands only in a signed row because it still fits an unsigned index. The last row
    // is 2^32 + 5: keeping its low bits would give 5, a plausible but wrong index.
    const struct {
        bool is_signed;
        std::uint64_t value;
        const char* text;
    } cases[] = {
        {true, 2147483648u, "link parent index 2147483648 does not fit in 32 bits"},
        {true, 4294967296u, "link parent index 4294967296 does not fit in 32 bits"},
        {false, 4294967296u, "link parent index 4294967296 does not fit in 32 bits"},
        {false, 0x1'0000'0005u, "link parent index 4294967301 does not fit in 32 bits"},
    };
    for (const auto& c : cases) {
        try {
            // The target type is a template argument, fixed at compile time, so the flag picks
            // between two instantiations.
            if (c.is_signed) checked_index<std::int32_t>(c.value, "link parent index");
            else checked_index<std::uint32_t>(c.value, "link parent index");
            // Reached only when the call returned instead of throwing. An exception of another
            // type passes the handler below and fails the test as well.
            ADD_FAILURE() << c.value << " was kept";
        } catch (const std::overflow_error& error) {
            // The message opens with the label passed by the caller and shows the full 64-bit
            // value, not the narrowed one.
            EXPECT_EQ(std::string(error.what()), c.text);
        }
    }
}

}  // namespace
