"""rararerud.planner: goal and request texts, planning around real geometry, statuses, trajectories and determinism."""

import math
from pathlib import Path

import numpy as np
import pytest

import rararerud
import rararerud.tsd as tsd
from conftest import outputs_on_1_and_16_threads
from planner_scenes import CLOSED_BOX_TEXT, LOWER, UPPER, Arm, Probe, under_and_over_shelf_pairs
from rararerud import SceneData
from rararerud.ik import IkChain
from rararerud.planner import (
    CartesianGoal,
    FreeOrientationGoal,
    JointGoal,
    JointTrajectory,
    MotionPlanDiagnostics,
    MotionPlanner,
    MotionPlanRequest,
    MotionPlanResult,
    MotionPlanTimings,
    OrientationGoal,
    PlanGoal,
    PointPositionGoal,
    PositionGoal,
    QuaternionOrientationGoal,
)

NAN, INF = float("nan"), float("inf")
POINT = PointPositionGoal([0.1, 0.2, 0.3], 0.01)
OUTSIDE = (-0.5, 0.0, 0.0)
#: Inside the closed box's cavity, and inside its near x wall.
CAVITY = (0.5, 0.5, 0.0)
IN_WALL = (0.36, 0.5, 0.0)
#: Inside the post that stands in the world without a body.
IN_POST = (0.0, -0.8, 0.0)


@pytest.fixture(scope="module")
def probe():
    return Probe(max_iterations=300)


@pytest.mark.parametrize("make, error, text", [
    (lambda: JointGoal([]), ValueError, "dof_pos must not be empty"),
    (lambda: JointGoal([0.0, NAN]), ValueError, "dof_pos values must be finite"),
    (lambda: JointGoal([-INF]), ValueError, "dof_pos values must be finite"),
    (lambda: JointGoal("0.1"), TypeError, None),
    (lambda: PointPositionGoal([0, 0], 0.0), ValueError, "position tolerance must be finite and positive"),
    (lambda: PointPositionGoal([0, 0, 0], NAN), ValueError, "position tolerance must be finite and positive"),
    (lambda: PointPositionGoal([0, 0], 0.1), ValueError, "Invalid array shape: [2]. Expected shape: [3]."),
    (lambda: PointPositionGoal(np.zeros((1, 3)), 0.1), ValueError, "Invalid array shape: [1, 3]. Expected shape: [3]."),
    (lambda: PointPositionGoal(np.zeros(6, np.float32)[::2], 0.1), TypeError, "The given array is not contiguous"),
    (lambda: QuaternionOrientationGoal([0, 0, 0, 0], 0.1), ValueError, "quaternion must be non-zero"),
    (lambda: QuaternionOrientationGoal([0, 0, NAN, 1], 0.1), ValueError, "quaternion components must be finite"),
    (lambda: QuaternionOrientationGoal([0, 0, 0, 1], INF), ValueError,
     "orientation tolerance must be finite and positive"),
    (lambda: QuaternionOrientationGoal([0, 0, 1], 0.1), TypeError, None),
    (lambda: CartesianGoal(POINT, orientation=POINT), TypeError, "orientation must be OrientationGoal"),
    (lambda: CartesianGoal(FreeOrientationGoal()), TypeError,
     "argument 'position': expected PositionGoal, got <class 'rararerud.planner.FreeOrientationGoal'>"),
    (lambda: CartesianGoal(POINT, position_weight=-1.0), ValueError, "position weight must be finite and non-negative"),
    (lambda: CartesianGoal(POINT, position_weight=INF), ValueError, "position weight must be finite and non-negative"),
    (lambda: CartesianGoal(POINT, orientation_weight=NAN), ValueError,
     "orientation weight must be finite and non-negative"),
    (lambda: MotionPlanRequest(JointGoal([0.0]), ik_damping=-0.001), ValueError,
     "ik_damping must be finite and non-negative"),
    (lambda: MotionPlanRequest(POINT), TypeError,
     "argument 'goal': expected PlanGoal, got <class 'rararerud.planner.PointPositionGoal'>"),
    (lambda: MotionPlanRequest(JointGoal([0.0]), num_ik_seeds=-1), OverflowError, None),
    (PlanGoal, TypeError, "No constructor defined for PlanGoal"),
    (PositionGoal, TypeError, "No constructor defined for PositionGoal"),
    (OrientationGoal, TypeError, "No constructor defined for OrientationGoal"),
    (MotionPlanResult, TypeError, "No constructor defined for MotionPlanResult"),
    (JointTrajectory, TypeError, "No constructor defined for JointTrajectory"),
    (MotionPlanTimings, TypeError, "No constructor defined for MotionPlanTimings"),
    (MotionPlanDiagnostics, TypeError, "No constructor defined for MotionPlanDiagnostics"),
])
def test_goals_and_requests_refuse_bad_values_with_their_texts(make, error, text):
    with pytest.raises(error) as info:
        make()
    if text is not None:
        assert str(info.value) == text


