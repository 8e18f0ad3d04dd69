/*
 * Gives Python a view of each joint: fixed facts from the model, and per-world DOF values and
 * overrides from a SceneData. Most calls enter through with_model, which borrows the model and
 * gathers a JointFacts, then check that the data belongs to the same model. DOF reads and writes
 * copy the joint's slice of each world's position or velocity vector. Writes validate all rows
 * before the first world changes. Override reads prefer a world's own table and fall back to the
 * model's. make_joints creates the views in record order, so a view's index is its position in the
 * list.
 */
#include "rararerud_py/model/joint.hpp"

#include "rararerud_py/binding/dof_rows.hpp"
#include "rararerud_py/binding/element_view.hpp"
#include "rararerud_py/binding/override_values.hpp"
#include "rararerud_py/binding/view_call.hpp"
#include "rararerud_py/model/stepping.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/constraint.hpp>
#include <rararerud_core/model/joint.hpp>
#include <rararerud_hl/model/views.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>
#include <pybind11/numpy.h>

#include <algorithm>
#include <array>

namespace py = pybind11;

namespace rararerud_py::model {
namespace {

using rararerud_core::data::kinematics::DofKinematics;
using rararerud_core::model::constraint::JointFrictionLosses;
using rararerud_core::model::joint::JointArmatures;
using rararerud_hl::model::joint::ApparentJoint;
using tarquen_scene_descriptor::multibody::JointType;

// Holds just the model and the joint's index in the apparent model, which is not the low_joint
// index used by the physics tables.
struct PyJoint : ElementView {};

// The reference points into the model's components and is good only while the caller keeps the
// model borrowed. An index outside the joint list fails the check.
const ApparentJoint& record(const SceneModel& m, std::size_t index) {
    return vorrik_utils::check::at(m.model().components().get<rararerud_hl::model::apparent::ApparentModel>().joints,
                                   index);
}

/// What a call needs of the joint, read once under a shared model borrow.
struct JointFacts {
    // Points into the model, so a JointFacts must not outlive the borrow it was read under.
    const ApparentJoint* joint;
    std::size_t dof_pos;
    std::size_t dof_vel;
    std::size_t num_pos;
    std::size_t num_vel;
};

// Joins two records: the view's index selects the apparent joint, and that joint's low_joint
// selects the physics joint, which knows where the DOFs start and how many there are. Positions
// and velocities need separate offsets because a ball joint has 4 positions but 3 velocities,
// which shifts the joints after it.
JointFacts facts(const SceneModel& m, std::size_t index) {
    const ApparentJoint& joint = record(m, index);
    const auto& low = vorrik_utils::check::at(
        m.model().components().get<rararerud_core::model::scene::LowPhyScene>().joints.joints, joint.low_joint);
    return {&joint, low.dof_pos_index, low.dof_vel_index, low.num_pos(), low.num_dof()};
}

template <class Body>
auto with_model(const PyJoint& view, const Body& body) {
    SceneModel& m = view.scene_model();
    // The borrow covers both the lookup of the facts and the whole of body, so the pointer in
    // JointFacts stays good while body runs.
    const auto borrow = m.object_borrow().shared();
    return body(m, facts(m, view.index));
}

py::array_t<float> get_dofs(const PyJoint& view, const py::object& data_obj, bool velocities) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    return with_model(view, [&](SceneModel& m, const JointFacts& j) {
        // The offsets come from this model, so they would select the wrong numbers in data made
        // for another one.
        check_same_model(m, data);
        const std::size_t start = velocities ? j.dof_vel : j.dof_pos;
        // One row per world, as wide as the joint's share of the chosen vector: for a ball joint 4
        // positions or 3 velocities.
        const std::array<std::size_t, 1> item{velocities ? j.num_vel : j.num_pos};
        return arrays::build_ndarray(data, item, [&](const data::InstanceState& world, std::span<float> row) {
            const auto& k = world.components.get<DofKinematics>();
            const std::vector<float>& from = velocities ? k.vel : k.pos;
            // Checks the end of the slice before copying: a ball joint starting at position 7
            // reads elements 7 to 10 and needs at least 11 in the vector.
            vorrik_utils::check::range_end(start + row.size(), from.size());
            std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(start), row.size(), row.begin());
        });
    });
}

