/*
 * Gives Python a handle on one mocap body, with a single write that teleports it in the selected
 * worlds. new_mocap builds the handle from the model, the body view and the body's index. set_pose
 * opens a write call, checks the whole input, and then sets the pose of the body's base link world
 * by world. The class has to be registered before new_mocap runs, because pybind11 cannot cast an
 * unregistered type.
 */
#include "rararerud_py/model/mocap.hpp"

#include "rararerud_py/binding/element_view.hpp"
#include "rararerud_py/binding/view_call.hpp"
#include "rararerud_py/model/stepping.hpp"

#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <rararerud_per_world_kernels/floating_base.hpp>
#include <vorrik_utils/check.hpp>

#include <fmt/format.h>

namespace py = pybind11;

namespace rararerud_py::model {
namespace {

struct PyMocap {
    py::object model;
    py::object body;
    std::size_t body_index = 0;
};

// Shows the collector both Python references a handle owns. A further py::object field has to be
// visited here too, or a reference cycle through it stays hidden.
struct MocapMembers {
    template <class F>
    void operator()(PyMocap& mocap, F&& visit) const {
        visit(mocap.model);
        visit(mocap.body);
    }
};

/// One pose of 7 values per selected world, no broadcast; each quaternion is
/// normalised, and one without a direction refuses the call before any world
/// is written.
void set_pose(const PyMocap& mocap, const py::object& data_obj, const py::object& pose) {
    const binding::WriteCall call(mocap.model.cast<SceneModel&>(), data_obj);
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(call.model.model());
    const auto& body = vorrik_utils::check::at(viewer.apparent().bodies, mocap.body_index);
    const rararerud_hl::model::viewer::LinkView link = viewer.link(body.base_link);
    const binding::PerWorldRows rows = binding::rows_in_any_shape(pose, call.data.batch_size(), 7);
    const std::span<const float> floats = rows.values();
    // Checking is a pass of its own because the run below writes as it goes: a bad third row found
    // there would leave two worlds already moved. Row 1, for example, has its position in floats 7
    // to 9 and its quaternion in floats 10 to 13, and start / 7 turns the offset back into the row
    // number for the message.
    for (std::size_t start = 0; start < floats.size(); start += 7) {
        if (kernels::first_non_finite_row(floats.subspan(start, std::min<std::size_t>(3, floats.size() - start)), 3)) {
            throw py::value_error(
                fmt::format("The position of {} has a value that is not finite", binding::row_world(call.data, rows, start / 7)));
        }
        if (kernels::first_degenerate_quaternion(floats.subspan(start + 3, 4))) {
            throw py::value_error(fmt::format(
                "The pose of {} has no direction: its quaternion's length is zero or not finite",
                binding::row_world(call.data, rows, start / 7)));
        }
    }
    call.run(
        [&](data::InstanceState& world, std::span<const float> row) {
            rararerud_hl::model::link::Pose to;
            to.translation = Eigen::Vector3f(row[0], row[1], row[2]);
            // Eigen's constructor takes w first while the input has it last, hence row[6] in
            // front. The input 0, 0, 0, 2 becomes w = 2 and is normalised to the identity; the
            // check above has already ruled out a division by zero length.
            to.rotation = Eigen::Quaternionf(row[6], row[3], row[4], row[5]).normalized();
            link.set_pose_unchecked(world, to);
        },
        rows.part());
}

}  // namespace

py::object new_mocap(const py::object& model, const py::object& body, std::size_t body_index) {
    return py::cast(PyMocap{model, body, body_index});
}

void register_mocap(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    py::class_<PyMocap> cls(module, "Mocap", collectable<PyMocap, MocapMembers>(),
                            "A mocap body: fixed to no joint, posed from outside; it collides and pushes other bodies, "
                            "but forces do not move it.");
    def_no_constructor(cls, "Mocap");
    cls.def_property_readonly("model", [](const PyMocap& m) { return m.model; }, "SceneModel: the owning model.");
    cls.def_property_readonly("body", [](const PyMocap& m) { return m.body; }, "Body: the mocap body.");
    cls.def("set_pose", &set_pose, py::arg("data"), py::arg("pose"),
            "set_pose(self, data, pose)\n--\n\nTeleports the body: 7 values [x, y, z, qx, qy, qz, qw] per selected "
            "world, no broadcast. A position that is not finite is a ValueError naming the world, as is a quaternion of "
            "zero or non-finite length (stored normalised otherwise); nothing is written then.");
}

}  // namespace rararerud_py::model
