/*
 * Binds the motion planner class and assembles the whole planner submodule. `make_planner` turns a
 * kinematic chain and its limits into a native planner, which is kept together with the chain, its
 * scene model and a seed for IK sampling. `plan` and `is_collision_free` each freeze one world in
 * a `WorldQuery` and run the native planner on it. The attach, detach and exclude methods change
 * collision settings stored in the planner, so they affect later queries until they are undone.
 * These methods first check that the model they get is the one the planner was built on.
 */
#include "rararerud_py/planner/motion_planner.hpp"

#include "rararerud_py/binding/args.hpp"
#include "rararerud_py/binding/batched.hpp"
#include "rararerud_py/binding/float_values.hpp"
#include "rararerud_py/binding/same_model.hpp"
#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/binding/scene_model.hpp"
#include "rararerud_py/planner/goals.hpp"
#include "rararerud_py/planner/result.hpp"
#include "rararerud_py/submodules/ik.hpp"

#include <motion_planner/goals/cartesian_point.hpp>
#include <motion_planner/goals/joint.hpp>
#include <motion_planner/random.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>

namespace py = pybind11;

namespace rararerud_py::planner {

namespace {

using motion_planner::PlanContext;
using motion_planner::PlanningSceneSnapshot;
using motion_planner::PlanState;

model::SceneModel& planner_model(const PyMotionPlanner& self) { return model::scene_model_arg(self.model, "model"); }

/// The planner's own model: names resolved against another model would index
/// the planner's collision layout out of bounds.
model::SceneModel& own_model(const PyMotionPlanner& self, const py::handle model) {
    // Being a scene model is not enough: the comparison is on what `shared_model()` returns for
    // both sides, not on the Python objects. The collision editing methods all start here, before
    // they take a borrow.
    model::SceneModel& given = model::scene_model_arg(model, "model");
    if (given.shared_model() != planner_model(self).shared_model()) {
        throw py::value_error("argument 'model': the SceneModel is not the one the planner was built on");
    }
    return given;
}

/// Runs `edit` on the planner; a refused name or grasp is a `ValueError`.
template <class Edit>
void edit_collision_plan(const Edit& edit) {
    // Translates only `vorrik_utils::Error`; other exceptions pass through unchanged. The message
    // is kept, so Python sees the reason the planner gave.
    try {
        edit();
    } catch (const vorrik_utils::Error& refused) {
        throw py::value_error(refused.what());
    }
}

// Only data with an empty batch shape is accepted. A batch of one, with shape (1,), is refused
// too, although it also holds a single world. The result is reached through `reader`, which
// therefore has to outlive its use.
const data::InstanceState& one_world(const data::SceneData& data, const data::Reader& reader) {
    if (!data.shape().empty()) throw py::index_error("This API is not supported in batched data");
    return reader.view.world(0);
}

// Returns the model it has just checked, so that the check can run inside the first initialiser of
// `WorldQuery`, before a borrow is taken or a world is read.
model::SceneModel& same_model(model::SceneModel& model, const data::SceneData& data) {
    model::check_same_model(model, data);
    return model;
}

/// One world of `data` frozen for planning, with the request's context and
/// state; every borrow is held until it is destroyed.
class WorldQuery {
public:
    // Refuses data of another model first and batched data while the snapshot is made. If either
    // throws, the members already built are destroyed, which gives back the borrows taken so far.
    WorldQuery(const PyMotionPlanner& planner, data::SceneData& data)
        : model_(same_model(planner_model(planner), data)),
          model_borrow_(model_.object_borrow().shared()),
          data_borrow_(data.object_borrow().shared()),
          reader_(data.read()),
          snapshot_(PlanningSceneSnapshot::from_data(model_.model(), one_world(data, reader_))),
          context_(model_.model(), planner.chain, snapshot_),
          state_(context_) {}

