"""Per-world link mass properties: the dynamics follow each world's own mass, centre and inertia."""

import math

import numpy as np
import pytest

import rararerud
from test_joint_view import ring_frequency
from test_link_view import FREE, R, fresh, step
from view_scenes import load

# A compound pendulum on a hinge about y, its centre of mass L below the axis.
G, L, M, IC = 9.81, 0.5, 1.0, 0.2
PENDULUM = f"""
<mujoco>
  <option timestep="0.0005" gravity="0 0 -{G}"/>
  <worldbody>
    <body name="bob">
      <joint name="hinge" type="hinge" axis="0 1 0"/>
      <inertial pos="0 0 -{L}" mass="{M}" diaginertia="{IC} {IC} {IC}"/>
    </body>
  </worldbody>
</mujoco>
"""


def pendulum_frequency(mass, arm):
    """Small swings of a compound pendulum: ω² = m g l / (I_c + m l²)."""
    return math.sqrt(mass * G * arm / (IC + mass * arm**2))


def test_mass_and_centre_overrides_give_each_world_its_own_pendulum_period():
    model = load(PENDULUM)
    bob = model.get_link("bob")
    data = rararerud.SceneData(model, (4,))
    data.set_dof_pos(np.full((4, 1), 0.05, np.float32), model)
    with pytest.raises(rararerud.ActuatorOverrideInvalidValueError, match="^Invalid mass override 0.0 for link 'bob' in world 2: "):
        bob.set_mass_override(data, [1.0, 3.0, 0.0, 1.0])
    bob.set_mass_override(data, [1.0, 3.0, 1.0, 1.0])
    bob.set_center_of_mass_override(data[3], [0.0, 0.0, -0.2])
    assert bob.get_mass_override(data).tolist() == [1.0, 3.0, 1.0, 1.0]
    measured = ring_frequency(model, data, model.get_joint("hinge"), seconds=6.0)
    expected = [pendulum_frequency(m, l) for m, l in [(1.0, L), (3.0, L), (1.0, L), (1.0, 0.2)]]
    assert measured == pytest.approx(expected, rel=0.01)


def test_a_principal_inertia_override_turns_a_free_body_at_tau_over_i_about_its_axes():
    model = load(FREE)
    box = model.get_link("box")
    data = fresh(model, 2)
    moments = np.array([0.1, 0.3, 0.35])
    c, s = math.cos(math.pi / 8), math.sin(math.pi / 8)
    # World 0 keeps the model's inertia; world 1 turns its principal axes 45° about z.
    box.set_principal_inertia_override(data[1], moments, [0.0, 0.0, s, c])
    torque = np.array([0.2, -0.1, 0.05])
    box.add_external_torque(data, np.array([torque, torque], np.float32))
    step(model, data)
    q = np.array([[math.cos(math.pi / 4), -math.sin(math.pi / 4), 0], [math.sin(math.pi / 4), math.cos(math.pi / 4), 0],
                  [0, 0, 1]])
    inertia = q @ np.diag(moments) @ q.T
    angular = np.asarray(data.dof_vel)[:, 3:]
    dt = model.options.timestep
    assert angular[0] == pytest.approx(torque / np.array([0.1, 0.2, 0.25]) * dt, abs=1e-6)
    assert angular[1] == pytest.approx(np.linalg.solve(inertia, torque) * dt, abs=1e-6)
    got = box.get_inertia_override(data)[1]
    assert got == pytest.approx([inertia[0, 0], inertia[1, 1], inertia[2, 2], inertia[0, 1], 0, 0], abs=1e-6)


@pytest.mark.parametrize("tensor, accepted", [
    ([1, 1, 2, 0, 0, 0], True),
    ([1, 1, 3, 0, 0, 0], False),
    ([1, 1, 2.00002, 0, 0, 0], True),
    ([1, 1, 2.0001, 0, 0, 0], False),
    ([2, 1, 1, 0, 0, 0], True),
    ([0.3, 0.2, 0.25, 0.05, 0, 0], True),
    ([0.3, 0.2, 0.25, 0.3, 0, 0], False),
    ([0, 1, 1, 0, 0, 0], False),
    ([-1, 1, 1, 0, 0, 0], False),
    ([1, np.nan, 1, 0, 0, 0], False),
    ([1, 1, np.inf, 0, 0, 0], False),
])
def test_inertia_acceptance(tensor, accepted):
    model = load(FREE)
    box = model.get_link("box")
    data = fresh(model)
    before = box.get_inertia_override(data).tolist()
    if np.isfinite(tensor).all():
        # A finite tensor that is no inertia leaves the world unchanged without an error.
        box.set_inertia_override(data, np.array(tensor, np.float32))
    else:
        with pytest.raises(rararerud.ActuatorOverrideInvalidValueError, match="^Invalid inertia override "):
            box.set_inertia_override(data, np.array(tensor, np.float32))
    after = box.get_inertia_override(data)
    if accepted:
        assert after == pytest.approx(np.array(tensor, np.float32), abs=1e-5)
    else:
        assert after.tolist() == before


