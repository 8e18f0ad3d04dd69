/*
 * Adds to SceneModel the queries that handle whole arrays at once: link records, contact wrenches,
 * sensor values, camera poses and gravity, plus tables of joint and actuator layout. A per-world
 * read converts its data argument, checks that the data belongs to the model, borrows the model,
 * settles the shape of one world's item and lets build_ndarray call a kernel per world row.
 * Setting gravity goes through a WriteCall instead and checks all vectors before it writes. The
 * layout properties depend on the model alone and take no data.
 */
#include "rararerud_py/model/array_queries.hpp"

#include "rararerud_py/binding/batched.hpp"
#include "rararerud_py/binding/state_rows.hpp"
#include "rararerud_py/binding/view_call.hpp"
#include "rararerud_py/model/stepping.hpp"

#include <rararerud/plugins/camera.hpp>
#include <rararerud_actuator/apparent.hpp>
#include <rararerud_collision/ext.hpp>
#include <rararerud_collision/low/model.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <rararerud_per_world_kernels/camera_poses.hpp>
#include <rararerud_per_world_kernels/link_states.hpp>
#include <rararerud_per_world_kernels/sensor_values.hpp>
#include <rararerud_sensors/apparent.hpp>

#include <fmt/format.h>
#include <pybind11/stl.h>

#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::model {
namespace {

namespace k = kernels;
using data::InstanceState;
using data::SceneData;
using rararerud_hl::model::viewer::SceneTreeViewer;
using Indices = std::optional<std::vector<std::uint64_t>>;

// One link query: its Python name, the record the kernel writes and its doc. The strings are plain
// pointers, so they have to be literals.
struct LinkMethod {
    const char* name;
    k::LinkRecord record;
    const char* doc;
};

// add_array_queries turns each entry into a method, so a further link query needs an entry here
// and support for its record in record_width and write_link_records. Each doc opens with the
// signature that Python shows.
constexpr LinkMethod kLinkMethods[] = {
    {"get_link_poses", k::LinkRecord::Pose, R"(get_link_poses(self, data, indices=None, out=None)
--

World poses of links, shape (*data.shape, N, 7): [x, y, z, qx, qy, qz, qw] per link.

indices lists the links (all of them by default, repeats allowed); out, a float32 array of exactly that shape, is
filled and returned instead of a new array.
)"},
    {"get_link_rotation_mats", k::LinkRecord::RotationMat, R"(get_link_rotation_mats(self, data, indices=None, out=None)
--

World rotation matrices of links, shape (*data.shape, N, 3, 3): R maps link axes to world axes.
)"},
    {"get_link_linear_velocities", k::LinkRecord::LinearVel, R"(get_link_linear_velocities(self, data, indices=None, out=None)
--

World linear velocities of links, shape (*data.shape, N, 3).
)"},
    {"get_link_angular_velocities", k::LinkRecord::AngularVel, R"(get_link_angular_velocities(self, data, indices=None, out=None)
--

World angular velocities of links, shape (*data.shape, N, 3).
)"},
    {"get_link_velocities", k::LinkRecord::Velocity, R"(get_link_velocities(self, data, indices=None, out=None)
--

World velocities of links, shape (*data.shape, N, 6): linear, then angular.
)"},
    {"get_link_states", k::LinkRecord::State, R"(get_link_states(self, data, indices=None, out=None)
--

Link states, shape (*data.shape, N, 13): the pose, then the linear and angular velocity.
)"},
};

constexpr const char* net_contact_doc = R"(get_link_net_contact_forces(self, data, indices=None, out=None)
--

Net contact wrench on links, shape (*data.shape, N, 6): force, then the moment about the link's centre of mass.
A link listed twice gets its wrench in both rows.

Raises:
    RuntimeError: the contact force report is off.
)";

// Turns the optional index list into a definite one, where no list stands for all links. With 5
// links the valid indices are 0 to 4, and 5 is refused.
std::vector<std::uint64_t> links_of(const SceneTreeViewer& viewer, const Indices& indices) {
    try {
        return k::resolve_link_indices(viewer.apparent().links.size(), indices);
    } catch (const k::LinkIndexOutOfRange& out_of_range) {
        // Translated by hand so that Python sees a ValueError and not the exception type pybind11
        // would choose by default.
        throw py::value_error(out_of_range.what());
    }
}

