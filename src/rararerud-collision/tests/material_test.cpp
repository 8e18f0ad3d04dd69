// Mixing the materials of two touching colliders.

#include "rararerud_collision/low/material.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

namespace mat = rararerud_collision::low::material;
using tarquen_scene_descriptor::force::ConstraintForceModel;

// Checks the rules that turn two colliders' materials into one contact's parameters, using plain
// values and no simulated world. The helpers force_spring and material build the inputs. The mix
// tests cover blending and priority, the next two cover how NaN and an explicit margin are
// treated, and the last runs a table of overrides against one spring model and one impedance
// model.
ConstraintForceModel force_spring(float k, float d) { return {ConstraintForceModel::ForceSpring{{k, d}}}; }

// The three friction coefficients are scaled apart from mu, so a mix-up between them would show in
// a comparison of the whole array.
mat::PhysMaterial material(ConstraintForceModel model, float force_mix, float mu, std::uint8_t condim) {
    mat::PhysMaterial m;
    m.contact_model = model;
    m.force_mix = force_mix;
    m.friction = {mu, 0.1f * mu, 0.01f * mu};
    m.condim = condim;
    return m;
}

TEST(Mix, ZeroForceMixesBlendEvenlyWithoutNaN) {
    // Dividing each force_mix by their sum would be 0/0 here, so the expected result is an even
    // split: (100 + 300) / 2 = 200 and (10 + 30) / 2 = 20. At equal priority friction and condim
    // are not averaged; the larger of each is taken.
    const auto mixed = mat::mix(material(force_spring(100.0f, 10.0f), 0.0f, 0.3f, 3), 0,
                                material(force_spring(300.0f, 30.0f), 0.0f, 0.6f, 4), 0);
    EXPECT_EQ(mixed.model, force_spring(200.0f, 20.0f));
    EXPECT_FLOAT_EQ(mixed.friction[0], 0.6f);
    EXPECT_EQ(mixed.condim, 4);
}

TEST(Mix, BlendLeansTowardTheLargerForceMix) {
    // Weight 3 / (1 + 3) on the second material, whichever side carries it.
    const auto weak = material(force_spring(100.0f, 10.0f), 1.0f, 0.3f, 3);
    const auto strong = material(force_spring(300.0f, 30.0f), 3.0f, 0.3f, 3);
    // 100 · 1/4 + 300 · 3/4 = 250, and 10 · 1/4 + 30 · 3/4 = 25.
    EXPECT_EQ(mat::mix(weak, 0, strong, 0).model, force_spring(250.0f, 25.0f));
    EXPECT_EQ(mat::mix(strong, 0, weak, 0).model, force_spring(250.0f, 25.0f));
}

TEST(Mix, HigherPriorityImposesEverything) {
    const auto a = material(force_spring(100.0f, 10.0f), 1.0f, 0.3f, 1);
    const auto b = material(force_spring(300.0f, 30.0f), 1.0f, 0.9f, 6);
    // The integer after each material is its priority. The winner a has the smaller friction and
    // condim, so taking the larger value would fail here, as would blending the springs to 200.
    const auto mixed = mat::mix(a, 2, b, 1);
    EXPECT_EQ(mixed.model, a.contact_model);
    EXPECT_EQ(mixed.friction, a.friction);
    EXPECT_EQ(mixed.condim, 1);
}

TEST(MaxIgnoringNan, TakesTheOtherSide) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is tried on both sides because a plain comparison with NaN is false, which makes an
    // ordinary maximum depend on argument order.
    EXPECT_EQ(mat::max_ignoring_nan(nan, 0.2f), 0.2f);
    EXPECT_EQ(mat::max_ignoring_nan(0.3f, nan), 0.3f);
    EXPECT_EQ(mat::max_ignoring_nan(0.3f, 0.2f), 0.3f);
}

TEST(PairMargin, LargerMarginUnlessOverridden) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(mat::pair_margin(std::nullopt, 0.01f, 0.03f), 0.03f);
    EXPECT_EQ(mat::pair_margin(std::nullopt, 0.03f, 0.01f), 0.03f);
    EXPECT_EQ(mat::pair_margin(std::nullopt, nan, 0.01f), 0.01f);
    // An override of zero still counts as given: presence decides, not the value, and the result
    // may be smaller than both margins.
    EXPECT_EQ(mat::pair_margin(0.0f, 0.03f, 0.01f), 0.0f);
}

TEST(ApplyOverride, EachOverrideCase) {
    using Override = tarquen_scene_descriptor::physics::ForceOverride;
    using tarquen_scene_descriptor::force::Impedance;
    using tarquen_scene_descriptor::force::StiffnessDamping;
    // Every number differs between the own and the given set, so a result that keeps the wrong
    // half cannot match by chance.
    const StiffnessDamping own{100.0f, 10.0f}, given{500.0f, 50.0f};
    const Impedance own_curve{0.9f, 0.95f, 0.001f, 0.5f, 2.0f}, given_curve{0.5f, 0.8f, 0.01f, 0.3f, 3.0f};
    const ConstraintForceModel spring = force_spring(own.k, own.d);
    const ConstraintForceModel impedance{ConstraintForceModel::Impedance{{own, own_curve}}};
    struct Case {
        const char* name;
        ConstraintForceModel model;
        Override force_override;
        ConstraintForceModel expected;
    };
    // Hard and the two springs replace the model outright. A partial impedance override keeps the
    // missing half from the model if that is an impedance. On a plain spring there is no curve to
    // keep: a given spring alone yields an AccelerationSpring, and a given curve alone changes
    // nothing.
    const std::vector<Case> cases = {
        {"hard", spring, {Override::Hard{0.3f, 0.4f}}, {ConstraintForceModel::Hard{0.3f, 0.4f}}},
        {"force spring", impedance, {Override::ForceSpring{given}}, {ConstraintForceModel::ForceSpring{given}}},
        {"acceleration spring", spring, {Override::AccelerationSpring{given}},
         {ConstraintForceModel::AccelerationSpring{given}}},
        {"whole impedance", spring, {Override::Impedance{given, given_curve}},
         {ConstraintForceModel::Impedance{{given, given_curve}}}},
        {"impedance spring on an impedance", impedance, {Override::Impedance{given, std::nullopt}},
         {ConstraintForceModel::Impedance{{given, own_curve}}}},
        {"impedance spring on a spring", spring, {Override::Impedance{given, std::nullopt}},
         {ConstraintForceModel::AccelerationSpring{given}}},
        {"impedance curve on an impedance", impedance, {Override::Impedance{std::nullopt, given_curve}},
         {ConstraintForceModel::Impedance{{own, given_curve}}}},
        {"impedance curve on a spring", spring, {Override::Impedance{std::nullopt, given_curve}}, spring},
        {"empty impedance", impedance, {Override::Impedance{std::nullopt, std::nullopt}}, impedance},
    };
    for (const Case& c : cases) EXPECT_EQ(mat::apply_override(c.model, c.force_override), c.expected) << c.name;
}

}  // namespace
