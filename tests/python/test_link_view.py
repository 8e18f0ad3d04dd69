"""The link view: poses, velocities and external wrenches per world."""

import math

import numpy as np
import pytest

import rararerud
from view_scenes import load

# A free body whose centre of mass lies 0.3 off its origin along the link x
# axis, turned 90° about z so that link and world axes differ; a mocap body.
MASS, COM, INERTIA, DT = 2.0, np.array([0.3, 0.0, 0.0]), np.array([0.1, 0.2, 0.25]), 0.01
FREE = f"""
<mujoco>
  <option timestep="{DT}" gravity="0 0 0"/>
  <worldbody>
    <body name="box" pos="0 0 1" euler="0 0 90">
      <freejoint/>
      <inertial pos="0.3 0 0" mass="{MASS}" diaginertia="0.1 0.2 0.25"/>
      <geom type="sphere" size="0.05" contype="0" conaffinity="0"/>
    </body>
    <body name="mocap" mocap="true" pos="1 0 0">
      <geom type="sphere" size="0.1" contype="0" conaffinity="0"/>
    </body>
  </worldbody>
</mujoco>
"""
# Link axes in world axes: link x is world y, link y is world -x.
R = np.array([[0.0, -1.0, 0.0], [1.0, 0.0, 0.0], [0.0, 0.0, 1.0]])
ORIGIN = np.array([0.0, 0.0, 1.0])


@pytest.fixture(scope="module")
def model():
    return load(FREE)


def fresh(model, worlds=None):
    data = rararerud.SceneData(model) if worlds is None else rararerud.SceneData(model, (worlds,))
    model.forward_kinematic(data)
    return data


def step(model, data):
    model.step(data)
    model.forward_kinematic(data)


def com_velocities(data):
    """(linear velocity of the centre of mass, angular velocity), world axes, from the free joint."""
    vel = np.asarray(data.dof_vel, np.float64)
    # The free joint holds the origin's velocity in world axes and ω in link axes.
    linear, angular = vel[..., :3], vel[..., 3:] @ R.T
    return linear + np.cross(angular, R @ COM), angular


def expected_step(force, point_link):
    """One step from rest of a force (link axes) at a point of the link frame."""
    r = point_link - COM
    return R @ (force / MASS * DT), R @ (np.cross(r, force) / INERTIA * DT)


def test_a_force_without_a_point_pushes_through_the_centre_of_mass(model):
    # Under a rule that applied it at the link origin, this force would spin the body about z.
    data = fresh(model, 2)
    forces = np.array([[0.0, 2.0, 0.0], [0.0, -3.0, 0.5]], np.float32)
    model.get_link("box").add_external_force(data, forces)
    step(model, data)
    linear, angular = com_velocities(data)
    assert linear == pytest.approx((forces @ R.T) / MASS * DT, abs=1e-6)
    assert angular == pytest.approx(np.zeros((2, 3)), abs=1e-6)


@pytest.mark.parametrize("local", [True, False])
def test_a_force_at_a_point_adds_r_cross_f_about_the_centre_of_mass(model, local):
    force, point = np.array([0.0, 2.0, 0.5]), np.array([0.5, 0.1, 0.0])
    data = fresh(model)
    if local:
        model.get_link("box").add_external_force(data, force, point=point)
    else:
        model.get_link("box").add_external_force(data, R @ force, point=ORIGIN + R @ point, local=False)
    step(model, data)
    linear, angular = com_velocities(data)
    want_linear, want_angular = expected_step(force, point)
    assert linear == pytest.approx(want_linear, abs=1e-6)
    assert angular == pytest.approx(want_angular, abs=1e-6)


def test_two_calls_before_a_step_add_up_and_the_step_clears_them(model):
    box = model.get_link("box")
    data = fresh(model)
    box.add_external_force(data, [0.0, 2.0, 0.0], point=[0.5, 0.0, 0.0])
    box.add_external_force(data, [1.0, 0.0, 0.0])
    step(model, data)
    want_linear, want_angular = expected_step(np.array([1.0, 2.0, 0.0]), COM + np.array([0.2, 0.0, 0.0]))
    linear, angular = com_velocities(data)
    assert linear == pytest.approx(want_linear, abs=1e-6)
    assert angular == pytest.approx(want_angular, abs=1e-6)
    step(model, data)
    # Without gravity or a new force the body keeps its momentum.
    assert com_velocities(data)[0] == pytest.approx(want_linear, abs=1e-5)


@pytest.mark.parametrize("local", [True, False])
def test_a_torque_turns_the_body_at_tau_over_i(model, local):
    torque = np.array([0.2, -0.1, 0.5])
    data = fresh(model)
    model.get_link("box").add_external_torque(data, torque if local else R @ torque, local=local)
    step(model, data)
    linear, angular = com_velocities(data)
    assert angular == pytest.approx(R @ (torque / INERTIA * DT), abs=1e-6)
    assert linear == pytest.approx(np.zeros(3), abs=1e-6)