/// Every ball quaternion is checked before any world is written: a zero or
/// non-unit quaternion would make the next step's kinematics meaningless.
void check_quaternions(const ApparentJoint& joint, const binding::PerWorldRows& rows, const data::SceneData& data) {
    const std::span<const float> values = rows.values();
    // Steps one quaternion at a time through the rows laid end to end, so start / 4 is the row
    // number: the quaternion at start 4 belongs to row 1. row_world turns that row into the world
    // text of the message.
    for (std::size_t start = 0; start + 4 <= values.size(); start += 4) {
        const std::span<const float> q = values.subspan(start, 4);
        if (!rararerud_hl::model::views::is_unit_quaternion(q)) {
            throw py::value_error(fmt::format("The quaternion of joint '{}' is invalid. {} ({})",
                                              joint.name.value_or(""),
                                              vorrik_utils::format::list(q, vorrik_utils::format::debug_f32),
                                              binding::row_world(data, rows, start / 4)));
        }
    }
}

void set_dofs(const PyJoint& view, const py::object& data_obj, const py::object& values_obj, bool velocities) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    // Taken before the model borrow and kept to the end of the call, so the data object stays
    // exclusively held through both the checks and the write.
    const auto object_borrow = data.object_borrow().exclusive();
    with_model(view, [&](SceneModel& m, const JointFacts& j) {
        check_same_model(m, data);
        const std::size_t width = velocities ? j.num_vel : j.num_pos;
        const binding::PerWorldRows rows = binding::rows_in_any_shape(values_obj, data.batch_size(), width);
        // Only a ball joint's positions form a quaternion; its velocities are 3 plain numbers and
        // need no unit norm.
        if (!velocities && j.joint->type_ == JointType::Ball) check_quaternions(*j.joint, rows, data);
        const std::size_t start = velocities ? j.dof_vel : j.dof_pos;
        // start is passed along with the rows because a row counts from the joint's first DOF, not
        // from the start of the world's vector.
        binding::check_finite_dofs(rows, data, velocities, start);
        // Opened only after every check has passed, so a rejected value leaves all worlds as they
        // were.
        const data::Writer writer = data.write();
        parallel::parallel_for(
            [&](data::InstanceState& world, std::span<const float> row) {
                auto& k = world.components.get_mut<DofKinematics>();
                std::vector<float>& to = velocities ? k.vel : k.pos;
                // Guards the copy below, which would otherwise write past the end of the world's
                // vector.
                vorrik_utils::check::range_end(start + row.size(), to.size());
                std::copy(row.begin(), row.end(), to.begin() + static_cast<std::ptrdiff_t>(start));
            },
            writer.view, rows.part());
        return 0;
    });
}

/// The world's own table when it has one, else the model's.
template <class Table, class Field>
py::array_t<float> get_override(const PyJoint& view, const py::object& data_obj, Field field) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    return with_model(view, [&](SceneModel& m, const JointFacts& j) {
        check_same_model(m, data);
        // Looked up once outside the kernel, since it is the same fallback for every world.
        const Table& model_table = m.model().components().get<Table>();
        // Override tables are indexed by the physics joint, so the view's own index would not do
        // here.
        const std::uint64_t low = j.joint->low_joint;
        return read_scalar(data, [&](const data::InstanceState& world) {
            // A world holds this table only once it has its own copy. That copy is then used for
            // all joints, including those never overridden in it.
            const Table* own = world.components.find<Table>();
            return vorrik_utils::check::at((own ? *own : model_table).*field, low);
        });
    });
}