// Shared body of the link methods; the record alone decides what is written and how wide it is.
py::array_t<float> link_records(SceneModel& model, const py::object& data_obj, k::LinkRecord record,
                                const Indices& indices, const py::object& out_obj) {
    SceneData& data = data::scene_data_arg(data_obj, "data");
    // out is examined before the model is borrowed, so a wrong argument fails before any work is
    // done.
    const std::optional<py::array_t<float>> out = arrays::out_arg(out_obj);
    check_same_model(model, data);
    // Must outlive the viewer and the fill below, both of which read the model.
    const auto model_borrow = model.object_borrow().shared();
    const SceneTreeViewer viewer(model.model());
    const std::vector<std::uint64_t> links = links_of(viewer, indices);
    const std::size_t width = k::record_width(record);
    // Rotation matrices are split into 3 by 3, while other records stay flat. For data of shape
    // (4,) and 2 links, poses give (4, 2, 7) with 14 floats per world row, and rotation matrices
    // give (4, 2, 3, 3) with 18.
    const std::vector<std::size_t> item =
        record == k::LinkRecord::RotationMat ? std::vector<std::size_t>{links.size(), 3, 3}
                                             : std::vector<std::size_t>{links.size(), width};
    // The callback receives one world and that world's slice of the result, with room for all
    // listed links. With out given, the values go into the caller's array.
    return arrays::build_ndarray(
        data, item,
        [&](const InstanceState& world, std::span<float> row) { k::write_link_records(record, viewer, links, world, row); },
        out);
}

// Follows the same steps as link_records, with an extra condition on the model before the links
// are resolved.
py::array_t<float> net_contact_forces(SceneModel& model, const py::object& data_obj, const Indices& indices,
                                      const py::object& out_obj) {
    SceneData& data = data::scene_data_arg(data_obj, "data");
    const std::optional<py::array_t<float>> out = arrays::out_arg(out_obj);
    check_same_model(model, data);
    const auto model_borrow = model.object_borrow().shared();
    const auto* contacts = model.model().components().find<rararerud_collision::low::model::ContactModel>();
    // A model without the contact component is treated like one with the report off. Raising here
    // keeps the caller from taking unreported forces for zeros, and it comes before a bad link
    // index is noticed.
    if (!contacts || !contacts->report_contact_forces) {
        throw std::runtime_error(
            "contact force report is disabled; enable it via `model.reports.contact_forces = True` and step the "
            "simulation before reading link net contact forces.");
    }
    const SceneTreeViewer viewer(model.model());
    const std::vector<std::uint64_t> links = links_of(viewer, indices);
    // Six floats per link: three for the force and three for the moment.
    const std::vector<std::size_t> item{links.size(), 6};
    return arrays::build_ndarray(
        data, item,
        [&](const InstanceState& world, std::span<float> row) {
            rararerud_collision::ext::fill_link_net_contact_wrenches(viewer, world, links, row);
        },
        out);
}

/// The named sensors' values one after another; an unknown name is the
/// `RuntimeError` "sensor '{}' not found", like every other wrong name a
/// caller can type.
py::array_t<float> read_sensors(SceneModel& model, std::span<const std::string> names, const py::object& data_obj) {
    // Names are resolved once for the model, and the resulting slices are then reused for each
    // world.
    SceneData& data = data::scene_data_arg(data_obj, "data");
    check_same_model(model, data);
    const auto model_borrow = model.object_borrow().shared();
    k::SensorSlices slices;
    try {
        slices = k::resolve_sensor_slices(model.model(), names);
    } catch (const rararerud_sensors::apparent::SensorNotFound& unknown) {
        // Rethrown as a plain runtime_error, which pybind11 turns into RuntimeError, with the
        // message kept.
        throw std::runtime_error(unknown.what());
    }
    // Sensors differ in size, so the last axis is the sum of the slices: sizes 3, 4 and 3 give 10.
    // A size-3 sensor named twice counts as 6, and an empty name list gives 0.
    std::size_t total = 0;
    for (const k::SensorSlice& slice : slices) total += slice.size();
    const std::array<std::size_t, 1> item{total};
    // A view of the slices, which therefore have to stay alive until build_ndarray has returned.
    const std::span<const k::SensorSlice> spans(slices.begin(), slices.size());
    return arrays::build_ndarray(data, item, [&](const InstanceState& world, std::span<float> row) {
        k::write_sensor_values(world, spans, row);
    });
}

