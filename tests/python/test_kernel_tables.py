"""Every batched getter and setter whose per-world kernel reads or writes one world, walked as two tables.

A getter gives one item per selected world, in selection order, each equal to what that world alone gives. A setter
takes one item for every selected world or one per world, writes exactly the selected worlds, and refuses values its
rule does not accept without changing any world.
"""

import math
from dataclasses import dataclass, field
from types import SimpleNamespace
from typing import Callable, Optional

import numpy as np
import pytest

import rararerud
from rararerud import ActuatorOverrideInvalidValueError, DisjointIndices, SceneData
from rararerud.ik import IkChain
from view_scenes import EVERY_KIND, load

WORLDS = 4
# An index selection out of order: world 2 takes the first item, world 0 the second; 1 and 3 are never selected.
CHOSEN, OTHERS = [2, 0], [1, 3]


def model_views():
    model = load(EVERY_KIND)
    model.reports.contact_forces = True
    v = SimpleNamespace(model=model, chain=IkChain(model, "hand"), base=model.floating_bases[0])
    for kind in ("actuator", "body", "geom", "joint", "link", "site"):
        getter = getattr(model, f"get_{kind}")
        setattr(v, kind, getter)
    return v


V = model_views()


def prepared():
    """Four worlds that differ in every DOF, velocity and override the getters read."""
    data = SceneData(V.model, (WORLDS,))
    w = np.arange(WORLDS, dtype=np.float32)[:, None]
    half = 0.5 * (0.3 + 0.2 * w[:, 0])
    turn = np.stack([np.zeros(WORLDS), np.sin(half), np.zeros(WORLDS), np.cos(half)], axis=1)
    # root: translation and quaternion; then knee, shoulder, elbow, wrist.
    pos = np.hstack([0.1 * w, -0.2 * w, 1 + 0.05 * w, turn, 0.1 + 0.1 * w, -0.3 + 0.2 * w, 0.2 - 0.1 * w, 0.01 * w])
    data.set_dof_pos(pos.astype(np.float32), V.model)
    vel = 0.1 * (np.arange(WORLDS * data.dof_vel.shape[1], dtype=np.float32).reshape(WORLDS, -1) % 7 - 3)
    data.set_dof_vel(vel)
    V.joint("knee").set_frictionloss_override(data, 0.1 + 0.1 * w[:, 0])
    V.actuator("servo").set_damping_override(data, 1.5 + w[:, 0])
    V.geom("chest").set_friction_override(data, np.hstack([0.4 + 0.1 * w, 0.01 + 0 * w, 0.002 + 0 * w]))
    V.geom("shin").set_size_override(data, np.hstack([0.04 + 0.01 * w, 0.1 + 0.02 * w]).astype(np.float32))
    V.model.forward_kinematic(data)
    return data


def f32(*values):
    return np.array(values, np.float32)


def one(value):
    """A single value: an item of shape ()."""
    return np.array(value, np.float32)


@dataclass
class Read:
    name: str
    read: Callable
    item: tuple
    # Whether the prepared worlds give different items: a kernel reading one world for all would fail.
    varies: bool = True
    # The low-level data of a selection is its batch's: every selection reads the whole batch, and this reads
    # one world's item through the world's own selection instead.
    whole_batch: Optional[Callable] = None


def link_list(method):
    return lambda d: getattr(V.model, method)(d, indices=[3, 0, 5])


