/*
 * Adds the reading and writing of positions, velocities and controls to `SceneData`, together with
 * reset. A write first borrows the data object exclusively, then turns the Python input into rows
 * and makes its checks, and only afterwards takes the storage and hands each selected world its
 * row in a parallel loop. Input refused by those checks therefore leaves every world as it was.
 * Reads copy the rows into new arrays.
 */
#include "rararerud_py/data/state_access.hpp"

#include "rararerud_py/binding/batched.hpp"
#include "rararerud_py/binding/copied_property.hpp"
#include "rararerud_py/binding/ctrl_rows.hpp"
#include "rararerud_py/binding/dof_rows.hpp"
#include "rararerud_py/binding/same_model.hpp"
#include "rararerud_py/binding/scene_model.hpp"
#include "rararerud_py/binding/settable_property.hpp"
#include "rararerud_py/binding/view_call.hpp"

#include <rararerud_core/data/set_dof_pos.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_per_world_kernels/world_state.hpp>

#include <array>

namespace py = pybind11;

namespace rararerud_py::data {
namespace {

namespace k = kernels;

constexpr const char* dof_pos_doc = R"(NDArray[float]: The DOF positions of every selected world, shape (*shape, num_dof_pos).

Per world: first the floating bases, then the joints in model order; a floating base or free body takes 7 values
[tx, ty, tz, qx, qy, qz, qw], a ball joint 4 values [qx, qy, qz, qw], a hinge or slide joint 1 value.

Each read returns a new array, a copy: changing it changes no world. Write positions with set_dof_pos; assigning
to dof_pos raises AttributeError.
)";

constexpr const char* dof_vel_doc = R"(NDArray[float]: The DOF velocities of every selected world, shape (*shape, num_dof_vel).

Each read returns a new array, a copy: changing it changes no world. Write velocities with set_dof_vel; assigning
to dof_vel raises AttributeError.
)";

constexpr const char* ctrls_doc = R"(NDArray[float]: The controls of all actuators of every selected world.

Shape (*shape, num_ctrls); a model made from MJCF keeps the order of the actuators in the file. Setting takes exactly
one row of controls per selected world, in any shape; NaN, or an infinity for an actuator without a ctrlrange, is a
ValueError naming the actuator and the world, and nothing is written.
)";

constexpr const char* set_dof_pos_doc = R"(set_dof_pos(self, dof_pos, model=None)
--

Set the DOF positions of the selected worlds: one row for every world, or one row per world. The positions are checked
against the data's own model; a model given must be that one.

Every ball-joint quaternion (and the quaternion of every floating base) must have a norm within 1e-4 of 1; every
world's row is checked before any world is written. Link poses follow on the next step or forward kinematics.

Raises:
    ValueError: a wrong shape, a quaternion that is not normalized, or a NaN or infinite position.
)";

constexpr const char* set_dof_vel_doc = R"(set_dof_vel(self, dof_vel)
--

Set the DOF velocities of the selected worlds: one row for every world, or one row per world.

Raises:
    ValueError: a wrong shape, or a NaN or infinite velocity; every row is checked before any world is written.
)";

constexpr const char* reset_doc = R"(reset(self, model, dof_pos=None, dof_vel=None, forward_kinematic=False)
--

Reset the selected worlds to the model's initial state, then optionally to the given DOF positions and velocities.

dof_pos and dof_vel come together, each as one row for every world or one row per world. With forward_kinematic the
link poses are recomputed at once, with or without the rows.

Raises:
    ValueError: only one of dof_pos and dof_vel, a wrong shape, or a quaternion that is not normalized.
)";

/// The rows of a positions input checked against the model's joints; a bad
/// row refuses the call before any world is held.
void check_positions(const rararerud_core::model::Model& model, std::span<const float> rows, std::size_t width) {
    // Only `InvalidDofPos` becomes a ValueError here; other exceptions pass through unchanged.
    // `rows` is one flat span, and `width` tells where each row ends.
    try {
        k::check_dof_pos_rows(model, rows, width);
    } catch (const rararerud_core::data::InvalidDofPos& invalid) {
        throw py::value_error(invalid.what());
    }
}

// Takes the storage but neither borrows the data object nor checks the values, so callers must
// have done both. The writer stays alive until the loop over the worlds has returned.
void write_dof_pos(SceneData& data, const binding::PerWorldRows& rows) {
    const Writer writer = data.write();
    parallel::parallel_for([](InstanceState& world, std::span<const float> row) { k::write_dof_pos(world, row); },
                           writer.view, rows.part());
}

// A model with one floating base and two hinges has a row width of 7 + 2 = 9, so a batch of four
// worlds takes [9] for all of them or [4, 9] for one row each. Both branches end in the same write
// and differ in which model checks the positions and how the borrows are taken.
void set_dof_pos(SceneData& data, const py::object& dof_pos, const py::object& model_obj) {
    const std::array<std::size_t, 1> item{data.core().num_dof_pos};
    if (!model_obj.is_none()) {
        // Besides refusing another model, this holds both object borrows until the branch returns.
        // It does not hold the storage, which `write_dof_pos` takes itself.
        const binding::WriteCall call(model::scene_model_arg(model_obj, "model"), data);
        const binding::PerWorldRows rows = call.rows(dof_pos, "dof_pos", item);
        check_positions(call.model.model(), rows.values(), item[0]);
        write_dof_pos(data, rows);
        return;
    }
    // Without a model the data's own checks the quaternions, as `set_dof_vel` needs none.
    const auto object_borrow = data.object_borrow().exclusive();
    const binding::PerWorldRows rows = binding::rows_arg(dof_pos, "dof_pos", data.batch_size(), item);
    check_positions(*data.core().model, rows.values(), item[0]);
    write_dof_pos(data, rows);
}

