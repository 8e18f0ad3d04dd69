"""The joint view: DOF coordinates per world, limits and per-world overrides."""

import math

import numpy as np
import pytest

import rararerud
from view_scenes import SERVO, SERVO_ARM, SERVO_KP, SERVO_MASS, TREE, load


def record_angles(model, data, joint, seconds, stride):
    """The joint angle of every world, one row per `stride` steps, and the time between rows."""
    dt = model.options.timestep * stride
    angles = []
    for _ in range(int(seconds / dt)):
        model.step_n(data, stride)
        angles.append(np.array(joint.get_dof_pos(data)[..., 0]))
    return np.stack(angles), dt


def ring_frequency(model, data, joint, seconds=4.0, stride=4):
    """Angular frequency per world from the upward zero crossings of the joint angle."""
    angles, dt = record_angles(model, data, joint, seconds, stride)
    frequencies = []
    for w in range(angles.shape[1]):
        a = angles[:, w]
        ups = np.nonzero((a[:-1] < 0) & (a[1:] >= 0))[0]
        # Linear interpolation of each crossing; the mean period of the whole ring.
        times = (ups + a[ups] / (a[ups] - a[ups + 1])) * dt
        frequencies.append(2 * math.pi / np.mean(np.diff(times)))
    return np.array(frequencies)


def test_an_armature_override_sets_each_worlds_own_period():
    model = load(SERVO)
    joint = model.get_joint("hinge")
    data = rararerud.SceneData(model, (5,))
    data.set_dof_pos(np.full((5, 1), 0.1, np.float32), model)
    # An invalid value in any world refuses the call before any world changes.
    for world, bad in ((2, np.nan), (3, -1e-45), (4, np.inf)):
        values = np.array([0.0, 0.75, 0.0, 0.0, 0.0], np.float32)
        values[world] = bad
        with pytest.raises(rararerud.ActuatorOverrideInvalidValueError, match=f"for joint 'hinge' in world {world}: "):
            joint.set_armature_override(data, values)
        assert joint.get_armature_override(data).tolist() == [0.0] * 5
    # World 1 adds 0.75 to I = m l².
    joint.set_armature_override(data, np.array([0.0, 0.75, 0.0, 0.0, 0.0], np.float32))
    assert joint.get_armature_override(data).tolist() == [0.0, 0.75, 0.0, 0.0, 0.0]
    assert joint.armature == 0.0  # the compiled record, not the per-world table
    inertia = SERVO_MASS * SERVO_ARM**2
    measured = ring_frequency(model, data, joint)
    expected = [math.sqrt(SERVO_KP / (inertia + a)) for a in (0.0, 0.75, 0.0, 0.0, 0.0)]
    assert measured == pytest.approx(expected, rel=0.02)


def test_overrides_live_in_the_world_until_reset():
    model = load(TREE)
    rev, ball = model.get_joint("rev"), model.get_joint("ball")
    data = rararerud.SceneData(model, (4,))
    rev.set_frictionloss_override(data, 0.3)
    rev.set_armature_override(data[1], -0.0)
    assert rev.get_frictionloss_override(data).tolist() == pytest.approx([0.3] * 4)
    assert ball.get_frictionloss_override(data).tolist() == [0.0] * 4
    assert math.copysign(1.0, rev.get_armature_override(data)[1]) == -1.0
    assert rev.frictionloss == 0.0
    data.reset(model)
    assert rev.get_frictionloss_override(data).tolist() == [0.0] * 4


def test_dof_shapes_and_rows():
    model = load(TREE)
    rev, ball = model.get_joint("rev"), model.get_joint("ball")
    assert (ball.num_dof_pos, ball.num_dof_vel, rev.num_dof_pos, rev.num_dof_vel) == (4, 3, 1, 1)
    assert ball.dof_pos_index == rev.dof_pos_index + 1 and ball.dof_vel_index == rev.dof_vel_index + 1
    assert ball.link is None or ball.link.index == ball.link_index
    data = rararerud.SceneData(model, (2,))
    assert ball.get_dof_pos(data).shape == (2, 4)
    assert rev.get_dof_pos(rararerud.SceneData(model)).shape == (1,)
    q = np.array([[0, 0, 0.6, 0.8], [0.6, 0, 0, 0.8]], np.float32)
    ball.set_dof_pos(data, q)
    ball.set_dof_vel(data, [1, 2, 3, 4, 5, 6])
    rev.set_dof_vel(data, [7, 8])
    np.testing.assert_allclose(ball.get_dof_pos(data), q, rtol=1e-6)
    assert data.dof_vel[:, ball.dof_vel_index : ball.dof_vel_index + 3].tolist() == [[1, 2, 3], [4, 5, 6]]
    assert data.dof_vel[:, rev.dof_vel_index].tolist() == [7, 8]
    assert ball.get_dof_vel(data).tolist() == [[1, 2, 3], [4, 5, 6]]


def test_range_and_axis():
    joint = load(SERVO).get_joint("hinge")
    assert joint.range.shape == (1, 2)
    np.testing.assert_allclose(joint.range, [[-1.57, 1.57]], rtol=1e-6)
    assert joint.axis.tolist() == [0, 1, 0]
    assert load(TREE).get_joint("ball").range.tolist() == [[-math.inf, math.inf]]


@pytest.mark.parametrize(
    "call, error, text",
    [
        # A zero quaternion has no direction: refused in every world before any is written.
        (lambda m, d: m.get_joint("ball").set_dof_pos(d, [0, 0, 0, 1, 0, 0, 0, 0]), ValueError,
         "The quaternion of joint 'ball' is invalid. [0.0, 0.0, 0.0, 0.0] (world 1)"),
        (lambda m, d: m.get_joint("ball").set_dof_pos(d, [0, 0, 0, 2, 0, 0, 0, 1]), ValueError,
         "The quaternion of joint 'ball' is invalid"),
        (lambda m, d: m.get_joint("ball").set_dof_vel(d, [0, 0, 0, 0]), ValueError,
         "Invalid array shape: [4]. Expected shape: [2, [3]]."),
        (lambda m, d: m.get_joint("rev").set_dof_pos(d, [0.1]), ValueError,
         "Invalid array shape: [1]. Expected shape: [2, [1]]."),
        (lambda m, d: m.get_joint("rev").set_frictionloss_override(d, [[0.1]]), ValueError,
         "Invalid array shape: [1, 1]. Expected shape: [N, []]."),
        (lambda m, d: m.get_joint("rev").set_armature_override(d, [0.1, 0.2, 0.3]), ValueError,
         "Invalid array shape: [3]. Expected shape: [2, []] or []."),
        (lambda m, d: m.get_joint("rev").set_frictionloss_override(d[0], [0.1, 0.2]), ValueError,
         "Invalid array shape: [2]. Expected shape: []."),
        (lambda m, d: m.get_joint("rev").get_dof_pos(None), TypeError, "data"),
    ],
)
def test_refusals_write_nothing(call, error, text):
    model = load(TREE)
    data = rararerud.SceneData(model, (2,))
    before = data.dof_pos.copy(), data.dof_vel.copy()
    with pytest.raises(error) as raised:
        call(model, data)
    assert text in str(raised.value)
    assert (data.dof_pos == before[0]).all() and (data.dof_vel == before[1]).all()
    assert model.get_joint("rev").get_frictionloss_override(data).tolist() == [0.0, 0.0]


def test_no_python_constructor():
    with pytest.raises(TypeError, match="No constructor defined for Joint"):
        rararerud.Joint()
