"""SceneModel's whole-array queries: link records, sensors, gravity, cameras and the model tables."""

import numpy as np
import pytest

import rararerud
from conftest import quaternion_matrix
from scene_files import free_box, strider

LINK_QUERIES = [
    ("get_link_poses", (7,)),
    ("get_link_rotation_mats", (3, 3)),
    ("get_link_linear_velocities", (3,)),
    ("get_link_angular_velocities", (3,)),
    ("get_link_velocities", (6,)),
    ("get_link_states", (13,)),
]


def moving(model, worlds):
    """Worlds that fell from their stance for a while, each pushed differently."""
    data = rararerud.SceneData(model, (worlds,))
    model.keyframes[0].apply(data)
    data.set_dof_vel(np.linspace(-1, 1, worlds * 18, dtype=np.float32).reshape(worlds, 18))
    model.step_n(data, 30)
    return data


@pytest.mark.parametrize("name, record", LINK_QUERIES)
def test_link_queries_are_shaped_batch_links_record(name, record):
    model = strider()
    query = getattr(model, name)
    assert query(rararerud.SceneData(model)).shape == (model.num_links,) + record
    assert query(rararerud.SceneData(model, (4,)), indices=[2, 0, 2]).shape == (4, 3) + record
    assert query(rararerud.SceneData(model, (4,)), indices=[]).shape == (4, 0) + record


def test_states_join_poses_and_velocities_and_repeat_listed_links():
    model = strider()
    data = moving(model, 3)
    indices = [2, 0, 2]
    states = model.get_link_states(data, indices=indices)
    np.testing.assert_array_equal(states[..., :7], model.get_link_poses(data, indices=indices))
    np.testing.assert_array_equal(states[..., 7:], model.get_link_velocities(data, indices=indices))
    np.testing.assert_array_equal(states[..., 7:10], model.get_link_linear_velocities(data, indices=indices))
    np.testing.assert_array_equal(states[..., 10:], model.get_link_angular_velocities(data, indices=indices))
    np.testing.assert_array_equal(states[:, 0], states[:, 2])
    np.testing.assert_array_equal(states[:, 1], model.get_link_states(data)[:, 0])
    assert np.abs(states[..., 7:]).max() > 0.01


def test_rotation_matrices_are_the_quaternions_rotations_row_major():
    model = strider()
    data = moving(model, 2)
    poses = model.get_link_poses(data)
    mats = model.get_link_rotation_mats(data)
    for world in range(2):
        for link in range(model.num_links):
            np.testing.assert_allclose(mats[world, link], quaternion_matrix(poses[world, link, 3:]), atol=2e-6)


def test_a_half_turn_reports_its_quaternion_with_the_dominant_component_negative():
    model = free_box()
    data = rararerud.SceneData(model, (2,))
    data.set_dof_pos([[0, 0, 0, 0, 0, 1, 0], [0, 0, 0, 0, 0, 0.258819, 0.9659258]], model)
    model.forward_kinematic(data)
    poses = model.get_link_poses(data)
    np.testing.assert_allclose(poses[0, 0, 3:], [0, 0, -1, 0], atol=1e-6)
    np.testing.assert_allclose(poses[1, 0, 3:], [0, 0, 0.258819, 0.9659258], atol=1e-6)
    np.testing.assert_allclose(model.get_link_rotation_mats(data)[0, 0], np.diag([-1, -1, 1]), atol=1e-6)


@pytest.mark.parametrize("name, record", LINK_QUERIES)
def test_out_is_filled_in_full_and_returned(name, record):
    model = strider()
    data = moving(model, 4)
    query = getattr(model, name)
    out = np.full((4, 3) + record, np.nan, np.float32)
    assert query(data, indices=[3, 1, 3], out=out) is out
    np.testing.assert_array_equal(out, query(data, indices=[3, 1, 3]))
    assert not np.isnan(out).any()


