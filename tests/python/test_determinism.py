from concurrent.futures import ThreadPoolExecutor

from conftest import RESTING_ROBOT, run_fresh

# Steps 4,096 robots 1,000 times in a fresh interpreter with the given pool
# size and prints a digest of every world's DOF state. Before the 1,000 steps
# world w takes w % 7 steps of its own, so that no two neighbours agree.
SCRIPT = """
import hashlib, sys
import numpy as np
import rararerud
from rararerud import DisjointIndices, SceneData

threads, mode = int(sys.argv[1]), sys.argv[2]
rararerud.init_thread_pool(num_threads=threads)
model = rararerud._load_model_from_mjcf_urdf_file({scene!r})
data = SceneData(model, (4096,))
worlds = list(range(4096))
order = worlds[::-1] if mode == "step_n_reversed" else worlds
for k in range(1, 7):
    model.step(data[DisjointIndices([w for w in order if w % 7 >= k])])
if mode == "step_n_reversed":
    reversed_worlds = data[DisjointIndices(order)]
    for _ in range(100):
        model.step_n(reversed_worlds, 10)
else:
    for _ in range(1000):
        model.step(data)
state = np.concatenate([np.ascontiguousarray(data.dof_pos).ravel(), np.ascontiguousarray(data.dof_vel).ravel()])
assert np.isfinite(state).all()
assert len({{row.tobytes() for row in data.dof_pos}}) > 1, "the worlds differ"
print(hashlib.sha256(state.tobytes()).hexdigest())
"""


def digest(threads, mode):
    result = run_fresh(SCRIPT.format(scene=str(RESTING_ROBOT)), str(threads), mode)
    assert result.returncode == 0, result.stderr
    return result.stdout.strip()


def test_batch_steps_do_not_depend_on_threads_step_grouping_or_selection_order():
    # Three interpreters of their own, run side by side: the one-thread run alone takes most of the time.
    with ThreadPoolExecutor(3) as runs:
        serial, threaded, reversed_order = runs.map(digest, (1, 16, 16), ("step", "step", "step_n_reversed"))
    assert threaded == serial
    assert reversed_order == serial
