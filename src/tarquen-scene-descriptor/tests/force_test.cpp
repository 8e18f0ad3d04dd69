#include "tarquen_scene_descriptor/force.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace tarquen_scene_descriptor::force;
using Model = ConstraintForceModel;

const Model kHard{Model::Hard{0.1f, 0.2f}};
const Model kForce{Model::ForceSpring{{100, 10}}};
const Model kAcceleration{Model::AccelerationSpring{{300, 30}}};
const Model kImpedance{Model::Impedance{}};

TEST(Combine, DifferentKindsGiveTheLowerTagWholeOnEitherSide) {
    struct Row {
        Model a, b, expected;
    };
    const Row rows[] = {
        {kHard, kForce, kHard},           {kImpedance, kHard, kHard},
        {kForce, kAcceleration, kForce},  {kAcceleration, kForce, kForce},
        {kImpedance, kAcceleration, kAcceleration},
    };
    for (const Row& row : rows) {
        for (float t : {0.0f, 0.3f, 1.0f, 2.0f, NAN}) EXPECT_EQ(row.a.combine(row.b, t), row.expected) << t;
    }
}

TEST(Combine, EqualKindsBlendEveryNumber) {
    const Model other{Model::ForceSpring{{300, 30}}};
    EXPECT_EQ(kForce.combine(other, 0.25f), (Model{Model::ForceSpring{{150, 15}}}));
    EXPECT_EQ(kForce.combine(other, 0.0f), kForce);
    EXPECT_EQ(kForce.combine(other, 1.0f), other);
    EXPECT_EQ(kForce.combine(other, 2.0f), (Model{Model::ForceSpring{{500, 50}}}));
    EXPECT_EQ((Model{Model::Hard{0.25f, 0.5f}}.combine(Model{Model::Hard{0.75f, 1}}, 0.5f)), (Model{Model::Hard{0.5f, 0.75f}}));

    const Model near{Model::Impedance{{{1000, 100}, {0.5f, 0.25f, 0.125f, 0.5f, 2}}}};
    const Model far{Model::Impedance{{{3000, 300}, {1, 0.75f, 0.375f, 0.75f, 4}}}};
    EXPECT_EQ(near.combine(far, 0.5f), (Model{Model::Impedance{{{2000, 200}, {0.75f, 0.5f, 0.25f, 0.625f, 3}}}}));

    const auto nan = std::get<Model::ForceSpring>(kForce.combine(other, NAN).value).value;
    EXPECT_TRUE(std::isnan(nan.k) && std::isnan(nan.d));
}

TEST(ForceMixWeight, SecondMixOverTheSumWithEqualWeightsWhenTheSumIsZero) {
    EXPECT_EQ(force_mix_weight(1, 3), 0.75f);
    EXPECT_EQ(force_mix_weight(2, 0), 0.0f);
    EXPECT_EQ(force_mix_weight(0, 0), 0.5f);
    EXPECT_EQ(force_mix_weight(1, -1), 0.5f);
    EXPECT_EQ(force_mix_weight(NAN, 1), 0.5f);
    EXPECT_EQ(force_mix_weight(1, INFINITY), 0.5f);
    EXPECT_EQ(force_mix_weight(INFINITY, 1), 0.0f);
    // Two materials without force mix meet half way instead of giving NaN.
    const Model other{Model::ForceSpring{{300, 30}}};
    EXPECT_EQ(kForce.combine(other, force_mix_weight(0, 0)), (Model{Model::ForceSpring{{200, 20}}}));
}

TEST(ImpedanceFrom, BoundsInOrderAsTypedErrors) {
    EXPECT_EQ(Impedance::from({0.9f, 0.95f, 0.001f, 0.5f, 2}), Impedance{});
    EXPECT_EQ(Impedance::from({0, 1, 0.001f, 0.5f, 1}), (Impedance{0, 1, 0.001f, 0.5f, 1}));
    EXPECT_EQ(Impedance::from({0.9f, 0.5f, 0.001f, 0.5f, 2}).dmax, 0.5f);
    EXPECT_EQ(Impedance::from({2, -1, 0.001f, 0.5f, 2}).d0, 2.0f);

    struct Row {
        std::array<float, 5> values;
        const char* message;
    };
    const Row rows[] = {
        {{0.9f, 0.95f, 0, 0.5f, 0.5f}, "assertion failed: slf.power >= 1.0"},
        {{0.9f, 0.95f, 0, 0.5f, 2}, "assertion failed: slf.width > 0.0"},
        {{0.9f, 0.95f, 0.001f, 0, 2}, "assertion failed: slf.middle > 0.0 && slf.middle < 1.0"},
        {{0.9f, 0.95f, 0.001f, 1, 2}, "assertion failed: slf.middle > 0.0 && slf.middle < 1.0"},
        {{-0.1f, 0.95f, 0.001f, 0.5f, 2}, "assertion failed: slf.d0 >= 0.0"},
        {{0.9f, 1.5f, 0.001f, 0.5f, 2}, "assertion failed: slf.dmax <= 1.0"},
        {{0.9f, 0.95f, 0.001f, 0.5f, NAN}, "assertion failed: slf.power >= 1.0"},
        {{NAN, 0.95f, 0.001f, 0.5f, 2}, "assertion failed: slf.d0 >= 0.0"},
    };
    for (const Row& row : rows) {
        try {
            Impedance::from(row.values);
            ADD_FAILURE() << row.message;
        } catch (const ImpedanceBoundError& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

TEST(ForceRecords, Defaults) {
    EXPECT_EQ(StiffnessDamping{}, (StiffnessDamping{2500, 100}));
    EXPECT_EQ(FrequencyDampingRatio{}, (FrequencyDampingRatio{50, 1}));
    EXPECT_EQ(Impedance{}, (Impedance{0.9f, 0.95f, 0.001f, 0.5f, 2}));
    EXPECT_EQ(ImpedanceSpring{}, (ImpedanceSpring{{2500, 100}, {0.9f, 0.95f, 0.001f, 0.5f, 2}}));
    EXPECT_EQ(ImpedanceDamping{}, (ImpedanceDamping{0, 0}));
    EXPECT_EQ(SpringDamper{}, (SpringDamper{SpringDampCoeff{SpringDampCoeff::FrequencyDampingRatio{{50, 1}}}, 0}));
}

}  // namespace