// Takes a vector because pybind11 can fill one from a Python list, whereas read_sensors wants just
// a span of it.
py::array_t<float> sensor_values(SceneModel& model, const std::vector<std::string>& names, const py::object& data_obj) {
    return read_sensors(model, names, data_obj);
}

py::array_t<float> sensor_value(SceneModel& model, const std::string& id, const py::object& data_obj) {
    // Treats the single name as a list of one, so both methods share their checks, errors and
    // layout.
    return read_sensors(model, std::span(&id, 1), data_obj);
}

// Returns three floats per world. The kernel gets the compiled model beside the world, because the
// gravity in effect depends on both.
py::array_t<float> gravity_override(SceneModel& model, const py::object& data_obj) {
    SceneData& data = data::scene_data_arg(data_obj, "data");
    check_same_model(model, data);
    const auto model_borrow = model.object_borrow().shared();
    const rararerud_core::model::Model& compiled = model.model();
    const std::array<std::size_t, 1> item{3};
    return arrays::build_ndarray(
        data, item, [&](const InstanceState& world, std::span<float> row) { k::write_gravity(compiled, world, row); });
}

// Two passes of checks precede the write: first that all components are finite, then that the
// model can step with each vector. A bad vector for the last world thus leaves the first one
// unchanged too.
void set_gravity_override(SceneModel& model, const py::object& data_obj, const py::object& gravity) {
    const binding::WriteCall call(model, data_obj);
    const std::array<std::size_t, 1> item{3};
    const binding::PerWorldRows rows = call.rows(gravity, "gravity", item);
    // Runs before the loop so that the step test below sees finite vectors and a NaN gets its own
    // message.
    rows.check_finite("gravity", call.data);
    // The time step comes from the model's options, so one value serves for testing all rows.
    const float timestep = call.model.model().components().get<rararerud_core::model::options::Options>().timestep;
    const std::span<const float> values = rows.values();
    // Walks the flat values three at a time. Four vectors are 12 floats, so start is 0, 3, 6 and
    // 9, and start / 3 gives rows 0 to 3. A single shared vector takes one pass, and no values
    // take none.
    for (std::size_t start = 0; start + 3 <= values.size(); start += 3) {
        const Eigen::Vector3f g(values[start], values[start + 1], values[start + 2]);
        // The result is a reason when the vector is refused and empty when it is accepted. The
        // message joins it to the world that the row belongs to.
        if (const std::optional<std::string> why = rararerud_core::model::options::unsteppable_gravity(g, timestep)) {
            throw py::value_error(fmt::format("gravity of {}: {}", binding::row_world(call.data, rows, start / 3), *why));
        }
    }
    // Reached after all rows have passed, so nothing in the checks above can interrupt a
    // half-finished write.
    call.run(
        [](InstanceState& world, std::span<const float> g) {
            // Stored among the world's own components, so other worlds and the model's gravity
            // keep their values.
            rararerud_core::model::options::set_gravity_override(world.components, Eigen::Vector3f(g[0], g[1], g[2]));
        },
        rows.part());
}

// Poses are per world, but the number of cameras comes from the model, so the array's shape is
// known before a world is read.
py::array_t<float> camera_poses(SceneModel& model, const py::object& data_obj) {
    SceneData& data = data::scene_data_arg(data_obj, "data");
    check_same_model(model, data);
    const auto model_borrow = model.object_borrow().shared();
    const auto* table = rararerud::plugins::camera::cameras(model.model());
    // A model without a camera table gives an array with zero cameras, shape (*data.shape, 0, 7),
    // instead of an error.
    const std::array<std::size_t, 2> item{table ? table->cameras.size() : 0, 7};
    return arrays::build_ndarray(data, item, [](const InstanceState& world, std::span<float> row) {
        k::write_camera_poses(world, row);
    });
}