// The row width is `num_dof_vel`, which is kept apart from the position width and need not equal
// it.
void set_dof_vel(SceneData& data, const py::object& dof_vel) {
    const auto object_borrow = data.object_borrow().exclusive();
    const std::array<std::size_t, 1> item{data.core().num_dof_vel};
    const binding::PerWorldRows rows = binding::rows_arg(dof_vel, "dof_vel", data.batch_size(), item);
    // This must precede `data.write()` and the loop: a NaN in the last world's row then stops the
    // call before the first world has changed.
    binding::check_finite_dofs(rows, data, true, 0);
    const Writer writer = data.write();
    parallel::parallel_for([](InstanceState& world, std::span<const float> row) { k::write_dof_vel(world, row); },
                           writer.view, rows.part());
}

/// Controls in any shape holding exactly one row per selected world.
void set_ctrls(SceneData& data, const py::object& value) {
    // The borrow comes before the input is converted, so the data object stays held from reading
    // the value to the last write.
    const auto object_borrow = data.object_borrow().exclusive();
    // Only the number of values counts: three worlds with four controls take 12 floats, as [12] or
    // [3, 4] alike. Unlike positions and velocities, a single row of four is not spread over the
    // three worlds.
    const binding::PerWorldRows rows = binding::rows_in_any_shape(value, data.batch_size(), data.core().num_ctrls);
    binding::check_ctrl_rows(rows, data);
    const Writer writer = data.write();
    parallel::parallel_for([](InstanceState& world, std::span<const float> row) { k::write_ctrls(world, row); },
                           writer.view, rows.part());
}

// Restores the selected worlds from one freshly made initial state, with or without rows to put on
// top. The model is required, and must be the data's own, because it supplies that state and the
// kinematics.
void reset(SceneData& data, const py::object& model_obj, const py::object& dof_pos, const py::object& dof_vel,
           bool forward_kinematic) {
    const binding::WriteCall call(model::scene_model_arg(model_obj, "model"), data);
    // The comparison is true when exactly one of the two is None; both given or both left out
    // pass.
    if (dof_pos.is_none() != dof_vel.is_none()) throw py::value_error("dof_pos and dof_vel must be provided together");
    const rararerud_core::model::Model& model = call.model.model();
    // Made once per call and only read by the kernels, which all share it by reference; it must
    // outlive `call.run`.
    const InstanceState initial = rararerud_hl::data::make_data(model);
    if (dof_pos.is_none()) {
        call.run([&](InstanceState& world) { k::reset_world(world, model, initial, forward_kinematic); });
    } else {
        const std::array<std::size_t, 1> pos_item{data.core().num_dof_pos};
        const std::array<std::size_t, 1> vel_item{data.core().num_dof_vel};
        // Both inputs are converted and the positions checked before `call.run` takes the storage,
        // so a wrong shape in the second input cannot leave worlds reset but without their rows.
        const binding::PerWorldRows pos = call.rows(dof_pos, "dof_pos", pos_item);
        const binding::PerWorldRows vel = call.rows(dof_vel, "dof_vel", vel_item);
        check_positions(model, pos.values(), pos_item[0]);
        call.run(
            [&](InstanceState& world, std::span<const float> pos_row, std::span<const float> vel_row) {
                k::reset_world(world, model, initial, pos_row, vel_row, forward_kinematic);
            },
            pos.part(), vel.part());
    }
    // Reached only when the run has returned without throwing. The flag belongs to the storage,
    // not to the selection, so resetting one world of a batch marks the sizes of the whole batch
    // for the next render sync.
    data.core().storage->size_changed = true;
}

}  // namespace

// Extends a class that is already registered. The signature option is set again because it lasts
// only for the scope in which an options object lives.
void add_state_access(py::class_<SceneData>& scene_data) {
    py::options options;
    options.disable_function_signatures();
    model::def_copied(
        scene_data, "dof_pos", "set_dof_pos", [](SceneData& d) { return read_rows<k::read_dof_pos>(d, d.core().num_dof_pos); },
        dof_pos_doc);
    model::def_copied(
        scene_data, "dof_vel", "set_dof_vel", [](SceneData& d) { return read_rows<k::read_dof_vel>(d, d.core().num_dof_vel); },
        dof_vel_doc);
    // `noconvert` keeps `forward_kinematic` to real booleans: an integer such as 1 is a TypeError
    // instead of being taken for true.
    scene_data
        .def("set_dof_pos", &set_dof_pos, py::arg("dof_pos"), py::arg("model") = py::none(), set_dof_pos_doc)
        .def("set_dof_vel", &set_dof_vel, py::arg("dof_vel"), set_dof_vel_doc)
        .def("reset", &reset, py::arg("model"), py::arg("dof_pos") = py::none(), py::arg("dof_vel") = py::none(),
             py::arg("forward_kinematic").noconvert() = false, reset_doc);
    // Assigning to the property writes the worlds, but a read returns a copy, so
    // `data.actuator_ctrls[0] = 1` changes only that temporary array.
    model::def_settable(
        scene_data, "actuator_ctrls", [](SceneData& d) { return actuator_ctrls(d); },
        [](SceneData& d, const py::object& value) { set_ctrls(d, value); }, ctrls_doc);
}

}  // namespace rararerud_py::data
