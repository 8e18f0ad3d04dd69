"""The size-changed flag a render sync reads: set by size overrides and resets, shared by every selection."""

import numpy as np
import pytest

import rararerud
from render_hooks import hooks
from view_scenes import load

SCENE = """
<mujoco>
  <worldbody>
    <body name="b"><freejoint/><geom name="ball" type="sphere" size="0.5"/></body>
  </worldbody>
</mujoco>
"""


@pytest.fixture(scope="module")
def model():
    return load(SCENE)


def test_fresh_data_starts_clear_and_a_size_override_sets_it_for_every_selection(model):
    data = rararerud.SceneData(model, (3,))
    part, other = data[rararerud.DisjointIndices([1])], data[rararerud.DisjointIndices([0, 2])]
    assert not any(hooks.size_changed(d) for d in (data, part, other))
    model.get_geom("ball").set_size_override(part, np.array([[2.0]], np.float32))
    assert all(hooks.size_changed(d) for d in (data, part, other))
    hooks.clear_size_changed(other)
    assert not any(hooks.size_changed(d) for d in (data, part, other))


def test_reset_sets_it(model):
    data = rararerud.SceneData(model, (2,))
    data.reset(model)
    assert hooks.size_changed(data[0])


def test_a_refused_or_empty_override_leaves_it_clear(model):
    data = rararerud.SceneData(model, (2,))
    ball = model.get_geom("ball")
    with pytest.raises(rararerud.ActuatorOverrideInvalidValueError):
        ball.set_size_override(data, np.array([[1.0], [0.0]], np.float32))
    ball.set_size_override(data[rararerud.DisjointIndices([])], np.zeros((0, 1), np.float32))
    assert not hooks.size_changed(data)
    # A friction override changes no size.
    ball.set_friction_override(data, np.array([0.5, 0.0, 0.0], np.float32))
    assert not hooks.size_changed(data)
