"""Float inputs that are not per world (sample points, scan offsets, a goal, an end point, gains, gravity, raw DOF rows):
a list and a transposed array are read by logical index, as the C-ordered array is; a strided view is refused as not
contiguous."""

from dataclasses import dataclass
from typing import Callable

import numpy as np
import pytest

import rararerud
from rararerud.ik import IkChain
from rararerud.osc import OscSolver
from rararerud.planner import PointPositionGoal
from view_scenes import EVERY_KIND, load

# A 3 x 3 field of heights 0..8 (row by row from -y) and a free body to scan from.
FIELD = """
<mujoco>
  <option gravity="0 0 0"/>
  <asset><hfield name="nine" nrow="3" ncol="3" size="1 1 8 0.1" elevation="6 7 8 3 4 5 0 1 2"/></asset>
  <worldbody>
    <geom name="nine" type="hfield" hfield="nine" contype="0" conaffinity="0"/>
    <body name="robot" pos="0.1 0.2 3"><freejoint/><geom type="sphere" size="0.1" contype="0" conaffinity="0"/></body>
  </worldbody>
</mujoco>
"""
TERRAIN = rararerud.load_mjcf_str(FIELD)
ARM = load(EVERY_KIND)
CHAIN = IkChain(ARM, "hand")
WORLDS = 2


def batch(model):
    data = rararerud.SceneData(model, (WORLDS,))
    model.step(data)
    return data


def osc_torques(kp):
    data = batch(ARM)
    n = CHAIN.get_end_effector_jac(data).shape[-1]
    target = np.tile(np.float32([0.5, 1.5, 1.2]), (WORLDS, 1))
    return OscSolver(kp=kp).solve(CHAIN, target, np.zeros((WORLDS, 3)), np.zeros((WORLDS, n)), data)


def raw_positions(rows):
    data = rararerud.SceneData(ARM, (WORLDS,))
    data.low.set_dof_positions_unchecked(rows)
    return data.low.dof_positions


def gravity(value):
    options = load(EVERY_KIND).options
    options.gravity = value
    return options.gravity


@dataclass
class Input:
    name: str
    read: Callable
    value: np.ndarray
    # Raw DOF rows take a flat list of numbers.
    flat_list: bool = False


POINTS = np.array([[0.1, -0.6], [0.5, 0.2], [-0.7, 0.9]])
INPUTS = [
    Input("GeomHField.sample_height xy", lambda xy: TERRAIN.get_geom("nine").sample_height(batch(TERRAIN), xy), POINTS),
    Input("TerrainScanner offsets",
          lambda o: rararerud.TerrainScanner(TERRAIN.get_geom("nine"), TERRAIN.get_link("robot"), o).scan(batch(TERRAIN)),
          POINTS),
    Input("LowData.set_dof_positions_unchecked",
          raw_positions, np.arange(WORLDS * ARM.num_dof_pos).reshape(WORLDS, ARM.num_dof_pos) * 0.1, flat_list=True),
    Input("PointPositionGoal target", lambda t: np.array(PointPositionGoal(t, 0.1).target), np.array([0.1, 0.2, 0.3])),
    Input("IkChain.get_end_point_jac end_point", lambda p: CHAIN.get_end_point_jac(batch(ARM), p), np.array([0.1, 0.3, -0.2])),
    Input("OscSolver kp", osc_torques, np.array([10.0, 20.0, 30.0, 40.0, 50.0, 60.0])),
    Input("Options.gravity", gravity, np.array([0.5, -1.0, -3.0])),
]


@pytest.mark.parametrize("case", INPUTS, ids=lambda case: case.name)
def test_every_layout_is_read_by_logical_index(case):
    expected = case.read(np.ascontiguousarray(case.value, np.float32))
    layouts = {
        "list": case.value.ravel().tolist() if case.flat_list else case.value.tolist(),
        "float64": case.value.astype(np.float64),
        "transposed float32": np.asfortranarray(case.value, np.float32),
        "transposed float64": np.asfortranarray(case.value, np.float64),
    }
    for layout, value in layouts.items():
        np.testing.assert_array_equal(case.read(value), expected, err_msg=layout)
    strided = np.repeat(np.float32(case.value), 2, axis=-1)[..., ::2]
    with pytest.raises(TypeError, match="^The given array is not contiguous$"):
        case.read(strided)
