"""Draft fields of numbers take any sequence: a list, a tuple, a generator or a NumPy array of numbers."""

import math

import numpy as np
import pytest

from rararerud import tsd

# (draft class, field, value, element type the field stores)
FIELDS = [
    (tsd.Link, "local_translation", [1.0, 2.0, 3.0], np.float32),
    (tsd.Link, "local_rotation", [0.0, 0.6, 0.0, 0.8], np.float32),
    (tsd.Keyframe, "dof_pos", [0.5, 1.5, 2.5, 3.5, 4.5], np.float32),
    (tsd.MeshData, "vertices", [[0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [0.0, 1.0, 0.5]], np.float32),
    (tsd.MeshData, "triangles", [[0, 1, 2], [2, 1, 0]], np.uint32),
    (tsd.Geometry, "size", [0.1, 0.2, 0.3], np.float32),
    (tsd.SimulateOption, "gravity", [0.0, 0.0, -9.81], np.float32),
    (tsd.Site, "rgba", [0.1, 0.2, 0.3, 1.0], np.float32),
    (tsd.GeomVisualAttrs, "color", [1.0, 0.5, 0.0, 0.25], np.float32),
]

FORMS = {
    "list": lambda v: v,
    "tuple": lambda v: tuple(tuple(row) if isinstance(row, list) else row for row in v),
    "generator": lambda v: (row for row in v),
    "float64-array": lambda v: np.array(v, np.float64),
    "int64-array": lambda v: np.array(v, np.int64),
}

COLOURS = {"rgba", "color"}
# A colour takes any sequence of four numbers; a generator is no sequence.
CASES = [(cls, name, value, dtype, form) for cls, name, value, dtype in FIELDS
         for form in ("list", "tuple", "generator", "int64-array" if dtype == np.uint32 else "float64-array")
         if not (name in COLOURS and form == "generator")]


@pytest.mark.parametrize("cls, name, value, dtype, form", CASES,
                         ids=[f"{c.__name__}.{n}-{f}" for c, n, _, _, f in CASES])
def test_every_number_field_takes_any_sequence(cls, name, value, dtype, form):
    draft = cls()
    setattr(draft, name, FORMS[form](value))
    stored = getattr(draft, name)
    # Arrays are stored as arrays of the field's element type, fixed arrays as lists of floats.
    assert stored.dtype == dtype if isinstance(stored, np.ndarray) else isinstance(stored, list)
    np.testing.assert_array_equal(np.asarray(stored, dtype), np.array(value, dtype))


def test_a_fixed_array_of_the_wrong_length_is_a_bare_value_error():
    geometry = tsd.Geometry()
    with pytest.raises(ValueError) as raised:
        geometry.size = [1, 2]
    assert type(raised.value) is ValueError and str(raised.value) == "$.size: Expected array of length 3, got 2"
    assert np.asarray(geometry.size).tolist() == [0, 0, 0]


def test_a_strided_table_is_copied_row_by_row():
    wide = np.arange(24, dtype=np.float32).reshape(4, 6)
    mesh = tsd.MeshData()
    mesh.vertices = wide[:, ::2]
    assert mesh.vertices.flags.c_contiguous and mesh.vertices.tolist() == wide[:, ::2].tolist()
    mesh.vertices = np.asfortranarray(wide[:, :3], np.float64)
    assert mesh.vertices.tolist() == wide[:, :3].tolist()
    wide[0, 0] = 99
    assert mesh.vertices[0, 0] == 0


@pytest.mark.parametrize("cls, name", [(tsd.Site, "rgba"), (tsd.GeomVisualAttrs, "color")])
@pytest.mark.parametrize("bad", [[1, 2, 0, 1], [0, 0, math.nan, 1], [-0.5, 0, 0, 1]])
def test_colours_are_range_checked_and_a_refusal_keeps_the_old_colour(cls, name, bad):
    draft = cls()
    setattr(draft, name, [0.25, 0.5, 0.75, 1.0])
    with pytest.raises(TypeError, match=rf"^\$\.{name}: ValueError: Color must be in the range 0\.0\.\.=1\.0: "):
        setattr(draft, name, bad)
    assert getattr(draft, name) == [0.25, 0.5, 0.75, 1.0]


def test_the_optional_colour_is_cleared_by_none():
    visual = tsd.GeomVisualAttrs()
    visual.color = (0, 0, 1, 1)
    visual.color = None
    assert visual.color is None
