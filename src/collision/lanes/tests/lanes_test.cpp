/*
 * Compares the lane types with scalar code, the standard library and Eigen, one lane at a time.
 * The scalar reference functions supply the expected values for random input, and the clamp
 * reference is itself held to a hand-written table. Float results that must be exact are compared
 * by bits, while the Eigen comparisons allow a small tolerance. The tests share no mutable state
 * and the random ones seed their own generator, so they can run in any order.
 */
#include "lanes/vec3x4.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace {

using lanes::F32x4;
using lanes::Mask4;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Scalar lane reference: the other operand where one is NaN, the second on equality.
float reference_min(float a, float b) {
    // When both operands are NaN this returns b, which is NaN as well, so that case needs no
    // branch of its own.
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    // The tie rule shows on signed zeros: (0.0, -0.0) gives -0.0 and (-0.0, 0.0) gives 0.0.
    return a < b ? a : b;
}
float reference_max(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a > b ? a : b;
}
// The lower bound is the first operand of the max, so a tie keeps x: x = -0.0 with bounds 0.0 and
// 1.0 gives -0.0.
float reference_clamp(float x, float lo, float hi) { return reference_max(lo, reference_min(x, hi)); }

// Bit equality tells 0.0 from -0.0, which == would not; two NaNs match whatever their payloads.
bool same(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

struct NanCase {
    float a, b, min, max;
};

TEST(Lanes, MinMaxReturnTheNonNanOperand) {
    const NanCase cases[] = {
        {nan, 2.0f, 2.0f, 2.0f}, {2.0f, nan, 2.0f, 2.0f},  {nan, nan, nan, nan},
        {-inf, nan, -inf, -inf}, {1.0f, 3.0f, 1.0f, 3.0f}, {3.0f, 1.0f, 1.0f, 3.0f},
    };
    for (const auto& c : cases) {
        // Lanes 0 and 1 hold the pair in opposite orders and must give the same result, so a row
        // mixing 0.0 and -0.0 does not fit this table.
        const F32x4 a = F32x4::from_lanes(c.a, c.b, c.a, 0.0f);
        const F32x4 b = F32x4::from_lanes(c.b, c.a, c.b, 0.0f);
        for (int lane : {0, 1}) {
            EXPECT_TRUE(same(lanes::min(a, b).lane(lane), c.min)) << c.a << " " << c.b;
            EXPECT_TRUE(same(lanes::max(a, b).lane(lane), c.max)) << c.a << " " << c.b;
        }
    }
}

struct ClampCase {
    float x, lo, hi, expected;
};

TEST(Lanes, ClampAppliesTheUpperBoundFirst) {
    // clang-format off
    const ClampCase cases[] = {
        {5.0f, 0.0f, 1.0f, 1.0f},
        {-5.0f, 0.0f, 1.0f, 0.0f},
        {0.5f, 0.0f, 1.0f, 0.5f},
        {nan, 0.0f, 1.0f, 1.0f},    // min(NaN, hi) = hi, then max(lo, hi)
        {0.5f, 1.0f, 0.0f, 1.0f},   // crossed bounds: the lower wins
        {0.5f, nan, 0.25f, 0.25f},
        {0.5f, 0.0f, nan, 0.5f},
    };
    // clang-format on
    for (const auto& c : cases) {
        const float got = lanes::clamp(F32x4::splat(c.x), F32x4::splat(c.lo), F32x4::splat(c.hi)).lane(2);
        EXPECT_TRUE(same(got, c.expected)) << c.x << " " << c.lo << " " << c.hi << " got " << got;
        // Holding the scalar reference to the same table ties the random test below to these
        // hand-worked answers.
        EXPECT_TRUE(same(reference_clamp(c.x, c.lo, c.hi), c.expected));
    }
}

TEST(Lanes, EveryLaneAgreesWithTheScalarReference) {
    // The fixed seed repeats the same generator sequence on each run, so a failing round can be
    // reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    const float specials[] = {nan, inf, -inf, 0.0f, -0.0f};
    // About one draw in five is a special value, so NaN, infinities and signed zeros often meet
    // each other and ordinary numbers.
    auto draw = [&] { return rng() % 5 == 0 ? specials[rng() % 5] : value(rng); };
    for (int round = 0; round < 500; ++round) {
        std::array<float, 4> a{}, b{}, c{};
        // The comma operators fix the drawing order as a, b, c within each lane.
        for (int i = 0; i < 4; ++i) a[i] = draw(), b[i] = draw(), c[i] = draw();
        const F32x4 va = F32x4::from_array(a), vb = F32x4::from_array(b), vc = F32x4::from_array(c);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(same(lanes::min(va, vb).lane(i), reference_min(a[i], b[i])));
            EXPECT_TRUE(same(lanes::max(va, vb).lane(i), reference_max(a[i], b[i])));
            EXPECT_TRUE(same(lanes::clamp(va, vb, vc).lane(i), reference_clamp(a[i], b[i], c[i])));
            EXPECT_TRUE(same((va + vb).lane(i), a[i] + b[i]));
            // Bit equality needs the product rounded before the subtraction on both sides or on
            // neither; fusing the two steps on one side alone could change the last bit.
            EXPECT_TRUE(same((va * vb - vc).lane(i), a[i] * b[i] - c[i]));
            EXPECT_TRUE(same((va / vb).lane(i), a[i] / b[i]));
            EXPECT_TRUE(same(lanes::abs(va).lane(i), std::fabs(a[i])));
            EXPECT_TRUE(same(lanes::sqrt(va).lane(i), std::sqrt(a[i])));
            EXPECT_EQ((va < vb).lane(i), a[i] < b[i]);
            EXPECT_EQ((va <= vb).lane(i), a[i] <= b[i]);
            EXPECT_EQ((va > vb).lane(i), a[i] > b[i]);
            // With a NaN operand != is true while the ordered comparisons above are false, so it
            // cannot be built from < and > alone.
            EXPECT_EQ((va != vb).lane(i), a[i] != b[i]);
            EXPECT_EQ(lanes::is_nan(va).lane(i), std::isnan(a[i]));
            EXPECT_TRUE(same(lanes::select(va < vb, va, vc).lane(i), a[i] < b[i] ? a[i] : c[i]));
        }
    }
}

