"""A batch is sized before its worlds are made: one that cannot fit in the memory the process can have is refused at
once with a MemoryError naming the batch and the estimate, and the estimate is near what a world really takes."""

import os
import re
import subprocess
import sys
import textwrap

import pytest

from conftest import RESTING_ROBOT, skip_under_address_sanitizer
from rararerud import SceneData

REFUSAL = re.compile(r"^a batch of (\d+) worlds needs about (\d+) bytes \((\d+) per world\), more than the (\d+) bytes "
                     r"of memory this process can have$")

# Loads the robot, then runs `body` with `model` and `rss()` (bytes resident); prints what `body` prints.
CHILD = """
import resource, sys
import rararerud
model = rararerud._load_model_from_mjcf_urdf_file({scene!r})
def rss():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * resource.getpagesize()
"""


def run_child(body):
    script = textwrap.dedent(CHILD.format(scene=str(RESTING_ROBOT))) + textwrap.dedent(body)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    return done.stdout.strip().splitlines()[-1]


def refusal(message):
    match = REFUSAL.match(message)
    assert match, message
    count, needed, per_world, limit = (int(group) for group in match.groups())
    return count, needed, per_world, limit


@pytest.mark.parametrize("count", [10**9, 2**31])
def test_a_batch_past_the_machine_is_refused_naming_its_size_and_estimate(robot, count):
    with pytest.raises(MemoryError) as raised:
        SceneData(robot, (count,))
    named, needed, per_world, limit = refusal(str(raised.value))
    assert named == count
    assert needed == count * per_world
    assert needed > limit


@skip_under_address_sanitizer
def test_a_batch_past_the_address_space_limit_is_refused_at_once():
    # Three million worlds fit on a large machine, not in a process capped
    # at 2 GiB more than it has mapped: refused before any world is made.
    cap, message = run_child("""
        with open("/proc/self/statm") as statm:
            mapped = int(statm.read().split()[0]) * resource.getpagesize()
        cap = mapped + 2 * 1024**3
        resource.setrlimit(resource.RLIMIT_AS, (cap, resource.getrlimit(resource.RLIMIT_AS)[1]))
        try:
            rararerud.SceneData(model, (3 * 10**6,))
        except MemoryError as error:
            print(cap, error, sep="|")
    """).split("|")
    count, needed, _, limit = refusal(message)
    assert count == 3 * 10**6
    assert limit == int(cap)
    assert needed > limit


def test_the_estimate_is_near_what_a_world_takes():
    # The estimate read from a refusal, against the resident growth of a
    # batch of 20,000 worlds (about 80 MB).
    measured, message = run_child("""
        SceneData = rararerud.SceneData
        SceneData(model, (1,))
        before = rss()
        batch = SceneData(model, (20000,))
        measured = (rss() - before) / 20000
        try:
            SceneData(model, (10**12,))
        except MemoryError as error:
            print(measured, error, sep="|")
    """).split("|")
    per_world = refusal(message)[2]
    assert 0.5 < per_world / float(measured) < 2.0, (per_world, measured)


def test_a_normal_batch_is_made(robot):
    data = SceneData(robot, (64,))
    assert data.shape == (64,)
    assert data.dof_pos.shape == (64, robot.num_dof_pos)
