"""Per-world inputs of every setter family: row i belongs to world i whatever the memory layout, a wrong row count is a
ValueError naming the batch size, and a refused value raises before any world changes."""

from dataclasses import dataclass
from typing import Callable

import numpy as np
import pytest

import rararerud
from rararerud import ActuatorOverrideInvalidValueError, SceneData
from rararerud.ik import DlsSolver, IkChain
from rararerud.osc import OscSolver
from view_scenes import EVERY_KIND, load

WORLDS = 4
MODEL = load(EVERY_KIND)
CHAIN = IkChain(MODEL, "hand")
w = np.arange(WORLDS, dtype=np.float32)[:, None]


def prepared():
    data = SceneData(MODEL, (WORLDS,))
    MODEL.forward_kinematic(data)
    return data


def turns(scale=2.0):
    """One quaternion per world, distinct and of length `scale`."""
    half = 0.5 * (0.3 + 0.2 * w[:, 0])
    return scale * np.stack([np.zeros(WORLDS), np.sin(half), np.zeros(WORLDS), np.cos(half)], axis=1)


def stepped(data):
    MODEL.step(data)
    return np.hstack([data.dof_pos, data.dof_vel])


def link(name):
    return MODEL.get_link(name)


def observe_all(data):
    return np.hstack([data.dof_pos, data.dof_vel, data.actuator_ctrls, MODEL.get_gravity_override(data)])


@dataclass
class Setter:
    name: str
    # (data, rows) -> anything; a return value that is an array is observed too
    write: Callable
    observe: Callable
    rows: np.ndarray


