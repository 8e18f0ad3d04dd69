// Mixing the materials of two touching colliders.

#include "rararerud_collision/low/material.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace mat = rararerud_collision::low::material;
using tarquen_scene_descriptor::force::ConstraintForceModel;

ConstraintForceModel force_spring(float k, float d) { return {ConstraintForceModel::ForceSpring{{k, d}}}; }

mat::PhysMaterial material(ConstraintForceModel model, float force_mix, float mu, std::uint8_t condim) {
    mat::PhysMaterial m;
    m.contact_model = model;
    m.force_mix = force_mix;
    m.friction = {mu, 0.1f * mu, 0.01f * mu};
    m.condim = condim;
    return m;
}

TEST(Mix, ZeroForceMixesBlendEvenlyWithoutNaN) {
    const auto mixed = mat::mix(material(force_spring(100.0f, 10.0f), 0.0f, 0.3f, 3), 0,
                                material(force_spring(300.0f, 30.0f), 0.0f, 0.6f, 4), 0);
    EXPECT_EQ(mixed.model, force_spring(200.0f, 20.0f));
    EXPECT_FLOAT_EQ(mixed.friction[0], 0.6f);
    EXPECT_EQ(mixed.condim, 4);
}

TEST(Mix, HigherPriorityImposesEverything) {
    const auto a = material(force_spring(100.0f, 10.0f), 1.0f, 0.3f, 1);
    const auto b = material(force_spring(300.0f, 30.0f), 1.0f, 0.9f, 6);
    const auto mixed = mat::mix(a, 2, b, 1);
    EXPECT_EQ(mixed.model, a.contact_model);
    EXPECT_EQ(mixed.friction, a.friction);
    EXPECT_EQ(mixed.condim, 1);
}

TEST(MaxIgnoringNan, TakesTheOtherSide) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(mat::max_ignoring_nan(nan, 0.2f), 0.2f);
    EXPECT_EQ(mat::max_ignoring_nan(0.3f, nan), 0.3f);
    EXPECT_EQ(mat::max_ignoring_nan(0.3f, 0.2f), 0.3f);
}

}  // namespace

TEST(ApplyForceOverride, EveryOverrideFormGivesItsModel) {
    using Override = tarquen_scene_descriptor::physics::ForceOverride;
    using Model = tarquen_scene_descriptor::force::ConstraintForceModel;
    const tarquen_scene_descriptor::force::StiffnessDamping spring{10.0f, 2.0f};
    const tarquen_scene_descriptor::force::Impedance curve{0.5f, 0.6f, 0.01f, 0.4f, 3.0f};
    const Model own_impedance{Model::Impedance{{{2500.0f, 100.0f}, {}}}};
    const Model own_spring{Model::ForceSpring{{1.0f, 1.0f}}};
    struct Case {
        Model model;
        Override force_override;
        Model expected;
    };
    const std::vector<Case> cases{
        {own_spring, {Override::Hard{0.1f, 0.2f}}, {Model::Hard{0.1f, 0.2f}}},
        {own_impedance, {Override::ForceSpring{spring}}, {Model::ForceSpring{spring}}},
        {own_impedance, {Override::AccelerationSpring{spring}}, {Model::AccelerationSpring{spring}}},
        {own_spring, {Override::Impedance{spring, curve}}, {Model::Impedance{{spring, curve}}}},
        {own_impedance, {Override::Impedance{spring, std::nullopt}}, {Model::Impedance{{spring, {}}}}},
        {own_spring, {Override::Impedance{spring, std::nullopt}}, {Model::AccelerationSpring{spring}}},
        {own_impedance, {Override::Impedance{std::nullopt, curve}}, {Model::Impedance{{{2500.0f, 100.0f}, curve}}}},
        {own_spring, {Override::Impedance{std::nullopt, curve}}, own_spring},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rararerud_collision::low::material::apply_force_override(cases[i].model, cases[i].force_override),
                  cases[i].expected)
            << i;
    }
}
