"""The body view: structure from the model, and per-world pose, DOF coordinates and controls."""

import math

import numpy as np
import pytest

import rararerud
from test_floating_base_view import QUARTER_Z, quat_mul, rotate
from view_scenes import MOCAP, SERVO, SPINNER, TREE, load

# A quarter turn about x, as the ball joints' quaternion.
QUARTER_X = [math.sin(math.pi / 4), 0, 0, math.cos(math.pi / 4)]


def expected_tip(base, base_q, angle):
    """Where the link 0.4 m out lies after the hinge about z turns `angle` and the ball turns `QUARTER_X`.

    The hinge's link sits 0.2 m out along x, the ball's link 0.2 m further; the tip 0.2 m beyond it.
    """
    hinge = [0, 0, math.sin(angle / 2), math.cos(angle / 2)]
    upper_q = quat_mul(base_q, hinge)
    lower = base + rotate(base_q, np.array([0.2, 0, 0])) + rotate(upper_q, np.array([0.2, 0, 0]))
    lower_q = quat_mul(upper_q, QUARTER_X)
    return lower, lower_q, lower + rotate(lower_q, np.array([0.2, 0, 0]))


@pytest.mark.parametrize("with_base", [True, False])
def test_set_dof_pos_then_kinematics_places_the_links(with_base):
    model = load(TREE)
    torso = model.get_body("torso")
    data = rararerud.SceneData(model)
    angle = 0.7
    row = [angle, *QUARTER_X]
    if with_base:
        row = [1, 2, 3, *QUARTER_Z, *row]
    torso.set_dof_pos(data, np.array(row, np.float32), include_floatingbase=with_base)
    # The joint rows come after the base's 7: ball at 8..11 with the base, 1..4 without.
    indices = torso.get_dof_pos_indices(with_base)
    assert data.dof_pos[indices].tolist() == pytest.approx(row)
    model.forward_kinematic(data)
    base, base_q = (np.array([1, 2, 3]), QUARTER_Z) if with_base else (np.array([0, 0, 1]), [0, 0, 0, 1])
    lower, lower_q, tip = expected_tip(base, base_q, angle)
    poses = model.get_link_poses(data)
    np.testing.assert_allclose(poses[model.link_names.index("lower"), :3], lower, atol=1e-5)
    np.testing.assert_allclose(poses[model.link_names.index("tip"), :3], tip, atol=1e-5)
    assert abs(np.dot(poses[model.link_names.index("tip"), 3:], lower_q)) == pytest.approx(1, abs=1e-5)
    np.testing.assert_allclose(torso.get_position(data), base, atol=1e-6)
    assert abs(np.dot(torso.get_rotation(data), base_q)) == pytest.approx(1, abs=1e-6)
    np.testing.assert_allclose(torso.get_pose(data), poses[model.link_names.index("torso")], atol=1e-6)
    matrix = torso.get_rotation_mat(data)
    np.testing.assert_allclose(matrix @ [1, 0, 0], rotate(base_q, np.array([1.0, 0, 0])), atol=1e-6)


def test_ranges_and_indices():
    model = load(TREE)
    torso, arm = model.get_body("torso"), model.get_body("arm")
    assert torso.floatingbase is model.floating_bases[0] and arm.floatingbase is None
    assert torso.get_dof_pos_indices().dtype == np.uint32
    start = torso.floatingbase.dof_pos_start
    assert torso.get_dof_pos_indices().tolist() == list(range(start, start + 12))
    assert torso.dof_pos_range() == slice(start, start + 12)
    assert torso.dof_vel_range(False) == slice(torso.floatingbase.dof_vel_start + 6, torso.floatingbase.dof_vel_start + 10)
    assert (torso.num_joint_dof_pos, torso.num_joint_dof_vel, torso.num_joints) == (5, 4, 2)
    assert arm.dof_pos_range() == arm.dof_pos_range(False)
    assert [j.name for j in torso.joints] == ["rev", "ball"]
    assert torso.get_joint("ball") is model.get_joint("ball") and torso.get_joint(1) is model.get_joint("ball")
    assert torso.get_joint("rev2") is None and torso.get_joint(2) is None
    ball = load(SPINNER).get_body("ball")
    assert ball.get_dof_pos_indices().tolist() == list(range(7)) and ball.get_dof_vel_indices().tolist() == list(range(6))
    assert ball.get_dof_pos_indices(False).tolist() == [] and ball.dof_pos_range(False) == slice(0, 0)
    assert ball.get_joint_dof_pos(rararerud.SceneData(ball.model, (2,))).shape == (2, 0)


