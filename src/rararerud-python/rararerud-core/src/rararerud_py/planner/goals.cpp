/*
 * Builds the Python goal and request objects for motion planning and binds their classes into the
 * submodule. The `make_*` factories validate their arguments and return a finished object, so a
 * refused argument raises before Python gets an instance. Goals expose only read-only properties
 * after that, while `MotionPlanRequest` stays writable. `check_quaternion` and `check_ik_damping`
 * sit outside the anonymous namespace because the planner runs them again when it uses a goal or
 * request. Checks that need a chain, such as the number of DOFs and the joint limits, are left to
 * `plan`.
 */
#include "rararerud_py/planner/goals.hpp"

#include "rararerud_py/binding/args.hpp"
#include "rararerud_py/binding/batched.hpp"
#include "rararerud_py/binding/element_view.hpp"
#include "rararerud_py/binding/float_values.hpp"

#include <pybind11/stl.h>

#include <cmath>
#include <string>

namespace py = pybind11;

namespace rararerud_py::planner {

namespace {

// The comparison already refuses zero, negatives and NaN; `isfinite` is there for positive
// infinity.
bool finite_and_positive(float value) { return value > 0.0f && std::isfinite(value); }

// Zero passes, so a weight can be switched off and a damping can be absent. `name` becomes the
// start of the error message, which lets the goal weights and `ik_damping` share the check.
void check_weight(float weight, const char* name) {
    // Written as a negation so that NaN is refused too.
    if (!(weight >= 0.0f && std::isfinite(weight))) {
        throw py::value_error(std::string(name) + " must be finite and non-negative");
    }
}

// Checks only what can be known without a chain: at least one value, and no NaN or infinity. A
// list of the wrong length for the chain is therefore accepted here and refused later by `plan`.
PyJointGoal make_joint_goal(std::vector<float> dof_pos) {
    if (dof_pos.empty()) throw py::value_error("dof_pos must not be empty");
    for (const float v : dof_pos) {
        if (!std::isfinite(v)) throw py::value_error("dof_pos values must be finite");
    }
    // The leading `{}` initialises the empty base class, which comes before the own fields in
    // aggregate initialisation. The same applies to the other goals returned below.
    return PyJointGoal{{}, std::move(dof_pos)};
}

// The shape is compared with three items before `v[0]` to `v[2]` are read, so the indexing relies
// on that call staying ahead of it. The tolerance is tested before the shape, which decides the
// error reported when both are wrong.
PyPointPositionGoal make_point_goal(const py::object& target, float tolerance) {
    const arrays::ArrayInput input = arrays::array_input(target, "target");
    if (!finite_and_positive(tolerance)) throw py::value_error("position tolerance must be finite and positive");
    const std::array<std::size_t, 1> item{3};
    arrays::check_array_shape(input.shape, false, item, std::nullopt);
    const binding::FloatValues values(input.array);
    const auto v = values.values();
    return PyPointPositionGoal{{}, {v[0], v[1], v[2]}, tolerance};
}

// The target is stored exactly as given: (0, 0, 0, 2) stays that way in the `target` property and
// is only normalised when `plan` builds its native goal. Here it just has to be finite and not
// close to zero.
PyQuaternionOrientationGoal make_quaternion_goal(const std::array<float, 4>& target, float tolerance) {
    if (!finite_and_positive(tolerance)) throw py::value_error("orientation tolerance must be finite and positive");
    check_quaternion(target);
    return PyQuaternionOrientationGoal{{}, target, tolerance};
}

// Fills in what the caller left out. With orientation `None` and no weight, the goal holds a
// `FreeOrientationGoal` and orientation weight 0; with a quaternion goal and no weight, it holds
// weight 1. A weight that is passed explicitly wins in both cases.
PyCartesianGoal make_cartesian_goal(const py::object& position, const py::object& orientation, float position_weight,
                                    const std::optional<float>& orientation_weight) {
    // Accepts the base class only; which concrete position goals can be planned for is decided in
    // `cartesian_record`.
    instance_arg<PyPositionGoal>(position, "position", "PositionGoal");
    py::object stored_orientation = orientation;
    if (orientation.is_none()) {
        // Replacing `None` with a real object means the `orientation` property and the planner's
        // type tests do not need a separate case for a missing orientation.
        stored_orientation = py::cast(PyFreeOrientationGoal{});
    } else if (!py::isinstance<PyOrientationGoal>(orientation)) {
        throw py::type_error("orientation must be OrientationGoal");
    }
    check_weight(position_weight, "position weight");
    // The test looks at `stored_orientation`, after `None` has been replaced, so the default
    // weight follows the constraint that is really kept.
    const float weight = orientation_weight.value_or(
        py::isinstance<PyQuaternionOrientationGoal>(stored_orientation) ? 1.0f : 0.0f);
    check_weight(weight, "orientation weight");
    return PyCartesianGoal{{}, position, std::move(stored_orientation), position_weight, weight};
}

// The braces evaluate from left to right, so the goal's counts are converted in argument order and
// the damping is checked last. The goal is kept as a Python object, so the `goal` property hands
// back the object that was passed in.
PyMotionPlanRequest make_request(const py::object& goal, const py::object& num_ik_seeds, const py::object& ik_max_iter,
                                 float ik_damping) {
    instance_arg<PyPlanGoal>(goal, "goal", "PlanGoal");
    PyMotionPlanRequest request{goal, unsigned_arg(num_ik_seeds, "num_ik_seeds"), unsigned_arg(ik_max_iter, "ik_max_iter"),
                                ik_damping};
    check_ik_damping(ik_damping);
    return request;
}

/// A count attribute that takes any non-negative int.
template <std::size_t PyMotionPlanRequest::*Field>
void def_count(py::class_<PyMotionPlanRequest>& cls, const char* name, const char* doc) {
    // `Field` is a template argument, so the getter needs no capture. The setter stores the `name`
    // pointer for as long as the property exists, so callers must pass a string that outlives it,
    // such as a literal. Assignments go through `unsigned_arg` exactly as the constructor's
    // arguments do.
    cls.def_property(
        name, [](const PyMotionPlanRequest& r) { return r.*Field; },
        [name](PyMotionPlanRequest& r, const py::object& value) { r.*Field = unsigned_arg(value, name); }, doc);
}

// Copies into a new Python list on each access, so changing the returned list leaves the goal as
// it was.
py::list floats(std::span<const float> values) { return py::cast(std::vector<float>(values.begin(), values.end())); }

// The first line and the `--` marker follow CPython's text signature layout. The defaults are
// plain text here and must be kept equal to the `py::arg` defaults in `register_goals` by hand.
constexpr const char* kRequestDoc = R"(MotionPlanRequest(goal, num_ik_seeds=64, ik_max_iter=100, ik_damping=1e-3)
--

Request object for motion planning.

Args:
    goal (PlanGoal): What to plan for: a JointGoal for joint-space planning, a CartesianGoal for end-effector
        pose planning.
    num_ik_seeds (int): Number of IK seeds to evaluate for Cartesian goals. Default 64.
    ik_max_iter (int): Maximum IK iterations for Cartesian goals. Default 100.
    ik_damping (float): Damped least-squares IK damping. Default 1e-3.
)";

}  // namespace