READS = [
    Read("SceneData.dof_pos", lambda d: d.dof_pos, (11,)),
    Read("LowData.dof_velocities", lambda d: d.low.dof_velocities, (10,), whole_batch=lambda d: d.dof_vel),
    Read("Joint.get_frictionloss_override", lambda d: V.joint("knee").get_frictionloss_override(d), ()),
    Read("PositionActuator.get_kd_override", lambda d: V.actuator("servo").get_kd_override(d), ()),
    Read("Geom.get_friction_override", lambda d: V.geom("chest").get_friction_override(d), (3,)),
    Read("GeomCuboid.get_size_override", lambda d: V.geom("chest").get_size_override(d), (3,), varies=False),
    Read("GeomSphere.get_size_override", lambda d: V.geom("ball").get_size_override(d), (1,), varies=False),
    Read("GeomCapsule.get_size_override", lambda d: V.geom("shin").get_size_override(d), (2,)),
    Read("GeomCylinder.get_size_override", lambda d: V.geom("can").get_size_override(d), (2,), varies=False),
    Read("GeomEllipsoid.get_size_override", lambda d: V.geom("egg").get_size_override(d), (3,), varies=False),
    Read("Geom.get_local_aabb", lambda d: V.geom("shin").get_local_aabb(d), (2, 3)),
    Read("Site.get_rotation_mat", lambda d: V.site("tip").get_rotation_mat(d), (3, 3)),
    Read("Site.get_position", lambda d: V.site("tip").get_position(d), (3,)),
    Read("Body.get_rotation_mat", lambda d: V.body("torso").get_rotation_mat(d), (3, 3)),
    Read("Body.get_joint_dof_pos", lambda d: V.body("upper").get_joint_dof_pos(d), (3,)),
    Read("Body.get_joint_dof_vel", lambda d: V.body("upper").get_joint_dof_vel(d), (3,)),
    Read("Link.get_linear_velocity", lambda d: V.link("hand").get_linear_velocity(d), (3,)),
    Read("SceneModel.get_link_poses", link_list("get_link_poses"), (3, 7)),
    Read("SceneModel.get_link_rotation_mats", link_list("get_link_rotation_mats"), (3, 3, 3)),
    Read("SceneModel.get_link_states", link_list("get_link_states"), (3, 13)),
    Read("SceneModel.get_link_angular_velocities", link_list("get_link_angular_velocities"), (3, 3)),
    # No contacts in this scene: every world reads zeros.
    Read("SceneModel.get_link_net_contact_forces", link_list("get_link_net_contact_forces"), (3, 6), varies=False),
    Read("IkChain.get_end_effector_vel", lambda d: V.chain.get_end_effector_vel(d), (6,)),
    Read("IkChain.get_end_point_jac", lambda d: V.chain.get_end_point_jac(d, [0.05, 0.0, 0.01]), (6, 3)),
]


@pytest.mark.parametrize("row", READS, ids=lambda r: r.name)
def test_every_read_kernel_gives_each_selected_world_its_own_item(row):
    data = prepared()
    batch = row.read(data)
    assert batch.dtype == np.float32 and batch.shape == (WORLDS, *row.item)
    for w in range(WORLDS):
        one = row.read(data[w])
        if row.whole_batch:
            np.testing.assert_array_equal(one, batch)
            np.testing.assert_array_equal(batch[w], row.whole_batch(data[w]))
            continue
        assert one.shape == row.item
        np.testing.assert_array_equal(one, batch[w])
    chosen = row.read(data[DisjointIndices([3, 1])])
    np.testing.assert_array_equal(chosen, batch if row.whole_batch else batch[[3, 1]])
    unbatched = SceneData(V.model)
    V.model.forward_kinematic(unbatched)
    assert row.read(unbatched).shape == row.item
    distinct = len({batch[w].tobytes() for w in range(WORLDS)})
    assert distinct == (WORLDS if row.varies else 1)


@dataclass
class Write:
    name: str
    write: Callable  # (selection, value)
    observe: Callable  # data -> one row per world
    value: Callable  # k -> a valid item, different for each k
    forms: tuple = ("one", "per_world")
    # The observed row of a world that took `item`; None: the item itself.
    expect: Optional[Callable] = None
    # Values the rule judges: item made from the scalar, whether it is accepted, what a refusal raises.
    probe_item: Optional[Callable] = None
    accepts: dict = field(default_factory=dict)
    raises: Optional[type] = None
    rtol: float = 0.0


NON_NEGATIVE = {-0.0: True, -1e-45: False, math.nan: False, math.inf: False}
POSITIVE = {-0.0: False, -1e-45: False, math.nan: False, math.inf: False}
FINITE = {-0.0: True, -1e-45: True, math.nan: False, math.inf: False}
# A control is a number: NaN is refused in every world, nothing written.
A_NUMBER = {math.nan: False}
RESET_POS = f32(0.5, 0.5, 1.5, 0, 0, 0, 1, 0.2, 0.1, 0.1, 0.01)


def stepped_spin(data):
    """The torso's angular velocity after one step: what a torque added before it leaves."""
    V.model.step(data)
    return V.link("torso").get_angular_velocity(data)


def alone(write, observe):
    """The row a prepared world shows after `write` of the item on that world alone."""
    def expect(item, world):
        data = prepared()
        write(data[world], item)
        return observe(data)[world]
    return expect


def step_alone(n, world):
    data = prepared()
    V.model.step_n(data, n)
    return data.dof_pos[world]


def principal(k):
    return f32(0.01, 0.012 + 0.001 * k, 0.015, 0, 0, 0, 2)