# Values outside a rule of their own raise; the physical checks past them (the triangle rule, axes without a
# direction) leave the world unchanged without an error.
@pytest.mark.parametrize("setter, value, raises", [
    ("set_mass_override", 0.0, True), ("set_mass_override", -1.0, True), ("set_mass_override", np.inf, True),
    ("set_mass_override", np.nan, True), ("set_center_of_mass_override", [0.0, np.nan, 0.0], True),
    ("set_center_of_mass_override", [np.inf, 0.0, 0.0], True),
    ("set_principal_inertia_override", ([1.0, 1.0, 3.0], [0, 0, 0, 1]), False),
    ("set_principal_inertia_override", ([1.0, 1.0, 1.0], [0, 0, 0, 0]), False),
    ("set_principal_inertia_override", ([1.0, 1.0, 1.0], [0, 0, np.nan, 1]), True),
    ("set_principal_inertia_override", ([1.0, 0.0, 1.0], [0, 0, 0, 1]), True),
])
def test_refused_values_change_nothing(setter, value, raises):
    model = load(FREE)
    box = model.get_link("box")
    data = fresh(model, 2)
    reads = ("get_mass_override", "get_center_of_mass_override", "get_inertia_override")
    before = [getattr(box, r)(data).tolist() for r in reads]
    args = value if isinstance(value, tuple) else (value,)
    if raises:
        with pytest.raises(rararerud.ActuatorOverrideInvalidValueError, match="for link 'box' in every selected world: "):
            getattr(box, setter)(data, *args)
    else:
        assert getattr(box, setter)(data, *args) is None
    assert [getattr(box, r)(data).tolist() for r in reads] == before


def test_per_world_axes_skip_only_the_bad_world_and_scaled_axes_are_normalised():
    model = load(FREE)
    box = model.get_link("box")
    data = fresh(model, 3)
    axes = np.array([[0, 0, 0, 2], [0, 0, 0, 0], [0, 0, 0, 5]], np.float32)
    box.set_principal_inertia_override(data, [0.5, 0.6, 0.7], axes)
    inertias = box.get_inertia_override(data)
    assert inertias[0] == pytest.approx([0.5, 0.6, 0.7, 0, 0, 0], abs=1e-6)
    assert inertias[1] == pytest.approx([0.1, 0.2, 0.25, 0, 0, 0], abs=1e-6)
    assert inertias[2] == pytest.approx([0.5, 0.6, 0.7, 0, 0, 0], abs=1e-6)


def test_getters_read_the_model_until_overridden_and_a_centre_override_keeps_the_mass():
    model = load(FREE)
    box = model.get_link("box")
    single = fresh(model)
    assert box.get_mass_override(single).shape == ()
    assert float(box.get_mass_override(single)) == box.mass == 2.0
    data = fresh(model, 4)
    assert box.get_center_of_mass_override(data).tolist() == [box.center_of_mass.tolist()] * 4
    box.set_center_of_mass_override(data, np.array([[0, 0, 0], [0.1, 0, 0], [0, 0.2, 0], [0, 0, 0.3]], np.float32))
    assert box.get_center_of_mass_override(data)[2].tolist() == pytest.approx([0, 0.2, 0])
    assert box.get_mass_override(data).tolist() == [2.0] * 4
    assert box.get_inertia_override(data)[3] == pytest.approx([0.1, 0.2, 0.25, 0, 0, 0], abs=1e-6)
    assert box.center_of_mass.tolist() == pytest.approx([0.3, 0, 0])


def test_a_mocap_link_ignores_every_override():
    model = load(FREE)
    mocap = model.get_link("mocap")
    data = fresh(model)
    before = float(mocap.get_mass_override(data))
    mocap.set_mass_override(data, 5.0)
    mocap.set_center_of_mass_override(data, [1.0, 0.0, 0.0])
    mocap.set_inertia_override(data, [1, 1, 1, 0, 0, 0])
    assert float(mocap.get_mass_override(data)) == before
    assert mocap.get_inertia_override(data).tolist() != [1, 1, 1, 0, 0, 0]


def test_array_forms_of_the_setters():
    model = load(FREE)
    box = model.get_link("box")
    data = fresh(model, 3)
    box.set_mass_override(data, np.arange(1, 7, dtype=np.float32)[::2])
    assert box.get_mass_override(data).tolist() == [1.0, 3.0, 5.0]
    box.set_mass_override(data, 2.0)
    strided = np.zeros((3, 12), np.float32)[:, ::2]
    strided[:] = [1, 1, 1, 0, 0, 0]
    box.set_inertia_override(data, strided)
    assert box.get_inertia_override(data).tolist() == [[1, 1, 1, 0, 0, 0]] * 3
    with pytest.raises(ValueError, match=r"^Invalid array shape: \[2\]. Expected shape: \[3, \[\]\] or \[\].$"):
        box.set_mass_override(data, [1.0, 2.0])
    assert box.get_mass_override(data).tolist() == [2.0] * 3
    with pytest.raises(ValueError, match=r"Invalid array shape: \[3, 2\]"):
        box.set_center_of_mass_override(data, np.zeros((3, 2)))
