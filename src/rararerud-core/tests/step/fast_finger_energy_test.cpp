// A floating torso with light fingers, nothing acting on it, every turning
// DOF started at ±rate: the fingers whip up to hundreds of rad/s, a large
// part of a radian per 10 ms step, and the step still gives no energy.

#include "step_fixture.hpp"

#include "rararerud_core/pipeline/inertia_force.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace step_test;
using rc::pipeline::inertia_force::InertiaMatrixBiasForce;

constexpr float kDt = 0.01f;
constexpr float kTorsoMass = 15.0f;
constexpr float kPalmMass = 0.2f;
constexpr float kFingerLinkMass = 0.015f;

/// A finger of `links` 15 g, 3 cm links from `pivot` on `parent`, its
/// hinges alternating between y and an axis tilted off it.
void add_finger(LowPhySceneBuilder& builder, std::uint64_t parent, const Eigen::Vector3f& pivot, int links) {
    const auto link_body = body(kFingerLinkMass, Eigen::Vector3f(0.015f, 0.0f, 0.0f), Eigen::Vector3f(1e-6f, 2e-6f, 2e-6f));
    Eigen::Vector3f at_parent = pivot;
    for (int k = 0; k < links; ++k) {
        const Eigen::Vector3f axis =
            k % 2 == 0 ? Eigen::Vector3f::UnitY() : Eigen::Vector3f(0.0f, 1.0f, 0.3f).normalized();
        parent = builder.add_link(test_support::hinge(parent, at(at_parent), link_body, axis));
        at_parent = Eigen::Vector3f(0.03f, 0.0f, 0.0f);
    }
}

enum class Hand { OneFinger, PalmWithThreeFingers };

/// A 15 kg floating torso with, at its shoulder, a finger of two links or a
/// 0.2 kg palm carrying three fingers of three links. No gravity.
rc::model::Model floating_hand(Hand hand) {
    LowPhySceneBuilder builder(2);
    const std::uint64_t torso =
        add_free_body(builder, body(kTorsoMass, Eigen::Vector3f::Zero(), Eigen::Vector3f(0.16f, 0.25f, 0.31f)));
    const Eigen::Vector3f shoulder(0.2f, 0.0f, 0.3f);
    if (hand == Hand::OneFinger) {
        add_finger(builder, torso, shoulder, 2);
    } else {
        const std::uint64_t palm = builder.add_link(test_support::hinge(
            torso, at(shoulder), body(kPalmMass, Eigen::Vector3f(0.03f, 0.0f, 0.0f), Eigen::Vector3f(1e-4f, 1e-4f, 1.5e-4f)),
            Eigen::Vector3f::UnitY()));
        for (const float y : {-0.02f, 0.0f, 0.02f}) add_finger(builder, palm, Eigen::Vector3f(0.06f, y, 0.0f), 3);
    }
    auto options = step_options(kDt);
    options.disable_gravity = true;
    return make_model(std::move(builder), options);
}

float total_mass(Hand hand) {
    return hand == Hand::OneFinger ? kTorsoMass + 2 * kFingerLinkMass : kTorsoMass + kPalmMass + 9 * kFingerLinkMass;
}

/// Every DOF but the base's linear ones at +rate or −rate.
void spin(World& world, float rate, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<float>& vel = world.dofs().vel;
    for (std::size_t d = 3; d < vel.size(); ++d) vel[d] = (random() & 1) != 0 ? rate : -rate;
}

/// ½·vᵀ·M·v and the base's rows of M·v (the linear momentum) at the pose
/// the last step started from, with `vel`, the velocities it started with.
struct Invariants {
    double energy = 0.0;
    Eigen::Vector3d momentum = Eigen::Vector3d::Zero();
};