SETTERS = [
    Setter("SceneData.set_dof_pos", lambda d, x: d.set_dof_pos(x, MODEL), lambda d: d.dof_pos,
           np.hstack([0.1 * w, -0.2 * w, 1 + 0.05 * w, turns(1.0), 0.1 + 0.1 * w, -0.3 + 0.2 * w, 0.2 - w, w])),
    Setter("SceneData.set_dof_vel", lambda d, x: d.set_dof_vel(x), lambda d: d.dof_vel,
           np.arange(WORLDS * 10).reshape(WORLDS, 10) * 0.1),
    Setter("SceneData.actuator_ctrls", lambda d, x: setattr(d, "actuator_ctrls", x), lambda d: d.actuator_ctrls,
           np.hstack([w, -w, 2 * w + 1])),
    Setter("SceneData.reset", lambda d, x: d.reset(MODEL, x[:, :11], x[:, 11:]),
           lambda d: np.hstack([d.dof_pos, d.dof_vel]),
           np.hstack([w, w, 1 + w, turns(1.0), 0.1 * w, 0.2 * w, 0.3 * w, w, 0.5 * np.arange(10) * (w + 1)])),
    Setter("Body.set_actuator_ctrls", lambda d, x: MODEL.get_body("upper").set_actuator_ctrls(d, x),
           lambda d: d.actuator_ctrls, np.hstack([1 + w, -2 - w, 3 + w])),
    Setter("Body.set_dof_vel", lambda d, x: MODEL.get_body("upper").set_dof_vel(d, x), lambda d: d.dof_vel,
           np.hstack([w, 2 * w + 1, -w])),
    Setter("Joint.set_dof_vel", lambda d, x: MODEL.get_joint("knee").set_dof_vel(d, x), lambda d: d.dof_vel,
           0.5 + w),
    Setter("Link.add_external_force", lambda d, x: link("torso").add_external_force(d, x), stepped,
           np.hstack([w, 2 * w + 1, -3 * w])),
    Setter("Link.add_external_torque", lambda d, x: link("torso").add_external_torque(d, x), stepped,
           np.hstack([0.1 * w, 0.2 * w + 0.1, -0.3 * w])),
    Setter("SceneModel.set_gravity_override", lambda d, x: MODEL.set_gravity_override(d, x),
           lambda d: MODEL.get_gravity_override(d), np.hstack([w, -w, -9.81 - w])),
    Setter("Geom.set_friction_override", lambda d, x: MODEL.get_geom("can").set_friction_override(d, x),
           lambda d: MODEL.get_geom("can").get_friction_override(d), np.hstack([0.5 + w, 0.01 * (w + 1), 0.002 + 0 * w])),
    Setter("GeomCapsule.set_size_override", lambda d, x: MODEL.get_geom("shin").set_size_override(d, x),
           lambda d: MODEL.get_geom("shin").get_size_override(d), np.hstack([0.04 + 0.01 * w, 0.1 + 0.02 * w])),
    Setter("Link.set_center_of_mass_override", lambda d, x: link("leg").set_center_of_mass_override(d, x),
           lambda d: link("leg").get_center_of_mass_override(d), np.hstack([0.01 * w, 0.02 - 0.01 * w, 0.03 + 0 * w])),
    Setter("Link.set_inertia_override", lambda d, x: link("leg").set_inertia_override(d, x),
           lambda d: link("leg").get_inertia_override(d),
           np.hstack([0.01 + 0.001 * w, 0.012 + 0 * w, 0.015 + 0 * w, 0 * w, 0 * w, 0 * w])),
    Setter("Link.set_principal_inertia_override",
           lambda d, x: link("leg").set_principal_inertia_override(d, x[:, :3], x[:, 3:]),
           lambda d: link("leg").get_inertia_override(d), np.hstack([0.01 + 0.001 * w, 0.012 + 0 * w, 0.015 + 0 * w, turns()])),
    Setter("Mocap.set_pose", lambda d, x: MODEL.get_body("target").mocap.set_pose(d, x),
           lambda d: MODEL.get_body("target").get_pose(d), np.hstack([w, 1 + w, 2 * w, turns()])),
    Setter("FloatingBase.set_rotation", lambda d, x: MODEL.floating_bases[0].set_rotation(d, x),
           lambda d: MODEL.floating_bases[0].get_rotation(d), turns()),
    Setter("FloatingBase.set_translation", lambda d, x: MODEL.floating_bases[0].set_translation(d, x),
           lambda d: MODEL.floating_bases[0].get_translation(d), np.hstack([w, -w, 1 + w])),
    Setter("DlsSolver.solve", lambda d, x: DlsSolver().solve(CHAIN, d, x), lambda d: None,
           np.hstack([0.5 + 0.05 * w, 2.1 + 0 * w, 1 + 0 * w, 0 * w, 0 * w, 0 * w, 1 + 0 * w])),
    Setter("OscSolver.solve", lambda d, x: OscSolver().solve(CHAIN, x[:, :3], x[:, 3:6], x[:, 6:], d), lambda d: None,
           np.hstack([0.5 + 0.05 * w, 2.1 + 0 * w, 1 + 0 * w, 0.1 * w, 0 * w, 0 * w, 0.1 * w, 0 * w, 0.01 * w])),
]


def outcome(setter, rows):
    data = prepared()
    if setter.name == "OscSolver.solve":
        MODEL.step(data)
    returned = setter.write(data, rows)
    seen = setter.observe(data)
    return returned if seen is None else seen


def layouts(rows):
    """The same logical rows in memory layouts that a memory-order read would give to the wrong worlds."""
    return {
        "fortran-float32": np.asfortranarray(rows, np.float32),
        "transposed-float64": np.ascontiguousarray(rows.T, np.float64).T,
        "strided-float32": np.repeat(rows.astype(np.float32), 2, axis=0)[::2],
        "reversed-columns": np.ascontiguousarray(rows[:, ::-1], np.float32)[:, ::-1],
    }


@pytest.mark.parametrize("setter", SETTERS, ids=lambda s: s.name)
def test_every_layout_gives_row_i_to_world_i(setter):
    reference = outcome(setter, np.ascontiguousarray(setter.rows, np.float32))
    # Worlds differ: a layout read in memory order would show up.
    assert len({reference[i].tobytes() for i in range(WORLDS)}) == WORLDS
    for name, rows in layouts(setter.rows).items():
        assert rows.shape[1] == 1 or not rows.flags.c_contiguous or rows.dtype != np.float32, name
        np.testing.assert_array_equal(outcome(setter, rows), reference, err_msg=name)