TEST(Lanes, MasksCombineLaneByLane) {
    // Together the two masks cover all four truth combinations. Lane 0 is the lowest bit, so a is
    // 0b0011 and b is 0b0101.
    const Mask4 a = Mask4::from_lanes(true, true, false, false);
    const Mask4 b = Mask4::from_lanes(true, false, true, false);
    EXPECT_EQ((a & b).bitmask(), 0b0001);
    EXPECT_EQ((a | b).bitmask(), 0b0111);
    EXPECT_EQ((a ^ b).bitmask(), 0b0110);
    EXPECT_EQ((~a).bitmask(), 0b1100);
    // The second operand is the negated one: 0b0011 & ~0b0101 = 0b0010. Negating the first would
    // give 0b0100.
    EXPECT_EQ(and_not(a, b).bitmask(), 0b0010);
    EXPECT_EQ(Mask4::first_lanes(3).bitmask(), 0b0111);
    const auto ids = lanes::select(a, lanes::U32x4::splat(7), lanes::U32x4::splat(0xffffffffu));
    EXPECT_EQ(ids.to_array(), (std::array<std::uint32_t, 4>{7, 7, 0xffffffffu, 0xffffffffu}));
}

TEST(Lanes, QuaternionMatrixMatchesEigen) {
    // An axis with three different components makes swapped columns or a transposed matrix show up
    // as a mismatch.
    const Eigen::Quaternionf q = Eigen::Quaternionf(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1, 2, 3).normalized()));
    const lanes::Mat3x4 m = lanes::Quat3x4::splat(q).to_matrix();
    const Eigen::Matrix3f expected = q.toRotationMatrix();
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_TRUE(m.c0.lane(lane).isApprox(expected.col(0), 1e-6f));
        EXPECT_TRUE(m.c1.lane(lane).isApprox(expected.col(1), 1e-6f));
        EXPECT_TRUE(m.c2.lane(lane).isApprox(expected.col(2), 1e-6f));
        EXPECT_TRUE(lanes::Quat3x4::splat(q).axis_y().lane(lane).isApprox(expected.col(1), 1e-6f));
    }
    const lanes::Vec3x4 v = lanes::Vec3x4::splat({0.3f, -1.0f, 2.0f});
    EXPECT_TRUE((m * v).lane(1).isApprox(expected * Eigen::Vector3f(0.3f, -1.0f, 2.0f), 1e-6f));
    EXPECT_TRUE(m.transpose_mul(v).lane(3).isApprox(expected.transpose() * Eigen::Vector3f(0.3f, -1.0f, 2.0f), 1e-6f));
}

