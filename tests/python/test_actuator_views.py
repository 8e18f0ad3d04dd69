"""Actuator views: description, controls and per-world force-law overrides."""

import math

import numpy as np
import pytest

import rararerud
from test_joint_view import record_angles, ring_frequency
from view_scenes import KINDS, SERVO, SERVO_ARM, SERVO_KP, SERVO_MASS, load

INERTIA = SERVO_MASS * SERVO_ARM**2


def peaks_decay_rate(model, data, joint, seconds=3.0, stride=4):
    """Per world, the exponential decay rate of the joint angle's peaks."""
    angles, dt = record_angles(model, data, joint, seconds, stride)
    rates = []
    for w in range(angles.shape[1]):
        a = angles[:, w]
        peaks = np.nonzero((a[1:-1] > a[:-2]) & (a[1:-1] >= a[2:]) & (a[1:-1] > 0))[0] + 1
        rates.append(-np.polyfit(peaks * dt, np.log(a[peaks]), 1)[0])
    return np.array(rates)


def test_a_kp_override_sets_each_worlds_ring_frequency():
    model = load(SERVO)
    servo, joint = model.get_actuator("servo"), model.get_joint("hinge")
    data = rararerud.SceneData(model, (3,))
    data.set_dof_pos(np.full((3, 1), 0.1, np.float32), model)
    servo.set_kp_override(data, np.array([SERVO_KP, 80.0, 5.0], np.float32))
    assert servo.get_kp_override(data).tolist() == [SERVO_KP, 80.0, 5.0]
    assert servo.kp == SERVO_KP
    expected = [math.sqrt(kp / INERTIA) for kp in (SERVO_KP, 80.0, 5.0)]
    assert ring_frequency(model, data, joint) == pytest.approx(expected, rel=0.02)


def test_a_damping_override_sets_each_worlds_decay():
    model = load(SERVO)
    servo, joint = model.get_actuator("servo"), model.get_joint("hinge")
    data = rararerud.SceneData(model, (2,))
    data.set_dof_pos(np.full((2, 1), 0.1, np.float32), model)
    servo.set_damping_override(data[1], 0.5)
    assert servo.get_kd_override(data).tolist() == [0.0, 0.5]
    # x'' + (kd / I) x' + (kp / I) x = 0: the peaks decay as exp(-kd t / 2I).
    rates = peaks_decay_rate(model, data, joint)
    assert rates[0] == pytest.approx(0.0, abs=0.02)
    assert rates[1] == pytest.approx(0.5 / (2 * INERTIA), rel=0.03)


def test_a_kv_override_damps_a_velocity_servo():
    model = load(KINDS)
    vel = model.get_actuator("vel")
    data = rararerud.SceneData(model, (2,))
    # Every other actuator on the hinge is silenced through its own overrides.
    for other in ("gen", "pos", "ratio"):
        a = model.get_actuator(other)
        (a.set_kp_override if hasattr(a, "set_kp_override") else a.set_gain_override)(data, 0.0)
        a.set_damping_override(data, 0.0)
    model.get_actuator("gen").set_stiffness_override(data, 0.0)
    model.get_actuator("gen").set_bias_override(data, 0.0)
    vel.set_kv_override(data, np.array([1.0, 0.25], np.float32))
    assert vel.get_kv_override(data).tolist() == [1.0, 0.25]
    data.set_dof_vel(np.ones((2, 1), np.float32))
    steps = 1000
    model.step_n(data, steps)
    t = steps * model.options.timestep
    # I ω' = -kv ω: ω = exp(-kv t / I).
    expected = [math.exp(-kv * t / INERTIA) for kv in (1.0, 0.25)]
    assert data.dof_vel[:, 0] == pytest.approx(expected, rel=0.01)


def test_views_follow_the_actuator_kind():
    model = load(KINDS)
    kinds = [(type(a).__name__, a.typ, a.target_type) for a in model.actuators]
    assert kinds == [
        ("GeneralActuator", "general", "joint"), ("MotorActuator", "motor", "joint"),
        ("PositionActuator", "position", "joint"), ("VelocityActuator", "velocity", "joint"),
        ("AdhesionActuator", "adhesion", "link"), ("PositionActuator", "position", "joint"),
    ]
    assert all(isinstance(a, rararerud.Actuator) for a in model.actuators)
    assert model.get_actuator("gen").ctrl_range == [-1.0, 1.0] and model.get_actuator("mot").ctrl_range is None
    pos, ratio = model.get_actuator("pos"), model.get_actuator("ratio")
    assert (pos.kp, pos.kd, ratio.kd) == (20.0, 0.5, None)
    data = rararerud.SceneData(model, (2,))
    assert ratio.get_kd_override(data) is None and pos.get_dampratio_override(data) is None
    assert ratio.get_dampratio_override(data).tolist() == pytest.approx([0.7, 0.7])
    gen = model.get_actuator("gen")
    # gain gainprm[0], bias biasprm[0], stiffness -biasprm[1], damping -biasprm[2]
    values = [gen.get_gain_override(data), gen.get_bias_override(data), gen.get_stiffness_override(data),
              gen.get_damping_override(data)]
    assert [v.tolist() for v in values] == [[3, 3], [0.5, 0.5], [2, 2], [0.25, 0.25]]
    assert model.get_actuator("vel").get_kv_override(data).tolist() == [1, 1]