Invariants invariants(World& world, const std::vector<float>& vel) {
    const std::vector<float>& m = world.state.components.get<InertiaMatrixBiasForce>().mass_matrix;
    const std::size_t n = vel.size();
    Invariants out;
    out.energy = kinetic_energy(world, vel);
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < n; ++j) out.momentum[Eigen::Index(i)] += double(m[i * n + j]) * double(vel[j]);
    }
    return out;
}

// Measured over these starts: no step gave more than 8e-4 of the start's
// energy, and the momentum moved by at most 3.3e-3 of √(2·m·T). The step
// that kept the start pose's mass matrix and terms failed in 43 of 64 such
// runs (every one from 10 and 20 rad/s), stepping a finger up to 3e10 rad/s.
TEST(FastFingerEnergy, AFloatingHandWhoseFingersWhipGainsNoKineticEnergy) {
    constexpr double kStepGain = 2e-3;
    constexpr double kMomentumDrift = 1e-2;
    for (const Hand hand : {Hand::OneFinger, Hand::PalmWithThreeFingers}) {
        for (const float rate : {2.0f, 5.0f, 10.0f, 20.0f}) {
            for (std::uint32_t seed = 0; seed < 8; ++seed) {
                const std::string start = fmt::format("{} from {} rad/s, seed {}",
                                                      hand == Hand::OneFinger ? "finger" : "palm", rate, seed);
                World world(floating_hand(hand));
                spin(world, rate, seed);
                Invariants first, last;
                for (int n = 0; n < int(std::lround(3.0f / kDt)); ++n) {
                    const std::vector<float> before = world.dofs().vel;
                    ASSERT_NO_THROW(world.step()) << start << ", step " << n;
                    const Invariants now = invariants(world, before);
                    if (n == 0) first = now;
                    ASSERT_TRUE(std::isfinite(now.energy)) << start << ", step " << n;
                    ASSERT_LE(now.energy, (n == 0 ? first.energy : last.energy) + kStepGain * first.energy)
                        << start << ", step " << n;
                    ASSERT_LT((now.momentum - first.momentum).norm(),
                              kMomentumDrift * std::sqrt(2.0 * total_mass(hand) * first.energy))
                        << start << ", step " << n;
                    last = now;
                }
            }
        }
    }
}

// Only an articulation whose hinges or balls turn `kFreeFlowTurn` or more in
// the step drifts along the free flow.
TEST(FastFingerEnergy, OnlyAFastTurningFloatingArticulationDrifts) {
    const float threshold = rc::pipeline::inertia_force::kFreeFlowTurn / kDt;
    for (const float rate : {0.5f * threshold, 0.99f * threshold, 1.01f * threshold, 3.0f * threshold}) {
        World world(floating_hand(Hand::OneFinger));
        // The hinges alone: the torso's ball turns by the norm of its three.
        std::vector<float>& vel = world.dofs().vel;
        for (std::size_t d = 6; d < vel.size(); ++d) vel[d] = rate;
        world.step();
        const auto& free_flow = world.state.components.get<InertiaMatrixBiasForce>().free_flow;
        EXPECT_EQ(!free_flow.empty(), rate >= threshold) << rate << " rad/s";
    }
}

// The drift reads only the step's pose and velocities: a saved state of a
// whipping hand repeats its steps bit for bit.
TEST(FastFingerEnergy, AWhippingHandsStepsFollowFromItsPositionsAndVelocitiesAlone) {
    World world(floating_hand(Hand::PalmWithThreeFingers));
    spin(world, 10.0f, 1);
    for (int n = 0; n < 50; ++n) world.step();
    const std::vector<float> pos = world.dofs().pos, vel = world.dofs().vel;
    for (int n = 0; n < 20; ++n) world.step();

    World again(floating_hand(Hand::PalmWithThreeFingers));
    again.dofs().pos = pos;
    again.dofs().vel = vel;
    for (int n = 0; n < 20; ++n) again.step();
    EXPECT_EQ(again.dofs().pos, world.dofs().pos);
    EXPECT_EQ(again.dofs().vel, world.dofs().vel);
}

}  // namespace