SCALARS = [
    ("Actuator.set_ctrl", lambda d, x: MODEL.get_actuator("servo").set_ctrl(d, x)),
    ("PositionActuator.set_kp_override", lambda d, x: MODEL.get_actuator("servo").set_kp_override(d, x)),
    ("Joint.set_armature_override", lambda d, x: MODEL.get_joint("elbow").set_armature_override(d, x)),
    ("Joint.set_frictionloss_override", lambda d, x: MODEL.get_joint("elbow").set_frictionloss_override(d, x)),
    ("Link.set_mass_override", lambda d, x: link("leg").set_mass_override(d, x)),
]


def wrong_count_cases():
    for setter in SETTERS:
        yield setter.name, setter.write, setter.rows[:3]
    for name, write in SCALARS:
        yield name, write, np.ones(3, np.float32)


CASES = list(wrong_count_cases())


@pytest.mark.parametrize("name, write, rows", CASES, ids=[c[0] for c in CASES])
def test_a_wrong_row_count_is_a_value_error_naming_the_batch_size(name, write, rows):
    data = prepared()
    before = observe_all(data)
    with pytest.raises(ValueError) as raised:
        write(data, rows)
    assert type(raised.value) is ValueError
    assert str(raised.value).startswith("Invalid array shape: [3") and f"[{WORLDS}, " in str(raised.value)
    np.testing.assert_array_equal(observe_all(data), before)


ACTUATOR_OVERRIDES = [
    ("servo", "set_kp_override", "get_kp_override"),
    ("servo", "set_damping_override", "get_kd_override"),
    ("spin", "set_kv_override", "get_kv_override"),
    ("spring", "set_gain_override", "get_gain_override"),
    ("spring", "set_bias_override", "get_bias_override"),
    ("spring", "set_stiffness_override", "get_stiffness_override"),
    ("spring", "set_damping_override", "get_damping_override"),
]


@pytest.mark.parametrize("actuator, setter, getter", ACTUATOR_OVERRIDES, ids=[f"{a}.{s}" for a, s, _ in ACTUATOR_OVERRIDES])
def test_every_actuator_override_takes_a_column_of_a_table(actuator, setter, getter):
    view = MODEL.get_actuator(actuator)
    table = np.array([[1.0 + k, 10.0 + k, 100.0 + k] for k in range(WORLDS)], np.float32)
    data = prepared()
    getattr(view, setter)(data, table[:, 1])
    assert getattr(view, getter)(data).tolist() == [10.0, 11.0, 12.0, 13.0]
    column = table[:, 2].copy()
    column[2] = -1.0 if setter not in ("set_gain_override", "set_bias_override") else np.nan
    table[:, 2] = column
    with pytest.raises(ActuatorOverrideInvalidValueError, match="in world 2"):
        getattr(view, setter)(data, table[:, 2])
    assert getattr(view, getter)(data).tolist() == [10.0, 11.0, 12.0, 13.0]