// Adds up the squares and needs no square root, since only closeness to zero matters. Unit length
// is not required: (0, 0, 0, 2) sums to 4 and passes, so users of the value have to normalise it.
void check_quaternion(const std::array<float, 4>& q) {
    float squared = 0.0f;
    for (const float c : q) {
        if (!std::isfinite(c)) throw py::value_error("quaternion components must be finite");
        squared += c * c;
    }
    // The limit equals a norm of 1e-6. For example, (1e-7, 0, 0, 0) sums to about 1e-14 and is
    // refused, because dividing by so small a norm gives no dependable direction.
    if (squared < 1e-12f) throw py::value_error("quaternion must be non-zero");
}

void check_ik_damping(float damping) { check_weight(damping, "ik_damping"); }

// pybind11 needs a base class registered before a class that names it, so the three marker bases
// have to stay ahead of their subclasses.
void register_goals(py::module_& planner) {
    py::options options;
    // Applies while `options` is in scope. The docstrings below carry handwritten signatures, and
    // pybind11 would otherwise add its own on top.
    options.disable_function_signatures();

    py::class_<PyPlanGoal> plan_goal(planner, "PlanGoal", "Base class for motion-planning goals.");
    model::def_no_constructor(plan_goal, "PlanGoal");
    py::class_<PyPositionGoal> position_goal(planner, "PositionGoal", "Base class for Cartesian position constraints.");
    model::def_no_constructor(position_goal, "PositionGoal");

    py::class_<PyPointPositionGoal, PyPositionGoal>(planner, "PointPositionGoal",
                                                    "PointPositionGoal(target, tolerance)\n--\n\n"
                                                    "Point position constraint for Cartesian goal planning.")
        .def(py::init(&make_point_goal), py::arg("target"), py::arg("tolerance"),
             "__init__(self, target, tolerance)\n--\n\nA goal within `tolerance` of the world point `target` (x, y, z).")
        .def_property_readonly("target", [](const PyPointPositionGoal& g) { return floats(g.target); },
                               "Target position x, y, z in the world frame.")
        .def_property_readonly("tolerance", [](const PyPointPositionGoal& g) { return g.tolerance; },
                               "Accepted distance from the target position.");

    py::class_<PyOrientationGoal> orientation_goal(planner, "OrientationGoal",
                                                   "Base class for Cartesian orientation constraints.");
    model::def_no_constructor(orientation_goal, "OrientationGoal");

    py::class_<PyFreeOrientationGoal, PyOrientationGoal>(
        planner, "FreeOrientationGoal",
        "FreeOrientationGoal()\n--\n\nFree orientation constraint for position-only Cartesian goal planning.")
        .def(py::init<>(), "__init__(self)\n--\n\nAny orientation of the end effector is accepted.");

    py::class_<PyQuaternionOrientationGoal, PyOrientationGoal>(
        planner, "QuaternionOrientationGoal",
        "QuaternionOrientationGoal(target, tolerance)\n--\n\nQuaternion orientation constraint for Cartesian goal "
        "planning.")
        .def(py::init(&make_quaternion_goal), py::arg("target"), py::arg("tolerance"),
             "__init__(self, target, tolerance)\n--\n\nAn orientation within `tolerance` rad of the quaternion `target` (x, y, z, w).")
        .def_property_readonly("target", [](const PyQuaternionOrientationGoal& g) { return floats(g.target); },
                               "Target orientation i, j, k, w as given.")
        .def_property_readonly("tolerance", [](const PyQuaternionOrientationGoal& g) { return g.tolerance; },
                               "Accepted rotation angle from the target orientation.");

    py::class_<PyJointGoal, PyPlanGoal>(planner, "JointGoal",
                                        "JointGoal(dof_pos)\n--\n\nJoint-space goal for motion planning.")
        .def(py::init(&make_joint_goal), py::arg("dof_pos"),
             "__init__(self, dof_pos)\n--\n\nThe chain's DOF positions to reach, one per chain coordinate.")
        .def_property_readonly("dof_pos", [](const PyJointGoal& g) { return floats(g.dof_pos); },
                               "Target DOF positions of the chain.");

    py::class_<PyCartesianGoal, PyPlanGoal>(
        planner, "CartesianGoal",
        "CartesianGoal(position, orientation=None, position_weight=1.0, orientation_weight=None)\n--\n\n"
        "Cartesian goal for motion planning.")
        .def(py::init(&make_cartesian_goal), py::arg("position"), py::arg("orientation") = py::none(),
             py::arg("position_weight") = 1.0f, py::arg("orientation_weight") = py::none(),
             "__init__(self, position, orientation=None, position_weight=1.0, orientation_weight=None)\n--\n\n"
             "An end-effector pose goal: a position goal and an optional orientation goal, weighted in goal IK.")
        .def_property_readonly("position", [](const PyCartesianGoal& g) { return g.position; },
                               "The end effector's position goal.")
        .def_property_readonly("orientation", [](const PyCartesianGoal& g) { return g.orientation; },
                               "The end effector's orientation goal.")
        .def_property_readonly("position_weight", [](const PyCartesianGoal& g) { return g.position_weight; },
                               "Weight of the position error in goal IK.")
        .def_property_readonly("orientation_weight", [](const PyCartesianGoal& g) { return g.orientation_weight; },
                               "Weight of the orientation error in goal IK.");

    // The setters only convert: `plan` checks the damping again.
    py::class_<PyMotionPlanRequest> request(planner, "MotionPlanRequest", kRequestDoc);
    // The goal setter repeats the type check of the constructor, so a request cannot be given
    // something that is not a `PlanGoal` after it was made.
    request
        .def(py::init(&make_request), py::arg("goal"), py::arg("num_ik_seeds") = 64, py::arg("ik_max_iter") = 100,
             py::arg("ik_damping") = 1e-3f,
             "__init__(self, goal, num_ik_seeds=64, ik_max_iter=100, ik_damping=0.001)\n--\n\n"
             "A request to plan for `goal`, with the IK settings used for Cartesian goals.")
        .def_property(
            "goal", [](const PyMotionPlanRequest& r) { return r.goal; },
            [](PyMotionPlanRequest& r, const py::object& goal) { r.goal = instance_arg<PyPlanGoal>(goal, "goal", "PlanGoal"); },
            "The goal to plan for.");
    def_count<&PyMotionPlanRequest::num_ik_seeds>(request, "num_ik_seeds", "Number of IK seeds for Cartesian goals.");
    def_count<&PyMotionPlanRequest::ik_max_iter>(request, "ik_max_iter", "Maximum IK iterations for Cartesian goals.");
    request.def_readwrite("ik_damping", &PyMotionPlanRequest::ik_damping, "Damped least-squares IK damping.");
}

}  // namespace rararerud_py::planner
