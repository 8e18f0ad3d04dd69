"""Values that are not finite are refused where they enter, and nothing in any world changes."""

import math

import numpy as np
import pytest

import rararerud
from view_scenes import MOCAP, SPINNER, TREE, load

NAN, INF = math.nan, math.inf

# A free ball above a floor with two keyframes.
KEYED = """
<mujoco>
  <worldbody>
    <geom type="plane" size="5 5 0.1"/>
    <body name="ball" pos="0 0 1">
      <freejoint name="base"/>
      <geom type="sphere" size="0.1" mass="1"/>
    </body>
  </worldbody>
  <keyframe>
    <key name="raised" qpos="0 0 2 0 0 0 1"/>
    <key name="lowered" qpos="0 0 0.5 0 0 0 1"/>
  </keyframe>
</mujoco>
"""


def snapshot(model, data):
    model.forward_kinematic(data)
    return [data.dof_pos.copy(), data.dof_vel.copy(), model.get_link_poses(data).copy(), model.options.gravity.copy()]


def assert_refused(model, data, call, error, text):
    before = snapshot(model, data)
    with pytest.raises(error) as caught:
        call()
    assert str(caught.value) == text
    for was, now in zip(before, snapshot(model, data)):
        np.testing.assert_array_equal(now, was)
    model.step(data)
    assert np.isfinite(data.dof_pos).all()


def moving(scene, worlds=3):
    model = load(scene)
    data = rararerud.SceneData(model, (worlds,))
    data.set_dof_vel(np.arange(worlds * model.num_dof_vel, dtype=np.float32).reshape(worlds, -1) * 0.01)
    return model, data


@pytest.mark.parametrize("gravity, text", [
    ([0.0, 0.0, NAN], "gravity must be finite, got [0.0, 0.0, NaN]"),
    (np.array([0.0, -INF, 0.0], np.float32), "gravity must be finite, got [0.0, -inf, 0.0]"),
    ([1e39, 0.0, 0.0], "gravity must be finite, got [inf, 0.0, 0.0]"),
], ids=["nan", "minus-inf", "float-overflow"])
def test_gravity_that_is_not_finite_is_refused(gravity, text):
    model, data = moving(KEYED)
    assert_refused(model, data, lambda: setattr(model.options, "gravity", gravity), ValueError, text)


STEP_BOUND = "past the 1.84e+19 m/s a step can square: every step would fail"


@pytest.mark.parametrize("option, value, speed", [
    ("timestep", 1e30, "9.81e+30"),
    ("timestep", 1e19, "9.81e+19"),
    ("gravity", [0.0, 0.0, -1e38], "2e+35"),
    ("gravity", [3e22, 0.0, -4e22], "1e+20"),
], ids=["timestep-1e30", "timestep-1e19", "gravity-1e38", "gravity-5e22"])
def test_options_with_which_every_step_fails_are_refused_where_they_are_set(option, value, speed):
    model, data = moving(KEYED)
    call = lambda: setattr(model.options, option, value)
    with pytest.raises(ValueError) as caught:
        call()
    assert f"reaches {speed} m/s, {STEP_BOUND}" in str(caught.value)
    assert_refused(model, data, call, ValueError, str(caught.value))


@pytest.mark.parametrize("option, value", [("timestep", 1e18), ("gravity", [0.0, 0.0, -5e21])])
def test_options_just_inside_the_step_bound_are_taken_and_a_resting_ball_falls(option, value):
    model = load(KEYED)
    data = rararerud.SceneData(model, (3,))
    setattr(model.options, option, value)
    model.step(data)
    assert np.isfinite(data.dof_pos).all() and data.dof_pos[:, 2].min() < 1.0


@pytest.mark.parametrize("rows, text", [
    ([[0, 0, -9.81], [0, 0, NAN], [0, 0, -9.81]], "gravity of world 1 is not finite"),
    ([INF, 0, 0], "gravity of every selected world is not finite"),
    ([[0, 0, -9.81], [0, 0, -9.81], [0, 0, -1e38]], f"gravity of world 2: a body falling for one time step of 0.002 s "
     f"under a gravity of 1e+38 reaches 2e+35 m/s, {STEP_BOUND}"),
], ids=["nan", "inf-for-all", "unsteppable"])
def test_gravity_overrides_are_refused_like_the_option(rows, text):
    model, data = moving(KEYED)
    before = model.get_gravity_override(data).copy()
    assert_refused(model, data, lambda: model.set_gravity_override(data, np.array(rows, np.float32)), ValueError, text)
    np.testing.assert_array_equal(model.get_gravity_override(data), before)


@pytest.mark.parametrize("setter, rows, text", [
    ("set_translation", [[0, 0, 1], [0, NAN, 1], [0, 0, 1]], "The translation of world 1 has a value that is not finite"),
    ("set_global_linear_velocity", [[0, 0, 0], [0, 0, 0], [INF, 0, 0]],
     "The linear velocity of world 2 has a value that is not finite"),
    ("set_local_angular_velocity", [[-INF, 0, 0], [0, 0, 0], [0, 0, 0]],
     "The angular velocity of world 0 has a value that is not finite"),
    ("set_global_angular_velocity", [[0, 0, 0], [0, 0, NAN], [0, 0, 0]],
     "The angular velocity of world 1 has a value that is not finite"),
])
def test_floating_base_setters_refuse_values_that_are_not_finite(setter, rows, text):
    model, data = moving(SPINNER)
    base = model.floating_bases[0]
    call = lambda: getattr(base, setter)(data, np.array(rows, np.float32))
    assert_refused(model, data, call, ValueError, text)


