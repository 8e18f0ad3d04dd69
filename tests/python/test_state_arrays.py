"""SceneData's DOF rows and controls as float32 arrays: shapes, selections, writes and resets."""

import gc
import weakref

import numpy as np
import pytest

import rararerud
from scene_files import STRIDER, free_box, load, strider


def stance(model):
    return model.keyframes[0].dof_pos


@pytest.mark.parametrize("batch, shape", [(None, ()), ((4,), (4,)), ((0,), (0,))])
def test_rows_are_shaped_batch_plus_item_and_c_ordered(batch, shape):
    model = strider()
    data = rararerud.SceneData(model, batch)
    for array, width in ((data.dof_pos, 19), (data.dof_vel, 18), (data.actuator_ctrls, 12)):
        assert array.shape == shape + (width,)
        assert array.dtype == np.float32
        assert array.flags.c_contiguous
    if shape == (4,):
        assert (data.dof_pos == data.dof_pos[0]).all()


def test_rows_follow_the_selection_order():
    model = strider()
    data = rararerud.SceneData(model, (4,))
    rows = np.arange(4 * 18, dtype=np.float32).reshape(4, 18)
    data.set_dof_vel(rows)
    np.testing.assert_array_equal(data[rararerud.DisjointIndices([3, 0])].dof_vel, rows[[3, 0]])
    np.testing.assert_array_equal(data[2].dof_vel, rows[2])
    np.testing.assert_array_equal(data[np.array([False, True, False, True])].dof_vel, rows[[1, 3]])


def test_one_row_reaches_every_selected_world_and_per_world_rows_their_own():
    model = strider()
    data = rararerud.SceneData(model, (4,))
    pos = np.tile(stance(model), (4, 1))
    pos[:, 2] = [0.5, 0.6, 0.7, 0.8]
    data.set_dof_pos(pos, model)
    np.testing.assert_array_equal(data.dof_pos, pos)
    data[rararerud.DisjointIndices([2, 1])].set_dof_pos(stance(model), model)
    assert list(data.dof_pos[:, 2]) == pytest.approx([0.5, 0.36, 0.36, 0.8])
    data.set_dof_vel([0.25] * 18)
    assert (data.dof_vel == 0.25).all()


@pytest.mark.parametrize("value", [
    np.arange(24, dtype=np.float32),
    np.arange(24, dtype=np.float64).reshape(2, 12),
    np.arange(24, dtype=np.int64).reshape(12, 2),
    np.arange(24, dtype=np.int32).reshape(2, 12),
    list(range(24)),
])
def test_controls_take_one_row_per_world_in_any_shape(value):
    model = strider()
    data = rararerud.SceneData(model, (2,))
    data.actuator_ctrls = value
    np.testing.assert_array_equal(data.actuator_ctrls, np.arange(24, dtype=np.float32).reshape(2, 12))
    np.testing.assert_array_equal(model.get_actuator_ctrls(data), data.actuator_ctrls)


def test_float64_inputs_round_to_nearest_float32_and_an_overflow_is_refused():
    model = free_box()
    data = rararerud.SceneData(model)
    values = np.array([3.4028234e38, -3.4028234e38, 0.1, 1 + 2**-24, 1 + 3 * 2**-24, -0.0], np.float64)
    data.set_dof_vel(values)
    top = np.finfo(np.float32).max
    assert list(data.dof_vel) == [top, -top, np.float32(0.1), 1.0, np.float32(1 + 2**-22), -0.0]
    # 1e39 rounds to infinity, which no velocity may hold.
    with pytest.raises(ValueError, match="^dof_vel of world 0 is not finite$"):
        data.set_dof_vel(np.array([0, 0, 0, 0, 1e39, 0], np.float64))
    assert data.dof_vel[0] == top


def test_fortran_ordered_inputs_are_read_by_logical_index():
    model = free_box()
    data = rararerud.SceneData(model, (3,))
    rows = np.arange(18, dtype=np.float32).reshape(3, 6)
    # Row i is world i whatever the memory order.
    data.set_dof_vel(np.asfortranarray(rows))
    np.testing.assert_array_equal(data.dof_vel, rows)
    data.set_dof_vel(np.ones((3, 6), np.float32))
    data.set_dof_vel(np.asfortranarray(rows.astype(np.float64)))
    np.testing.assert_array_equal(data.dof_vel, rows)
    data.set_dof_vel(np.ones((3, 6), np.float32))
    data.set_dof_vel(np.arange(18, dtype=np.float32).reshape(6, 3).T)
    assert data.dof_vel[0].tolist() == [0, 3, 6, 9, 12, 15]


# The data's own model checks the positions when none is given, as `set_dof_vel` takes none.
@pytest.mark.parametrize("set_positions", [lambda data, rows, model: data.set_dof_pos(rows, model),
                                           lambda data, rows, model: data.set_dof_pos(rows)],
                         ids=["with-model", "without-model"])
