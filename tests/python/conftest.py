import os
import subprocess
import sys
import textwrap
from pathlib import Path

import numpy as np
import pytest

import rararerud

SCENES = Path(__file__).parent / "scenes"
RESTING_ROBOT = SCENES / "resting_robot" / "scene.json"
# The robot with a ratio-damped servo of zero gear: every step of it fails.
BROKEN_SERVO = SCENES / "broken_servo" / "scene.json"

# A sanitizer build's runtime has to reach the new interpreters too.
SANITIZER_VARIABLES = ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS")

# The address sanitizer maps terabytes of shadow memory at start: a cap on the
# address space below that stops it from starting, and one above it bounds nothing.
skip_under_address_sanitizer = pytest.mark.skipif(
    "libasan" in os.environ.get("LD_PRELOAD", ""),
    reason="an address-space cap and the address sanitizer's shadow memory do not mix")


def pytest_configure(config):
    # scripts/test.sh runs the tests on one interpreter per core, then those marked `alone` one at a time.
    config.addinivalue_line("markers", "alone: bounds its elapsed time to seconds, which a machine running other "
                                       "tests does not keep")


def run_fresh(code, *args, options=(), timeout=None):
    """Runs code with `args` in a new interpreter with `options`: the worker pool is built once per process.
    A run past `timeout` seconds raises `subprocess.TimeoutExpired`."""
    env = {name: os.environ[name] for name in SANITIZER_VARIABLES if name in os.environ}
    env["PYTHONPATH"] = ":".join(p for p in sys.path if p)
    return subprocess.run(
        [sys.executable, *options, "-c", textwrap.dedent(code), *args],
        capture_output=True,
        text=True,
        env=env,
        timeout=timeout,
    )


def outputs_on_1_and_16_threads(code, *args):
    """The output of `code` run in a fresh interpreter with the pool size (1, then 16) as its first argument."""
    outputs = []
    for threads in (1, 16):
        result = run_fresh(code, str(threads), *args)
        assert result.returncode == 0, result.stderr
        outputs.append(result.stdout.strip())
    return outputs


def quaternion_matrix(q):
    """The rotation matrix of a quaternion [x, y, z, w]."""
    x, y, z, w = q
    return np.array([
        [1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
        [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
        [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)],
    ])


@pytest.fixture(scope="session")
def robot():
    """A four-legged robot standing on a floor."""
    return rararerud._load_model_from_mjcf_urdf_file(str(RESTING_ROBOT))


@pytest.fixture(scope="session")
def x_display():
    """This test process's own X server, DISPLAY naming it while the session runs."""
    from xvfb_display import XvfbDisplay

    try:
        display = XvfbDisplay.start()
    except RuntimeError as error:
        pytest.fail(str(error))
    previous = os.environ.get("DISPLAY")
    os.environ["DISPLAY"] = display.name
    yield display
    if previous is None:
        os.environ.pop("DISPLAY", None)
    else:
        os.environ["DISPLAY"] = previous
    display.stop()


@pytest.fixture
def x11(x_display):
    """A connection to this test process's X server, for input and screen captures."""
    from x11_client import X11Client

    client = X11Client(x_display.name)
    yield client
    client.close()