WRITES = [
    Write("Actuator.set_ctrl", lambda s, x: V.actuator("servo").set_ctrl(s, x),
          lambda d: V.actuator("servo").get_ctrl(d), lambda k: one(0.5 + k), probe_item=one, accepts=A_NUMBER,
          raises=ValueError),
    Write("PositionActuator.set_kp_override", lambda s, x: V.actuator("servo").set_kp_override(s, x),
          lambda d: V.actuator("servo").get_kp_override(d), lambda k: one(30 + k), probe_item=one,
          accepts=NON_NEGATIVE, raises=ActuatorOverrideInvalidValueError),
    Write("VelocityActuator.set_kv_override", lambda s, x: V.actuator("spin").set_kv_override(s, x),
          lambda d: V.actuator("spin").get_kv_override(d), lambda k: one(4 + k), probe_item=one,
          accepts=NON_NEGATIVE, raises=ActuatorOverrideInvalidValueError),
    Write("GeneralActuator.set_stiffness_override", lambda s, x: V.actuator("spring").set_stiffness_override(s, x),
          lambda d: V.actuator("spring").get_stiffness_override(d), lambda k: one(5 + k), probe_item=one,
          accepts=NON_NEGATIVE, raises=ActuatorOverrideInvalidValueError),
    Write("Geom.set_friction_override", lambda s, x: V.geom("can").set_friction_override(s, x),
          lambda d: V.geom("can").get_friction_override(d), lambda k: f32(0.5 + k, 0.01, 0.002),
          probe_item=lambda p: f32(p, p, p), accepts=NON_NEGATIVE, raises=ActuatorOverrideInvalidValueError),
    Write("Joint.set_armature_override", lambda s, x: V.joint("elbow").set_armature_override(s, x),
          lambda d: V.joint("elbow").get_armature_override(d), lambda k: one(0.1 + 0.1 * k), probe_item=one,
          accepts=NON_NEGATIVE, raises=ActuatorOverrideInvalidValueError),
    Write("Link.set_mass_override", lambda s, x: V.link("leg").set_mass_override(s, x),
          lambda d: V.link("leg").get_mass_override(d), lambda k: one(1.5 + k), probe_item=one,
          accepts=POSITIVE, raises=ActuatorOverrideInvalidValueError),
    Write("Link.set_center_of_mass_override", lambda s, x: V.link("leg").set_center_of_mass_override(s, x),
          lambda d: V.link("leg").get_center_of_mass_override(d), lambda k: f32(0.01, -0.02 + 0.01 * k, 0.03),
          probe_item=lambda p: f32(p, p, p), accepts=FINITE, raises=ActuatorOverrideInvalidValueError),
    # Moments and a quaternion (0, 0, 0, 2), stored normalised: the tensor is diag(moments). Per world, both
    # inputs are strided column slices of one array.
    Write("Link.set_principal_inertia_override",
          lambda s, x: V.link("leg").set_principal_inertia_override(s, x[..., :3], x[..., 3:]),
          lambda d: V.link("leg").get_inertia_override(d), principal, expect=lambda x, w: np.r_[x[:3], f32(0, 0, 0)],
          probe_item=lambda p: f32(p, 0.012, 0.015, 0, 0, 0, 1), accepts=POSITIVE,
          raises=ActuatorOverrideInvalidValueError, rtol=1e-6),
    Write("Body.set_actuator_ctrls", lambda s, x: V.body("upper").set_actuator_ctrls(s, x),
          lambda d: d.actuator_ctrls, lambda k: f32(1 + k, -2 - k, 3 + k), forms=("per_world",),
          probe_item=lambda p: f32(p, p, p), accepts=A_NUMBER, raises=ValueError),
    Write("SceneData.reset", lambda s, x: s.reset(V.model, RESET_POS, x),
          lambda d: np.hstack([d.dof_pos, d.dof_vel]), lambda k: 0.1 * (k + 1) * np.arange(10, dtype=np.float32),
          forms=("per_world",), expect=lambda x, w: np.r_[RESET_POS, x]),
    Write("FloatingBase.set_rotation", lambda s, x: V.base.set_rotation(s, x), lambda d: V.base.get_rotation(d),
          lambda k: f32(0, 0, 2 * math.sin(0.1 + k), 2 * math.cos(0.1 + k)), forms=("per_world",),
          expect=lambda x, w: x / np.linalg.norm(x), probe_item=lambda p: f32(0, 0, 0, p),
          accepts={-0.0: False, math.nan: False, math.inf: False}, raises=ValueError, rtol=1e-6),
    Write("FloatingBase.set_translation", lambda s, x: V.base.set_translation(s, x),
          lambda d: V.base.get_translation(d), lambda k: f32(0.1 * k, 0.2, 1.3), forms=("per_world",)),
    Write("Link.add_external_torque", lambda s, x: V.link("torso").add_external_torque(s, x), stepped_spin,
          lambda k: f32(0.1, 0.2 * (k + 1), -0.3), forms=("per_world",),
          expect=alone(lambda s, x: V.link("torso").add_external_torque(s, x), stepped_spin)),
    Write("SceneModel.step_n", lambda s, n: V.model.step_n(s, int(n)), lambda d: d.dof_pos, lambda k: 3,
          forms=("one",), expect=step_alone),
]