def test_one_bad_world_among_64_leaves_all_64_unwritten(set_positions):
    model = free_box()
    data = rararerud.SceneData(model, (64,))
    before = data.dof_pos
    rows = np.tile(before[0], (64, 1))
    rows[:, 0] = np.arange(64)
    rows[41, 6] = 1.001
    with pytest.raises(ValueError, match=r"^The dof pos at index 3 is invalid: \[0\.0, 0\.0, 0\.0, 1\.001\]"):
        set_positions(data, rows, model)
    np.testing.assert_array_equal(data.dof_pos, before)
    rows[41, 6] = 1.00005
    set_positions(data, rows, model)
    np.testing.assert_array_equal(data.dof_pos[:, 0], np.arange(64))


def test_a_strided_float32_input_is_read_by_logical_index():
    model = free_box()
    data = rararerud.SceneData(model, (64,))
    rows = np.tile(data.dof_pos[0], (64, 1))
    rows[:, 0] = np.arange(64)
    wide = np.repeat(rows, 2, axis=1)
    data.set_dof_pos(wide[:, ::2], model)
    np.testing.assert_array_equal(data.dof_pos, rows)


def test_reset_without_rows_runs_forward_kinematics_when_asked():
    model = strider()
    data = rararerud.SceneData(model, (2,))
    model.keyframes[0].apply(data)
    for _ in range(50):
        model.step(data)
    fresh = rararerud.SceneData(model)
    model.forward_kinematic(fresh)
    data.reset(model, forward_kinematic=True)
    np.testing.assert_array_equal(model.get_link_poses(data), np.stack([model.get_link_poses(fresh)] * 2))
    model.step(data)
    data.reset(model)
    assert not np.array_equal(model.get_link_poses(data)[0], model.get_link_poses(fresh))
    np.testing.assert_array_equal(data.dof_pos, np.stack([fresh.dof_pos] * 2))


@pytest.mark.parametrize("pos_rows, vel_rows", [(False, False), (True, False), (False, True), (True, True)])
def test_reset_writes_rows_for_all_or_each_world_and_places_links(pos_rows, vel_rows):
    model = free_box()
    data = rararerud.SceneData(model, (3,))
    data.set_dof_vel(np.ones(6, np.float32))
    pos = np.array([[1.0, 2.0, 3.0, 0, 0, 0, 1]] * 3, np.float32)
    pos[:, 0] = [1.0, 4.0, 7.0]
    vel = np.arange(18, dtype=np.float32).reshape(3, 6)
    data[np.array([False, True, True])].reset(model, pos[1:] if pos_rows else pos[1], vel[1:] if vel_rows else vel[1],
                                             forward_kinematic=True)
    assert data.dof_vel[0].tolist() == [1.0] * 6
    np.testing.assert_array_equal(data.dof_pos[1:], pos[1:] if pos_rows else np.stack([pos[1]] * 2))
    np.testing.assert_array_equal(data.dof_vel[1:], vel[1:] if vel_rows else np.stack([vel[1]] * 2))
    np.testing.assert_array_equal(model.get_link_poses(data)[1:, 0, :3], data.dof_pos[1:, :3])


def test_the_keyframe_view_copies_its_record_and_applies_to_selected_worlds():
    model = strider()
    stance_frame = model.keyframes[0]
    assert model.keyframes[0] is stance_frame
    assert (stance_frame.name, stance_frame.time, stance_frame.index) == ("stance", 0.0, 0)
    assert stance_frame.model is model
    first = stance_frame.dof_pos
    first[:] = 9
    assert stance_frame.dof_pos[2] == np.float32(0.36)
    assert stance_frame.dof_vel.shape == (18,) and stance_frame.ctrl.shape == (12,)
    data = rararerud.SceneData(model, (4,))
    data.actuator_ctrls = np.ones((4, 12), np.float32)
    stance_frame.apply(data[rararerud.DisjointIndices([1, 3])])
    assert data.dof_pos[:, 2].tolist() == pytest.approx([0.0, 0.36, 0.0, 0.36])
    assert data.actuator_ctrls.sum(axis=1).tolist() == [12.0, 0.0, 12.0, 0.0]


def test_an_empty_batch_takes_a_row_for_all_or_empty_rows_and_changes_nothing():
    model = free_box()
    data = rararerud.SceneData(model, (0,))
    data.set_dof_pos(np.array([0, 0, 1, 0, 0, 0, 1], np.float32), model)
    data.set_dof_vel(np.zeros((0, 6), np.float32))
    data.reset(model, np.zeros((0, 7), np.float32), np.zeros(6, np.float32))
    assert data.dof_pos.shape == (0, 7)


def test_keyframe_views_and_their_model_are_collected_together():
    model = load(STRIDER)
    views = model.keyframes
    handle = weakref.ref(model)
    del model, views
    gc.collect()
    assert handle() is None