def test_goals_keep_what_they_were_given():
    free = CartesianGoal(POINT)
    assert free.position is POINT
    assert isinstance(free.orientation, FreeOrientationGoal) and free.orientation_weight == 0.0
    unnormalised = QuaternionOrientationGoal([0, 0, 0, 2], 0.05)
    assert unnormalised.target == [0.0, 0.0, 0.0, 2.0]
    assert CartesianGoal(POINT, unnormalised).orientation_weight == 1.0
    assert CartesianGoal(POINT, unnormalised, orientation_weight=0.5).orientation_weight == 0.5
    assert CartesianGoal(POINT, orientation_weight=0.5).orientation_weight == 0.5
    assert CartesianGoal(POINT, position_weight=-0.0).position_weight == 0.0
    goal = JointGoal(np.array([1, 2], np.int64))
    assert goal.dof_pos == [1.0, 2.0] and goal.dof_pos is not goal.dof_pos
    assert POINT.target == pytest.approx([0.1, 0.2, 0.3]) and POINT.tolerance == pytest.approx(0.01)
    assert not isinstance(POINT, PlanGoal)
    request = MotionPlanRequest(goal)
    assert (request.goal, request.num_ik_seeds, request.ik_max_iter) == (goal, 64, 100)
    assert request.ik_damping == pytest.approx(1e-3)
    request.ik_damping = -1.0  # the setter only converts; plan refuses it
    request.num_ik_seeds = 0
    assert (request.ik_damping, request.num_ik_seeds) == (-1.0, 0)
    with pytest.raises(TypeError, match="goal"):
        request.goal = POINT
    with pytest.raises(OverflowError):
        request.ik_max_iter = -1
    with pytest.raises(AttributeError):
        del request.goal
    with pytest.raises(AttributeError):
        goal.dof_pos = [0.0]