    const rararerud_core::model::Model& model() const { return model_.model(); }
    const PlanContext& context() const { return context_; }
    PlanState& state() { return state_; }

private:
    // The declaration order of these members matters, because C++ initialises them in this order
    // whatever the constructor's list says. The snapshot needs the reader, the context needs the
    // snapshot and the state needs the context. Destruction runs in reverse, so the borrows are
    // released after everything that was built under them.
    model::SceneModel& model_;
    data::ObjectBorrow::Shared model_borrow_;
    data::ObjectBorrow::Shared data_borrow_;
    data::Reader reader_;
    PlanningSceneSnapshot snapshot_;
    PlanContext context_;
    PlanState state_;
};

// The component comes from the model the query is bound to, and `plan` passes it to `result_of`
// while the query still exists.
const ApparentModel& apparent_of(const WorldQuery& query) {
    return query.model().components().get<ApparentModel>();
}

// Translates a Python Cartesian goal and the request's IK settings into the native goal record.
// The goal's own tolerances are copied to the record separately, while the IK solver gets a single
// combined one.
motion_planner::CartesianPointPlanGoal cartesian_record(const PyMotionPlanner& self, const PyCartesianGoal& goal,
                                                        const PyMotionPlanRequest& request) {
    // The `CartesianGoal` constructor accepts any `PositionGoal`, so the concrete type has to be
    // tested before the cast on the next line.
    if (!py::isinstance<PyPointPositionGoal>(goal.position)) throw py::type_error("position must be PointPositionGoal");
    const auto& position = goal.position.cast<const PyPointPositionGoal&>();
    motion_planner::CartesianPointPlanGoal record;
    // Starts as the position tolerance and is lowered if the orientation is constrained more
    // tightly. With position 0.01 and orientation 0.05 the IK tolerance is 0.01; with position
    // 0.01 and orientation 0.002 it is 0.002. A free orientation leaves the position tolerance in
    // place.
    float tolerance = position.tolerance;
    if (py::isinstance<PyFreeOrientationGoal>(goal.orientation)) {
        record.free_orientation = true;
    } else if (py::isinstance<PyQuaternionOrientationGoal>(goal.orientation)) {
        const auto& orientation = goal.orientation.cast<const PyQuaternionOrientationGoal&>();
        check_quaternion(orientation.target);
        const auto& t = orientation.target;
        record.free_orientation = false;
        record.orientation_tolerance = orientation.tolerance;
        // Eigen's constructor takes w first, while the goal stores i, j, k, w, hence index 3 in
        // front. The target (0, 0, 0, 1) becomes `Quaternionf(1, 0, 0, 0)`, the identity.
        // Normalising here is needed because the goal keeps its values as given.
        record.target_orientation = Eigen::Quaternionf(t[3], t[0], t[1], t[2]).normalized();
        tolerance = std::min(position.tolerance, orientation.tolerance);
    } else {
        throw py::type_error("orientation must be FreeOrientationGoal or QuaternionOrientationGoal");
    }
    record.target_position = Eigen::Vector3f(position.target[0], position.target[1], position.target[2]);
    record.position_tolerance = position.tolerance;
    // Filled by position, so the values must follow the field order of the native struct. Several
    // neighbours are floats, and swapping two of them, such as the position and orientation
    // weights, would still compile.
    record.ik = {request.ik_max_iter, tolerance, 0.5f, request.ik_damping, goal.position_weight, goal.orientation_weight,
                 true};
    record.num_ik_seeds = request.num_ik_seeds;
    // This value is set when the planner is made and is not advanced here, so each Cartesian
    // request starts from the same IK seed state, however many were planned before.
    record.ik_seed_state = self.ik_sampler_seed;
    return record;
}

/// A goal past a joint's limits would be planned to and timed as a success
/// that drives the joint out of its range.
void check_within_limits(const motion_planner::JointSpace& space, const std::vector<float>& goal) {
    // Runs over the goal's length and indexes the bounds with it, so the caller must have compared
    // that length with the planner's dimension first, as `plan` does.
    for (std::size_t i = 0; i < goal.size(); ++i) {
        const auto& b = space.bounds()[i];
        // Circular joints have no range to leave and are skipped. For the others both ends are
        // allowed: with limits [-1, 1], a goal of 1 passes and 1.2 is refused. The negated form
        // also refuses NaN.
        if (!b.circular && !(goal[i] >= b.lower && goal[i] <= b.upper)) {
            throw py::value_error(fmt::format("joint goal dof_pos[{}] = {} is outside its joint's limits [{}, {}]", i,
                                              vorrik_utils::format::display_f32(goal[i]),
                                              vorrik_utils::format::display_f32(b.lower),
                                              vorrik_utils::format::display_f32(b.upper)));
        }
    }
}

// Checks the arguments, freezes the world, then branches on the goal type. Invalid input raises an
// exception, while a search that finds no path comes back as a result built by `result_of`.
PyMotionPlanResult plan(const PyMotionPlanner& self, const py::object& data_obj, const py::object& request_obj) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    const auto& request =
        instance_arg<PyMotionPlanRequest>(request_obj, "request", "MotionPlanRequest").cast<const PyMotionPlanRequest&>();
    // Repeated because `ik_damping` is a plain writable attribute, so the value may have changed
    // since the request was constructed.
    check_ik_damping(request.ik_damping);
    // Must stay alive until the result has been built, since the context, the state and the model
    // component used below are all reached through it.
    WorldQuery query(self, data);
    const py::object& goal = request.goal;
    if (py::isinstance<PyJointGoal>(goal)) {
        const auto& joint = goal.cast<const PyJointGoal&>();
        // Has to come before the limit check, which indexes the bounds by goal position. A goal
        // with 6 values for a 7 DOF chain stops here with both numbers in the message.
        if (joint.dof_pos.size() != self.planner.dim()) {
            throw py::value_error(
                fmt::format("joint goal has {} DOFs, expected {}", joint.dof_pos.size(), self.planner.dim()));
        }
        check_within_limits(self.planner.joint_space(), joint.dof_pos);
        const auto result =
            self.planner.plan(motion_planner::JointGoal{joint.dof_pos}, query.context(), query.state());
        return result_of(result, joint.dof_pos, apparent_of(query));
    }
    if (py::isinstance<PyCartesianGoal>(goal)) {
        const auto record = cartesian_record(self, goal.cast<const PyCartesianGoal&>(), request);
        const auto result = self.planner.plan(record, query.context(), query.state());
        // The joint overload gets the target positions; this one gets the attempt limit and
        // whether the goal was position-only. Both values are known to the planner and the record,
        // not to the native result alone.
        return result_of(result, self.planner.max_goal_attempts, record.free_orientation, apparent_of(query));
    }
    // The request only guarantees a `PlanGoal`, so a goal of neither concrete type needs its own
    // refusal.
    throw py::type_error("goal must be JointGoal or CartesianGoal");
}

// Tests the given configuration instead of the one stored in `data`; `data` supplies the
// surrounding world. The planner's attached body and excluded bodies are part of the planner, so
// they are not passed here.
bool is_collision_free(const PyMotionPlanner& self, const py::object& data_obj, const py::object& dof_pos) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    const binding::FloatValues values(arrays::array_input(dof_pos, "dof_pos").array);
    // A view into `values`, which therefore has to live until the check returns.
    const std::span<const float> q = values.values();
    WorldQuery query(self, data);
    return self.planner.is_collision_free(query.context(), query.state(), q);
}