def test_joint_dof_readers_fill_out():
    model = load(TREE)
    arm = model.get_body("arm")
    data = rararerud.SceneData(model, (3,))
    out = np.empty((3, 5), np.float32)
    assert arm.get_joint_dof_pos(data, out=out) is out
    assert out.tolist() == [[0, 0, 0, 0, 1]] * 3
    arm.set_dof_vel(data, np.arange(12, dtype=np.float32))
    assert arm.get_joint_dof_vel(data).tolist() == np.arange(12).reshape(3, 4).tolist()


def test_actuator_controls():
    model = load(SERVO)
    arm = model.get_body("arm")
    data = rararerud.SceneData(model, (2,))
    assert arm.num_actuators == 1
    arm.set_actuator_ctrls(data, [0.25, -0.5])
    assert data.actuator_ctrls.tolist() == [[0.25], [-0.5]]


def test_one_bad_world_among_64_writes_none():
    model = load(TREE)
    torso = model.get_body("torso")
    data = rararerud.SceneData(model, (64,))
    rows = np.tile(np.array([0, 0, 1, 0, 0, 0, 1, 0.5, 0, 0, 0, 1], np.float32), (64, 1))
    rows[37, 3:7] = [0, 0, 0, 1.001]
    before = data.dof_pos.copy()
    with pytest.raises(ValueError) as raised:
        torso.set_dof_pos(data, rows)
    assert "invalid dof pos format for body The floating base quaternion is invalid. [0.0, 0.0, 0.0, 1.001]" in str(
        raised.value)
    assert (data.dof_pos == before).all()


@pytest.mark.parametrize(
    "call, error, text",
    [
        (lambda b, d: b.set_dof_pos(d, [0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0]), ValueError,
         "The quaternion of joint 'ball' is invalid. [0.0, 0.0, 0.0, 0.0]"),
        (lambda b, d: b.set_dof_pos(d, [0] * 5, include_floatingbase=1), TypeError, "include_floatingbase"),
        (lambda b, d: b.set_dof_pos(d, [0] * 11), ValueError, "Invalid array shape: [11]. Expected shape: [12]."),
        (lambda b, d: b.set_dof_vel(d, [0] * 20), ValueError, "Invalid array shape: [20]. Expected shape: ["),
        (lambda b, d: b.get_link(-1), RuntimeError, "Invalid argument type: <class 'int'>"),
        (lambda b, d: b.get_joint(1.0), RuntimeError, "Invalid argument type: <class 'float'>"),
        (lambda b, d: b.get_joint_dof_pos(d, out=np.empty((2, 4), np.float32)), ValueError, ""),
    ],
)
def test_refusals(call, error, text):
    model = load(TREE)
    data = rararerud.SceneData(model)
    with pytest.raises(error) as raised:
        call(model.get_body("torso"), data)
    assert text in str(raised.value)


def test_mocap_poses_are_normalised_and_drag_a_welded_box():
    model = load(MOCAP)
    hand, box = model.get_body("hand"), model.get_body("box")
    assert hand.is_mocap and hand.mocap.body is hand and box.mocap is None and not box.is_mocap
    data = rararerud.SceneData(model, (2,))
    hand.mocap.set_pose(data, np.array([[1, 2, 3, 0, 0, 0, 2], [0, 0, 1, 0, 0, 1, 1]], np.float32))
    assert hand.get_pose(data)[0].tolist() == [1, 2, 3, 0, 0, 0, 1]
    np.testing.assert_allclose(hand.get_rotation(data)[1], [0, 0, math.sqrt(0.5), math.sqrt(0.5)], atol=1e-6)
    hand.mocap.set_pose(data, np.array([[0.3, 0, 1, 0, 0, 0, 1]] * 2, np.float32))
    model.step_n(data, 3000)
    np.testing.assert_allclose(box.get_position(data), [[0.3, 0, 1]] * 2, atol=5e-3)
    np.testing.assert_allclose(hand.get_position(data), [[0.3, 0, 1]] * 2, atol=1e-7)


@pytest.mark.parametrize(
    "pose, error, text",
    [
        ([0, 0, 1, 0, 0, 0, 0] * 2, ValueError, "world 0"),
        ([0, 0, 1, 0, 0, 0, 1, 0, 0, 1, np.nan, 0, 0, 1], ValueError, "world 1"),
        ([0, 0, 1, 0, 0, 0, 1], ValueError, "Invalid array shape: [7]. Expected shape: [2, [7]]."),
        ([0] * 10, ValueError, "Invalid array shape: [10]. Expected shape: [2, [7]]."),
    ],
)
def test_mocap_refusals_write_nothing(pose, error, text):
    model = load(MOCAP)
    hand = model.get_body("hand")
    data = rararerud.SceneData(model, (2,))
    model.forward_kinematic(data)
    before = hand.get_pose(data)
    with pytest.raises(error) as raised:
        hand.mocap.set_pose(data, pose)
    assert text in str(raised.value)
    assert (hand.get_pose(data) == before).all()