def expected_row(row, item, world):
    return row.expect(item, world) if row.expect else item


def check_worlds(row, data, untouched, items):
    """The selected worlds show their items, the others what untouched prepared worlds show."""
    seen = row.observe(data)
    for w in OTHERS:
        np.testing.assert_array_equal(seen[w], untouched[w])
    for w, item in zip(CHOSEN, items):
        np.testing.assert_allclose(seen[w], expected_row(row, item, w), rtol=row.rtol, atol=0)


@pytest.mark.parametrize("row", WRITES, ids=lambda r: r.name)
def test_every_write_kernel_writes_the_selected_worlds_only(row):
    untouched = row.observe(prepared())
    if "one" in row.forms:
        data = prepared()
        assert row.write(data[DisjointIndices(CHOSEN)], row.value(0)) is None
        check_worlds(row, data, untouched, [row.value(0)] * 2)
    if "per_world" in row.forms:
        data = prepared()
        items = [row.value(0), row.value(1)]
        assert row.write(data[DisjointIndices(CHOSEN)], np.stack(items)) is None
        check_worlds(row, data, untouched, items)
        # Per-world values in any memory layout: a strided view gives each world its own item.
        data = prepared()
        spaced = np.repeat(np.stack(items), 2, axis=0)[::2]
        assert not spaced.flags.c_contiguous
        row.write(data[DisjointIndices(CHOSEN)], spaced)
        check_worlds(row, data, untouched, items)
    if "per_world" in row.forms and row.raises and not row.accepts.get(math.nan, True):
        data = prepared()
        spaced = np.repeat(np.stack([items[0], row.probe_item(math.nan)]), 2, axis=0)[::2]
        with pytest.raises(row.raises):
            row.write(data[DisjointIndices(CHOSEN)], spaced)
        np.testing.assert_array_equal(row.observe(data), untouched)
    # An empty selection writes nothing.
    data = prepared()
    empty = row.value(0) if "one" in row.forms else np.stack([row.value(0)])[:0]
    row.write(data[DisjointIndices([])], empty)
    np.testing.assert_array_equal(row.observe(data), untouched)


PROBES = [(row, p) for row in WRITES for p in row.accepts]


@pytest.mark.parametrize("row, probe", PROBES, ids=[f"{r.name}({p!r})" for r, p in PROBES])
def test_every_write_kernel_applies_its_acceptance_rule(row, probe):
    untouched = row.observe(prepared())
    data = prepared()
    item = row.probe_item(probe)
    value = item if "one" in row.forms else np.stack([item, item])
    accepted = row.accepts[probe]
    if accepted or row.raises is None:
        row.write(data[DisjointIndices(CHOSEN)], value)
    else:
        with pytest.raises(row.raises):
            row.write(data[DisjointIndices(CHOSEN)], value)
    seen = row.observe(data)
    if not accepted:
        # A refused value changes no world: each still reads what it read before.
        np.testing.assert_array_equal(seen, untouched)
        return
    for w in OTHERS:
        np.testing.assert_array_equal(seen[w], untouched[w])
    for w in CHOSEN:
        want = np.asarray(expected_row(row, item, w), np.float32)
        # -0.0 is stored as -0.0 and NaN as NaN; a subnormal may be flushed to a zero of its sign.
        np.testing.assert_allclose(seen[w], want, rtol=0, atol=1e-44)
        assert (np.signbit(seen[w]) == np.signbit(want)).all(), (seen[w], want)


def test_a_step_count_past_32_bits_steps_no_world():
    data = prepared()
    before = data.dof_pos.copy()
    with pytest.raises(ValueError, match="step count exceeds u32::MAX"):
        V.model.step_n(data[DisjointIndices(CHOSEN)], 4294967296)
    np.testing.assert_array_equal(data.dof_pos, before)