// Validates and normalises the grasp pose before it touches the planner, so a malformed
// `grasp_offset` leaves the current attachment as it was.
void attach_body(PyMotionPlanner& self, const py::object& model_obj, const std::string& body_name,
                 const std::string& mount_link_name, const std::vector<std::string>& ignored_gripper_link_names,
                 const py::object& grasp_offset) {
    model::SceneModel& m = own_model(self, model_obj);
    const arrays::ArrayInput input = arrays::array_input(grasp_offset, "grasp_offset");
    const std::array<std::size_t, 1> item{7};
    // Must come before the reads of `v[0]` to `v[6]` below, which rely on there being seven
    // values.
    arrays::check_array_shape(input.shape, false, item, std::nullopt);
    const binding::FloatValues values(input.array);
    const auto v = values.values();
    const std::array<float, 4> q{v[3], v[4], v[5], v[6]};
    // Checked here: a zero quaternion gives no rotation to normalise.
    check_quaternion(q);
    // After `check_quaternion` the norm is at least about 1e-6, so the divisions below are well
    // defined.
    const float norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // The order changes here: Python passes the position first and the quaternion after it, while
    // `GraspPose` takes the rotation first. For example, [0.1, 0, 0, 0, 0, 0, 2] has norm 2 and
    // becomes {0, 0, 0, 1, 0.1, 0, 0}.
    const motion_planner::GraspPose grasp{q[0] / norm, q[1] / norm, q[2] / norm, q[3] / norm, v[0], v[1], v[2]};
    // Keeps the shared borrow on the model until the edit, which reads the model to resolve the
    // names, has finished.
    const auto borrow = m.object_borrow().shared();
    edit_collision_plan(
        [&] { self.planner.attach_body(m.model(), body_name, mount_link_name, ignored_gripper_link_names, grasp); });
}

