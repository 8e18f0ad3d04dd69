// Which islands the projected sweeps alternate on, and which rows weigh in
// their stop: forward and back only where a row stands between two mass
// groups, the friction and friction-loss rows weighed on one-way sweeps over
// a body alone, and when one-way sweeps turn to alternating.

#include "island_fixture.hpp"

#include "rararerud_core/solver/sweep_direction.hpp"
#include "rararerud_core/solver/sweep_schedule.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace st = solver_test;
namespace sv = rararerud_core::solver;

namespace {

/// An island of mass groups of `dofs` DOFs each, with `rows`' normal rows
/// and each row's friction row beside it on the same columns.
st::IslandData island(const std::vector<std::size_t>& dofs, const std::vector<st::Row>& rows) {
    st::IslandData d;
    std::mt19937 rng(7);
    for (const std::size_t m : dofs) d.add_block(m, rng);
    for (const st::Row& row : rows) {
        const std::size_t normal = d.uni_rows.size();
        d.add_unilateral(row, sv::UnilateralRowKind::normal(), 0.0f, st::kBig, 0.0f, 0.0f);
        d.add_unilateral(row, sv::UnilateralRowKind::coulomb_tangent(normal, 0.5f), -st::kBig, st::kBig, 0.0f, 0.0f);
    }
    return d;
}

}  // namespace

TEST(SweepOrder, AlternatesOnlyWhereARowStandsBetweenMassGroups) {
    struct Case {
        const char* what;
        std::vector<std::size_t> dofs;
        std::vector<st::Row> rows;
        sv::SolverType solver;
        std::uint32_t period;
        bool friction_weighed;
    };
    const st::Row ground{{2}, {1.0f}};
    const st::Row second_on_ground{{8}, {1.0f}};
    const st::Row between{{2, 8}, {-1.0f, 1.0f}};
    const Case cases[] = {
        {"a body alone on the ground", {6}, {ground}, sv::SolverType::PGS, 1, true},
        {"an articulation alone on the ground", {9}, {ground}, sv::SolverType::PGS, 1, false},
        {"two bodies apart on the ground", {6, 6}, {ground, second_on_ground}, sv::SolverType::PGS, 1, false},
        {"a body resting on another", {6, 6}, {ground, between}, sv::SolverType::PGS, 2, false},
        {"an articulation resting on a body", {9, 6}, {{{11}, {1.0f}}, {{2, 11}, {-1.0f, 1.0f}}}, sv::SolverType::PGS, 2, false},
        {"a stack over-relaxed", {6, 6}, {ground, between}, sv::SolverType::PSOR, 1, true},
        {"a stack over-relaxed per row", {6, 6}, {ground, between}, sv::SolverType::PVSOR, 1, true},
    };
    for (const Case& c : cases) {
        st::IslandData d = island(c.dofs, c.rows);
        d.options.solver_type = c.solver;
        sv::ImpulseDynamicSystem system = d.system(vorrik_utils::mem::mem_pool());
        const sv::SweepOrder order = sv::sweep_order(c.solver, system.constraints->unilateral, system.mass_matrix);
        EXPECT_EQ(order.period, c.period) << c.what;
        EXPECT_EQ(order.friction_weighed, c.friction_weighed) << c.what;
        EXPECT_EQ(order.backward(1), c.period > 1) << c.what;
        EXPECT_FALSE(order.backward(0)) << c.what;
    }
}

TEST(SweepOrder, AFrictionRowAcrossTwoGroupsAloneDoesNotMakeThemAStack) {
    // Only the normal and limit rows say that bodies rest on each other.
    st::IslandData d = island({6, 6}, {{{2}, {1.0f}}, {{8}, {1.0f}}});
    d.add_unilateral({{0, 6}, {1.0f, -1.0f}}, sv::UnilateralRowKind::coulomb_tangent(0, 0.5f), -st::kBig, st::kBig, 0.0f,
                     0.0f);
    sv::ImpulseDynamicSystem system = d.system(vorrik_utils::mem::mem_pool());
    EXPECT_EQ(sv::sweep_order(sv::SolverType::PGS, system.constraints->unilateral, system.mass_matrix).period, 1u);
}

TEST(SweepOrder, FrictionAndForcesBoundedOnBothSidesWeighOnlyOnABodyAlone) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        sv::UnilateralRowKind kind;
        float lower;
        float upper;
        bool frictional;
    };
    const Case cases[] = {
        {"a contact normal or a lower joint limit", sv::UnilateralRowKind::normal(), 0.0f, kInf, false},
        {"a contact's friction", sv::UnilateralRowKind::coulomb_tangent(0, 0.5f), -kInf, kInf, true},
        {"an upper joint limit", sv::UnilateralRowKind::normal(), -kInf, 0.0f, false},
        {"a joint's friction loss", sv::UnilateralRowKind::normal(), -4e-4f, 4e-4f, true},
        {"a force that only pulls", sv::UnilateralRowKind::normal(), -2e-3f, 0.0f, false},
        {"a force within unequal bounds", sv::UnilateralRowKind::normal(), -1e-3f, 3e-3f, true},
    };
    for (const Case& c : cases) {
        st::IslandData d;
        std::mt19937 rng(7);
        d.add_block(9, rng);
        d.add_unilateral({{4}, {1.0f}}, c.kind, c.lower, c.upper, 0.0f, 0.0f);
        sv::ImpulseDynamicSystem system = d.system(vorrik_utils::mem::mem_pool());
        const sv::UnilateralConstraintsView& uni = system.constraints->unilateral;
        EXPECT_EQ(sv::frictional(uni, 0), c.frictional) << c.what;
        EXPECT_TRUE((sv::SweepOrder{1, true}.weighed(uni, 0))) << c.what;
        EXPECT_EQ((sv::SweepOrder{1, false}.weighed(uni, 0)), !c.frictional) << c.what;
        EXPECT_EQ((sv::SweepOrder{sv::kAlternatingPeriod, false}.weighed(uni, 0)), !c.frictional) << c.what;
    }
}

