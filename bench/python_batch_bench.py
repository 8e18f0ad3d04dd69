"""The Python side of bench/process_ceiling.sh: the demo's robot (examples/scenes/strider.json), its motors off,
resting on the ground, stepped from Python.

    python_batch_bench.py single SECONDS
        one world, `model.step_n(data, 100)` on the calling thread (no pool): one of the ceiling's processes
    python_batch_bench.py batch WORLDS STEPS_PER_CALL SECONDS [unpinned]
        WORLDS worlds, `model.step(data)` (one step per call) or `model.step_n(data, STEPS_PER_CALL)`, on the
        shared pool: by default one worker pinned to each CPU, with "unpinned" as many workers, none pinned

Every world first rests for the same number of steps, so the two modes step the same state. Prints one line:
world steps per second of wall time, the process's CPU microseconds per world step and the pool's size.

Run from the repository root after building:
    PYTHONPATH=build/python /usr/bin/python3 bench/python_batch_bench.py batch 1024 1 2
"""

import os
import sys
import time
from pathlib import Path

import rararerud

SCENE = Path(__file__).resolve().parent.parent / "examples" / "scenes" / "strider.json"
SETTLE_STEPS = 500


def timed(call, world_steps_per_call, seconds):
    """Calls `call` for about `seconds`; returns (world steps per second, CPU microseconds per world step)."""
    calls = 0
    cpu_start = time.process_time()
    start = time.perf_counter()
    while True:
        call()
        calls += 1
        elapsed = time.perf_counter() - start
        if elapsed >= seconds:
            break
    cpu = time.process_time() - cpu_start
    world_steps = calls * world_steps_per_call
    return world_steps / elapsed, 1e6 * cpu / world_steps


def main():
    mode = sys.argv[1]
    if mode == "batch" and sys.argv[5:] == ["unpinned"]:
        rararerud.init_thread_pool(num_threads=len(os.sched_getaffinity(0)))
    model = rararerud._load_model_from_mjcf_urdf_file(str(SCENE))
    if mode == "single":
        seconds = float(sys.argv[2])
        data = rararerud.SceneData(model)
        model.step_n(data, SETTLE_STEPS)
        rate, cpu = timed(lambda: model.step_n(data, 100), 100, seconds)
        threads = 1
    else:
        worlds, steps, seconds = int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
        data = rararerud.SceneData(model, (worlds,))
        model.step_n(data, SETTLE_STEPS)
        call = (lambda: model.step(data)) if steps == 1 else (lambda: model.step_n(data, steps))
        for _ in range(20):
            call()
        rate, cpu = timed(call, worlds * steps, seconds)
        threads = len(os.sched_getaffinity(0))
    print(f"{mode} steps_per_s={rate:.1f} process_cpu_us_per_step={cpu:.2f} threads={threads}")


if __name__ == "__main__":
    sys.exit(main())