/// The velocity and acceleration limits; both off would time every segment
/// at zero and leave the trajectory at its start.
void check_limits(float max_velocity, float max_acceleration) {
    // The negated comparison refuses NaN along with negative values. Each pair carries its
    // argument name, so the message tells which limit was wrong.
    for (const auto& [value, name] : {std::pair{max_velocity, "max_velocity"}, std::pair{max_acceleration, "max_acceleration"}}) {
        if (!(value >= 0.0f)) throw py::value_error(fmt::format("{} must be non-negative, got {}", name, value));
    }
    // One zero is accepted: (0, 10) leaves the acceleration limit in force and (2, 0) the velocity
    // limit. Only (0, 0) is refused.
    if (max_velocity == 0.0f && max_acceleration == 0.0f) {
        throw py::value_error("max_velocity and max_acceleration must not both be 0");
    }
}

// Converts and checks the plain arguments first, then builds the native planner in steps: joint
// space from the chain, time parameters, and finally the options and search settings. A failure at
// any step leaves no half-built Python object.
PyMotionPlanner make_planner(const py::object& chain_obj, float max_velocity, float max_acceleration,
                             const py::object& max_iterations, float step_size, float goal_bias, const py::object& seed,
                             const py::object& max_goal_attempts, bool return_end_effector_waypoints,
                             const py::object& max_end_effector_waypoints,
                             bool return_trajectory_end_effector_waypoints) {
    const ik::PyIkChain& chain = ik::ik_chain_arg(chain_obj, "chain");
    const std::uint64_t iterations = unsigned_arg(max_iterations, "max_iterations");
    const std::uint64_t search_seed = unsigned_arg(seed, "seed");
    const std::uint64_t goal_attempts = unsigned_arg(max_goal_attempts, "max_goal_attempts");
    const std::uint64_t waypoint_cap = unsigned_arg(max_end_effector_waypoints, "max_end_effector_waypoints");
    // Checked even when `return_end_effector_waypoints` is false, so a cap of 0 is refused in
    // either case.
    if (waypoint_cap == 0) throw py::value_error("max_end_effector_waypoints must be positive");
    check_limits(max_velocity, max_acceleration);
    model::SceneModel& scene_model = model::scene_model_arg(chain.model, "model");
    const auto borrow = scene_model.object_borrow().shared();
    // The `optional` lets the planner be constructed inside the `try` block and used after it, so
    // only the construction is covered by the error translation.
    std::optional<motion_planner::Planner> built;
    try {
        built.emplace(scene_model.model(), chain.chain);
    } catch (const motion_planner::JointSpaceError& refused) {
        throw py::value_error(refused.what());
    }
    // Read before the planner is moved from in the next statement. It gives `with_uniform_limits`
    // the number of coordinates that share the one velocity and the one acceleration limit.
    const std::size_t dim = built->dim();
    motion_planner::Planner planner = std::move(*built).with_time_param(
        motion_planner::TimeParameterizer::with_uniform_limits(dim, max_velocity, max_acceleration));
    planner.max_goal_attempts = goal_attempts;
    // Left unset unless requested, in which case it carries the cap checked above.
    if (return_end_effector_waypoints) planner.end_effector_waypoints = motion_planner::EndEffectorWaypointOptions{waypoint_cap, 0.05f};
    planner.return_trajectory_end_effector_waypoints = return_trajectory_end_effector_waypoints;
    planner.search = motion_planner::RrtConnectPlanner{iterations, search_seed, step_size, goal_bias, 0.05f};
    // The IK seed is derived from the search seed with a salt and a mixing step. Both therefore
    // follow from the one `seed` argument and repeat with it, without the same number being used
    // for the two purposes. The model stored is the chain's own, which later calls compare theirs
    // with.
    return PyMotionPlanner{std::move(planner), chain.chain, chain.model,
                           motion_planner::splitmix64_next(search_seed ^ motion_planner::kIkSeedSalt)};
}

