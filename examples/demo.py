"""The main demo: a four-legged robot standing on many worlds at once, driven from NumPy.

The bundled scene (examples/scenes/strider.json) includes a URDF quadruped with twelve motor-driven hinges on a
ground plane, a frame sensor on its base and a "stance" keyframe. The demo makes 1,024 worlds that start from
slightly different poses, runs a PD loop in NumPy that writes the motor torques every step while the robot
crouches and rises, and prints the steps per second for one world and for all of them (with the Python loop, and
with `step_n` alone), the base height of world 0 over time, and how the base heights of the worlds spread at the end.
"""

import os
import pathlib
import sys
import time

import numpy as np

import rararerud

SCENE = pathlib.Path(__file__).resolve().parent / "scenes" / "strider.json"
WORLDS = 1024
SECONDS = 2.0
KP, KD = 60.0, 1.5
BASE_SENSOR = "base_pos"


def targets(stance, t, phase):
    """Joint targets at time t, one row per world: the stance with the legs bending and stretching once a
    second, each world a little ahead or behind by its own phase."""
    bend = 0.15 * np.sin(2.0 * np.pi * t + phase)[..., None]
    q = np.broadcast_to(stance, bend.shape[:-1] + stance.shape).copy()
    q[..., 1::3] += bend        # hip swing
    q[..., 2::3] -= 2.0 * bend  # knee, keeping the feet under the hips
    return q


def start_worlds(model, count, rng):
    """`count` worlds on the stance, each with its own small offsets of height and joint angles."""
    stance = model.keyframes[0]
    data = rararerud.SceneData(model, (count,))
    pos = np.tile(stance.dof_pos, (count, 1))
    pos[:, 2] += rng.uniform(0.0, 0.04, count)
    pos[:, 7:] += rng.uniform(-0.05, 0.05, (count, pos.shape[1] - 7))
    data.reset(model, dof_pos=pos, dof_vel=np.zeros((count, model.num_dof_vel), np.float32), forward_kinematic=True)
    return data


def motors_of_joints(model):
    """The actuator index of each joint's motor, in joint order. A name the model lacks raises ValueError naming it:
    `get_actuator_index` would answer None, and NumPy would read `ctrls[..., None] = torque` as every control."""
    return np.array([model.actuator_names.index(joint.replace("//", "_motor//")) for joint in model.joint_names])


def control_loop(model, data, steps, phase, record=None):
    """Reads positions and velocities, writes PD torques and steps, `steps` times; returns steps per second."""
    stance = model.keyframes[0].dof_pos[7:]
    dt = model.options.timestep
    motors = motors_of_joints(model)
    torques = np.empty(data.shape + (stance.size,), np.float32)
    ctrls = np.empty(data.shape + (model.num_actuators,), np.float32)
    begin = time.perf_counter()
    for step in range(steps):
        q = data.dof_pos[..., 7:]
        qd = data.dof_vel[..., 6:]
        np.subtract(targets(stance, step * dt, phase), q, out=torques)
        torques *= KP
        torques -= KD * qd
        ctrls[..., motors] = torques
        data.actuator_ctrls = ctrls
        model.step(data)
        if record is not None:
            record.append(model.get_sensor_values([BASE_SENSOR], data)[..., 2])
    return steps / (time.perf_counter() - begin)


def step_n_rate(model, data, steps):
    begin = time.perf_counter()
    model.step_n(data, steps)
    return steps / (time.perf_counter() - begin)


def plot(series, dt, rows=12, width=64):
    """A text plot of one value over time: one column per time slot, the value's row marked."""
    series = np.asarray(series)
    columns = np.array_split(series, width)
    values = np.array([c.mean() for c in columns])
    low, high = values.min(), values.max()
    span = max(high - low, 1e-6)
    lines = []
    for r in range(rows):
        level = high - span * r / (rows - 1)
        marks = "".join("*" if abs(v - level) <= span / (2 * (rows - 1)) else " " for v in values)
        lines.append(f"{level:7.3f} m |{marks}")
    lines.append(" " * 10 + "+" + "-" * width)
    lines.append(" " * 11 + f"0 s{'':>{width - 10}}{series.size * dt:.1f} s")
    return "\n".join(lines)


def main():
    model = rararerud._load_model_from_mjcf_urdf_file(str(SCENE))
    steps = int(round(SECONDS / model.options.timestep))
    print(f"scene: {SCENE.name}: {model.num_joints} joints, {model.num_actuators} actuators, "
          f"{model.num_dof_pos} DOF positions, time step {model.options.timestep:g} s")
    rng = np.random.default_rng(7)

    one = start_worlds(model, 1, rng)
    one_rate = control_loop(model, one, steps, np.float32(0))
    many = start_worlds(model, WORLDS, rng)
    phases = rng.uniform(0.0, 0.5, WORLDS).astype(np.float32)
    heights = []
    many_rate = control_loop(model, many, steps, phases, record=heights)

    # The same worlds once more with the last controls held, stepped without returning to Python.
    one_n = step_n_rate(model, one, steps // 4)
    many_n = step_n_rate(model, many, steps // 4)

    print()
    print("steps per second (one step of every world counts once):")
    print(f"  {'worlds':>6}  {'Python PD loop':>15}  {'step_n alone':>13}  {'world-steps/s (loop)':>21}"
          f"   ({os.cpu_count()} CPUs)")
    print(f"  {1:>6}  {one_rate:>15,.0f}  {one_n:>13,.0f}  {one_rate:>21,.0f}")
    print(f"  {WORLDS:>6}  {many_rate:>15,.0f}  {many_n:>13,.0f}  {many_rate * WORLDS:>21,.0f}")

    heights = np.array(heights)
    print()
    print("base height of world 0 (frame sensor on the base):")
    print(plot(heights[:, 0], model.options.timestep))

    final = heights[-1]
    print()
    print(f"base heights of the {WORLDS} worlds after {SECONDS:g} s: min {final.min():.4f} m, "
          f"mean {final.mean():.4f} m, max {final.max():.4f} m, standard deviation {final.std() * 1000:.2f} mm")
    standing = np.count_nonzero((final > 0.25) & (final < 0.45))
    print(f"worlds standing (base between 0.25 m and 0.45 m): {standing} of {WORLDS}")
    return 0 if standing == WORLDS else 1


if __name__ == "__main__":
    sys.exit(main())
