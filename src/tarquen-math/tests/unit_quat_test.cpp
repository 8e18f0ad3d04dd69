#include "tarquen_math/ext/unit_quat.hpp"

#include "vorrik_utils/error.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

using tarquen_math::ext::EulerOrder;
using tarquen_math::ext::from_euler;

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
const float kS = std::sqrt(0.5f);

void expect_quat(const Eigen::Quaternionf& q, float x, float y, float z, float w) {
    EXPECT_NEAR(q.x(), x, 1e-6f);
    EXPECT_NEAR(q.y(), y, 1e-6f);
    EXPECT_NEAR(q.z(), z, 1e-6f);
    EXPECT_NEAR(q.w(), w, 1e-6f);
}

}  // namespace

// A quarter turn at each position of each order is a quarter turn about the
// axis that the order names at that position.
TEST(FromEuler, SingleAngleRotatesAboutTheNamedAxis) {
    struct Case {
        EulerOrder order;
        int axes[3];
    };
    const Case cases[] = {
        {EulerOrder::Zyx, {2, 1, 0}}, {EulerOrder::Zxy, {2, 0, 1}}, {EulerOrder::Yxz, {1, 0, 2}},
        {EulerOrder::Yzx, {1, 2, 0}}, {EulerOrder::Xyz, {0, 1, 2}}, {EulerOrder::Xzy, {0, 2, 1}},
    };
    for (const auto& c : cases) {
        for (int slot = 0; slot < 3; ++slot) {
            float angles[3] = {0.0f, 0.0f, 0.0f};
            angles[slot] = kHalfPi;
            const auto q = from_euler(c.order, angles[0], angles[1], angles[2]);
            float v[3] = {0.0f, 0.0f, 0.0f};
            v[c.axes[slot]] = kS;
            SCOPED_TRACE(::testing::Message() << "order " << int(c.order) << " slot " << slot);
            expect_quat(q, v[0], v[1], v[2], kS);
        }
    }
}

TEST(FromEuler, DocumentedQuarterTurns) {
    expect_quat(from_euler(EulerOrder::Xyz, kHalfPi, 0.0f, 0.0f), kS, 0.0f, 0.0f, kS);
    expect_quat(from_euler(EulerOrder::Zyx, 0.0f, 0.0f, kHalfPi), kS, 0.0f, 0.0f, kS);
}

// Quarter turns about the first two axes of each code, by hand:
// q(e_i)·q(e_j) = ½(e_i + e_j + e_i × e_j, 1), so the order of the two axes
// shows in the sign of the third component.
TEST(FromEuler, TwoQuarterTurnsComposeOnMovingAxes) {
    struct Case {
        EulerOrder order;
        float x, y, z, w;
    };
    const Case cases[] = {
        {EulerOrder::Zyx, -0.5f, 0.5f, 0.5f, 0.5f}, {EulerOrder::Zxy, 0.5f, 0.5f, 0.5f, 0.5f},
        {EulerOrder::Yxz, 0.5f, 0.5f, -0.5f, 0.5f}, {EulerOrder::Yzx, 0.5f, 0.5f, 0.5f, 0.5f},
        {EulerOrder::Xyz, 0.5f, 0.5f, 0.5f, 0.5f},  {EulerOrder::Xzy, 0.5f, -0.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "order " << int(c.order));
        expect_quat(from_euler(c.order, kHalfPi, kHalfPi, 0.0f), c.x, c.y, c.z, c.w);
    }
    // Three quarter turns x, y, z: ½(1, 1, 1, 1)·(0, 0, √½, √½) = (√½, 0, √½, 0),
    // a half turn about (1, 0, 1)/√2.
    expect_quat(from_euler(EulerOrder::Xyz, kHalfPi, kHalfPi, kHalfPi), kS, 0.0f, kS, 0.0f);
}

TEST(FromEuler, ZyxMatchesClosedForm) {
    const float a = 0.3f, b = -1.1f, c = 2.4f;
    const float s1 = std::sin(a / 2), c1 = std::cos(a / 2);
    const float s2 = std::sin(b / 2), c2 = std::cos(b / 2);
    const float s3 = std::sin(c / 2), c3 = std::cos(c / 2);
    expect_quat(from_euler(EulerOrder::Zyx, a, b, c), c1 * c2 * s3 - s1 * s2 * c3, c1 * s2 * c3 + s1 * c2 * s3,
                s1 * c2 * c3 - c1 * s2 * s3, c1 * c2 * c3 + s1 * s2 * s3);
}

// The rotation of q₁·q₂·q₃ equals R(first)·R(second)·R(third) for every order.
TEST(FromEuler, RotationMatrixIsIntrinsicComposition) {
    const std::pair<EulerOrder, std::array<int, 3>> orders[] = {
        {EulerOrder::Zyx, {2, 1, 0}}, {EulerOrder::Zxy, {2, 0, 1}}, {EulerOrder::Yxz, {1, 0, 2}},
        {EulerOrder::Yzx, {1, 2, 0}}, {EulerOrder::Xyz, {0, 1, 2}}, {EulerOrder::Xzy, {0, 2, 1}},
    };
    const float a = 0.7f, b = -0.4f, c = 1.9f;
    for (const auto& [order, axes] : orders) {
        const Eigen::Matrix3f expected = (Eigen::AngleAxisf(a, Eigen::Vector3f::Unit(axes[0])) *
                                          Eigen::AngleAxisf(b, Eigen::Vector3f::Unit(axes[1])) *
                                          Eigen::AngleAxisf(c, Eigen::Vector3f::Unit(axes[2])))
                                             .toRotationMatrix();
        const auto q = from_euler(order, a, b, c);
        EXPECT_NEAR(q.norm(), 1.0f, 1e-6f);
        EXPECT_TRUE(q.toRotationMatrix().isApprox(expected, 1e-5f)) << int(order);
    }
}

TEST(FromEuler, UnknownOrderCodeStops) {
    EXPECT_THROW(from_euler(static_cast<EulerOrder>(6), 0.0f, 0.0f, 0.0f), vorrik_utils::Panic);
}
