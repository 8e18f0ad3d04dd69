"""Ctrl+C stops a long load between included files and inside its mesh work, and a long step_n between whole
steps."""

import os
import signal
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

CHILD_PRELUDE = """
import json, pathlib, signal, sys, time
import numpy as np
import rararerud
# A runner started in the background without job control hands on an ignored
# Ctrl+C; an interactive interpreter has Python's own handler.
signal.signal(signal.SIGINT, signal.default_int_handler)
folder = pathlib.Path(sys.argv[1])
"""

LONG_LOAD = """
bodies = "".join(f'<body pos="0 0 {i}"><freejoint/><geom size="0.1"/></body>' for i in range(400))
(folder / "part.xml").write_text(f"<mujoco><worldbody>{bodies}</worldbody></mujoco>")
includes = [{"path": "part.xml", "name": f"p{i}"} for i in range(2000)]
(folder / "top.json").write_text(json.dumps({"includes": includes, "tsd": {}}))
def work():
    rararerud._load_model_from_mjcf_urdf_file(str(folder / "top.json"))
def after():
    pass
"""

LONG_STEP_N = """
model = rararerud.load_mjcf_str('<mujoco><worldbody><geom type="plane" size="5 5 0.1"/>'
    '<body pos="0 0 1"><freejoint/><geom type="box" size="0.1 0.1 0.1"/></body></worldbody></mujoco>')
data = rararerud.SceneData(model, (64,))
def work():
    model.step_n(data, 4_000_000_000)
def after():
    quaternions = data.dof_pos[:, 3:7]
    assert np.isfinite(data.dof_pos).all() and np.isfinite(data.dof_vel).all()
    assert np.allclose(np.linalg.norm(quaternions, axis=1), 1.0, atol=1e-4)
    # Each thread steps its worlds one after another: some have fallen, the rest wait at the start.
    assert (data.dof_pos[:, 2] < 1.0).any()
    model.step_n(data, 3)
"""

CHILD_RUN = """
print("ready", flush=True)
start = time.monotonic()
try:
    work()
    print("finished", flush=True)
except KeyboardInterrupt:
    elapsed = time.monotonic() - start
    after()
    print(f"interrupted {elapsed:.3f}", flush=True)
"""


def run_interrupted(script, argument, moment):
    """Runs `script` with `argument` in a new interpreter, sends it SIGINT once `moment(child)` returns true,
    and returns the number the child printed after "interrupted" and when the signal was sent."""
    child = subprocess.Popen([sys.executable, "-c", script, argument], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=dict(os.environ))
    sent = None
    try:
        if moment(child):
            sent = time.monotonic()
            child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert child.returncode == 0, err
    words = out.split()
    assert words[0] == "interrupted", out + err
    return float(words[1]), sent


def two_seconds_in(child):
    """Long enough for the work to be well under way."""
    assert child.stdout.readline().strip() == "ready"
    try:
        child.wait(timeout=2.0)
    except subprocess.TimeoutExpired:
        return True
    return False


@pytest.mark.alone
@pytest.mark.parametrize("work", [LONG_LOAD, LONG_STEP_N], ids=["load", "step_n"])
def test_sigint_raises_keyboard_interrupt_within_seconds(tmp_path, work):
    script = textwrap.dedent(CHILD_PRELUDE) + textwrap.dedent(work) + textwrap.dedent(CHILD_RUN)
    elapsed, _ = run_interrupted(script, str(tmp_path), two_seconds_in)
    # The signal came 2 s in: stopping took a few seconds at most.
    assert elapsed < 10.0


def bumpy_sphere_stl(path, rings, seed):
    """A binary STL of a sphere with a bumpy radius: rings × 2 rings quads, each two triangles."""
    radius = 0.05 * (1 + 0.3 * np.random.default_rng(seed).random((rings + 1, 2 * rings + 1)))
    theta, phi = np.meshgrid(np.linspace(0, np.pi, rings + 1), np.linspace(0, 2 * np.pi, 2 * rings + 1), indexing="ij")
    v = np.stack([radius * np.sin(theta) * np.cos(phi), radius * np.sin(theta) * np.sin(phi), radius * np.cos(theta)], -1)
    a, b, c, d = v[:-1, :-1], v[1:, :-1], v[1:, 1:], v[:-1, 1:]
    corners = np.concatenate([np.stack([a, b, c], 2).reshape(-1, 3, 3), np.stack([a, c, d], 2).reshape(-1, 3, 3)])
    faces = np.zeros(len(corners), dtype=[("normal", "<f4", 3), ("corners", "<f4", (3, 3)), ("attribute", "<u2")])
    faces["corners"] = corners
    path.write_bytes(bytes(80) + np.uint32(len(faces)).tobytes() + faces.tobytes())


def robot_of_decomposed_meshes(folder, count=12, rings=60):
    """An MJCF robot whose `count` links each carry a mesh of 2·rings² triangles cooked by convex decomposition:
    a few seconds of loading, nearly all of it inside the decomposition."""
    assets, bodies = [], []
    for i in range(count):
        bumpy_sphere_stl(folder / f"part{i}.stl", rings, i)
        assets.append(f'<mesh name="part{i}" file="part{i}.stl" acd="true"/>')
        bodies.append(f'<body pos="{i} 0 0"><joint axis="0 0 1"/><geom type="mesh" mesh="part{i}"/></body>')
    path = folder / "robot.xml"
    path.write_text(f"<mujoco><asset>{''.join(assets)}</asset><worldbody>{''.join(bodies)}</worldbody></mujoco>")
    return path


LOAD_AND_REPORT = """
import signal, sys, time
import rararerud
signal.signal(signal.SIGINT, signal.default_int_handler)
try:
    {load}
    print("finished", flush=True)
except KeyboardInterrupt:
    print(f"interrupted {{time.monotonic()!r}}", flush=True)
"""


@pytest.mark.alone
@pytest.mark.parametrize("load", [
    "rararerud._load_model_from_mjcf_urdf_file(sys.argv[1])",
    "rararerud.tsd.build(rararerud.tsd._from_mjcf_urdf_file(sys.argv[1]))",
], ids=["load", "tsd-build"])
def test_sigint_stops_a_load_inside_its_mesh_work_within_half_a_second(tmp_path, load):
    """The load's progress lines show what it does; a SIGINT sent when one appears, deep in the decomposition
    of one mesh, is a KeyboardInterrupt within 0.5 s (the same clock in both processes)."""
    robot = robot_of_decomposed_meshes(tmp_path)
    progress = []

    def first_progress_line(child):
        for line in child.stderr:
            if "cooking collision meshes: " in line:
                progress.append(line)
                return True
        return False

    caught, sent = run_interrupted(LOAD_AND_REPORT.format(load=load), str(robot), first_progress_line)
    assert progress, "no progress line before the load ended"
    # Half a second on a machine with a core to spare; a busier one wakes the child later, by its share of a core.
    assert caught - sent < 0.5 * max(1.0, os.getloadavg()[0] / os.cpu_count()), progress
