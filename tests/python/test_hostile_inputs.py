"""Hostile inputs to the array bridge: each is refused with its exception and exact text, and no world changes."""

import numpy as np
import pytest

import rararerud
from scene_files import free_box, strider


def snapshot(model, data):
    return [data.dof_pos.copy(), data.dof_vel.copy(), data.actuator_ctrls.copy(), model.get_gravity_override(data)]


def refused(make, call, error, text):
    """Runs `call(model, data)` on four worlds with distinct states; checks the error and that nothing changed."""
    model = make()
    data = rararerud.SceneData(model, (4,))
    data.set_dof_vel(np.arange(4 * model.num_dof_vel, dtype=np.float32).reshape(4, -1))
    before = snapshot(model, data)
    with pytest.raises(error) as caught:
        call(model, data)
    assert str(caught.value) == text
    for was, now in zip(before, snapshot(model, data)):
        np.testing.assert_array_equal(now, was)


def read_only(shape):
    out = np.zeros(shape, np.float32)
    out.flags.writeable = False
    return out


def set_ctrls(value):
    def call(model, data):
        data.actuator_ctrls = value
    return call


@pytest.mark.parametrize("call, text", [
    (set_ctrls("0.5"), "Expected a numpy array of floats. got <class 'str'>"),
    (set_ctrls(np.zeros(48, np.int16)), "Expected a numpy array of floats. got <class 'numpy.ndarray'> of dtype int16"),
    (set_ctrls({"a": 1}), "Expected a numpy array of floats. got <class 'dict'>"),
    (lambda m, d: d.set_dof_vel(np.zeros((4, 18), np.float16)), "Expected a numpy array of floats. got <class 'numpy.ndarray'> of dtype float16"),
], ids=["str", "int16", "dict", "float16"])
def test_wrong_element_types(call, text):
    refused(strider, call, TypeError, text)


@pytest.mark.parametrize("make, call, error, text", [
    (free_box, lambda m, d: d[0].set_dof_pos(np.zeros((1, 7), np.float32), m), ValueError,
     "Invalid array shape: [1, 7]. Expected shape: [7]."),
    (free_box, lambda m, d: m.set_gravity_override(d, np.float32(1)), ValueError,
     "Invalid array shape: []. Expected shape: [N, [3]] or [3]."),
    (free_box, lambda m, d: m.set_gravity_override(d, np.zeros((4, 3, 1), np.float32)), ValueError,
     "Invalid array shape: [4, 3, 1]. Expected shape: [N, [3]]."),
    (free_box, lambda m, d: d.set_dof_pos(np.zeros((3, 7), np.float32), m), ValueError,
     "Invalid array shape: [3, 7]. Expected shape: [4, [7]] or [7]."),
    (free_box, lambda m, d: d.reset(m, np.zeros((3, 7), np.float32), np.zeros(6, np.float32)), ValueError,
     "Invalid array shape: [3, 7]. Expected shape: [4, [7]] or [7]."),
    (free_box, lambda m, d: m.get_link_poses(d, indices=[0, 0], out=np.zeros((2, 7), np.float32)), ValueError,
     "output array shape [2, 7] does not match expected shape [4, 2, 7]"),
    (strider, set_ctrls(np.zeros(12, np.float32)), ValueError,
     "Invalid array shape: [12]. Expected shape: [4, [12]]."),
    (strider, lambda m, d: m.set_gravity_override(d, np.zeros((3, 3), np.float32)), ValueError,
     "Invalid array shape: [3, 3]. Expected shape: [4, [3]] or [3]."),
    (strider, set_ctrls(np.zeros(7, np.float32)), ValueError,
     "Invalid array shape: [7]. Expected shape: [4, [12]]."),
], ids=["unbatched", "0-d", "extra-dim", "batch-size", "reset-batch-size", "out-shape", "ctrl-rows",
        "gravity-rows", "ctrl-chunk"])
def test_wrong_shapes(make, call, error, text):
    refused(make, call, error, text)


@pytest.mark.parametrize("call, error, text", [
    (lambda m, d: m.get_link_poses(d, out=np.zeros((8, 13, 7), np.float32)[::2]), TypeError,
     "The given array is not contiguous"),
    (lambda m, d: m.get_link_poses(d, out=np.zeros((4, 13, 7), np.float32, order="F")), TypeError,
     "The given array is not contiguous"),
    (lambda m, d: m.get_link_states(d, out=read_only((4, 13, 13))), ValueError, "the output array is read-only"),
], ids=["strided-out", "fortran-out", "read-only-out"])
def test_non_contiguous_and_read_only_arrays(call, error, text):
    refused(strider, call, error, text)


