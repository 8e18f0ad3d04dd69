/*
 * Tests of the per-world kernels on the bundled demo robot: rows in and out of a world, position
 * checks, resets, link records, sensors, gravity and heap use. The tests share one constant model,
 * and each builds its own worlds from it. Since most kernels fill plain float rows, results are
 * checked by comparing one kernel's row with another's or with values written beforehand.
 */
#include "test_support/heap_counter.hpp"
#include "rararerud_per_world_kernels/actuator_params.hpp"
#include "rararerud_per_world_kernels/floating_base.hpp"
#include "rararerud_per_world_kernels/link_states.hpp"
#include "rararerud_per_world_kernels/sensor_values.hpp"
#include "rararerud_per_world_kernels/world_state.hpp"

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>
#include <rararerud_actuator/apparent.hpp>
#include <rararerud_core/data/set_dof_pos.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <rararerud_sensors/apparent.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

namespace k = rararerud_py::kernels;
using rararerud_core::data::InstanceState;
using rararerud_core::model::Model;
using rararerud_hl::model::viewer::SceneTreeViewer;

// Loaded on first use and then shared by the tests, so it must stay unchanged; a test that needs
// other options works on a clone.
const Model& strider() {
    static const Model model = rararerud::loader::SceneLoaderFromFile{STRIDER_SCENE}.try_load();
    return model;
}

/// A world that has fallen and moved for a while, so every record is non-trivial.
InstanceState moving_world() {
    InstanceState world = rararerud_hl::data::make_data(strider());
    // The row must have exactly the world's length, so it is sized from the world itself.
    std::vector<float> pos(world.components.get<rararerud_core::data::kinematics::DofKinematics>().pos.size());
    k::read_dof_pos(world, pos);
    pos[2] = 0.5f;
    pos[3] = 0.1f;  // a tilted base: (0.1, 0, 0, 1) normalised
    pos[6] = 1.0f;
    // The position check accepts only quaternions of unit length. Here n = √(0.01 + 1) ≈ 1.005,
    // giving about (0.0995, 0, 0, 0.995).
    const float n = std::sqrt(pos[3] * pos[3] + pos[6] * pos[6]);
    pos[3] /= n;
    pos[6] /= n;
    k::write_dof_pos(world, pos);
    // There is one velocity fewer than the 19 positions, because the base's quaternion takes four
    // numbers for three rotational degrees of freedom.
    std::vector<float> vel(18, 0.3f);
    k::write_dof_vel(world, vel);
    for (int i = 0; i < 20; ++i) rararerud::simulator::step(strider(), world);
    return world;
}

std::size_t num_pos(const InstanceState& world) {
    return world.components.get<rararerud_core::data::kinematics::DofKinematics>().pos.size();
}

// Writes distinct values, reads them back, and then shows that refused rows change nothing.
TEST(WorldStateKernels, RowsRoundTripAndRefuseOverlongRowsUntouched) {
    InstanceState world = rararerud_hl::data::make_data(strider());
    ASSERT_EQ(num_pos(world), 19u);
    std::vector<float> vel(18), ctrls(12);
    // Each entry differs from its neighbours, so a shifted or swapped copy cannot pass.
    for (std::size_t i = 0; i < vel.size(); ++i) vel[i] = 0.5f * static_cast<float>(i);
    for (std::size_t i = 0; i < ctrls.size(); ++i) ctrls[i] = -1.0f - static_cast<float>(i);
    k::write_dof_vel(world, vel);
    k::write_ctrls(world, ctrls);
    std::vector<float> vel_back(18), ctrls_back(12);
    k::read_dof_vel(world, vel_back);
    k::read_ctrls(world, ctrls_back);
    EXPECT_EQ(vel_back, vel);
    EXPECT_EQ(ctrls_back, ctrls);

    // One entry more than the 18 velocities; its first 13 entries are likewise one more than the
    // 12 controls.
    const std::vector<float> too_long(19, 9.0f);
    EXPECT_THROW(k::write_dof_vel(world, too_long), vorrik_utils::Panic);
    EXPECT_ANY_THROW(k::write_ctrls(world, std::span(too_long).first(13)));
    // Read again after the refusals: a kernel that copied before checking would have left nines
    // here.
    k::read_dof_vel(world, vel_back);
    k::read_ctrls(world, ctrls_back);
    EXPECT_EQ(vel_back, vel);
    EXPECT_EQ(ctrls_back, ctrls);

    // Reading demands the exact length, so a row that is one short is refused as well.
    std::vector<float> short_row(17);
    EXPECT_THROW(k::read_dof_vel(world, short_row), vorrik_utils::Panic);
}