@pytest.mark.parametrize("cls, signature, doc", [
    (JointGoal, "(dof_pos)", "Joint-space goal for motion planning."),
    (CartesianGoal, "(position, orientation=None, position_weight=1.0, orientation_weight=None)",
     "Cartesian goal for motion planning."),
    (PointPositionGoal, "(target, tolerance)", "Point position constraint for Cartesian goal planning."),
    (FreeOrientationGoal, "()", "Free orientation constraint for position-only Cartesian goal planning."),
    (QuaternionOrientationGoal, "(target, tolerance)", "Quaternion orientation constraint for Cartesian goal planning."),
    (MotionPlanRequest, "(goal, num_ik_seeds=64, ik_max_iter=100, ik_damping=1e-3)",
     "Request object for motion planning.\n\nArgs:\n    goal (PlanGoal)"),
    (MotionPlanner, "(chain, max_velocity=2.0, max_acceleration=10.0, max_iterations=5000, step_size=0.1, "
     "goal_bias=0.05, seed=42, max_goal_attempts=12, return_end_effector_waypoints=False, "
     "max_end_effector_waypoints=512, return_trajectory_end_effector_waypoints=False)",
     "A motion planner that finds collision-free paths for a robot arm.\n\nArgs:\n    chain (IkChain)"),
    (MotionPlanner.plan, "(self, data, request)", "Plan from the current state using a structured motion planning"),
    (MotionPlanner.attach_body,
     "(self, model, body_name, mount_link_name, ignored_gripper_link_names, grasp_offset)",
     "Attach a body to the gripper for collision-aware planning while holding an object."),
    (MotionPlanner.detach_body, "(self, model)", "Detach the currently attached body"),
    (MotionPlanner.set_excluded_bodies, "(self, model, body_names)", "Set excluded bodies by name."),
    (MotionPlanner.clear_excluded_bodies, "(self, model)", "Clear excluded bodies."),
    (MotionPlanner.is_collision_free, "(self, data, dof_pos)", "Check if a joint configuration is collision-free."),
    (JointTrajectory.sample_positions, "(self, sample_dt, max_points=4096)", "Sample joint positions"),
    (JointTrajectory.sample_positions_and_velocities, "(self, sample_dt, max_points=4096)",
     "Sample joint positions and velocities"),
    (JointTrajectory.position_at, "(self, t)", "Evaluate joint positions at time `t`"),
    (JointTrajectory.velocity_at, "(self, t)", "Evaluate joint velocities at time `t`"),
])
def test_classes_and_methods_carry_their_text_signatures(cls, signature, doc):
    assert cls.__text_signature__ == signature
    assert cls.__doc__.startswith(doc)


def test_the_classes_are_registered_in_order_in_their_module():
    names = [name for name in vars(rararerud.planner) if not name.startswith("_")]
    assert names == [
        "PlanGoal", "PositionGoal", "PointPositionGoal", "OrientationGoal", "FreeOrientationGoal",
        "QuaternionOrientationGoal", "JointGoal", "CartesianGoal", "MotionPlanRequest", "MotionPlanTimings",
        "MotionPlanCollisionPair", "CollisionFailure", "RejectedIkCandidateDiagnostics", "MotionPlanDiagnostics",
        "JointTrajectory", "JointTrajectorySamples", "MotionPlanResult", "MotionPlanner",
    ]
    assert all(getattr(rararerud.planner, name).__module__ == "rararerud.planner" for name in names)


def unbounded_slider_chain():
    """The probe with its y slider unbounded above: no range to sample."""
    world = tsd.from_str(CLOSED_BOX_TEXT, "mjcf")
    world.hierarchy.bodies[0].link.children[0].joints[0].pos_limit = tsd.Range(-1.0, INF)
    return IkChain(tsd.build(world), "pz")


@pytest.mark.parametrize("args, error, text", [
    (dict(max_end_effector_waypoints=0), ValueError, "max_end_effector_waypoints must be positive"),
    (dict(max_velocity=-1.0), ValueError, "max_velocity must be non-negative, got -1"),
    (dict(max_acceleration=NAN), ValueError, "max_acceleration must be non-negative, got nan"),
    (dict(max_velocity=0.0, max_acceleration=0.0), ValueError,
     "max_velocity and max_acceleration must not both be 0"),
    (dict(seed=-1), OverflowError, None),
    (dict(max_iterations="many"), TypeError, "argument 'max_iterations': expected an int, got <class 'str'>"),
])
def test_planners_refuse_bad_settings(probe, args, error, text):
    with pytest.raises(error) as info:
        MotionPlanner(probe.chain, **args)
    if text is not None:
        assert str(info.value) == text


def test_a_planner_refuses_a_chain_that_is_not_one_or_whose_limits_are_not_finite(probe):
    with pytest.raises(TypeError, match="chain must be an instance of IkChain"):
        MotionPlanner(probe.model)
    with pytest.raises(ValueError, match=r'^joint position limits of joint "y" must be finite with lower <= upper: '
                                         r'\[-1.0, inf\]$'):
        MotionPlanner(unbounded_slider_chain())