TEST(Quat3x4, RotateConjugateAndProductMatchEigen) {
    std::mt19937 rng(7);
    std::normal_distribution<float> normal;
    lanes::Quat3x4 a, b;
    lanes::Vec3x4 v;
    for (int i = 0; i < 4; ++i) {
        // Normalising matters because the conjugate undoes a rotation only for unit length, and
        // `rotate` does not rescale.
        a.set_lane(i, Eigen::Quaternionf(normal(rng), normal(rng), normal(rng), normal(rng)).normalized());
        b.set_lane(i, Eigen::Quaternionf(normal(rng), normal(rng), normal(rng), normal(rng)).normalized());
        v.set_lane(i, Eigen::Vector3f(normal(rng), normal(rng), normal(rng)));
    }
    const lanes::Vec3x4 rotated = a.rotate(v);
    const lanes::Vec3x4 back = a.conjugate().rotate(v);
    const lanes::Quat3x4 product = a * b;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(rotated.lane(i).isApprox(a.lane(i) * v.lane(i), 1e-5f));
        EXPECT_TRUE(back.lane(i).isApprox(a.lane(i).conjugate() * v.lane(i), 1e-5f));
        // Comparing coefficients is stricter than comparing rotations: q and -q turn vectors
        // alike, yet the wrong sign fails here.
        EXPECT_TRUE(product.lane(i).coeffs().isApprox((a.lane(i) * b.lane(i)).coeffs(), 1e-5f));
    }
}

TEST(Lanes, StdMinMaxMatchTheStandardOnesBitForBit) {
    const float values[] = {nan, -inf, -1.0f, -0.0f, 0.0f, 2.5f, inf};
    for (const float a : values) {
        for (const float b : values) {
            const F32x4 x = F32x4::from_lanes(a, b, a, 1.0f);
            const F32x4 y = F32x4::from_lanes(b, a, a, -1.0f);
            for (int lane = 0; lane < 4; ++lane) {
                const float l = x.lane(lane), r = y.lane(lane);
                // std::min and std::max return their first argument on a tie or when either is
                // NaN, so (NaN, 1) gives NaN and (0.0, -0.0) gives 0.0, unlike `lanes::min` and
                // `lanes::max`. The result is a copy of one operand, so even NaN payloads must
                // match.
                EXPECT_EQ(std::bit_cast<std::uint32_t>(lanes::std_min(x, y).lane(lane)),
                          std::bit_cast<std::uint32_t>(std::min(l, r)))
                    << l << " " << r;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(lanes::std_max(x, y).lane(lane)),
                          std::bit_cast<std::uint32_t>(std::max(l, r)))
                    << l << " " << r;
            }
        }
    }
}

TEST(Lanes, EightLaneComparisonsMatchTheScalarOnes) {
    // Nine entries give two overlapping windows of eight. Their start addresses differ by one
    // float, so at least one load is not aligned to the vector size.
    const float a[] = {nan, -inf, -1.0f, -0.0f, 0.0f, 2.5f, inf, 1.0f, 3.0f};
    const float b[] = {1.0f, nan, -1.0f, 0.0f, -0.0f, 3.0f, inf, -inf, 3.5f};
    const float c[] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 4.0f, inf, 0.0f, 9.0f};
    for (int shift = 0; shift < 2; ++shift) {
        const lanes::F32x8 x = lanes::F32x8::load(a + shift), y = lanes::F32x8::load(b + shift);
        const lanes::F32x8 z = lanes::F32x8::load(c + shift);
        // Only entries 5 (2.5 < 3 < 4) and 8 (3 < 3.5 < 9) pass both tests, so shift 0 gives
        // 0b00100000 and shift 1 gives 0b10010000.
        const int both = ((x < y) & (y < z)).bitmask();
        for (int lane = 0; lane < 8; ++lane) {
            const bool expected = a[lane + shift] < b[lane + shift] && b[lane + shift] < c[lane + shift];
            EXPECT_EQ(((both >> lane) & 1) != 0, expected) << shift << " " << lane;
            EXPECT_TRUE(same(x.lane(lane), a[lane + shift]));
        }
        EXPECT_TRUE(same(lanes::F32x8::splat(a[shift]).lane(7), a[shift]));
    }
}

TEST(Lanes, TransposeSwapsRowsAndLanes) {
    F32x4 rows[4];
    for (int i = 0; i < 4; ++i) {
        // Each value encodes its place as 10 * row + lane. After the in-place transpose, 12 from
        // row 1, lane 2 must sit in row 2, lane 1.
        rows[i] = F32x4::from_lanes(float(10 * i), float(10 * i + 1), float(10 * i + 2), float(10 * i + 3));
    }
    lanes::transpose(rows[0], rows[1], rows[2], rows[3]);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) EXPECT_EQ(rows[j].lane(i), float(10 * i + j)) << i << " " << j;
    }
}

}  // namespace