// A single bad row deep inside the table must be found, which a check of just the first row would
// miss.
TEST(WorldStateKernels, EveryRowIsCheckedBeforeAnyIsTrusted) {
    const InstanceState world = rararerud_hl::data::make_data(strider());
    std::vector<float> row(19);
    k::read_dof_pos(world, row);
    std::vector<float> rows;
    for (int w = 0; w < 64; ++w) rows.insert(rows.end(), row.begin(), row.end());
    EXPECT_NO_THROW(k::check_dof_pos_rows(strider(), rows, 19));
    // The base quaternion sits at position 3; world 41 of 64 holds one of norm 1.001.
    rows[41 * 19 + 6] = 1.001f;
    // The reported index 3 counts within the row and marks where the quaternion starts. It is
    // neither the position in the whole table nor the entry that was changed.
    EXPECT_THAT([&] { k::check_dof_pos_rows(strider(), rows, 19); },
                testing::ThrowsMessage<rararerud_core::data::InvalidDofPos>(testing::StartsWith(
                    "The dof pos at index 3 is invalid: [0.0, 0.0, 0.0, 1.001], it should be a normalized quaternion.")));
    // A norm off by 0.00005 still passes while one off by 0.001 does not, so the tolerance lies
    // between the two.
    rows[41 * 19 + 6] = 1.00005f;
    EXPECT_NO_THROW(k::check_dof_pos_rows(strider(), rows, 19));
    // Comparisons with NaN are false, so a check that merely looks for a large deviation could let
    // this through.
    rows[41 * 19 + 4] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(k::check_dof_pos_rows(strider(), rows, 19), rararerud_core::data::InvalidDofPos);
}

TEST(WorldStateKernels, ResetWithoutRowsRunsTheKinematicsItIsAskedFor) {
    const SceneTreeViewer viewer(strider());
    const InstanceState initial = rararerud_hl::data::make_data(strider());
    // The reference is a copy of the initial state with the kinematics run by hand, the same work
    // the reset should do when its flag is set.
    InstanceState expected = initial;
    rararerud::simulator::forward_kinematic(strider(), expected);
    const std::vector<std::uint64_t> links = k::resolve_link_indices(viewer.apparent().links.size(), std::nullopt);
    std::vector<float> want(links.size() * 7), got(links.size() * 7);
    k::write_link_records(k::LinkRecord::Pose, viewer, links, expected, want);

    // Starts from a world that has moved, so poses left over from before the reset would show. The
    // comparison is exact, as both sides run the same computation on the same state.
    InstanceState world = moving_world();
    k::reset_world(world, strider(), initial, true);
    k::write_link_records(k::LinkRecord::Pose, viewer, links, world, got);
    EXPECT_EQ(got, want);

    world = moving_world();
    k::reset_world(world, strider(), initial, false);
    k::write_link_records(k::LinkRecord::Pose, viewer, links, world, got);
    // Without the flag the links keep the poses copied from the initial state, and these differ
    // from the placed ones. The match above therefore comes from the kinematics pass.
    EXPECT_NE(got, want);
}

