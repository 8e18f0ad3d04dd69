"""GeomHField.sample_height: terrain heights under world XY points, shared or per world."""

import numpy as np
import pytest

import rararerud

# MJCF writes the +y row first and scales elevations to [0, size z]: the
# model's rows are SQUARE = [[0, 1], [2, 3]] and NINE = 0..8 row by row.
SCENE = """
<mujoco>
  <asset>
    <hfield name="square" nrow="2" ncol="2" size="0.5 0.5 3 0.1" elevation="2 3 0 1"/>
    <hfield name="nine" nrow="3" ncol="3" size="1 1 8 0.1" elevation="6 7 8 3 4 5 0 1 2"/>
  </asset>
  <worldbody>
    <geom name="square" type="hfield" hfield="square" contype="0" conaffinity="0"/>
    <geom name="nine" type="hfield" hfield="nine" contype="0" conaffinity="0"/>
    <geom name="lifted" type="hfield" hfield="nine" pos="1 2 3" contype="0" conaffinity="0"/>
    <geom name="turned" type="hfield" hfield="nine" quat="0.70710678 0 0 0.70710678" contype="0" conaffinity="0"/>
  </worldbody>
</mujoco>
"""


@pytest.fixture(scope="module")
def scene():
    model = rararerud.load_mjcf_str(SCENE)
    data = rararerud.SceneData(model, (3,))
    model.forward_kinematic(data)
    return model, data


@pytest.mark.parametrize("geom, xy, heights", [
    ("square", [[0, 0], [-0.5, -0.5], [0.5, -0.5], [-0.5, 0.5], [10, 10]], [1.5, 0, 1, 2, 3]),
    ("nine", [[0, 0], [0.5, 0], [-1, -1], [1, 1], [5, 5], [1, -0.5]], [4, 4.5, 0, 8, 8, 3.5]),
    ("lifted", [[1, 2], [1.5, 2], [0, 1]], [7, 7.5, 3]),
    # Turned a quarter about z: world +y is the field's +x side.
    ("turned", [[0, 1], [0, -1], [1, 0]], [5, 3, 1]),
])
def test_heights_under_points_follow_the_field_and_its_pose(scene, geom, xy, heights):
    model, data = scene
    got = model.get_geom(geom).sample_height(data, np.array(xy, np.float32))
    assert got.shape == (3, len(xy)) and got.dtype == np.float32
    np.testing.assert_allclose(got, np.tile(np.array(heights, np.float32), (3, 1)), atol=1e-5)


@pytest.mark.parametrize("shape, result", [
    ((2,), (3, 1)), ((0, 2), (3, 0)), ((5, 2), (3, 5)), ((3, 5, 2), (3, 5)), ((4, 5, 2), (3, 20)), ((3, 2, 2, 2), (3, 4)),
])
def test_points_are_shared_unless_they_lead_with_the_batch(scene, shape, result):
    model, data = scene
    nine = model.get_geom("nine")
    xy = np.linspace(-1, 1, int(np.prod(shape)), dtype=np.float32).reshape(shape)
    got = nine.sample_height(data, xy)
    assert got.shape == result
    per_world = len(shape) > 2 and shape[0] == 3
    for world in range(3):
        points = (xy[world] if per_world else xy).reshape(-1, 2)
        np.testing.assert_array_equal(got[world], nine.sample_height(data[world], points))


def test_one_world_reads_points_of_any_leading_shape(scene):
    model, data = scene
    got = model.get_geom("nine").sample_height(data[0], [[[0, 0], [0.5, 0]]])
    np.testing.assert_allclose(got, [4, 4.5], atol=1e-6)


def test_out_is_filled_and_returned(scene):
    model, data = scene
    out = np.full((3, 2), np.nan, np.float32)
    assert model.get_geom("nine").sample_height(data, [[0, 0], [0.5, 0]], out=out) is out
    np.testing.assert_allclose(out, [[4, 4.5]] * 3, atol=1e-6)
    with pytest.raises(ValueError):
        model.get_geom("nine").sample_height(data, [[0, 0]], out=out)


def test_an_out_that_is_read_only_or_overlaps_the_points_is_refused(scene):
    model, data = scene
    memory = np.arange(12, dtype=np.float32) / 10
    xy, out = memory[:6].reshape(3, 2), memory[3:].reshape(3, 3)
    with pytest.raises(ValueError, match="^an output array overlaps another array of the same call$"):
        model.get_geom("nine").sample_height(data, xy, out=out)
    out = np.zeros((3, 3), np.float32)
    out.flags.writeable = False
    with pytest.raises(ValueError, match="^the output array is read-only$"):
        model.get_geom("nine").sample_height(data, xy, out=out)
    np.testing.assert_array_equal(memory, np.arange(12, dtype=np.float32) / 10)


@pytest.mark.parametrize("xy, error, text", [
    (np.zeros(3, np.float32), ValueError, r"^xy must have shape \(\.\.\., 2\)$"),
    (np.float32(1), ValueError, r"^xy must have shape \(\.\.\., 2\)$"),
    (np.zeros((4, 3), np.float32), ValueError, r"^xy must have shape \(\.\.\., 2\)$"),
    (np.zeros((2, 4), np.float32)[:, ::2], TypeError, "^The given array is not contiguous$"),
    ("xy", TypeError, "'xy'"),
])
def test_bad_points_are_refused(scene, xy, error, text):
    model, data = scene
    with pytest.raises(error, match=text):
        model.get_geom("nine").sample_height(data, xy)


def test_data_of_another_model_is_refused(scene):
    model, _ = scene
    other = rararerud.SceneData(rararerud.load_mjcf_str(SCENE))
    with pytest.raises(ValueError, match="another SceneModel"):
        model.get_geom("nine").sample_height(other, [[0, 0]])
