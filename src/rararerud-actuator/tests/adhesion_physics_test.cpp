// A box held to a surface by adhesion: gravity points away from the floor, so
// the floor is a ceiling. The actuator's whole force, shared among the box's
// contacts, must beat m·g for the box to stay; the control and force ranges
// clamp it first.

#include "test_support/contact_fixture.hpp"
#include "fixture.hpp"

#include <rararerud_actuator/ext.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace {

using namespace rararerud_actuator::testing;
namespace ct = contact_test;
using tarquen_scene_descriptor::physics::Range;

constexpr float kMass = 2.0f;
constexpr float kG = 9.81f;
constexpr float kWeight = kMass * kG;

act::Actuator adhesion(float gain, std::optional<Range> ctrlrange = std::nullopt, std::optional<Range> forcerange = std::nullopt) {
    act::Actuator out;
    out.target.value = act::ActuatorTarget::Link{"box"};
    out.actuator_type.value = act::ActuatorType::Adhesion{gain};
    out.ctrlrange = ctrlrange;
    out.forcerange = forcerange;
    return out;
}

struct Ceiling {
    CompiledWorld world;
    std::uint64_t box;

    Ceiling(std::vector<act::Actuator> actuators, std::vector<float> ctrls)
        : world(compile(std::move(actuators))), box(world.low_link("box")) {
        rararerud_actuator::ext::set_actuator_ctrls(world.world.state, ctrls, 0);
    }

    static rararerud_core::model::Model compile(std::vector<act::Actuator> actuators) {
        const Eigen::Vector3f half = Eigen::Vector3f::Constant(0.1f);
        auto world = ct::contact_world({ct::free_box("box", kMass, half, {0.0f, 0.0f, 0.1f}, ct::with_contact(ct::box_geom(half), 0.5f))},
                                       ct::all_solvers()[0]);
        world.hierarchy.geoms.push_back(ct::with_contact(ct::plane_geom(), 0.5f));
        world.simulate_option.gravity = std::array<float, 3>{0.0f, 0.0f, kG};
        world.actuators = std::move(actuators);
        auto plugins = ct::contact_plugins();
        plugins.add(rararerud_tendon::builder::TendonModelBuilder{});
        plugins.add(rararerud_actuator::builder::ActuatorModelBuilder{});
        return compile_world(std::move(world), std::move(plugins));
    }
};

struct HoldCase {
    const char* name;
    std::vector<act::Actuator> actuators;
    std::vector<float> ctrls;
    bool held;

    friend void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }
};

class AdhesionHold : public ::testing::TestWithParam<HoldCase> {};

// Held: the box stays within the 2 mm contact band (plus 1 mm) for 2 s.
// Released: it leaves the band and falls freely (more than 1 m in 2 s).
TEST_P(AdhesionHold, HoldsExactlyWhenTheClampedForceBeatsTheWeight) {
    Ceiling ceiling(GetParam().actuators, GetParam().ctrls);
    ceiling.world.step(1000);
    const float rise = ceiling.world.position(ceiling.box).z() - 0.1f;
    if (GetParam().held) {
        EXPECT_LT(std::fabs(rise), ct::kMargin + 1e-3f);
    } else {
        EXPECT_GT(rise, 1.0f);
    }
}

std::vector<HoldCase> hold_cases() {
    const Range full{0.0f, 10.0f};
    return {
        {"above_weight", {adhesion(kWeight)}, {1.2f}, true},
        {"below_weight", {adhesion(kWeight)}, {0.8f}, false},
        {"off", {adhesion(kWeight)}, {0.0f}, false},
        {"control_clamped_below", {adhesion(kWeight, Range{0.0f, 0.8f})}, {3.0f}, false},
        {"control_clamped_above", {adhesion(kWeight, Range{0.0f, 1.2f})}, {3.0f}, true},
        {"force_clamped_below", {adhesion(kWeight, full, Range{0.0f, 0.8f * kWeight})}, {3.0f}, false},
        {"force_clamped_above", {adhesion(kWeight, full, Range{0.0f, 1.2f * kWeight})}, {3.0f}, true},
        // Two actuators on one link each add their own share.
        {"two_shares_above", {adhesion(kWeight), adhesion(kWeight)}, {0.3f, 0.3f * 3.0f}, true},
        {"two_shares_below", {adhesion(kWeight), adhesion(kWeight)}, {0.2f, 0.2f * 3.0f}, false},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, AdhesionHold, ::testing::ValuesIn(hold_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Released after being held, the box accelerates away at g − F/m while its
// contacts last, then at g: it never lingers.
TEST(Adhesion, SwitchedOffTheBoxFalls) {
    Ceiling ceiling({adhesion(kWeight)}, {1.5f});
    ceiling.world.step(500);
    EXPECT_LT(std::fabs(ceiling.world.position(ceiling.box).z() - 0.1f), ct::kMargin + 1e-3f);
    rararerud_actuator::ext::set_actuator_ctrls(ceiling.world.world.state, std::vector<float>{0.0f}, 0);
    ceiling.world.step(250);
    // Free fall from rest over 0.5 s covers g/8 ≈ 1.23 m.
    EXPECT_GT(ceiling.world.position(ceiling.box).z() - 0.1f, 0.9f * kG / 8.0f);
}

}  // namespace