TEST(WorldStateKernels, ResetWithRowsWritesThemAndPlacesTheLinks) {
    const SceneTreeViewer viewer(strider());
    const InstanceState initial = rararerud_hl::data::make_data(strider());
    InstanceState world = moving_world();
    std::vector<float> pos(19);
    // Starting from the initial row keeps the base quaternion valid; only x and z of the base are
    // changed.
    k::read_dof_pos(initial, pos);
    pos[0] = 1.5f;
    pos[2] = 0.75f;
    const std::vector<float> vel(18, 0.25f);
    k::reset_world(world, strider(), initial, pos, vel, true);
    std::vector<float> pos_back(19), vel_back(18), base(7);
    k::read_dof_pos(world, pos_back);
    k::read_dof_vel(world, vel_back);
    EXPECT_EQ(pos_back, pos);
    EXPECT_EQ(vel_back, vel);
    const std::array<std::uint64_t, 1> base_link{0};
    k::write_link_records(k::LinkRecord::Pose, viewer, base_link, world, base);
    // The base link's pose is derived from the positions, so seeing the new x and z here shows
    // that the kinematics ran after the rows were written, not before.
    EXPECT_FLOAT_EQ(base[0], 1.5f);
    EXPECT_FLOAT_EQ(base[2], 0.75f);
}