template <auto Set>
void set_override(const PyJoint& view, const py::object& data_obj, const py::object& value, const char* name) {
    // Set is the JointView setter to call, fixed at compile time, so armature and friction loss
    // share this one path of reading, checking and writing.
    const binding::WriteCall call(view.scene_model(), data_obj);
    const JointFacts j = facts(call.model, view.index);
    // The empty item shape means one scalar per world, which is why the kernel reads just v[0].
    const binding::PerWorldRows rows = call.rows(value, name, {});
    // Runs over all rows before call.run, so one bad value stops the call before any world is
    // written. The joint's name, or an empty one, goes into the message.
    binding::check_override_rows(rows, call.data, name, fmt::format("joint '{}'", j.joint->name.value_or("")),
                                 binding::ValueRule::FiniteNotNegative);
    // Built once, outside the kernel, and used by it for every world; both must stay in scope
    // until call.run returns.
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(call.model.model());
    const rararerud_hl::model::views::JointView joint(viewer, *j.joint);
    call.run([&](data::InstanceState& world, std::span<const float> v) { (joint.*Set)(world, v[0]); }, rows.part());
}

void make_joints(const py::object& self, SceneModel& m) {
    const auto& joints = m.model().components().get<rararerud_hl::model::apparent::ApparentModel>().joints;
    // Appended in record order, so that joints[i] is the view with index i. Each view holds self
    // and so refers back to the model.
    for (std::size_t i = 0; i < joints.size(); ++i) m.joints.append(py::cast(PyJoint{{self, i}}));
}

constexpr const char* override_note =
    "One value of shape () for every selected world, or shape (*data.shape,) with one value per world. A value that "
    "is NaN, infinite or negative raises ActuatorOverrideInvalidValueError naming the world before any world changes; "
    "-0.0 is accepted. The first value gives the world its own copy of the model's table.";

}  // namespace