def test_plan_and_checks_refuse_batches_other_models_and_bad_goals_before_planning(probe):
    planner, model = probe.planner, probe.model
    request = MotionPlanRequest(JointGoal(CAVITY))
    batch = SceneData(model, (2,))
    with pytest.raises(IndexError, match="^This API is not supported in batched data$"):
        planner.plan(batch, request)
    with pytest.raises(IndexError, match="^This API is not supported in batched data$"):
        planner.is_collision_free(batch, OUTSIDE)
    assert planner.is_collision_free(batch[1], OUTSIDE)
    other = Probe()
    with pytest.raises(ValueError, match="another SceneModel"):
        planner.plan(other.data, request)
    with pytest.raises(ValueError, match="another SceneModel"):
        planner.is_collision_free(other.data, OUTSIDE)
    for call in (planner.detach_body, planner.clear_excluded_bodies):
        with pytest.raises(ValueError, match="not the one the planner was built on"):
            call(other.model)
    with pytest.raises(ValueError, match="^joint goal has 2 DOFs, expected 3$"):
        planner.plan(probe.data, MotionPlanRequest(JointGoal([0.0, 0.0])))
    with pytest.raises(ValueError, match=r"^joint goal dof_pos\[0\] = 1.5 is outside its joint's limits \[-1, 1\]$"):
        planner.plan(probe.data, MotionPlanRequest(JointGoal([1.5, 0.0, 0.0])))
    assert planner.plan(probe.put(OUTSIDE), MotionPlanRequest(JointGoal([1.0, -1.0, 0.0]))).success
    late = MotionPlanRequest(JointGoal(CAVITY))
    late.ik_damping = -1.0
    with pytest.raises(ValueError, match="^ik_damping must be finite and non-negative$"):
        planner.plan(probe.data, late)
    with pytest.raises(TypeError, match="argument 'request'"):
        planner.plan(probe.data, JointGoal(CAVITY))
    with pytest.raises(RuntimeError, match="^chain dof position length mismatch: expected 3, got 2$"):
        planner.is_collision_free(probe.data, [0.0, 0.0])
    with pytest.raises(RuntimeError, match="^chain dof position at index 1 is not finite"):
        planner.is_collision_free(probe.data, [0.0, NAN, 0.0])
    assert planner.is_collision_free(probe.data, np.array([IN_WALL])) is False
    assert planner.num_dof == 3


def test_checks_agree_with_the_walls_of_the_box(probe):
    # The near wall spans x 0.32 to 0.40 and the probe's radius is 0.03.
    for x, free in [(0.28, True), (0.30, False), (0.36, False), (0.42, False), (0.44, True), (0.5, True)]:
        assert probe.planner.is_collision_free(probe.data, [x, 0.5, 0.0]) is free, x