TEST(SweepSchedule, OneWaySweepsTurnToAlternatingOnceTheRowsSettleOffTheFixedPointContractingSlowly) {
    const std::vector<float> impulses{4.0f};
    // Far below every change here, so that no sweep is near the fixed point.
    constexpr float kTolerance = 1e-7f;
    struct Case {
        const char* what;
        sv::SweepOrder order;
        bool rows_settled;
        float second_change;  // after a first of 1e-3
        bool alternates;
    };
    const Case cases[] = {
        {"one way over a robot, its rows settled, not shrinking", {1, false}, true, 1e-3f, true},
        {"one way over a robot, its rows settled, shrinking slowly", {1, false}, true, 0.7e-3f, true},
        {"one way over a robot, its rows settled, shrinking fast", {1, false}, true, 0.5e-3f, false},
        {"one way over a robot, its rows still moving", {1, false}, false, 1e-3f, false},
        {"one way over a body alone, its rows settled", {1, true}, true, 1e-3f, false},
        {"alternating over a stack, its rows settled", {sv::kAlternatingPeriod, false}, true, 1e-3f, true},
    };
    for (const Case& c : cases) {
        sv::SweepSchedule schedule(c.order);
        EXPECT_FALSE(schedule.backward()) << c.what;
        schedule.converged(false, 1e-3f, impulses, kTolerance);
        EXPECT_FALSE(schedule.converged(c.rows_settled, c.second_change, impulses, kTolerance)) << c.what;
        EXPECT_EQ(schedule.order().period, c.alternates ? sv::kAlternatingPeriod : 1u) << c.what;
        EXPECT_EQ(schedule.order().friction_weighed, c.order.friction_weighed) << c.what;
        // Turned, the pairs start afresh: a forward sweep, then a backward one.
        if (c.alternates && c.order.period == 1) {
            EXPECT_FALSE(schedule.backward()) << c.what;
            schedule.converged(false, 1e-3f, impulses, kTolerance);
            EXPECT_TRUE(schedule.backward()) << c.what;
        }
    }
}

TEST(SweepSchedule, TurnedSweepsAreJudgedAPairAtATime) {
    const std::vector<float> impulses{4.0f};
    sv::SweepSchedule schedule({1, false});
    schedule.converged(false, 4e-3f, impulses, 1e-3f);
    EXPECT_FALSE(schedule.converged(true, 4e-3f, impulses, 1e-3f));
    // The verdict that turned the sweeps outlives the turn.
    EXPECT_EQ(schedule.order().period, sv::kAlternatingPeriod);
    EXPECT_EQ(schedule.reason(), sv::StopReason::kNotShrinking);
    // Halving pairs: the first pair tells no rate, the second is near, its first sweep not.
    for (const float change : {4e-3f, 1e-3f}) EXPECT_FALSE(schedule.converged(true, change, impulses, 1e-3f)) << change;
    EXPECT_FALSE(schedule.converged(true, 2e-3f, impulses, 1e-3f));
    EXPECT_TRUE(schedule.converged(true, 0.5e-3f, impulses, 1e-3f));
    EXPECT_EQ(schedule.reason(), sv::StopReason::kContracted);
}

TEST(SweepSchedule, AFirstSweepTurnsOnlyWhenItsChangeIsPlainlyOffTheFixedPoint) {
    // One way over a robot, its rows settled from the first sweep on.
    const std::vector<float> impulses{0.5f, -4.0f};
    struct Case {
        const char* what;
        float first_change;
        bool alternates;
    };
    const Case cases[] = {
        {"a change beyond the tolerance of the largest impulse", 5e-3f, true},
        {"a change within it", 3e-3f, false},
    };
    for (const Case& c : cases) {
        sv::SweepSchedule schedule({1, false});
        EXPECT_FALSE(schedule.converged(true, c.first_change, impulses, 1e-3f)) << c.what;
        EXPECT_EQ(schedule.order().period, c.alternates ? sv::kAlternatingPeriod : 1u) << c.what;
    }
    // Left one way, a second sweep that shrank fast enough stops it.
    sv::SweepSchedule schedule({1, false});
    schedule.converged(true, 3e-3f, impulses, 1e-3f);
    EXPECT_TRUE(schedule.converged(true, 0.5e-3f, impulses, 1e-3f));
}