def test_the_damping_type_reads_as_the_descriptor_enumeration():
    model = load(KINDS)
    types = [a.damping_type for a in model.actuators]
    assert all(isinstance(t, rararerud.tsd.DampingType) for t in types)
    assert [repr(t) for t in types] == ["DampingType.Kv"] * 5 + ["DampingType.Dampratio"]
    ratio = model.get_actuator("ratio")
    assert ratio.damping_type == rararerud.tsd.DampingType.Dampratio and ratio.damping_type is not ratio.damping_type


def test_an_override_of_another_kind_is_refused():
    model = load(KINDS)
    data = rararerud.SceneData(model)
    with pytest.raises(TypeError):
        rararerud.PositionActuator.set_kp_override(model.get_actuator("mot"), data, 1.0)
    with pytest.raises(TypeError):
        rararerud.GeneralActuator.get_gain_override(model.get_actuator("vel"), data)


def test_overrides_stay_per_world_and_reset_drops_them():
    model = load(KINDS)
    gen, pos, ratio = model.get_actuator("gen"), model.get_actuator("pos"), model.get_actuator("ratio")
    data = rararerud.SceneData(model, (4,))
    gen.set_gain_override(data, -2.0)  # a gain may be negative
    gen.set_stiffness_override(data, np.array([10, 1, 2, 0], np.float32))
    pos.set_kp_override(data[2], 50)
    ratio.set_damping_override(data, -0.0)
    assert gen.get_gain_override(data).tolist() == [-2] * 4
    assert gen.get_stiffness_override(data).tolist() == [10, 1, 2, 0]
    assert pos.get_kp_override(data).tolist() == [20, 20, 50, 20]
    assert math.copysign(1, ratio.get_dampratio_override(data)[0]) == -1
    assert gen.get_bias_override(data).tolist() == [0.5] * 4
    data.reset(model)
    assert gen.get_stiffness_override(data).tolist() == [2] * 4
    assert pos.get_kp_override(data).tolist() == [20] * 4


def test_controls_are_stored_as_given():
    model = load(KINDS)
    mot = model.get_actuator("mot")
    data = rararerud.SceneData(model, (4,))
    mot.set_ctrl(data, 0.5)
    assert mot.get_ctrl(data).tolist() == [0.5] * 4
    mot.set_ctrl(data, np.array([1, 2, 3, 4], np.float32))
    assert mot.get_ctrl(data).tolist() == [1, 2, 3, 4]
    mot.set_ctrl(data, np.array([1e9, -1e9, 0, 0], np.float32))
    assert mot.get_ctrl(data).tolist()[:2] == [1e9, -1e9]
    assert data.actuator_ctrls[:, 1].tolist()[2:] == [0, 0]
    assert mot.get_ctrl(data[0]).shape == ()


# Two motors on a two-link arm: the shoulder's without a control range, the elbow's (unnamed) clamped to [-1, 1].
TWO_MOTORS = """
<mujoco>
  <option gravity="0 0 0"/>
  <worldbody>
    <body name="arm">
      <joint name="shoulder" type="hinge" axis="0 0 1"/>
      <geom type="capsule" fromto="0 0 0 0.3 0 0" size="0.03"/>
      <body pos="0.3 0 0">
        <joint name="elbow" type="hinge" axis="0 0 1"/>
        <geom type="capsule" fromto="0 0 0 0.3 0 0" size="0.03"/>
      </body>
    </body>
  </worldbody>
  <actuator>
    <motor name="shoulder_motor" joint="shoulder"/>
    <motor joint="elbow" ctrllimited="true" ctrlrange="-1 1"/>
  </actuator>
</mujoco>
"""


def set_control(model, selected, column, rows, how):
    """Writes the controls of actuator `column` (one per selected world) with one of the three setters, the other
    actuator's controls left at zero."""
    if how == "actuator":
        model.actuators[column].set_ctrl(selected, rows)
        return
    full = np.zeros((len(rows), 2), np.float32)
    full[:, column] = rows
    if how == "body":
        model.get_body("arm").set_actuator_ctrls(selected, full)
    else:
        selected.actuator_ctrls = full


SETTERS = ["actuator", "body", "data"]


