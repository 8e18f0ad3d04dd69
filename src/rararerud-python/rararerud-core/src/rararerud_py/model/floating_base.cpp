/*
 * Binds the `FloatingBase` view: per-world reads and writes of one base's pose and velocities. A
 * view holds the model and an index; `dofs_of` turns that into the base's first position and
 * velocity indices, which the kernels use to find its values in a world. The getters and setters
 * are generated from two tables whose enum value selects both the row width and the kernel, so
 * `get` and `set` serve them all. A setter checks all its rows before the first world is written.
 */
#include "rararerud_py/model/floating_base.hpp"

#include "rararerud_py/binding/element_view.hpp"
#include "rararerud_py/binding/view_call.hpp"
#include "rararerud_py/model/stepping.hpp"

#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_per_world_kernels/floating_base.hpp>
#include <vorrik_utils/check.hpp>

#include <fmt/format.h>
#include <pybind11/numpy.h>

#include <array>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::model {
namespace {

using kernels::FloatingBaseDofs;
using kernels::FloatingBaseRead;
using kernels::FloatingBaseWrite;

// Adds no state to `ElementView`; the separate type is what pybind11 binds as its own Python
// class.
struct PyFloatingBase : ElementView {};

// Takes no borrow, so the caller must hold one while it uses the returned reference, as `dofs_of`
// and the `name` getter do.
const rararerud_hl::model::floatingbase::FloatingBase& record(const SceneModel& m, std::size_t index) {
    return vorrik_utils::check::at(
        m.model().components().get<rararerud_hl::model::apparent::ApparentModel>().floating_bases, index);
}

// Follows the view's index to its base record, then that record's `low_joint` to the joint holding
// both start indices. They are returned by value and stay usable after the borrow ends. If a first
// base fills the start of both arrays, a second one directly after it gets {7, 6}.
FloatingBaseDofs dofs_of(const PyFloatingBase& view) {
    const SceneModel& m = view.scene_model();
    const auto borrow = view.scene_model().object_borrow().shared();
    const auto& joints = m.model().components().get<rararerud_core::model::scene::LowPhyScene>().joints.joints;
    const auto& joint = vorrik_utils::check::at(joints, record(m, view.index).low_joint);
    return {joint.dof_pos_index, joint.dof_vel_index};
}

// `read` fixes both the length of the last axis and the kernel that fills it, so the two cannot
// disagree: `DofPos` gives rows of 7 values. The data is matched to the model before any DOF index
// is used on it.
py::array_t<float> get(const PyFloatingBase& view, const py::object& data_obj, FloatingBaseRead read) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    check_same_model(view.scene_model(), data);
    const FloatingBaseDofs dofs = dofs_of(view);
    const std::array<std::size_t, 1> item{kernels::row_width(read)};
    return arrays::build_ndarray(data, item, [&](const data::InstanceState& world, std::span<float> row) {
        kernels::read_floating_base(read, dofs, world, row);
    });
}

void set(const PyFloatingBase& view, const py::object& data_obj, const py::object& value, FloatingBaseWrite write) {
    // Looked up before the write call is built: `dofs_of` borrows the model for itself and has
    // released it again when it returns.
    const FloatingBaseDofs dofs = dofs_of(view);
    const binding::WriteCall call(view.scene_model(), data_obj);
    const binding::PerWorldRows rows = binding::rows_in_any_shape(value, call.data.batch_size(), kernels::row_width(write));
    // Rotation has its own test because finite values are not enough: [0, 0, 0, 0] is finite but
    // cannot be normalised. The other writes need only finite values. Both tests cover all rows
    // ahead of `call.run`, so a bad row for the last world leaves the first one unchanged too.
    if (write == FloatingBaseWrite::Rotation) {
        if (const auto bad = kernels::first_degenerate_quaternion(rows.values())) {
            // `bad` is a row number; `row_world` turns it into the world named in the message.
            throw py::value_error(fmt::format("The rotation of {} has no direction: its quaternion's length is "
                                              "zero or not finite",
                                              binding::row_world(call.data, rows, *bad)));
        }
    } else if (const auto bad = kernels::first_non_finite_row(rows.values(), kernels::row_width(write))) {
        throw py::value_error(
            fmt::format("The {} of {} has a value that is not finite", kernels::value_name(write),
                        binding::row_world(call.data, rows, *bad)));
    }
    // `dofs` is captured by reference, which holds because the rows are written before `run`
    // returns.
    call.run([&](data::InstanceState& world, std::span<const float> row) { kernels::write_floating_base(write, dofs, world, row); },
             rows.part());
}

// Appends in index order, so position i in `floating_bases` is the view with index i. The inner
// braces fill the `ElementView` base with the model's Python object and that index.
void make_floating_bases(const py::object& self, SceneModel& m) {
    const auto& bases = m.model().components().get<rararerud_hl::model::apparent::ApparentModel>().floating_bases;
    for (std::size_t i = 0; i < bases.size(); ++i) m.floating_bases.append(py::cast(PyFloatingBase{{self, i}}));
}

// Counts up from `start`: `run(7, 3)` gives 7, 8, 9. With a count of 0 the list is empty.
std::vector<std::size_t> run(std::size_t start, std::size_t count) {
    std::vector<std::size_t> indices(count);
    for (std::size_t i = 0; i < count; ++i) indices[i] = start + i;
    return indices;
}

// Appended to the doc of each setter in the table below.
constexpr const char* stale_note =
    "\n\nOnly the DOF array changes; links move at the next step or forward_kinematic.";

}  // namespace