void register_joint(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    auto cls = view_class<PyJoint>(module, "Joint", "A joint of the scene: its DOF coordinates, limits and overrides.");
    // Defines a read-only property whose reader gets the model and the joint's facts with the
    // borrow already held. read is captured by value because the getter outlives this helper call.
    const auto prop = [&cls](const char* name, auto read, const char* doc) {
        cls.def_property_readonly(
            name, [read](const PyJoint& v) { return with_model(v, [&](SceneModel& m, const JointFacts& j) {
                return read(m, j);
            }); },
            doc);
    };
    prop("name", [](SceneModel&, const JointFacts& j) { return j.joint->name; },
         "Optional[str]: the joint's name; None when it has none.");
    prop("link_index", [](SceneModel&, const JointFacts& j) { return j.joint->link; },
         "int: index of the link the joint is attached to.");
    // Not made with prop, because the result is a Python object taken from the model's list of
    // link views. The borrow is needed only to read the index, and has ended by the time the list
    // is used.
    cls.def_property_readonly(
        "link",
        [](const PyJoint& v) -> py::object {
            SceneModel& m = v.scene_model();
            const std::size_t link = with_model(v, [](SceneModel&, const JointFacts& j) { return j.joint->link; });
            // The size check gives None, not an error, when the list has no view at that index.
            return link < m.links.size() ? py::object(m.links[link]) : py::none();
        },
        "Link: the link the joint is attached to.");
    prop("num_dof_pos", [](SceneModel&, const JointFacts& j) { return j.num_pos; }, "int: 4 for a ball joint, else 1.");
    prop("num_dof_vel", [](SceneModel&, const JointFacts& j) { return j.num_vel; }, "int: 3 for a ball joint, else 1.");
    prop("dof_pos_index", [](SceneModel&, const JointFacts& j) { return j.dof_pos; },
         "int: index of the joint's first DOF position.");
    prop("dof_vel_index", [](SceneModel&, const JointFacts& j) { return j.dof_vel; },
         "int: index of the joint's first DOF velocity.");
    prop("range",
         [](SceneModel&, const JointFacts& j) {
             // One row of two columns, so a limit pair reads as range[0] and the limits themselves
             // as range[0][0] and range[0][1].
             py::array_t<float> range({1, 2});
             range.mutable_at(0, 0) = j.joint->pos_limit.lower;
             range.mutable_at(0, 1) = j.joint->pos_limit.upper;
             return range;
         },
         "NDArray[float]: [[lower, upper]] position limits, shape (1, 2); -inf and inf without limits.");
    prop("axis",
         [](SceneModel&, const JointFacts& j) {
             // A fresh array, so changing it in Python does not alter the model's axis.
             py::array_t<float> axis(3);
             std::copy_n(j.joint->axis.data(), 3, axis.mutable_data());
             return axis;
         },
         "NDArray[float]: the motion axis in the link's frame, shape (3,).");
    // Read from the apparent record, whereas frictionloss below comes from the model's table by
    // low_joint. Neither property looks at a world, so an override never shows in them.
    prop("armature", [](SceneModel&, const JointFacts& j) { return j.joint->armature; },
         "float: the armature of the joint's compiled record (get_armature_override reads the per-world table).");
    prop("frictionloss",
         [](SceneModel& m, const JointFacts& j) {
             return vorrik_utils::check::at(m.model().components().get<JointFrictionLosses>().friction_losses,
                                            j.joint->low_joint);
         },
         "float: the model's friction loss of the joint.");

    // The last argument picks the vector: false for positions, true for velocities. The setters
    // below use the same flag.
    cls.def("get_dof_pos", [](const PyJoint& v, const py::object& d) { return get_dofs(v, d, false); }, py::arg("data"),
            "get_dof_pos(self, data)\n--\n\nThe joint's DOF positions, shape (*data.shape, num_dof_pos).");
    cls.def("get_dof_vel", [](const PyJoint& v, const py::object& d) { return get_dofs(v, d, true); }, py::arg("data"),
            "get_dof_vel(self, data)\n--\n\nThe joint's DOF velocities, shape (*data.shape, num_dof_vel).");
    cls.def("set_dof_pos",
            [](const PyJoint& v, const py::object& d, const py::object& p) { set_dofs(v, d, p, false); },
            py::arg("data"), py::arg("position"),
            "set_dof_pos(self, data, position)\n--\n\nWrites num_dof_pos values per selected world. A ball joint's "
            "quaternion must have a norm within 1e-6 of 1 in every world, and every value must be finite (ValueError, "
            "nothing written).");
    cls.def("set_dof_vel",
            [](const PyJoint& v, const py::object& d, const py::object& p) { set_dofs(v, d, p, true); },
            py::arg("data"), py::arg("velocity"),
            "set_dof_vel(self, data, velocity)\n--\n\nWrites num_dof_vel values per selected world; a value that is "
            "not finite is a ValueError naming the world, and nothing is written.");
    // The member pointer names the column to read inside the table type, which lets one template
    // serve both override getters.
    cls.def("get_armature_override",
            [](const PyJoint& v, const py::object& d) {
                return get_override<JointArmatures>(v, d, &JointArmatures::armatures);
            },
            py::arg("data"),
            "get_armature_override(self, data)\n--\n\nThe armature in effect per world, shape data.shape.");
    // The doc text is a temporary string that lives until the end of this statement; pybind11
    // makes its own copy while defining the method.
    cls.def("set_armature_override",
            [](const PyJoint& v, const py::object& d, const py::object& a) {
                set_override<&rararerud_hl::model::views::JointView::set_armature_override>(v, d, a, "armature");
            },
            py::arg("data"), py::arg("armature"),
            (std::string("set_armature_override(self, data, armature)\n--\n\n") + override_note).c_str());
    cls.def("get_frictionloss_override",
            [](const PyJoint& v, const py::object& d) {
                return get_override<JointFrictionLosses>(v, d, &JointFrictionLosses::friction_losses);
            },
            py::arg("data"),
            "get_frictionloss_override(self, data)\n--\n\nThe friction loss in effect per world, shape data.shape.");
    // The text "frictionloss" is passed on for error messages and matches the Python argument
    // name, so the two should change together.
    cls.def("set_frictionloss_override",
            [](const PyJoint& v, const py::object& d, const py::object& f) {
                set_override<&rararerud_hl::model::views::JointView::set_frictionloss_override>(v, d, f,
                                                                                               "frictionloss");
            },
            py::arg("data"), py::arg("frictionloss"),
            (std::string("set_frictionloss_override(self, data, frictionloss)\n--\n\n") + override_note).c_str());
    // Hands over make_joints as the function that fills a model's joints list; the line after it
    // exposes that list as SceneModel.joints.
    add_view_maker(&make_joints);
    add_view_list(module, "joints", &SceneModel::joints, "list[Joint]: the joint views, in joint order.");
}

}  // namespace rararerud_py::model