@pytest.mark.parametrize("dtype", [np.float32, np.float64])
def test_strided_and_transposed_inputs_are_read_by_logical_index(dtype):
    model = strider()
    data = rararerud.SceneData(model, (4,))
    rows = np.arange(4 * 18, dtype=dtype).reshape(4, 18)
    for given in (np.repeat(rows, 2, axis=1)[:, ::2], np.asfortranarray(rows), rows.T.copy().T):
        data.set_dof_vel(np.zeros((4, 18), np.float32))
        data.set_dof_vel(given)
        np.testing.assert_array_equal(data.dof_vel, rows)
    ctrls = np.arange(48, dtype=dtype)
    data.actuator_ctrls = np.repeat(ctrls, 2)[::2]
    np.testing.assert_array_equal(data.actuator_ctrls, ctrls.reshape(4, 12))
    data.actuator_ctrls = np.asfortranarray(ctrls.reshape(4, 12))
    np.testing.assert_array_equal(data.actuator_ctrls, ctrls.reshape(4, 12))


@pytest.mark.parametrize("call, error, text", [
    (lambda m, d: d[-1], TypeError, "invalid index type"),
    (lambda m, d: d[1.0], TypeError, "invalid index type"),
    (lambda m, d: d[[0, 1]], TypeError, "invalid index type"),
    (lambda m, d: d[0:2], TypeError, "invalid index type"),
    (lambda m, d: d[4], IndexError, "world index out of range"),
    (lambda m, d: d[np.array([False, False, False, False, True])], IndexError, "world index out of range"),
    (lambda m, d: d[rararerud.DisjointIndices([7])], IndexError, "world index out of range"),
    (lambda m, d: m.get_link_poses(d, indices=[99]), ValueError, "link index 99 is out of range (num_links = 13)"),
    (lambda m, d: m.get_sensor_values(["base_pos", "nose"], d), RuntimeError, "sensor 'nose' not found"),
    (lambda m, d: m.get_sensor_value("nose", d), RuntimeError, "sensor 'nose' not found"),
    (lambda m, d: d.reset(m, dof_pos=np.zeros(19, np.float32)), ValueError,
     "dof_pos and dof_vel must be provided together"),
    (lambda m, d: d.reset(m, dof_vel=np.zeros(18, np.float32)), ValueError,
     "dof_pos and dof_vel must be provided together"),
    (lambda m, d: d.set_dof_pos([0, 0, 0.3, 0, 0, 0, 1.001] + [0] * 12, m), ValueError,
     "The dof pos at index 3 is invalid: [0.0, 0.0, 0.0, 1.001], it should be a normalized quaternion."),
    (lambda m, d: d.reset(m, [0, 0, 0.3, 0, 0, float("nan"), 1] + [0] * 12, [0] * 18), ValueError,
     "The dof pos at index 3 is invalid: [0.0, 0.0, NaN, 1.0], it should be a normalized quaternion."),
], ids=["negative", "float", "list", "slice", "past-end", "mask-past-end", "disjoint-past-end", "link",
        "sensors", "sensor", "reset-pos-only", "reset-vel-only", "quaternion", "reset-nan-quaternion"])
def test_world_and_element_indices(call, error, text):
    refused(strider, call, error, text)


def delete_ctrls(model, data):
    del data.actuator_ctrls


@pytest.mark.parametrize("call, error, text", [
    (lambda m, d: m.get_link_poses(d, indices="01"), TypeError, None),
    (lambda m, d: m.get_link_poses(d, indices=[0, -1]), TypeError, None),
    (lambda m, d: m.get_link_poses(d, out=np.zeros((4, 13, 7))), TypeError,
     "argument 'out': expected a float32 numpy array, got <class 'numpy.ndarray'>"),
    (lambda m, d: m.get_link_poses(d.dof_pos), TypeError, "argument 'data': expected SceneData, got <class 'numpy.ndarray'>"),
    (lambda m, d: d.set_dof_pos(np.zeros(19, np.float32), d), TypeError,
     "argument 'model': expected SceneModel, got <class 'rararerud.SceneData'>"),
    (lambda m, d: d.set_dof_vel("zeros"), TypeError, "argument 'dof_vel': expected an array of floats, got <class 'str'>"),
    (lambda m, d: d.reset(m, forward_kinematic=1), TypeError, None),
    (lambda m, d: d.set_dof_pos(np.zeros(19, np.float32), free_box()), ValueError,
     "the SceneData was made from another SceneModel than the one given"),
    (delete_ctrls, AttributeError, "can't delete attribute"),
], ids=["str-indices", "negative-index", "float64-out", "data", "model", "str-rows", "int-flag", "other-model",
        "delete-ctrls"])
def test_wrong_argument_types(call, error, text):
    model = strider()
    data = rararerud.SceneData(model, (4,))
    before = snapshot(model, data)
    with pytest.raises(error) as caught:
        call(model, data)
    if text is not None:
        assert str(caught.value) == text
    for was, now in zip(before, snapshot(model, data)):
        np.testing.assert_array_equal(now, was)
