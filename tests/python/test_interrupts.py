"""Ctrl+C stops a long load between included files and a long step_n between whole steps."""

import os
import signal
import subprocess
import sys
import textwrap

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


@pytest.mark.alone
@pytest.mark.parametrize("work", [LONG_LOAD, LONG_STEP_N], ids=["load", "step_n"])
def test_sigint_raises_keyboard_interrupt_within_seconds(tmp_path, work):
    script = textwrap.dedent(CHILD_PRELUDE) + textwrap.dedent(work) + textwrap.dedent(CHILD_RUN)
    child = subprocess.Popen([sys.executable, "-c", script, str(tmp_path)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=dict(os.environ))
    try:
        assert child.stdout.readline().strip() == "ready"
        # Long enough for the work to be well under way.
        try:
            child.wait(timeout=2.0)
        except subprocess.TimeoutExpired:
            child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert child.returncode == 0, err
    words = out.split()
    assert words[0] == "interrupted", out + err
    # The signal came 2 s in: stopping took a few seconds at most.
    assert float(words[1]) < 10.0