def test_exclusions_and_a_held_cup_change_what_collides(probe):
    planner, model, data = probe.planner, probe.model, probe.data
    planner.set_excluded_bodies(model, ["closed_box"])
    assert planner.is_collision_free(data, IN_WALL)
    planner.clear_excluded_bodies(model)
    assert not planner.is_collision_free(data, IN_WALL)
    with pytest.raises(ValueError, match="^unknown body name for collision exclusion: nope$"):
        planner.set_excluded_bodies(model, ["nope"])
    with pytest.raises(TypeError):
        planner.set_excluded_bodies(model, "closed_box")

    near = [0.2, 0.5, 0.0]
    assert planner.is_collision_free(data, near)
    # The cup 10 cm ahead of the probe reaches 0.33, into the wall; on the probe it collides only with the probe.
    planner.attach_body(model, "cup", "pz", ["pz"], [0.1, 0, 0, 0, 0, 0, 1])
    assert planner.has_attached_body
    assert not planner.is_collision_free(data, near)
    planner.attach_body(model, "cup", "pz", ["pz"], [0, 0, 0, 0, 0, 0, 2])
    assert planner.is_collision_free(data, near)
    planner.attach_body(model, "cup", "pz", [], [0, 0, 0, 0, 0, 0, 1])
    assert not planner.is_collision_free(data, near)
    for args, error, text in [
        (("cup", "nope", ["pz"], [0, 0, 0, 0, 0, 0, 1]), ValueError, "unknown body name for collision exclusion: nope"),
        (("cup", "pz", ["pz"], [[0, 0, 0, 0, 0, 0, 1]]), ValueError, "Invalid array shape: [1, 7]. Expected shape: [7]."),
        (("cup", "pz", ["pz"], [0, 0, 0, 0, 0, 0, 0]), ValueError, "quaternion must be non-zero"),
        (("cup", "pz", ["pz"], [NAN, 0, 0, 0, 0, 0, 1]), ValueError, "grasp pose must be finite"),
        (("cup", "pz", "pz", [0, 0, 0, 0, 0, 0, 1]), TypeError, None),
    ]:
        with pytest.raises(error) as info:
            planner.attach_body(model, *args)
        if text is not None:
            assert str(info.value) == text
        # The last attachment stays: the cup still hits the probe.
        assert planner.has_attached_body and not planner.is_collision_free(data, near)
    with pytest.raises(ValueError, match="not the one the planner was built on"):
        planner.attach_body(Probe().model, "cup", "pz", ["pz"], [0, 0, 0, 0, 0, 0, 1])
    planner.detach_body(model)
    assert not planner.has_attached_body and planner.is_collision_free(data, near)
    assert planner.detach_body(model) is None


def test_a_held_cup_takes_the_plan_around_the_post():
    probe = Probe()
    planner = probe.planner
    # The probe passes 4 cm beside the post; a cup held 8 cm towards the post does not.
    start, request = (-0.5, -0.68, 0.0), MotionPlanRequest(JointGoal((0.5, -0.68, 0.0)))
    assert len(planner.plan(probe.put(start), request).waypoints) == 2
    planner.attach_body(probe.model, "cup", "pz", ["pz"], [0, -0.08, 0, 0, 0, 0, 1])
    held = planner.plan(probe.put(start), request)
    assert held.success and len(held.waypoints) > 2
    samples = held.trajectory.sample_positions(0.0005, 10**6)
    assert np.linalg.norm(np.diff(samples, axis=0), axis=1).max() <= 0.005
    assert all(planner.is_collision_free(probe.data, q) for q in samples)
    planner.detach_body(probe.model)
    assert len(planner.plan(probe.put(start), request).waypoints) == 2


def shortest(value):
    return np.format_float_positional(np.float32(value), trim="-")


def cartesian(position, **request):
    return MotionPlanRequest(CartesianGoal(PointPositionGoal(position, 1e-3)), **request)