@pytest.mark.parametrize("how", SETTERS)
@pytest.mark.parametrize("column, value, text", [
    (0, np.nan, "ctrl of actuator 'shoulder_motor' in world 4 must be a number, got NaN"),
    (0, np.inf, "ctrl of actuator 'shoulder_motor' in world 4 must be finite without a ctrlrange, got inf"),
    (0, -np.inf, "ctrl of actuator 'shoulder_motor' in world 4 must be finite without a ctrlrange, got -inf"),
    (1, np.nan, "ctrl of actuator 1 in world 4 must be a number, got NaN"),
], ids=["nan", "inf", "minus-inf", "nan-limited"])
def test_a_control_no_step_can_use_is_refused_naming_the_actuator_and_the_world(how, column, value, text):
    model = load(TWO_MOTORS)
    data = rararerud.SceneData(model, (6,))
    data.actuator_ctrls = np.full((6, 2), 0.25, np.float32)
    # Row 1 of the selection is world 4.
    selected = data[rararerud.DisjointIndices([2, 4, 5])]
    with pytest.raises(ValueError) as refused:
        set_control(model, selected, column, np.array([0.5, value, 0.5], np.float32), how)
    assert str(refused.value) == text
    assert (data.actuator_ctrls == 0.25).all()
    model.step(data)
    assert np.isfinite(data.dof_vel).all()


@pytest.mark.parametrize("how", SETTERS)
def test_an_infinite_control_on_a_limited_actuator_is_kept_and_steps_as_its_bound(how):
    model = load(TWO_MOTORS)
    data = rararerud.SceneData(model, (3,))
    bound = rararerud.SceneData(model, (3,))
    set_control(model, data, 1, np.array([np.inf, -np.inf, 0.5], np.float32), how)
    assert model.actuators[1].get_ctrl(data).tolist() == [np.inf, -np.inf, 0.5]
    set_control(model, bound, 1, np.array([1.0, -1.0, 0.5], np.float32), how)
    for _ in range(5):
        model.step(data)
        model.step(bound)
    np.testing.assert_array_equal(data.dof_vel, bound.dof_vel)
    assert (np.abs(data.dof_vel).sum(axis=1) > 0).all()


def test_the_dof_velocity_setters_name_the_world_of_a_selection():
    model = load(TWO_MOTORS)
    data = rararerud.SceneData(model, (20,))
    arm, shoulder = model.get_body("arm"), model.get_joint("shoulder")
    for call, world in [
        (lambda: shoulder.set_dof_vel(data[17], [np.nan]), 17),
        (lambda: arm.set_dof_vel(data[rararerud.DisjointIndices([3, 11])], [[0, 0], [np.inf, 0]]), 11),
        (lambda: data[rararerud.DisjointIndices([9])].set_dof_vel(np.array([[0, -np.inf]], np.float32)), 9),
    ]:
        with pytest.raises(ValueError, match=f"^dof_vel of world {world} is not finite$"):
            call()
    assert (data.dof_vel == 0).all()


@pytest.mark.parametrize("bad", [np.nan, -1e-45, np.inf, -np.inf, -1.0])
@pytest.mark.parametrize("setter, getter", [
    ("set_kp_override", "get_kp_override"),
    ("set_damping_override", "get_kd_override"),
])
def test_an_invalid_override_raises_and_changes_no_world(setter, getter, bad):
    model = load(SERVO)
    servo = model.get_actuator("servo")
    data = rararerud.SceneData(model, (3,))
    before = getattr(servo, getter)(data).tolist()
    with pytest.raises(rararerud.ActuatorOverrideInvalidValueError) as raised:
        getattr(servo, setter)(data, np.array([7.0, 7.0, bad], np.float32))
    assert isinstance(raised.value, ValueError)
    assert "in world 2" in str(raised.value) and "'servo'" in str(raised.value)
    assert getattr(servo, getter)(data).tolist() == before


@pytest.mark.parametrize("setter", ["set_gain_override", "set_bias_override"])
def test_gain_and_bias_refuse_only_non_finite_values(setter):
    model = load(KINDS)
    gen = model.get_actuator("gen")
    data = rararerud.SceneData(model)
    getattr(gen, setter)(data, -5.0)
    with pytest.raises(rararerud.ActuatorOverrideInvalidValueError, match="in world 0"):
        getattr(gen, setter)(data, np.inf)


@pytest.mark.parametrize(
    "call, error, text",
    [
        (lambda a, d: a.set_ctrl(d[0], [0.5]), ValueError, "Invalid array shape: [1]. Expected shape: []."),
        (lambda a, d: a.set_ctrl(d, [1, 2, 3]), ValueError, "Invalid array shape: [3]. Expected shape: [4, []] or []."),
        (lambda a, d: a.set_ctrl(d, [0.5]), ValueError, "Invalid array shape: [1]. Expected shape: [4, []] or []."),
        (lambda a, d: a.set_kp_override(d, [[1.0]]), ValueError, "Expected shape: [N, []]."),
        (lambda a, d: a.get_ctrl("data"), TypeError, "data"),
    ],
)
def test_refusals(call, error, text):
    model = load(SERVO)
    servo = model.get_actuator("servo")
    data = rararerud.SceneData(model, (4,))
    with pytest.raises(error) as raised:
        call(servo, data)
    assert text in str(raised.value)
    assert servo.get_ctrl(data).tolist() == [0] * 4
