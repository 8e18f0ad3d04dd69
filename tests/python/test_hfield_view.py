"""The HField view of a model's height-field assets."""

import numpy as np
import pytest

import rararerud

# MJCF writes the +y row first; elevations are scaled to [0, size z].
SCENE = """
<mujoco>
  <asset>
    <hfield name="ground" nrow="2" ncol="3" size="1 0.5 2 0.1" elevation="0 1 2 3 4 5"/>
    <hfield name="bump" nrow="2" ncol="2" size="1 1 1 0.1" elevation="0 0 0 1"/>
  </asset>
  <worldbody>
    <geom type="hfield" hfield="ground"/>
    <geom type="hfield" hfield="bump" pos="5 0 0"/>
  </worldbody>
</mujoco>
"""
GROUND = np.array([[1.2, 1.6, 2.0], [0.0, 0.4, 0.8]], np.float32)


@pytest.fixture(scope="module")
def model():
    return rararerud.load_mjcf_str(SCENE)


def ground(model):
    return model.get_hfield(model.get_hfield_index("ground"))


def test_the_view_reads_the_asset(model):
    field = ground(model)
    assert (field.model, field.name, field.nrow, field.ncol) == (model, "ground", 2, 3)
    np.testing.assert_array_equal(field.bound, np.array([-1, -0.5, -1000, 1, 0.5, 2], np.float32))
    matrix = field.height_matrix
    assert matrix.dtype == np.float32 and matrix.shape == (2, 3)
    np.testing.assert_allclose(matrix, GROUND, atol=1e-6)
    assert [field.get(r, c) for r in range(2) for c in range(3)] == matrix.ravel().tolist()


def test_the_height_matrix_is_a_copy(model):
    field = ground(model)
    field.height_matrix[:] = 9
    np.testing.assert_allclose(field.height_matrix, GROUND, atol=1e-6)


@pytest.mark.parametrize("key, index", [
    (0, 0), (1, 1), (True, 1), (2, None), (2**64 - 1, None), ("ground ", None), (-1, "error"),
])
def test_lookups_by_index(model, key, index):
    if index == "error":
        with pytest.raises(RuntimeError, match="Invalid argument type"):
            model.get_hfield(key)
        return
    field = model.get_hfield(key)
    assert (None if field is None else field.index) == index


@pytest.mark.parametrize("name", ["ground", "bump"])
def test_lookups_by_name(model, name):
    field = model.get_hfield(name)
    assert (field.index, field.name) == (model.get_hfield_index(name), name)


def test_each_lookup_makes_a_new_view(model):
    assert model.get_hfield(0) is not model.get_hfield(0)


def test_keys_of_other_types_are_refused(model):
    with pytest.raises(RuntimeError, match="^Invalid argument type: <class 'float'>$"):
        model.get_hfield(0.0)


@pytest.mark.parametrize("row, col", [(2, 0), (0, 3), (5, 7)])
def test_samples_outside_the_grid_stop_with_their_indices(model, row, col):
    with pytest.raises(IndexError, match=f"^Index out of bounds: row {row}, col {col}, but nrow 2, ncol 3$"):
        ground(model).get(row, col)


@pytest.mark.parametrize("row, col, name", [(-1, 0, "row"), (0, -1, "col"), (0.5, 0, "row"), (0, "1", "col")])
def test_negative_or_non_integer_indices_are_refused_by_name(model, row, col, name):
    with pytest.raises(TypeError, match=f"'{name}'"):
        ground(model).get(row, col)


def test_views_have_no_constructor():
    with pytest.raises(TypeError, match="No constructor defined for HField"):
        rararerud.HField()


def test_geoms_hand_out_their_height_field(model):
    first, second = model.geoms
    assert isinstance(first, rararerud.GeomHField)
    assert (first.hfield.name, second.hfield.name) == ("ground", "bump")
    assert first.hfield.index == model.get_hfield_index("ground") and first.hfield.model is model
    assert first.hfield is not first.hfield
    # The base class's property asks for a height-field shape as well.
    assert rararerud.Geom.hfield.__get__(first).name == "ground"
    assert rararerud.GeomHField.hfield.__get__(second).index == model.get_hfield_index("bump")
    collider = model.low.colliders[model.low.get_collider_indices(1)[0]]
    assert (collider.shape, collider.size, collider.asset_index) == (
        int(rararerud.low.ColliderShape.HField), [0, 0, 0], model.get_hfield_index("bump"))


def test_other_geoms_have_no_height_field():
    other = rararerud.load_mjcf_str(
        "<mujoco><worldbody><geom type='sphere' size='0.1'/><geom type='plane' size='1 1 0.1'/></worldbody></mujoco>")
    assert [g.hfield for g in other.geoms] == [None, None]


def test_a_sphere_naming_a_height_field_has_none():
    tsd = rararerud.tsd
    world = tsd.from_str(SCENE, "mjcf")
    sphere = tsd.Geometry()
    sphere.shape = tsd.ShapeType.Sphere
    sphere.size = [0.1, 0.0, 0.0]
    sphere.hfield = "ground"
    world.hierarchy.geoms.append(sphere)
    model = tsd.build(world)
    assert isinstance(model.geoms[2], rararerud.GeomSphere)
    assert model.geoms[2].hfield is None and model.geoms[0].hfield.name == "ground"
