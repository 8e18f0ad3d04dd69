// The text form of a low-level contact record.

#include "rararerud_py/low/contact_text.hpp"

#include <gtest/gtest.h>

namespace {

using rararerud_py::low::low_contact_text;

// Whole components of the normal keep a decimal part ("1.0"), while a whole depth does not ("2").
// Values print in short decimal form, 0.6f as "0.6" and not its wider double expansion, and the
// exponent is unpadded: 1e-7f gives "1e-7", not "1e-07".
TEST(LowContactText, WritesIndicesNormalAndDepthInTheirForms) {
    const struct {
        std::uint64_t a, b;
        std::array<float, 3> normal;
        float depth;
        const char* text;
    } cases[] = {
        {1, 2, {0.0f, 0.0f, 1.0f}, 0.0f,
         "LowContact(collider_index_a=1, collider_index_b=2, normal=[0.0, 0.0, 1.0], depth=0)"},
        {7, 3, {0.6f, -0.8f, 1e-7f}, -0.00025f,
         "LowContact(collider_index_a=7, collider_index_b=3, normal=[0.6, -0.8, 1e-7], depth=-0.00025)"},
        {0, 12, {-1.0f, 0.0f, 0.0f}, 2.0f,
         "LowContact(collider_index_a=0, collider_index_b=12, normal=[-1.0, 0.0, 0.0], depth=2)"},
    };
    for (const auto& c : cases) EXPECT_EQ(low_contact_text(c.a, c.b, c.normal, c.depth), c.text);
}

}  // namespace