@pytest.mark.parametrize("name, start, request_, planner_args, status, reason", [
    ("start in collision", IN_POST, MotionPlanRequest(JointGoal(OUTSIDE)), {}, "start_in_collision",
     "start configuration is in collision"),
    ("goal in collision", OUTSIDE, MotionPlanRequest(JointGoal(IN_WALL)), {}, "goal_in_collision",
     "goal configuration is in collision"),
    ("every IK solution in the wall", OUTSIDE, cartesian(IN_WALL), {}, "all_goals_in_collision",
     "IK converged, but all converged goal candidates are in collision"),
    ("no attempt allowed", OUTSIDE, cartesian(CAVITY), dict(max_goal_attempts=0), "goal_attempt_budget_exceeded",
     "RRT-Connect did not find a path within the goal attempt budget (0/0); {free} collision-free goal "
     "candidate(s) were available"),
    ("goal inside the closed box", OUTSIDE, MotionPlanRequest(JointGoal(CAVITY)), {}, "plan_failed",
     "RRT-Connect failed to find a path after 0 collision-free goal attempt(s)"),
    ("pose inside the closed box", OUTSIDE, cartesian(CAVITY), dict(max_goal_attempts=2), "goal_attempt_budget_exceeded",
     "RRT-Connect did not find a path within the goal attempt budget (2/2); {free} collision-free goal "
     "candidate(s) were available"),
    ("out of reach", OUTSIDE, cartesian((2.0, 0.0, 0.0)), {}, "ik_failed",
     "IK failed to find a converged goal candidate; best residual was {residual}"),
    ("no IK iterations", OUTSIDE, cartesian((0.0, 0.0, 0.0), ik_max_iter=0), {}, "ik_failed",
     "IK failed to find a converged goal candidate; best residual was {residual}"),
    ("five IK seeds", OUTSIDE, cartesian((0.0, 0.0, 0.0), num_ik_seeds=5), {}, "success", None),
    ("start equal to goal", OUTSIDE, MotionPlanRequest(JointGoal(OUTSIDE)), {}, "success", None),
])
def test_statuses_and_their_reasons(name, start, request_, planner_args, status, reason):
    probe = Probe(max_iterations=300, **planner_args)
    result = probe.planner.plan(probe.put(start), request_)
    assert result.status == status, name
    assert result.success is (status == "success")
    d = result.diagnostics
    if reason is not None:
        fill = {}
        if d is not None:
            fill = dict(free=d.num_collision_free_candidates, residual=shortest(d.best_ik_residual))
        assert result.failure_reason == reason.format(**fill)
    else:
        assert result.failure_reason is None
    assert (result.trajectory is not None) is result.success and (result.waypoints is not None) is result.success
    joint = isinstance(request_.goal, JointGoal)
    assert (d is None) is joint
    if status == "start_in_collision":
        assert result.goal_config is None
    if status == "goal_in_collision":
        assert result.goal_config is None
        failure = result.collision_failure
        assert failure.stage == "goal" and failure.num_contacts >= 1 and failure.num_pairs_tested >= 1
        pair = failure.first_collision
        assert {pair.body_a, pair.body_b} == {"closed_box", "pz"}
        assert {pair.geom_a, pair.geom_b} == {"wall_x0", "probe"}
    elif status == "start_in_collision":
        failure = result.collision_failure
        assert failure.stage == "start"
        pair = failure.first_collision
        assert {pair.body_a, pair.body_b} == {None, "pz"}, "the post has no link"
        assert {pair.geom_a, pair.geom_b} == {"post", "probe"}
    else:
        assert result.collision_failure is None
    if status == "all_goals_in_collision":
        rejected = d.rejected_collision_candidates
        assert 1 <= len(rejected) <= 8 and d.num_collision_free_candidates == 0
        assert all(r.first_collision.geom_a in ("wall_x0", "probe") for r in rejected)
    if not joint:
        assert d.position_only and d.num_ik_candidates == request_.num_ik_seeds
        assert d.max_goal_attempts == planner_args.get("max_goal_attempts", 12)
    if status == "goal_attempt_budget_exceeded":
        assert d.num_planning_attempts == d.max_goal_attempts and d.num_collision_free_candidates > 0
    if status == "success" and joint:
        # Start equal to goal: a trajectory of two points standing still at the start.
        trajectory = result.trajectory
        assert trajectory.num_points == 2 and result.goal_config == pytest.approx(list(OUTSIDE))
        for t in (-1.0, 0.0, trajectory.duration_sec / 2, 10.0):
            assert trajectory.position_at(t) == pytest.approx(list(OUTSIDE))
            assert trajectory.velocity_at(t) == [0.0, 0.0, 0.0]


@pytest.fixture(scope="module")
def line():
    """One metre along x at 0.5 m/s with the acceleration limit off: two points, 2.0 s."""
    probe = Probe(max_velocity=0.5, max_acceleration=0.0, return_end_effector_waypoints=True,
                  return_trajectory_end_effector_waypoints=True)
    return probe.planner.plan(probe.put((-0.5, -0.5, 0.0)), MotionPlanRequest(JointGoal((0.5, -0.5, 0.0))))