// The signature and its defaults appear here, in `kPlannerInitDoc` and in the `py::arg` list of
// `register_motion_planner`. Only the last has an effect, so a changed default must be edited in
// all three.
constexpr const char* kPlannerDoc =
    R"(MotionPlanner(chain, max_velocity=2.0, max_acceleration=10.0, max_iterations=5000, step_size=0.1, goal_bias=0.05, seed=42, max_goal_attempts=12, return_end_effector_waypoints=False, max_end_effector_waypoints=512, return_trajectory_end_effector_waypoints=False)
--

A motion planner that finds collision-free paths for a robot arm.

Args:
    chain (IkChain): The kinematic chain to plan for.
    max_velocity (float): Maximum joint velocity (rad/s). Default 2.0.
    max_acceleration (float): Maximum joint acceleration (rad/s^2). Default 10.0.
    max_iterations (int): RRT max iterations. Default 5000.
    step_size (float): RRT step size in joint space. Default 0.1.
    goal_bias (float): Probability of sampling goal. Default 0.05.
    seed (int): RNG seed for deterministic planning. Default 42.
    max_goal_attempts (int): Maximum collision-free goal candidates to attempt. Default 12.
    return_end_effector_waypoints (bool): Whether to return sampled end-effector waypoints for visualization.
        Default False.
    max_end_effector_waypoints (int): Maximum number of sampled end-effector visualization points. Default 512.
    return_trajectory_end_effector_waypoints (bool): Whether to return one end-effector XYZ point per stored joint
        trajectory point. Default False.
)";

constexpr const char* kPlannerInitDoc =
    R"(__init__(self, chain, max_velocity=2.0, max_acceleration=10.0, max_iterations=5000, step_size=0.1, goal_bias=0.05, seed=42, max_goal_attempts=12, return_end_effector_waypoints=False, max_end_effector_waypoints=512, return_trajectory_end_effector_waypoints=False)
--

A planner for the chain `chain`, with the limits and search settings the class describes.
)";

constexpr const char* kPlanDoc = R"(plan(self, data, request)
--

Plan from the current state using a structured motion planning request.

Supports JointGoal and CartesianGoal goals; a CartesianGoal takes a point position with either a free or a quaternion
orientation. The chain's DOF values in `data` (one world) are the start configuration and the full world state is the
collision context. Returns a MotionPlanResult with status, failure reason, waypoints, trajectory, diagnostics and
timings; a plan that does not reach its goal is a result, not an exception.
)";

// The component order promised here is the one `attach_body` relies on when it takes items 3 to 6
// as the quaternion.
constexpr const char* kAttachDoc =
    R"(attach_body(self, model, body_name, mount_link_name, ignored_gripper_link_names, grasp_offset)
--

Attach a body to the gripper for collision-aware planning while holding an object.

The body moves with `mount_link_name` during planning, and its collisions with every link in
`ignored_gripper_link_names` are ignored (typically the finger or pad links, and usually the mount link). A body
already attached is detached first. `grasp_offset` is the pose of the body relative to the mount link as
[x, y, z, qx, qy, qz, qw], shape (7,).
)";

constexpr const char* kExcludeDoc = R"(set_excluded_bodies(self, model, body_names)
--

Set excluded bodies by name.

Collisions between the planning chain and the named bodies are ignored during planning until
`clear_excluded_bodies` is called.
)";

constexpr const char* kCollisionFreeDoc = R"(is_collision_free(self, data, dof_pos)
--