@pytest.mark.parametrize("name, record", LINK_QUERIES)
def test_a_mocap_link_fills_its_rows_with_zero_velocities(name, record):
    model = free_box()
    data = rararerud.SceneData(model, (2,))
    data.set_dof_vel(np.array([[1, 2, 3, 0.5, 0, 0], [0, 0, -1, 0, 0.25, 0]], np.float32))
    model.step(data)
    out = np.full((2, 2) + record, np.nan, np.float32)
    getattr(model, name)(data, indices=[1, 0], out=out)
    assert not np.isnan(out).any()
    states = model.get_link_states(data, indices=[1, 0])
    np.testing.assert_array_equal(states[:, 0, 7:], np.zeros((2, 6)))
    np.testing.assert_allclose(states[:, 0, :3], [[0, 0, 2]] * 2)
    assert np.abs(states[:, 1, 7:]).max() > 0.2, "the box moves"


def test_net_contact_forces_need_the_force_report():
    model = strider()
    data = moving(model, 2)
    with pytest.raises(RuntimeError, match="^contact force report is disabled; enable it via"):
        model.get_link_net_contact_forces(data)


def test_sensor_values_concatenate_in_the_order_named():
    model = strider()
    data = moving(model, 3)
    base = model.get_link_poses(data, indices=[0])[:, 0, :3]
    np.testing.assert_allclose(model.get_sensor_value("base_pos", data), base, atol=1e-6)
    twice = model.get_sensor_values(["base_pos", "base_pos"], data)
    assert twice.shape == (3, 6)
    np.testing.assert_array_equal(twice[:, 3:], twice[:, :3])
    assert model.get_sensor_values([], data).shape == (3, 0)
    assert model.get_sensor_values(["base_pos"], data[1]).shape == (3,)


def test_gravity_overrides_per_world_refuse_non_finite_vectors_and_vanish_when_gravity_is_off():
    model = free_box()
    data = rararerud.SceneData(model, (3,))
    np.testing.assert_array_equal(model.get_gravity_override(data), np.array([[0, 0, -9.81]] * 3, np.float32))
    model.set_gravity_override(data, np.array([[1, 0, 0], [0, 2, 0], [0, 0, 3]], np.float32))
    with pytest.raises(ValueError, match="^gravity of world 1 is not finite$"):
        model.set_gravity_override(data[1], [0, 0, float("nan")])
    with pytest.raises(ValueError, match="^gravity of world 2 is not finite$"):
        model.set_gravity_override(data[2], [float("inf"), 0, 0])
    np.testing.assert_array_equal(model.get_gravity_override(data), [[1, 0, 0], [0, 2, 0], [0, 0, 3]])
    model.step_n(data, 100)
    velocity = data.dof_vel[:, :3] / (100 * model.options.timestep)
    np.testing.assert_allclose(velocity, [[1, 0, 0], [0, 2, 0], [0, 0, 3]], atol=1e-4)
    options = model.options
    options.disable_gravity = True
    try:
        np.testing.assert_array_equal(model.get_gravity_override(data), np.zeros((3, 3)))
    finally:
        options.disable_gravity = False


def test_joint_and_actuator_tables():
    model = strider()
    limits = model.joint_limits
    assert limits.shape == (2, 12) and limits.dtype == np.float32
    np.testing.assert_allclose(limits[:, :3], [[-0.6, -1.6, -2.6], [0.6, 1.6, 0.0]])
    assert model.joint_dof_pos_nums == [1] * 12
    assert model.joint_dof_vel_nums == [1] * 12
    assert model.joint_dof_pos_indices == list(range(7, 19))
    assert model.joint_dof_vel_indices == list(range(6, 18))
    assert model.actuator_ctrl_limits.shape == (2, 12)
    assert free_box().joint_limits.shape == (2, 0)
    assert free_box().actuator_ctrl_limits.shape == (2, 0)