@pytest.mark.parametrize("sample_dt, max_points, text", [
    (0.0, 0, "sample_dt must be finite and positive"),
    (-0.5, 4096, "sample_dt must be finite and positive"),
    (NAN, 4096, "sample_dt must be finite and positive"),
    (INF, 4096, "sample_dt must be finite and positive"),
    (0.5, 0, "max_points must be positive"),
])
def test_sampling_refuses_bad_arguments(line, sample_dt, max_points, text):
    for sample in (line.trajectory.sample_positions, line.trajectory.sample_positions_and_velocities):
        with pytest.raises(ValueError, match=f"^{text}$"):
            sample(sample_dt, max_points)


@pytest.mark.parametrize("sample_dt, max_points, xs", [
    (0.5, 4096, [-0.5, -0.25, 0.0, 0.25, 0.5]),
    (0.5, 1, [-0.5]),
    (0.5, 3, [-0.5, 0.0, 0.5]),
    (10.0, 4096, [-0.5, 0.5]),
])
def test_sampling_a_two_second_line(line, sample_dt, max_points, xs):
    trajectory = line.trajectory
    assert trajectory.duration_sec == 2.0 and trajectory.num_points == 2 and trajectory.dim == 3
    rows = trajectory.sample_positions(sample_dt, max_points)
    np.testing.assert_allclose(rows, [[x, -0.5, 0.0] for x in xs], atol=1e-7)
    assert rows[0] == trajectory.point_positions[0]
    if len(xs) > 1:
        assert rows[-1] == trajectory.point_positions[-1], "the last sample is exactly the last point"
    samples = trajectory.sample_positions_and_velocities(sample_dt, max_points)
    assert samples.len == len(xs) and samples.dim == 3
    for array in (samples.positions, samples.velocities):
        assert array.shape == (len(xs), 3) and array.dtype == np.float32 and array.flags.c_contiguous
    assert samples.positions is samples.positions
    np.testing.assert_array_equal(samples.positions, np.array(rows, np.float32))
    np.testing.assert_array_equal(samples.velocities, np.tile([0.5, 0.0, 0.0], (len(xs), 1)).astype(np.float32))
    assert trajectory.position_at(-1.0) == [-0.5, -0.5, 0.0] and trajectory.position_at(3.0) == [0.5, -0.5, 0.0]
    assert trajectory.velocity_at(1.0) == [0.5, 0.0, 0.0]


def test_a_result_holds_copies_and_the_probe_path_on_its_end_effector_lists(line):
    assert line.trajectory is not line.trajectory and line.timings is not line.timings
    assert line.waypoints is line.waypoints
    np.testing.assert_array_equal(line.waypoints, np.array([[-0.5, -0.5, 0.0], [0.5, -0.5, 0.0]], np.float32))
    assert line.goal_config == [0.5, -0.5, 0.0] and line.collision_failure is None and line.diagnostics is None
    timings = line.timings
    stages = [timings.start_collision_check_sec, timings.goal_collision_check_sec, timings.path_planning_sec,
              timings.simplification_sec, timings.time_parameterization_sec, timings.end_effector_path_sampling_sec]
    assert all(s >= 0.0 for s in stages) and timings.ik_sec == 0.0 and timings.total_sec >= max(stages)
    # The probe's coordinates are its position: the end effector runs the line at equal steps of at most 5 cm.
    points = np.array(line.end_effector_waypoints).reshape(-1, 3)
    assert len(points) == math.ceil(1.0 / 0.05) + 1
    np.testing.assert_allclose(points, np.linspace([-0.5, -0.5, 0.0], [0.5, -0.5, 0.0], len(points)), atol=1e-6)
    np.testing.assert_allclose(np.array(line.trajectory_end_effector_waypoints).reshape(-1, 3),
                               line.trajectory.point_positions, atol=1e-7)


def rotation_angle(a, b):
    return 2.0 * math.acos(min(1.0, abs(float(np.dot(a, b)))))