/// (2, count) float32: row 0 the lower, row 1 the upper bounds.
py::array_t<float> bounds_table(const std::vector<std::array<float, 2>>& bounds) {
    // Turns a list of pairs into two rows: [-1, 1] and [-2, 2] become the row -1, -2 above the row
    // 1, 2. An empty list gives shape (2, 0), so callers can index the rows without a special
    // case.
    py::array_t<float> table({std::size_t{2}, bounds.size()});
    // Skips bounds checks on each element, which holds here because the loop runs over the same
    // count that sized the new array.
    auto view = table.mutable_unchecked<2>();
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        view(0, static_cast<py::ssize_t>(i)) = bounds[i][0];
        view(1, static_cast<py::ssize_t>(i)) = bounds[i][1];
    }
    return table;
}

const rararerud_hl::model::apparent::ApparentModel& apparent(const SceneModel& model) {
    return model.model().components().get<rararerud_hl::model::apparent::ApparentModel>();
}

// index is a place in the low scene's joint list. Take it from an apparent joint's low_joint, not
// from that joint's own position in the apparent list.
const rararerud_core::model::joint::LowJoint& low_joint(const SceneModel& model, std::uint64_t index) {
    return vorrik_utils::check::at(model.model().components().get<rararerud_core::model::scene::LowPhyScene>().joints.joints,
                                   index);
}

// The kind is stored on the low joint, so the apparent joint has to be followed through low_joint
// first.
bool is_ball(const SceneModel& model, const rararerud_hl::model::joint::ApparentJoint& joint) {
    return low_joint(model, joint.low_joint).kind == rararerud_core::model::joint::kBall;
}

// Collects one number per joint in the order of the apparent joints. The lists built with it line
// up with one another and with the columns of joint_limits.
template <class Value>
std::vector<std::size_t> per_joint(const SceneModel& model, const Value& value) {
    std::vector<std::size_t> out;
    for (const auto& joint : apparent(model).joints) out.push_back(value(joint));
    return out;
}

}  // namespace

