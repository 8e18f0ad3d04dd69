"""Physics read and driven through the arrays: a pendulum's period, bit-identical replays, a tracked sine."""

import math

import numpy as np

import rararerud
from scene_files import PENDULUM, PENDULUM_INERTIA, PENDULUM_LENGTH, PENDULUM_MASS, load, strider


def upward_crossings(angles, dt):
    """Times at which the angle crosses zero going up, linearly interpolated between steps."""
    a = np.asarray(angles)
    i = np.nonzero((a[:-1] < 0) & (a[1:] >= 0))[0]
    return (i + a[i] / (a[i] - a[i + 1])) * dt


def test_the_pendulum_swings_with_its_analytic_period():
    model = load(PENDULUM)
    data = rararerud.SceneData(model)
    amplitude = 0.1
    data.set_dof_pos([amplitude], model)
    dt = model.options.timestep
    angles = []
    for _ in range(int(6.0 / dt)):
        model.step(data)
        angles.append(data.dof_pos[0])
    inertia = PENDULUM_MASS * PENDULUM_LENGTH**2 + PENDULUM_INERTIA
    small = 2 * math.pi * math.sqrt(inertia / (PENDULUM_MASS * 9.81 * PENDULUM_LENGTH))
    period = small * (1 + amplitude**2 / 16 + 11 * amplitude**4 / 3072)
    crossings = upward_crossings(angles, dt)
    assert len(crossings) >= 4
    measured = np.diff(crossings).mean()
    assert abs(measured - period) / period < 2e-4, (measured, period)
    assert max(angles) == np.float32(max(angles)) and abs(max(angles) - amplitude) < 2e-3


def run_pd(model, data, steps, seed):
    """A NumPy PD loop on the stance with a per-seed wobble; returns every step's DOF positions."""
    target = model.keyframes[0].dof_pos[7:]
    wobble = np.random.default_rng(seed).uniform(-0.1, 0.1, data.shape + target.shape).astype(np.float32)
    history = []
    for step in range(steps):
        q = data.dof_pos[..., 7:]
        data.actuator_ctrls = 60.0 * (target + wobble * math.sin(step * 0.02) - q) - 1.5 * data.dof_vel[..., 6:]
        model.step(data)
        history.append(data.dof_pos)
    return np.array(history)


def test_reset_to_a_keyframe_replays_the_first_run_bit_for_bit():
    model = strider()
    data = rararerud.SceneData(model, (8,))
    stance = model.keyframes[0]
    stance.apply(data)
    model.forward_kinematic(data)
    first = run_pd(model, data, 200, seed=3)
    data.reset(model)
    stance.apply(data)
    model.forward_kinematic(data)
    again = run_pd(model, data, 200, seed=3)
    assert first.tobytes() == again.tobytes()
    assert not np.array_equal(first[-1, 0], first[-1, 1]), "the worlds moved differently"


def test_a_numpy_pd_loop_drives_the_motor_along_a_sine():
    model = load(PENDULUM)
    data = rararerud.SceneData(model, (3,))
    dt = model.options.timestep
    amplitudes = np.array([0.2, 0.4, 0.6], np.float32)
    kp, kd = 400.0, 40.0
    errors = []
    for step in range(int(4.0 / dt)):
        t = step * dt
        target = amplitudes * math.sin(2 * math.pi * 0.5 * t)
        target_vel = amplitudes * 2 * math.pi * 0.5 * math.cos(2 * math.pi * 0.5 * t)
        q = data.dof_pos[:, 0]
        qd = data.dof_vel[:, 0]
        data.actuator_ctrls = (kp * (target - q) + kd * (target_vel - qd))[:, None]
        model.step(data)
        if t > 1.0:
            errors.append(np.abs(data.dof_pos[:, 0] - amplitudes * math.sin(2 * math.pi * 0.5 * (t + dt))))
    # The arm's weight, about m g L = 4.9 N m at most, bends a stiffness of 400 N m/rad by at most 0.0123 rad.
    worst = np.max(errors, axis=0)
    assert (worst < 0.015).all(), worst
    assert worst[2] > worst[0], "a larger swing leaves a larger error"
