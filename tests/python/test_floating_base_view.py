"""The floating-base view: pose and velocities per world, in the frame each operation names."""

import math

import numpy as np
import pytest

import rararerud
from view_scenes import SPINNER, TREE, load

QUARTER_Z = [0, 0, math.sin(math.pi / 4), math.cos(math.pi / 4)]


def rotate(q, v):
    x, y, z, w = q
    u = np.array([x, y, z])
    t = 2 * np.cross(u, v)
    return v + w * t + np.cross(u, t)


def quat_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return np.array([
        aw * bx + ax * bw + ay * bz - az * by,
        aw * by - ax * bz + ay * bw + az * bx,
        aw * bz + ax * by - ay * bx + az * bw,
        aw * bw - ax * bx - ay * by - az * bz,
    ])


def test_local_and_world_angular_velocity_follow_the_base_rotation():
    model = load(TREE)
    base = model.floating_bases[0]
    data = rararerud.SceneData(model, (2,))
    base.set_rotation(data, np.array([QUARTER_Z, [0, 0, 0, 1]], np.float32))
    base.set_local_angular_velocity(data, [1, 0, 0, 1, 0, 0])
    np.testing.assert_allclose(base.get_global_angular_velocity(data), [[0, 1, 0], [1, 0, 0]], atol=1e-6)
    base.set_global_angular_velocity(data, [0, 0, 2, 0, 3, 0])
    np.testing.assert_allclose(base.get_local_angular_velocity(data), [[0, 0, 2], [0, 3, 0]], atol=1e-6)
    base.set_global_angular_velocity(data, [1, 0, 0, 1, 0, 0])
    np.testing.assert_allclose(base.get_local_angular_velocity(data), [[0, -1, 0], [1, 0, 0]], atol=1e-6)


def test_a_spin_in_the_base_frame_turns_the_body_about_the_world_axis_it_names():
    model = load(SPINNER)
    base = model.floating_bases[0]
    data = rararerud.SceneData(model)
    base.set_rotation(data, QUARTER_Z)
    base.set_local_angular_velocity(data, [1.0, 0, 0])
    base.set_global_linear_velocity(data, [0.5, 0, 0])
    steps = 500
    model.step_n(data, steps)
    t = steps * model.options.timestep
    # The local x axis is world y after the quarter turn: the body turns about world y.
    expected = quat_mul([0, math.sin(t / 2), 0, math.cos(t / 2)], QUARTER_Z)
    got = base.get_rotation(data)
    assert abs(np.dot(got, expected)) == pytest.approx(1.0, abs=1e-5)
    np.testing.assert_allclose(base.get_translation(data), [0.5 * t, 0, 1], atol=1e-4)
    np.testing.assert_allclose(base.get_global_angular_velocity(data), [0, 1, 0], atol=1e-4)


def test_a_new_pose_moves_every_link_rigidly_at_forward_kinematics():
    model = load(TREE)
    base = model.floating_bases[0]
    data = rararerud.SceneData(model)
    model.forward_kinematic(data)
    before = model.get_link_poses(data)
    old_t = base.get_translation(data)
    base.set_translation(data, [1.0, 2.0, 3.0])
    base.set_rotation(data, QUARTER_Z)
    np.testing.assert_array_equal(model.get_link_poses(data), before)  # setters never run kinematics
    model.forward_kinematic(data)
    after = model.get_link_poses(data)
    for link in [model.link_names.index(name) for name in ("torso", "upper", "lower", "tip")]:
        offset = before[link, :3] - old_t
        np.testing.assert_allclose(after[link, :3], np.array([1.0, 2.0, 3.0]) + rotate(QUARTER_Z, offset), atol=1e-5)
        q = quat_mul(QUARTER_Z, before[link, 3:])
        assert abs(np.dot(after[link, 3:], q)) == pytest.approx(1.0, abs=1e-6)


def test_rotation_is_stored_normalised_and_read_raw():
    model = load(TREE)
    base = model.floating_bases[0]
    data = rararerud.SceneData(model)
    base.set_rotation(data, [0, 0, 0, 5])
    assert base.get_rotation(data).tolist() == [0, 0, 0, 1]
    assert base.get_dof_pos(data)[3:].tolist() == [0, 0, 0, 1]
    assert base.dof_pos_indices == list(range(base.dof_pos_start, base.dof_pos_start + 7))
    assert base.dof_vel_indices == list(range(base.dof_vel_start, base.dof_vel_start + 6))
    assert base.name == "root"


@pytest.mark.parametrize(
    "call, error, text",
    [
        (lambda b, d: b.set_rotation(d, [0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1]), ValueError, "world 1"),
        (lambda b, d: b.set_rotation(d, [0, 0, 0, 1, 0, 0, 0, 1, np.nan, 0, 0, 1]), ValueError, "world 2"),
        (lambda b, d: b.set_rotation(d, [0, 0, 0, 1, 0, 0, 0, 1, np.inf, 0, 0, 1]), ValueError, "world 2"),
        (lambda b, d: b.set_translation(d, [1, 2, 3]), ValueError, "Invalid array shape: [3]. Expected shape: ["),
        (lambda b, d: b.set_translation(d, [0] * 8), ValueError, "Invalid array shape: [8]. Expected shape: ["),
        (lambda b, d: b.set_global_angular_velocity(d, [0] * 6), ValueError, "Invalid array shape: [6]. Expected shape: ["),
    ],
)
def test_refusals_write_nothing(call, error, text):
    model = load(TREE)
    data = rararerud.SceneData(model, (3,))
    before = data.dof_pos.copy(), data.dof_vel.copy()
    with pytest.raises(error) as raised:
        call(model.floating_bases[0], data)
    assert text in str(raised.value)
    assert (data.dof_pos == before[0]).all() and (data.dof_vel == before[1]).all()