void add_array_queries(py::class_<SceneModel>& scene_model) {
    // Lives until the function ends, so it covers all definitions below and lets their docs supply
    // the signatures.
    py::options options;
    options.disable_function_signatures();
    for (const LinkMethod& method : kLinkMethods) {
        // Copied out so that the lambda, which lives as long as the method, holds the value and no
        // reference to the table.
        const k::LinkRecord record = method.record;
        scene_model.def(
            method.name,
            [record](SceneModel& m, const py::object& data, const Indices& indices, const py::object& out) {
                return link_records(m, data, record, indices, out);
            },
            py::arg("data"), py::arg("indices") = py::none(), py::arg("out") = py::none(),
            last_step_doc(method.doc).c_str());
    }
    scene_model
        .def("get_link_net_contact_forces", &net_contact_forces, py::arg("data"), py::arg("indices") = py::none(),
             py::arg("out") = py::none(), net_contact_doc)
        .def("get_camera_poses", &camera_poses, py::arg("data"), R"(get_camera_poses(self, data)
--

World poses of the model's cameras, shape (*data.shape, C, 7): [x, y, z, qx, qy, qz, qw] per camera.
)")
        .def("get_sensor_value", &sensor_value, py::arg("id"), py::arg("data"), last_step_doc(R"(get_sensor_value(self, id, data)
--

The values of the sensor named id, shape (*data.shape, S).

Raises:
    RuntimeError: no sensor is named id.
)").c_str())
        .def("get_sensor_values", &sensor_values, py::arg("names"), py::arg("data"), last_step_doc(R"(get_sensor_values(self, names, data)
--

The values of the named sensors one after another, shape (*data.shape, T); a name given twice is read twice.

Raises:
    RuntimeError: a name no sensor has.
)").c_str())
        .def(
            "get_actuator_ctrls",
            [](SceneModel& m, const py::object& d) {
                SceneData& data = data::scene_data_arg(d, "data");
                // The array comes from the data alone, so this check is what stops a caller from
                // pairing one model with another model's data.
                check_same_model(m, data);
                return data::actuator_ctrls(data);
            },
            py::arg("data"), R"(get_actuator_ctrls(self, data)
--

The same array as data.actuator_ctrls.
)")
        .def("get_gravity_override", &gravity_override, py::arg("data"), R"(get_gravity_override(self, data)
--

The gravity each selected world uses, shape (*data.shape, 3): (0, 0, 0) while gravity is disabled.
)")
        .def("set_gravity_override", &set_gravity_override, py::arg("data"), py::arg("gravity"),
             R"(set_gravity_override(self, data, gravity)
--

Give the selected worlds their own gravity: one vector for every world, or one per world. A vector with a NaN or
infinite component, or one with which no step of the model's time step could succeed (as `options.gravity` refuses),
is a ValueError naming the world, and no world changes.
)")
        .def_property_readonly(
            "joint_limits",
            [](const SceneModel& m) {
                std::vector<std::array<float, 2>> bounds;
                // One lower and upper pair per joint, in the order that per_joint uses as well.
                for (const auto& joint : apparent(m).joints) bounds.push_back({joint.pos_limit.lower, joint.pos_limit.upper});
                return bounds_table(bounds);
            },
            "NDArray[float]: lower (row 0) and upper (row 1) position limits per joint, shape (2, num_joints).")
        .def_property_readonly(
            "joint_dof_pos_nums",
            [](const SceneModel& m) {
                // A ball joint's orientation is a quaternion of four numbers, so its position
                // count differs from its velocity count. For a hinge, a ball and a hinge the list
                // is [1, 4, 1].
                return per_joint(m, [&](const auto& j) { return is_ball(m, j) ? 4 : 1; });
            },
            "list[int]: DOF positions per joint: 4 for a ball joint, 1 otherwise.")
        .def_property_readonly(
            "joint_dof_vel_nums",
            [](const SceneModel& m) {
                // Angular velocity has three components, so the same three joints give [1, 3, 1].
                return per_joint(m, [&](const auto& j) { return is_ball(m, j) ? 3 : 1; });
            },
            "list[int]: DOF velocities per joint: 3 for a ball joint, 1 otherwise.")
        .def_property_readonly(
            "joint_dof_pos_indices",
            [](const SceneModel& m) {
                // Taken from the low joint and not summed from the counts, so it stays right when
                // something other than these joints occupies positions. If that hinge, ball and
                // hinge are stored back to back from 0, the indices are 0, 1 and 5.
                return per_joint(m, [&](const auto& j) { return low_joint(m, j.low_joint).dof_pos_index; });
            },
            "list[int]: the index of each joint's first DOF position.")
        .def_property_readonly(
            "joint_dof_vel_indices",
            [](const SceneModel& m) {
                // Kept apart from the position index because a ball joint shifts the two by
                // different amounts: the same joints stored back to back from 0 start at 0, 1 and
                // 4.
                return per_joint(m, [&](const auto& j) { return low_joint(m, j.low_joint).dof_vel_index; });
            },
            "list[int]: the index of each joint's first DOF velocity.")
        .def_property_readonly(
            "actuator_ctrl_limits",
            [](const SceneModel& m) {
                constexpr float inf = std::numeric_limits<float>::infinity();
                std::vector<std::array<float, 2>> bounds;
                // A model without an actuator set has a null pointer here and ends up with a table
                // of shape (2, 0).
                const auto* set = m.model().components().find<rararerud_actuator::apparent::ApparentActuatorSet>();
                if (set) {
                    for (const auto& entry : set->actuators) {
                        const auto& range = entry.actuator.ctrlrange;
                        // An actuator without a range still gets a column, so column i belongs to
                        // actuator i. Infinite bounds mean that clamping to them changes no finite
                        // control.
                        bounds.push_back(range ? std::array<float, 2>{range->lower, range->upper}
                                               : std::array<float, 2>{-inf, inf});
                    }
                }
                return bounds_table(bounds);
            },
            "NDArray[float]: lower (row 0) and upper (row 1) control limits per actuator, shape (2, num_actuators).");
}

}  // namespace rararerud_py::model
