// A box dropped onto a moving belt slides at first, dragged at the sliding
// rate μ·g, then sticks and rides at the belt's speed gain·rate along the
// belt direction (a roller's surface: gain·rate·(axis × (q − rollpos))).

#include "fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace conveyor_test {
namespace {

struct BeltCase {
    const char* name;
    Config config;
    Eigen::Quaternionf turn;
    float rate;
    /// World direction and speed per unit drive rate of the surface under the box.
    Eigen::Vector3f surface;

    friend void PrintTo(const BeltCase& c, std::ostream* os) { *os << c.name; }
};

class ConveyorCarries : public ::testing::TestWithParam<BeltCase> {};

// After 1 s (ten times the longest sliding phase) the box sticks: its
// velocity matches the surface's within 1 % and nothing moves it across
// the belt or off it.
TEST_P(ConveyorCarries, TheBoxRidesAtTheSurfaceSpeed) {
    const BeltCase& c = GetParam();
    scene::CompiledWorld w(compile(belt_world({c.config}, c.turn)));
    const std::uint64_t drive = joint_dof(w.model, "drive");
    const std::uint64_t box = w.low_link("box");
    w.dofs().vel.at(drive) = c.rate;
    w.step(500);
    const Eigen::Vector3f expected = c.surface * w.dofs().vel.at(drive);
    const Eigen::Vector3f v = w.velocity(box);
    EXPECT_NEAR((v - expected).norm(), 0.0f, 0.01f * expected.norm()) << v.transpose();
    const Eigen::Vector3f x = w.position(box);
    const Eigen::Vector3f along = expected.normalized();
    EXPECT_LT((x - x.dot(along) * along).head<2>().norm(), 2e-3f) << x.transpose();
    EXPECT_GT(x.dot(along), 0.5f * expected.norm());
}

std::vector<BeltCase> belt_cases() {
    const Eigen::Quaternionf none = Eigen::Quaternionf::Identity();
    const Eigen::Quaternionf quarter(Eigen::AngleAxisf(0.5f * static_cast<float>(M_PI), Eigen::Vector3f::UnitZ()));
    return {
        {"defaults", {{"body", "belt"}, {"joint", "drive"}}, none, 0.5f, {1.0f, 0.0f, 0.0f}},
        {"scaled_axis_negative_gain", {{"body", "belt"}, {"joint", "drive"}, {"axis", "0 2 0"}, {"gain", "-1.5"}}, none, 0.2f,
         {0.0f, -1.5f, 0.0f}},
        // The belt's frame is turned a quarter about z: its x is the world's y.
        {"turned_belt", {{"body", "belt"}, {"joint", "drive"}, {"gain", "0.5"}}, quarter, 1.0f, {0.0f, 0.5f, 0.0f}},
        // A roller about y whose axis lies 1 m below the surface: ŷ × (0, 0, 1) = x̂.
        {"roller", {{"body", "belt"}, {"joint", "drive"}, {"type", "circular"}, {"axis", "0 1 0"}, {"rollpos", "0 0 -1"}},
         none, 0.4f, {1.0f, 0.0f, 0.0f}},
    };
}

INSTANTIATE_TEST_SUITE_P(Belts, ConveyorCarries, ::testing::ValuesIn(belt_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// While it slips, sliding friction μ·m·g is the only horizontal force: the
// box gains μ·g·t until it reaches the belt's 2 m/s after about 0.4 s.
TEST(Conveyor, DragsAtTheSlidingFrictionRateUntilTheBoxKeepsUp) {
    scene::CompiledWorld w(compile(belt_world({{{"body", "belt"}, {"joint", "drive"}, {"gain", "2"}}})));
    w.dofs().vel.at(joint_dof(w.model, "drive")) = 1.0f;
    const std::uint64_t box = w.low_link("box");
    w.step(50);
    const float v0 = w.velocity(box).x();
    w.step(100);
    const float gained = w.velocity(box).x() - v0;
    const float expected = kMu * kG * 100.0f * 0.002f;
    EXPECT_NEAR(gained, expected, 0.03f * expected);
    EXPECT_LT(w.velocity(box).x(), 2.0f);
}

}  // namespace
}  // namespace conveyor_test