def test_a_mocap_link_ignores_forces_and_torques_and_reads_zero_velocity(model):
    mocap = model.get_link("mocap")
    data = fresh(model)
    mocap.add_external_force(data, [0.0, 0.0, 5.0], point=[1.0, 0.0, 0.0])
    mocap.add_external_torque(data, [0.0, 0.0, 5.0])
    step(model, data)
    assert mocap.get_pose(data).tolist() == [1, 0, 0, 0, 0, 0, 1]
    assert mocap.get_linear_velocity(data).tolist() == [0, 0, 0]
    assert data.dof_vel.tolist() == [0] * 6


@pytest.mark.parametrize("worlds, value, message", [
    (3, [1.0, 0.0, 0.0], "Invalid array shape: [3]. Expected shape: [N, [3]]."),
    (None, np.zeros((2, 3)), "Invalid array shape: [2, 3]. Expected shape: [3]."),
    (3, np.zeros((3, 2)), "Invalid array shape: [3, 2]. Expected shape: [N, [3]]."),
])
def test_a_wrongly_shaped_force_is_refused_before_anything_is_written(model, worlds, value, message):
    data = fresh(model, worlds)
    with pytest.raises(ValueError) as error:
        model.get_link("box").add_external_force(data, value)
    assert str(error.value) == message
    step(model, data)
    assert not np.asarray(data.dof_vel).any()


@pytest.mark.parametrize("argument", ["force", "point", "torque"])
def test_one_non_finite_world_among_64_refuses_the_call_before_any_world_changes(model, argument):
    box = model.get_link("box")
    data = fresh(model, 64)
    rows = np.ones((64, 3), np.float32)
    bad = rows.copy()
    bad[37, 1] = np.nan
    with pytest.raises(ValueError, match=f"{argument} of world 37 is not finite"):
        if argument == "torque":
            box.add_external_torque(data, bad)
        else:
            box.add_external_force(data, bad if argument == "force" else rows,
                                   point=bad if argument == "point" else None)
    step(model, data)
    assert not np.asarray(data.dof_vel).any()


def test_getters_give_one_row_per_selected_world_in_selection_order(model):
    box = model.get_link("box")
    data = fresh(model, 3)
    box.add_external_force(data, np.array([[0, 1, 0], [0, 2, 0], [0, 3, 0]], np.float32))
    step(model, data)
    single = fresh(model)
    assert box.get_pose(single).shape == (7,)
    assert box.get_rotation_mat(single).shape == (3, 3)
    for getter, width in [("get_pose", 7), ("get_position", 3), ("get_rotation", 4), ("get_linear_velocity", 3),
                          ("get_angular_velocity", 3)]:
        rows = getattr(box, getter)(data)
        assert rows.shape == (3, width) and rows.dtype == np.float32
        picked = getattr(box, getter)(data[rararerud.DisjointIndices([2, 0])])
        assert picked.tolist() == rows[[2, 0]].tolist()


def test_a_link_turned_90_degrees_about_z_reads_its_rotation_every_way(model):
    box = model.get_link("box")
    data = fresh(model)
    s = math.sqrt(0.5)
    assert box.get_rotation_mat(data).ravel().tolist() == pytest.approx([0, -1, 0, 1, 0, 0, 0, 0, 1], abs=1e-6)
    assert box.get_rotation(data).tolist() == pytest.approx([0, 0, s, s], abs=1e-6)
    assert box.get_position(data).tolist() == [0, 0, 1]
    assert box.get_pose(data).tolist() == pytest.approx([0, 0, 1, 0, 0, s, s], abs=1e-6)


def test_link_velocities_match_finite_differences_of_poses(model):
    box = model.get_link("box")
    data = fresh(model)
    data.set_dof_vel(np.array([0.3, -0.2, 0.1, 0.5, 1.0, -2.0], np.float32))
    model.forward_kinematic(data)
    before_pos, before_rot = box.get_position(data).astype(np.float64), box.get_rotation_mat(data).astype(np.float64)
    linear, angular = box.get_linear_velocity(data), box.get_angular_velocity(data)
    step(model, data)
    after_pos, after_rot = box.get_position(data), box.get_rotation_mat(data)
    assert (after_pos - before_pos) / DT == pytest.approx(linear, abs=0.03)
    # R' ≈ (E + [ω]× dt) R: the skew part of (R' Rᵀ − E) / dt is ω.
    w = (after_rot @ before_rot.T - np.eye(3)) / DT
    assert [w[2, 1], w[0, 2], w[1, 0]] == pytest.approx(angular, abs=0.05)


def test_navigation_hands_out_the_models_own_objects():
    from view_scenes import TREE
    model = load(TREE)
    torso, upper = model.get_link("torso"), model.get_link("upper")
    assert model.links[torso.index] is torso and torso.model is model
    assert torso.parent is None and upper.parent is torso and upper in torso.children
    assert upper.num_joints == 1 and upper.joints[0] is model.get_joint("rev")
    assert upper.get_joint(0) is model.get_joint("rev") and upper.get_joint(1) is None
    tip = model.get_link("tip")
    assert tip.num_joints == 0 and tip.joint_indices == [] and tip.get_joint(0) is None
    assert upper.local_pose.tolist() == pytest.approx([0.2, 0, 0, 0, 0, 0, 1])