@pytest.mark.parametrize("pose, text", [
    ([0, 0, 1, 0, 0, 0, 1, NAN, 0, 1, 0, 0, 0, 1], "The position of world 1 has a value that is not finite"),
    ([0, 0, INF, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1], "The position of world 0 has a value that is not finite"),
], ids=["nan", "inf"])
def test_a_mocap_pose_with_a_position_that_is_not_finite_is_refused(pose, text):
    model, data = moving(MOCAP, worlds=2)
    mocap = model.get_body("hand").mocap
    assert_refused(model, data, lambda: mocap.set_pose(data, np.array(pose, np.float32)), ValueError, text)


def dof_indices(model, owner, name, velocities, with_base):
    """The world's DOF indices that a setter writes, in its row's order."""
    if owner == "data":
        return np.arange(model.num_dof_vel if velocities else model.num_dof_pos)
    if owner == "joint":
        joint = model.get_joint(name)
        first, count = (joint.dof_vel_index, joint.num_dof_vel) if velocities else (joint.dof_pos_index, joint.num_dof_pos)
        return np.arange(first, first + count)
    body = model.get_body(name)
    return (body.get_dof_vel_indices if velocities else body.get_dof_pos_indices)(with_base).astype(np.int64)


# Every DOF setter refuses a value that is not finite with the same text: positions by their index among the
# world's DOF positions, velocities by their world. The rows hold valid quaternions but one poisoned value.
@pytest.mark.parametrize("owner, name, velocities, with_base, world, column, value", [
    ("joint", "rev", False, True, 1, 0, NAN),
    ("joint", "rev2", False, True, 2, 0, -INF),
    ("joint", "ball", True, True, 2, 1, INF),
    ("body", "torso", False, True, 0, 2, NAN),
    ("body", "torso", False, False, 2, 0, INF),
    ("body", "arm", False, True, 1, 0, NAN),
    ("body", "torso", True, True, 1, 7, NAN),
    ("body", "arm", True, False, 0, 0, -INF),
    ("data", None, False, True, 1, 12, NAN),
    ("data", None, True, True, 2, 4, INF),
], ids=["joint-pos", "joint-pos-minus-inf", "joint-vel", "body-base-pos", "body-joint-pos", "body-without-base-pos",
        "body-vel", "body-joint-vel", "data-pos", "data-vel"])
def test_every_dof_setter_refuses_a_value_that_is_not_finite_with_one_text(owner, name, velocities, with_base, world,
                                                                           column, value):
    model, data = moving(TREE)
    indices = dof_indices(model, owner, name, velocities, with_base)
    rows = (data.dof_vel if velocities else data.dof_pos)[:, indices].copy()
    rows[world, column] = value
    text = (f"dof_vel of world {world} is not finite" if velocities else
            f"dof pos at index {indices[column]} must be finite, got {'NaN' if math.isnan(value) else value}")
    setter = "set_dof_vel" if velocities else "set_dof_pos"
    if owner == "data":
        call = lambda: getattr(data, setter)(rows, *([] if velocities else [model]))
    else:
        element = model.get_joint(name) if owner == "joint" else model.get_body(name)
        extra = {} if owner == "joint" else {"include_floatingbase": with_base}
        call = lambda: getattr(element, setter)(data, rows, **extra)
    assert_refused(model, data, call, ValueError, text)


def test_a_keyframe_with_a_position_that_is_not_finite_is_refused_at_load_naming_it():
    for bad in ("nan", "inf", "-inf"):
        scene = KEYED.replace('qpos="0 0 0.5 0 0 0 1"', f'qpos="0 0 0.5 {bad} 0 0 1"')
        with pytest.raises(RuntimeError, match=r'keyframe 1 \("lowered"\) has a dof_pos value that is not finite'):
            load(scene)


@pytest.mark.parametrize("centre", [[1e30, 0.0, 0.0], [0.0, -1e20, 0.0], [3e19, 3e19, 3e19]])
def test_a_centre_of_mass_whose_inertia_overflows_is_ignored_in_its_world(centre):
    model, data = moving(SPINNER)
    ball = model.get_link("ball")
    ball.set_center_of_mass_override(data[1], [0.0, 0.0, 0.5])
    before = ball.get_center_of_mass_override(data).copy()
    ball.set_center_of_mass_override(data, centre)
    np.testing.assert_array_equal(ball.get_center_of_mass_override(data), before)
    for _ in range(3):
        model.step(data)
    assert np.isfinite(data.dof_pos).all() and np.isfinite(data.dof_vel).all()


def huge_position(model, data):
    positions = data.dof_pos.copy()
    positions[1, 0] = 1e30
    data.set_dof_pos(positions, model)


def huge_force(model, data):
    forces = np.zeros((3, 3), np.float32)
    forces[1] = [0.0, 3e38, 0.0]
    model.get_link("ball").add_external_force(data, forces)


def huge_size(model, data):
    sizes = np.full((3, 1), 0.1, np.float32)
    sizes[1] = 1e30
    model.get_geom(1).set_size_override(data, sizes)


@pytest.mark.parametrize("poison, every_step", [(huge_position, False), (huge_force, True), (huge_size, False)],
                         ids=["position", "force", "size"])
def test_finite_values_that_overflow_end_as_a_step_error_of_their_world_never_a_panic(poison, every_step):
    model, data = moving(KEYED)
    poison(model, data)
    failed = []
    for _ in range(30):
        if every_step:
            poison(model, data)
        try:
            model.step(data)
        except RuntimeError as error:  # a PanicException is no RuntimeError and fails the test
            failed.append(error.failed_worlds)
    assert all(worlds == [1] for worlds in failed)
    assert np.isfinite(data.dof_pos).all() and np.isfinite(data.dof_vel).all()