void register_floating_base(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    auto cls = view_class<PyFloatingBase>(
        module, "FloatingBase",
        "The FloatingBase object represents a floating base in the scene.\n\nIt gives the base's name, DOF positions "
        "and velocities, and sets its world translation and rotation.");
    cls.def_property_readonly(
        "name",
        [](const PyFloatingBase& v) {
            // The lambda returns by value, so the name is copied while the borrow is still held.
            const auto borrow = v.scene_model().object_borrow().shared();
            return record(v.scene_model(), v.index).name;
        },
        "Optional[str]: the base's name; None when it has none.");
    cls.def_property_readonly("dof_pos_start", [](const PyFloatingBase& v) { return dofs_of(v).pos; },
                              "int: first position index of the base in SceneData.dof_pos.");
    cls.def_property_readonly("dof_vel_start", [](const PyFloatingBase& v) { return dofs_of(v).vel; },
                              "int: first velocity index of the base in SceneData.dof_vel.");
    // A base has 7 positions but 6 velocities, since its rotation is stored as a quaternion of 4
    // numbers and its angular velocity as 3. Position indices therefore cannot be used on
    // `dof_vel`: a base starting at 7 and 6 covers positions 7 to 13 and velocities 6 to 11.
    cls.def_property_readonly("dof_pos_indices", [](const PyFloatingBase& v) { return run(dofs_of(v).pos, 7); },
                              "List[int]: the base's 7 position indices.");
    cls.def_property_readonly("dof_vel_indices", [](const PyFloatingBase& v) { return run(dofs_of(v).vel, 6); },
                              "List[int]: the base's 6 velocity indices.");

    // Each row becomes one Python method. A new read needs its enum value handled by `row_width`
    // and `read_floating_base`, then a row here.
    const struct {
        const char* name;
        FloatingBaseRead read;
        const char* doc;
    } getters[] = {
        {"get_dof_pos", FloatingBaseRead::DofPos, "[x, y, z, qx, qy, qz, qw] as stored, shape (*data.shape, 7)."},
        {"get_dof_vel", FloatingBaseRead::DofVel,
         "[vx, vy, vz, wx, wy, wz] as stored: linear in world axes, angular in the base's axes; shape (*data.shape, "
         "6)."},
        {"get_translation", FloatingBaseRead::Translation, "The base's world position, shape (*data.shape, 3)."},
        {"get_rotation", FloatingBaseRead::Rotation,
         "The base's world rotation as a unit quaternion [qx, qy, qz, qw], shape (*data.shape, 4)."},
        {"get_global_linear_velocity", FloatingBaseRead::GlobalLinearVel,
         "Linear velocity in world axes, shape (*data.shape, 3)."},
        {"get_local_angular_velocity", FloatingBaseRead::LocalAngularVel,
         "Angular velocity in the base's axes, shape (*data.shape, 3)."},
        {"get_global_angular_velocity", FloatingBaseRead::GlobalAngularVel,
         "Angular velocity in world axes, shape (*data.shape, 3)."},
    };
    for (const auto& g : getters) {
        // Copied so the lambda can capture it by value; the table is a local that is gone when
        // Python calls the method. The formatted doc is a temporary as well, which works because
        // pybind11 keeps its own copy of the text.
        const FloatingBaseRead read = g.read;
        cls.def(
            g.name, [read](const PyFloatingBase& v, const py::object& d) { return get(v, d, read); }, py::arg("data"),
            fmt::format("{}(self, data)\n--\n\n{}", g.name, g.doc).c_str());
    }

    // As with the getters, but each row also names the value argument, which makes it usable as a
    // keyword in Python: `vel` for the velocities, `quat` for the rotation.
    const struct {
        const char* name;
        const char* arg;
        FloatingBaseWrite write;
        const char* doc;
    } setters[] = {
        {"set_translation", "translation", FloatingBaseWrite::Translation, "Sets the world position: 3 values per world. A value that is not finite is a ValueError naming the "
         "world, and nothing is written."},
        {"set_rotation", "quat", FloatingBaseWrite::Rotation,
         "Sets the world rotation: 4 values [qx, qy, qz, qw] per world, stored normalised. A quaternion of zero or "
         "non-finite length is a ValueError naming the world, and nothing is written."},
        {"set_global_linear_velocity", "vel", FloatingBaseWrite::GlobalLinearVel,
         "Sets the linear velocity in world axes: 3 values per world. A value that is not finite is a ValueError "
         "naming the world, and nothing is written."},
        {"set_local_angular_velocity", "vel", FloatingBaseWrite::LocalAngularVel,
         "Sets the angular velocity in the base's axes: 3 values per world. A value that is not finite is a "
         "ValueError naming the world, and nothing is written."},
        {"set_global_angular_velocity", "vel", FloatingBaseWrite::GlobalAngularVel,
         "Sets the angular velocity in world axes: 3 values per world, turned into the base's axes by its rotation "
         "stored now (set the rotation first). A value that is not finite is a ValueError naming the world, and "
         "nothing is written."},
    };
    for (const auto& s : setters) {
        // A by-value copy for the same reason as in the getter loop.
        const FloatingBaseWrite write = s.write;
        cls.def(
            s.name,
            [write](const PyFloatingBase& v, const py::object& d, const py::object& value) { set(v, d, value, write); },
            py::arg("data"), py::arg(s.arg),
            fmt::format("{}(self, data, {})\n--\n\n{} One row per selected world, no broadcast.{}", s.name, s.arg,
                        s.doc, stale_note)
                .c_str());
    }
    // Only the maker is stored here; the views are made later, when a model is wrapped.
    add_view_maker(&make_floating_bases);
    add_view_list(module, "floating_bases", &SceneModel::floating_bases,
                  "list[FloatingBase]: the floating-base views, in order.");
}

}  // namespace rararerud_py::model
