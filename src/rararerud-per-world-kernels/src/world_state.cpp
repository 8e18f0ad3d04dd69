/*
 * Copies positions, velocities and controls between one world and flat float rows, and resets a
 * world to an initial state. Rows of positions for many worlds can be checked up front, apart from
 * the writes. A reset replaces the whole world first, then applies the given rows, and runs the
 * kinematics last if asked to.
 */
#include "rararerud_per_world_kernels/world_state.hpp"

#include <rararerud/simulator.hpp>
#include <rararerud_actuator/ext.hpp>
#include <rararerud_actuator/low/data.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/data/set_dof_pos.hpp>
#include <rararerud_core/query.hpp>
#include <vorrik_utils/check.hpp>

#include <algorithm>

namespace rararerud_py::kernels {

using rararerud_core::data::kinematics::DofKinematics;
using rararerud_actuator::low::data::ActuatorData;

namespace {

void copy_whole(std::span<const float> from, std::span<float> row) {
    // Reads need a row of exactly the component's length; a shorter or longer one is refused
    // before anything is copied.
    vorrik_utils::check::eq(row.size(), from.size());
    std::copy(from.begin(), from.end(), row.begin());
}

}  // namespace

void read_dof_pos(const InstanceState& world, std::span<float> row) {
    copy_whole(world.components.get<DofKinematics>().pos, row);
}

void read_dof_vel(const InstanceState& world, std::span<float> row) {
    copy_whole(world.components.get<DofKinematics>().vel, row);
}

void read_ctrls(const InstanceState& world, std::span<float> row) {
    copy_whole(world.components.get<ActuatorData>().ctrls, row);
}

void check_dof_pos_rows(const Model& model, std::span<const float> rows, std::size_t row_len) {
    // A zero length would never advance the loop below.
    if (row_len == 0) return;
    for (std::size_t start = 0; start + row_len <= rows.size(); start += row_len) {
        rararerud_core::data::check_dof_pos(model, rows.subspan(start, row_len));
    }
}

void write_dof_pos(InstanceState& world, std::span<const float> row) {
    rararerud_core::query::query<DofKinematics>(world.components).set_pos(0, row);
}

void write_dof_vel(InstanceState& world, std::span<const float> row) {
    std::vector<float>& vel = rararerud_core::query::query<DofKinematics>(world.components).vel;
    // Checked before the copy, so an overlong row leaves the velocities untouched. A shorter row
    // is accepted and replaces just the leading entries.
    vorrik_utils::check::range_end(row.size(), vel.size());
    std::copy(row.begin(), row.end(), vel.begin());
}

void write_ctrls(InstanceState& world, std::span<const float> row) {
    rararerud_actuator::ext::set_actuator_ctrls(world, row, 0);
}

void reset_world(InstanceState& world, const Model& model, const InstanceState& initial, bool forward_kinematic) {
    // Copy first: a failing copy leaves the old world whole.
    InstanceState fresh = initial;
    world = std::move(fresh);
    if (forward_kinematic) rararerud::simulator::forward_kinematic(model, world);
}

void reset_world(InstanceState& world, const Model& model, const InstanceState& initial, std::span<const float> dof_pos,
                 std::span<const float> dof_vel, bool forward_kinematic) {
    // Must come first, since it overwrites everything, the positions and velocities included. The
    // kinematics are held back here so that they run once, on the new rows; a row refused below
    // finds the world already reset.
    reset_world(world, model, initial, false);
    write_dof_pos(world, dof_pos);
    write_dof_vel(world, dof_vel);
    if (forward_kinematic) rararerud::simulator::forward_kinematic(model, world);
}

}  // namespace rararerud_py::kernels