BAD_VALUES = [
    ("Joint.set_armature_override", lambda d, x: MODEL.get_joint("elbow").set_armature_override(d, x),
     lambda d: MODEL.get_joint("elbow").get_armature_override(d), np.array([0.1, -0.5, 0.2, 0.3]),
     "Invalid armature override -0.5 for joint 'elbow' in world 1: it must be finite and not below zero"),
    ("Joint.set_frictionloss_override", lambda d, x: MODEL.get_joint("elbow").set_frictionloss_override(d, x),
     lambda d: MODEL.get_joint("elbow").get_frictionloss_override(d), np.array([0.1, 0.2, np.inf, 0.3]),
     "Invalid frictionloss override inf for joint 'elbow' in world 2: it must be finite and not below zero"),
    ("Geom.set_friction_override", lambda d, x: MODEL.get_geom("can").set_friction_override(d, x),
     lambda d: MODEL.get_geom("can").get_friction_override(d), np.array([[1, 0, 0], [1, 0.005, -0.0001]] * 2),
     "Invalid friction override [1.0, 0.005, -0.0001] for geometry 'can' in world 1: it must be finite and not below "
     "zero"),
    ("GeomCapsule.set_size_override", lambda d, x: MODEL.get_geom("shin").set_size_override(d, x),
     lambda d: MODEL.get_geom("shin").get_size_override(d), np.array([[0.05, 0.1]] * 3 + [[0.05, 0.0]]),
     "Invalid size override [0.05, 0.0] for geometry 'shin' in world 3: it must be finite and above zero"),
    ("Link.set_mass_override", lambda d, x: link("leg").set_mass_override(d, x),
     lambda d: link("leg").get_mass_override(d), np.array([1.0, 2.0, 0.0, 3.0]),
     "Invalid mass override 0.0 for link 'leg' in world 2: it must be finite and above zero"),
    ("Link.set_center_of_mass_override", lambda d, x: link("leg").set_center_of_mass_override(d, x),
     lambda d: link("leg").get_center_of_mass_override(d), np.array([[0, 0, 0], [0, np.nan, 0]] * 2),
     "Invalid center_of_mass override [0.0, NaN, 0.0] for link 'leg' in world 1: it must be finite"),
    ("Link.set_inertia_override", lambda d, x: link("leg").set_inertia_override(d, x),
     lambda d: link("leg").get_inertia_override(d), np.array([[0.01, 0.01, 0.01, 0, 0, 0]] * 3 + [[np.inf] * 6]),
     "Invalid inertia override [inf, inf, inf, inf, inf, inf] for link 'leg' in world 3: it must be finite"),
    ("Link.set_principal_inertia_override",
     lambda d, x: link("leg").set_principal_inertia_override(d, x[..., :3], x[..., 3:]),
     lambda d: link("leg").get_inertia_override(d), np.array([[0.01, 0.012, 0.015, 0, 0, 0, 1], [-0.01, 0.012, 0.015, 0, 0, 0, 1]] * 2),
     "Invalid principal_moments override [-0.01, 0.012, 0.015] for link 'leg' in world 1: it must be finite and above "
     "zero"),
]


@pytest.mark.parametrize("name, write, read, values, text", BAD_VALUES, ids=[b[0] for b in BAD_VALUES])
def test_a_refused_override_value_raises_before_any_world_changes(name, write, read, values, text):
    data = prepared()
    before = read(data)
    with pytest.raises(ActuatorOverrideInvalidValueError) as raised:
        write(data, values.astype(np.float32))
    assert str(raised.value) == text
    np.testing.assert_array_equal(read(data), before)
    # The refused row given once is refused for every selected world.
    bad_world = int(text.split(" in world ")[1][0])
    with pytest.raises(ActuatorOverrideInvalidValueError, match=" in every selected world: "):
        write(data, values[bad_world].astype(np.float32))
    np.testing.assert_array_equal(read(data), before)


@pytest.mark.parametrize("bad", [np.nan, np.inf, -np.inf])
def test_set_dof_vel_refuses_a_non_finite_velocity_at_entry(bad):
    data = prepared()
    vel = np.zeros((WORLDS, 10), np.float32)
    vel[2, 7] = bad
    with pytest.raises(ValueError, match="^dof_vel of world 2 is not finite$"):
        data.set_dof_vel(vel)
    assert (data.dof_vel == 0).all()
    MODEL.step(data)
    assert np.isfinite(data.dof_pos).all()


def test_osc_on_a_world_never_stepped_asks_for_a_step():
    data = SceneData(MODEL, (2,))
    step_first = "^the world has no mass matrix yet: step it first$"
    with pytest.raises(RuntimeError, match=step_first) as raised:
        OscSolver().solve(CHAIN, np.zeros((2, 3)), np.zeros((2, 3)), np.zeros((2, 3)), data)
    assert raised.value.failed_worlds == [0, 1]
    with pytest.raises(RuntimeError, match=step_first):
        OscSolver().solve(CHAIN, np.zeros(3), np.zeros(3), np.zeros(3), SceneData(MODEL))
