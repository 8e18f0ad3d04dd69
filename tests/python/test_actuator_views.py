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
    mot.set_ctrl(data, np.array([1e9, np.nan, 0, 0], np.float32))
    assert mot.get_ctrl(data)[0] == 1e9 and math.isnan(mot.get_ctrl(data)[1])
    assert data.actuator_ctrls[:, 1].tolist()[2:] == [0, 0]
    assert mot.get_ctrl(data[0]).shape == ()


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
