"""LowData: raw DOF arrays of every world of a batch, its writers' checks, and one world's contacts."""

import numpy as np
import pytest

import rararerud
from low_scenes import ROBOT
from view_scenes import RESTING

low = rararerud.low

@pytest.fixture(scope="module")
def robot():
    return rararerud.load_mjcf_str(ROBOT)


@pytest.fixture(scope="module")
def box():
    return rararerud.load_mjcf_str(RESTING)


def debug_f32(value):
    """The shortest text of a 32-bit value: "1.0", "0.5", exponents without padding ("1e-7") below 1e-4."""
    value = np.float32(value)
    if value != 0 and (abs(value) < 1e-4 or abs(value) >= 1e16):
        mantissa, exponent = np.format_float_scientific(value, unique=True, trim="-").split("e")
        return f"{mantissa}e{int(exponent)}"
    return np.format_float_positional(value, unique=True, trim="0")


@pytest.mark.parametrize("value, text", [(1.0, "1.0"), (0.0, "0.0"), (-0.5, "-0.5"), (1e-7, "1e-7"), (2e16, "2e16")])
def test_the_reference_text_of_floats(value, text):
    assert debug_f32(value) == text


def settled(model, steps=200):
    data = rararerud.SceneData(model)
    model.step_n(data, steps)
    return data


def test_positions_written_unchecked_in_memory_order_whatever_the_shape(robot):
    data = rararerud.SceneData(robot, (4,))
    n = robot.num_dof_pos
    values = np.arange(4 * n, dtype=np.float32)
    for shaped in (values.reshape(4, n), values, values.reshape(2, 2 * n), values.reshape(2, 2 * n).T.copy(order="F").T):
        data.low.set_dof_positions_unchecked(np.zeros(4 * n, np.float32))
        data.low.set_dof_positions_unchecked(shaped)
        assert np.array_equal(data.low.dof_positions, values.reshape(4, n))
    # A quaternion far from unit length is kept as it is.
    assert np.array_equal(data.dof_pos, values.reshape(4, n))
    data.low.set_dof_positions_unchecked((values * 2).astype(np.float64))
    assert np.array_equal(data.low.dof_positions, 2 * values.reshape(4, n))
    data.low.dof_velocities = list(range(4 * robot.num_dof_vel))
    assert np.array_equal(data.low.dof_velocities.ravel(), np.arange(4 * robot.num_dof_vel))
    assert np.array_equal(data.dof_vel, data.low.dof_velocities)


@pytest.mark.parametrize("count, error, text", [
    (47, ValueError, "data length 47 is not divisible by chunk size 14"),
    (42, ValueError, "ParallelZip: inconsistent length"),
    (70, ValueError, "ParallelZip: inconsistent length"),
])
def test_writers_refuse_a_wrong_count_before_writing(robot, count, error, text):
    data = rararerud.SceneData(robot, (4,))
    before = data.low.dof_positions
    with pytest.raises(error) as raised:
        data.low.set_dof_positions_unchecked(np.ones(count, np.float32))
    assert str(raised.value) == text
    assert np.array_equal(data.low.dof_positions, before)


def test_velocity_writer_texts_and_deletion(robot):
    data = rararerud.SceneData(robot, (4,))
    with pytest.raises(ValueError, match="^data length 13 is not divisible by chunk size 12$"):
        data.low.dof_velocities = np.ones(13, np.float32)
    with pytest.raises(TypeError, match="^The given array is not contiguous$"):
        data.low.dof_velocities = np.ones((4, 24), np.float32)[:, ::2]
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del data.low.dof_velocities
    with pytest.raises(TypeError, match="No constructor defined for LowData"):
        low.LowData()


def test_a_model_without_dofs_refuses_every_write():
    model = rararerud.load_mjcf_str("<mujoco><worldbody><geom type='plane' size='1 1 0.1'/></worldbody></mujoco>")
    data = rararerud.SceneData(model)
    with pytest.raises(ValueError, match="^data length 0 is not divisible by chunk size 0$"):
        data.low.set_dof_positions_unchecked(np.zeros(0, np.float32))


def test_the_low_of_a_selection_addresses_the_whole_batch(robot):
    data = rararerud.SceneData(robot, (4,))
    assert data[1].low is data.low
    assert data.low.dof_positions.shape == (4, robot.num_dof_pos)
    assert data[1].low.dof_positions.shape == (4, robot.num_dof_pos)
    one = rararerud.SceneData(robot)
    assert one.low.dof_positions.shape == (robot.num_dof_pos,)
    assert "whole" in low.LowData.__doc__


@pytest.mark.parametrize("make", [
    lambda m: rararerud.SceneData(m, (1,)),
    lambda m: rararerud.SceneData(m, (4,)),
    lambda m: rararerud.SceneData(m, (4,))[2],
])
@pytest.mark.parametrize("call", ["get_contacts", "get_debug_constraints"])
def test_one_world_calls_refuse_batched_data(box, make, call):
    with pytest.raises(IndexError, match="^This API is not supported in batched data$"):
        getattr(make(box).low, call)()


def test_contacts_of_a_resting_box(box):
    assert rararerud.SceneData(box).low.get_contacts() == []
    data = settled(box)
    contacts = data.low.get_contacts()
    floor = box.low.get_collider_indices("floor")[0]
    cube = box.low.get_collider_indices("box")[0]
    assert len(contacts) == 4
    for c in contacts:
        assert {c.collider_index_a, c.collider_index_b} == {floor, cube}
        assert np.allclose(np.abs(c.normal), [0, 0, 1], atol=1e-6)
        assert abs(c.depth) < 1e-2
        depth = np.format_float_positional(np.float32(c.depth), unique=True, trim="-")
        normal = ", ".join(debug_f32(v) for v in c.normal)
        assert repr(c) == (f"LowContact(collider_index_a={c.collider_index_a}, collider_index_b={c.collider_index_b}, "
                           f"normal=[{normal}], depth={depth})")


def test_debug_constraints_count_rows_only_while_reported(box):
    data = settled(box)
    stats = data.low.get_debug_constraints()
    assert (stats.num_equations, stats.num_unilaterals) == (0, 0)
    assert stats.num_active_contacts == 4
    reported = rararerud.load_mjcf_str(RESTING)
    reported.low.constraints_report = True
    assert reported.low.constraints_report is True
    stats = settled(reported).low.get_debug_constraints()
    # Four contacts of three rows each (normal and two friction directions).
    assert (stats.num_equations, stats.num_unilaterals, stats.num_active_contacts) == (0, 12, 4)