TEST(LinkStateKernels, LinkIndicesResolveInOrderWithRepeatsOrNameTheFirstOutOfRange) {
    // No list at all means every link, whereas an empty list, two lines further down, means none.
    EXPECT_EQ(k::resolve_link_indices(3, std::nullopt), (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(k::resolve_link_indices(3, std::vector<std::uint64_t>{2, 0, 2}), (std::vector<std::uint64_t>{2, 0, 2}));
    EXPECT_TRUE(k::resolve_link_indices(3, std::vector<std::uint64_t>{}).empty());
    // With five links the valid indices are 0 to 4. Both 5 and 99 are out of range, and the error
    // names the one that comes first in the list.
    EXPECT_THAT([] { k::resolve_link_indices(5, std::vector<std::uint64_t>{1, 5, 99}); },
                testing::ThrowsMessage<k::LinkIndexOutOfRange>("link index 5 is out of range (num_links = 5)"));
}

TEST(LinkStateKernels, StatesJoinPosesAndVelocitiesAndMatricesMatchQuaternions) {
    const SceneTreeViewer viewer(strider());
    const InstanceState world = moving_world();
    // Out of order and with link 4 twice, so a kernel that sorted the list or dropped repeats
    // would fail.
    const std::vector<std::uint64_t> links{4, 0, 4, 11};
    const std::size_t n = links.size();
    std::vector<float> poses(n * 7), mats(n * 9), lin(n * 3), ang(n * 3), vels(n * 6), states(n * 13);
    k::write_link_records(k::LinkRecord::Pose, viewer, links, world, poses);
    k::write_link_records(k::LinkRecord::RotationMat, viewer, links, world, mats);
    k::write_link_records(k::LinkRecord::LinearVel, viewer, links, world, lin);
    k::write_link_records(k::LinkRecord::AngularVel, viewer, links, world, ang);
    k::write_link_records(k::LinkRecord::Velocity, viewer, links, world, vels);
    k::write_link_records(k::LinkRecord::State, viewer, links, world, states);
    for (std::size_t m = 0; m < n; ++m) {
        // A state holds 13 floats, the 7 of the pose and then the 6 of the velocity, so velocity
        // entry c of member m sits at 13 · m + 7 + c.
        for (int c = 0; c < 7; ++c) EXPECT_EQ(states[13 * m + c], poses[7 * m + c]);
        for (int c = 0; c < 6; ++c) EXPECT_EQ(states[13 * m + 7 + c], vels[6 * m + c]);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(vels[6 * m + c], lin[3 * m + c]);
            // Linear velocity comes first and angular velocity follows at slot 3.
            EXPECT_EQ(vels[6 * m + 3 + c], ang[3 * m + c]);
        }
        // The pose stores x, y, z, w from slot 3 on, while Eigen's constructor wants w first,
        // hence slot 6 in front.
        const Eigen::Quaternionf q(poses[7 * m + 6], poses[7 * m + 3], poses[7 * m + 4], poses[7 * m + 5]);
        EXPECT_NEAR(q.norm(), 1.0f, 1e-5f);
        const Eigen::Matrix3f r = q.toRotationMatrix();
        for (int i = 0; i < 3; ++i) {
            // The matrix record is row-major: entry (i, j) is at 3 · i + j. A transposed matrix
            // would fail here, as the base is tilted.
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(mats[9 * m + 3 * i + j], r(i, j), 1e-5f) << m << ' ' << i << j;
        }
    }
    // A repeated link gives the same record twice; the base moves after the push.
    for (int c = 0; c < 13; ++c) EXPECT_EQ(states[c], states[2 * 13 + c]);
    // Member 1 is the base, so these are its linear velocity entries. Were they all zero, the
    // velocity comparisons would prove little.
    EXPECT_GT(std::abs(states[13 + 7]) + std::abs(states[13 + 8]) + std::abs(states[13 + 9]), 0.01f);
}

TEST(LinkStateKernels, QuaternionsFromMatricesKeepTheSignRule) {
    // Trace > 0 gives w > 0; a half turn about z (trace -1) gives qz < 0.
    const SceneTreeViewer viewer(strider());
    InstanceState world = rararerud_hl::data::make_data(strider());
    std::vector<float> pos(19);
    k::read_dof_pos(world, pos);
    // A half turn about z, and a turn of −30° given by sin(−15°) and cos(−15°). The first comes
    // back with its sign flipped, which is the same rotation; the second, with w > 0, comes back
    // as written.
    const std::array<std::array<float, 4>, 2> turns{{{0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -0.2588190f, 0.9659258f}}};
    const std::array<std::array<float, 4>, 2> expected{{{0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -0.2588190f, 0.9659258f}}};
    for (std::size_t t = 0; t < turns.size(); ++t) {
        // The base quaternion fills positions 3 to 6, after the three of its translation.
        std::copy(turns[t].begin(), turns[t].end(), pos.begin() + 3);
        k::write_dof_pos(world, pos);
        // The record reads the link's pose, which follows the written positions once the
        // kinematics have run.
        rararerud::simulator::forward_kinematic(strider(), world);
        std::vector<float> pose(7);
        const std::array<std::uint64_t, 1> base{0};
        k::write_link_records(k::LinkRecord::Pose, viewer, base, world, pose);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(pose[3 + c], expected[t][c], 1e-6f) << t << ' ' << c;
    }
}

TEST(SensorKernels, NamedSensorsConcatenateInOrderAndUnknownNamesAreRefused) {
    InstanceState world = moving_world();
    // Naming a sensor twice yields two slices, so the row needs 3 + 3 floats.
    const std::vector<std::string> names{"base_pos", "base_pos"};
    const k::SensorSlices slices = k::resolve_sensor_slices(strider(), names);
    ASSERT_EQ(slices.size(), 2u);
    ASSERT_EQ(slices.begin()->size(), 3u);
    std::vector<float> row(6);
    k::write_sensor_values(world, std::span(slices.begin(), slices.size()), row);
    const SceneTreeViewer viewer(strider());
    std::vector<float> pose(7);
    const std::array<std::uint64_t, 1> base{0};
    k::write_link_records(k::LinkRecord::Pose, viewer, base, world, pose);
    for (int c = 0; c < 3; ++c) {
        // The sensor and the link record reach the base position by different paths, hence the
        // tolerance. The repeated sensor copies the same values and must match exactly.
        EXPECT_NEAR(row[c], pose[c], 1e-6f);
        EXPECT_EQ(row[3 + c], row[c]);
    }
    EXPECT_TRUE(k::resolve_sensor_slices(strider(), {}).empty());
    // The first name is valid, so the error must name the second.
    const std::vector<std::string> unknown{"base_pos", "nose"};
    EXPECT_THAT([&] { k::resolve_sensor_slices(strider(), unknown); },
                testing::ThrowsMessage<rararerud_sensors::apparent::SensorNotFound>("sensor 'nose' not found"));
}

TEST(GravityKernels, OverrideWinsUnlessGravityIsOffAndNonFiniteVectorsAreIgnored) {
    InstanceState world = rararerud_hl::data::make_data(strider());
    std::array<float, 3> g{};
    k::write_gravity(strider(), world, g);
    // With no override in the world, the vector comes from the model.
    EXPECT_EQ(g, (std::array<float, 3>{0.0f, 0.0f, -9.81f}));
    rararerud_core::model::options::set_gravity_override(world.components, {1.0f, 2.0f, 3.0f});
    // This second call holds a NaN and must be ignored, leaving the override of (1, 2, 3) from the
    // call before.
    rararerud_core::model::options::set_gravity_override(world.components,
                                                         {0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()});
    k::write_gravity(strider(), world, g);
    EXPECT_EQ(g, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));

    // Cloned because the shared model must not change. The world still carries its override, so a
    // zero result shows that the model's switch takes precedence.
    Model off = strider().clone();
    off.components_mut().get_mut<rararerud_core::model::options::Options>().disable_gravity = true;
    k::write_gravity(off, world, g);
    EXPECT_EQ(g, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

// Runs the same set of reads and writes twice and requires that the second pass leave the heap's
// peak where it was.
TEST(KernelHeap, ReadsAndWritesAllocateNothingOnceWarm) {
    const SceneTreeViewer viewer(strider());
    InstanceState world = moving_world();
    const std::vector<std::uint64_t> links = k::resolve_link_indices(viewer.apparent().links.size(), std::nullopt);
    const std::vector<std::string> names{"base_pos"};
    const k::SensorSlices slices = k::resolve_sensor_slices(strider(), names);
    // All buffers are sized before the round, so nothing the test itself does inside it needs
    // memory.
    std::vector<float> pos(19), vel(18), ctrls(12), states(links.size() * 13), sensors(3), g(3);
    const auto& actuator =
        strider().components().get<rararerud_actuator::apparent::ApparentActuatorSet>().actuators.at(0);
    const auto round = [&] {
        k::read_dof_pos(world, pos);
        k::read_dof_vel(world, vel);
        k::read_ctrls(world, ctrls);
        k::write_link_records(k::LinkRecord::State, viewer, links, world, states);
        k::write_sensor_values(world, std::span(slices.begin(), slices.size()), sensors);
        k::write_gravity(strider(), world, g);
        k::check_dof_pos_rows(strider(), pos, 19);
        k::write_dof_pos(world, pos);
        k::write_dof_vel(world, vel);
        k::write_ctrls(world, ctrls);
        // The element views' kernels; the first round gave the world its parameter copy.
        const k::FloatingBaseDofs base{0, 0};
        // Reuses the gravity buffer for the base's angular velocity, then writes the same values
        // back.
        k::read_floating_base(k::FloatingBaseRead::GlobalAngularVel, base, world, std::span(g));
        k::write_floating_base(k::FloatingBaseWrite::GlobalAngularVel, base, world, g);
        // Overwrites the first four floats of pos with the quaternion. This does no harm to the
        // next round, which refills pos from the world before writing positions.
        k::read_floating_base(k::FloatingBaseRead::Rotation, base, world, std::span(pos).first(4));
        k::write_floating_base(k::FloatingBaseWrite::Rotation, base, world, std::span(pos).first(4));
        k::write_ctrl(world, 0, k::read_ctrl(world, 0));
        const float gain = k::read_actuator_param(strider(), actuator, k::ActuatorParam::Gain, world);
        // The mask selects two parameters, and the one value is written to both.
        k::write_actuator_params(strider(), actuator, k::kGain | k::kStiffness, gain, world);
    };
    round();
    // Taken after the first round, so the copy of the parameters made there counts as held memory
    // and not as new.
    const std::size_t held = vorrik_utils::testing::heap::reset_peak();
    round();
    EXPECT_EQ(vorrik_utils::testing::heap::peak(), held);
}

}  // namespace