Check if a joint configuration is collision-free.

`dof_pos` has shape (num_dof,); the result is True when the configuration collides with nothing in the world of
`data`.
)";

}  // namespace

// pybind11 matches the `py::arg` entries to parameters by position, so the list for the
// constructor must keep the order of `make_planner`.
void register_motion_planner(py::module_& planner) {
    py::options options;
    options.disable_function_signatures();
    py::class_<PyMotionPlanner>(planner, "MotionPlanner", kPlannerDoc)
        .def(py::init(&make_planner), py::arg("chain"), py::arg("max_velocity") = 2.0f,
             py::arg("max_acceleration") = 10.0f, py::arg("max_iterations") = 5000, py::arg("step_size") = 0.1f,
             py::arg("goal_bias") = 0.05f, py::arg("seed") = 42, py::arg("max_goal_attempts") = 12,
             py::arg("return_end_effector_waypoints") = false, py::arg("max_end_effector_waypoints") = 512,
             py::arg("return_trajectory_end_effector_waypoints") = false, kPlannerInitDoc)
        .def("plan", &plan, py::arg("data"), py::arg("request"), kPlanDoc)
        .def("attach_body", &attach_body, py::arg("model"), py::arg("body_name"), py::arg("mount_link_name"),
             py::arg("ignored_gripper_link_names"), py::arg("grasp_offset"), kAttachDoc)
        .def(
            "detach_body",
            [](PyMotionPlanner& self, const py::object& model) {
                // Takes the model only to undo the attachment. There are no names or grasp to
                // refuse, so the call is made directly instead of through `edit_collision_plan`.
                model::SceneModel& m = own_model(self, model);
                const auto borrow = m.object_borrow().shared();
                self.planner.detach_body(m.model());
            },
            py::arg("model"),
            "detach_body(self, model)\n--\n\nDetach the currently attached body, restoring original collision "
            "behavior.")
        .def(
            "set_excluded_bodies",
            [](PyMotionPlanner& self, const py::object& model, const std::vector<std::string>& body_names) {
                model::SceneModel& m = own_model(self, model);
                const auto borrow = m.object_borrow().shared();
                // The names are resolved against the model inside the edit, so a name the planner
                // refuses reaches Python as a `ValueError`.
                edit_collision_plan([&] { self.planner.set_excluded_bodies(m.model(), body_names); });
            },
            py::arg("model"), py::arg("body_names"), kExcludeDoc)
        .def(
            "clear_excluded_bodies",
            [](PyMotionPlanner& self, const py::object& model) {
                model::SceneModel& m = own_model(self, model);
                const auto borrow = m.object_borrow().shared();
                self.planner.clear_excluded_bodies(m.model());
            },
            py::arg("model"), "clear_excluded_bodies(self, model)\n--\n\nClear excluded bodies.")
        .def("is_collision_free", &is_collision_free, py::arg("data"), py::arg("dof_pos"), kCollisionFreeDoc)
        .def_property_readonly("num_dof", [](const PyMotionPlanner& self) { return self.planner.dim(); },
                               "Number of position DOFs in the planning chain.")
        .def_property_readonly("has_attached_body",
                               [](PyMotionPlanner& self) { return self.planner.collision_plan().attachment().has_value(); },
                               "Whether a body is currently attached to the planner.");
}

// Fills the submodule group by group. The loop at the end has to stay last, because it only
// reaches classes that are already in the module's dictionary.
void register_planner(py::module_& planner) {
    register_goals(planner);
    register_diagnostics(planner);
    register_trajectory(planner);
    register_result(planner);
    register_motion_planner(planner);
    // The module is made under its short name; its classes report the
    // dotted name they are imported by.
    for (const auto& [name, value] : planner.attr("__dict__").cast<py::dict>()) {
        // The dictionary also holds entries that are not classes, such as `__name__`, and the type
        // check skips them. Only attributes of the values are set, so the dictionary is not
        // resized while it is being iterated.
        if (PyType_Check(value.ptr())) value.attr("__module__") = "rararerud.planner";
    }
}

}  // namespace rararerud_py::planner