def test_plans_around_the_shelf_recheck_free_at_a_tenth_of_the_resolution():
    arm, truth = Arm(max_velocity=1.5, max_acceleration=4.0), Arm(margin=False)
    for start, goal in under_and_over_shelf_pairs(arm, 3):
        target = arm.end_effector(goal)
        arm.put(start)
        joint = arm.planner.plan(arm.data, MotionPlanRequest(JointGoal(goal)))
        point = PointPositionGoal(target[:3], 1e-3)
        free = arm.planner.plan(arm.data, MotionPlanRequest(CartesianGoal(point)))
        # An unnormalised target quaternion is the same orientation.
        turned = arm.planner.plan(
            arm.data, MotionPlanRequest(CartesianGoal(point, QuaternionOrientationGoal(2.0 * target[3:], 0.02))))
        # No straight motion passes the shelf.
        assert joint.success and len(joint.waypoints) > 2
        assert free.success and turned.success and not turned.diagnostics.position_only
        for result in (joint, free, turned):
            trajectory = result.trajectory
            samples = trajectory.sample_positions_and_velocities(0.0005, 10**6)
            positions = samples.positions
            np.testing.assert_allclose(positions[0], start, atol=1e-6)
            np.testing.assert_allclose(positions[-1], result.goal_config, atol=1e-6)
            assert np.linalg.norm(np.diff(positions, axis=0), axis=1).max() <= 0.005
            assert all(truth.free(q) for q in positions)
            assert (positions >= LOWER - 1e-5).all() and (positions <= UPPER + 1e-5).all()
            assert np.abs(samples.velocities).max() <= 1.5 * (1 + 1e-5)
        np.testing.assert_allclose(joint.goal_config, goal, atol=1e-6)
        for result in (free, turned):
            reached = truth.end_effector(result.goal_config)
            assert np.linalg.norm(reached[:3] - target[:3]) <= 1e-3
        assert rotation_angle(truth.end_effector(turned.goal_config)[3:], target[3:]) <= 0.02


DETERMINISM = """
import hashlib, sys
import numpy as np
import rararerud
sys.path.insert(0, sys.argv[2])
from planner_scenes import Arm, under_and_over_shelf_pairs
from rararerud.planner import CartesianGoal, JointGoal, MotionPlanRequest, PointPositionGoal

rararerud.init_thread_pool(num_threads=int(sys.argv[1]))
arm = Arm()
pairs = under_and_over_shelf_pairs(arm, 2)
requests = []
for start, goal in pairs:
    target = arm.end_effector(goal)[:3]
    requests.append((start, MotionPlanRequest(JointGoal(goal))))
    requests.append((start, MotionPlanRequest(CartesianGoal(PointPositionGoal(target, 1e-3)))))

def digest(result):
    d = result.diagnostics
    fields = () if d is None else (d.num_converged_candidates, d.num_collision_free_candidates,
                                   d.num_planning_attempts, d.best_ik_residual,
                                   [(r.seed_index, r.residual) for r in d.rejected_collision_candidates])
    text = repr((result.status, result.waypoints.tobytes(), result.trajectory.point_positions,
                 result.trajectory.duration_sec, result.goal_config, fields))
    return hashlib.sha256(text.encode()).hexdigest()

def plan(start, request):
    arm.put(start)
    return arm.planner.plan(arm.data, request)

first = [digest(plan(*r)) for r in requests]
for run in range(10):
    # Other plans in between, in another order.
    again = [digest(plan(*r)) for r in reversed(requests)][::-1]
    assert again == first, run
reseeded = Arm(seed=7)
reseeded.put(requests[0][0])
other = reseeded.planner.plan(reseeded.data, requests[0][1])
print(" ".join(first), other.waypoints.tobytes() != plan(*requests[0]).waypoints.tobytes())
"""


def test_one_seed_gives_the_same_plans_on_one_and_sixteen_threads():
    outputs = outputs_on_1_and_16_threads(DETERMINISM, str(Path(__file__).resolve().parent))
    assert outputs[0] == outputs[1]
    assert outputs[0].endswith("True"), "another seed gives another path"
