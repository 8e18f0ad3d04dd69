"""Batched IK solves and operational-space torques from Python.

4,096 seven-joint arms (the arm of tests/python/test_ik_osc.py) at random
poses near a bent start, each asked for a reachable target (another arm's
pose): DLS solves per second and OSC torques per second, on one thread and
on every core, with the process CPU time per solve (all threads summed): on
a shared machine the CPU time per solve on every core against one thread's
tells the scaling of the work itself apart from the CPUs other processes
hold. Each pool size runs in a fresh interpreter, since the pool is built
once per process.

Run from the repository root after building:
    PYTHONPATH=build/python /usr/bin/python3 bench/ik_osc_bench.py
"""

import os
import subprocess
import sys
import textwrap
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
WORLDS = 4096

SCRIPT = textwrap.dedent(
    """
    import sys, time
    import numpy as np
    import rararerud
    sys.path.insert(0, sys.argv[2])
    from test_ik_osc import ARM, START
    from rararerud.ik import DlsSolver, IkChain
    from rararerud.osc import OscSolver

    rararerud.init_thread_pool(num_threads=int(sys.argv[1]))
    worlds = int(sys.argv[3])
    model = rararerud.load_mjcf_str(ARM)
    chain = IkChain(model, "hand")
    data = rararerud.SceneData(model, (worlds,))
    rng = np.random.default_rng(1)
    data.set_dof_pos(START + rng.uniform(-0.5, 0.5, (worlds, 7)).astype(np.float32), model)
    model.step(data)
    targets = np.roll(chain.get_end_effector_pose(data), 1, axis=0)
    positions = np.ascontiguousarray(targets[:, :3])
    orientations = np.zeros((worlds, 3), dtype=np.float32)
    rest = np.broadcast_to(START, (worlds, 7)).copy()
    dls, osc = DlsSolver(), OscSolver()

    def best(call, repeats=5):
        call()
        times = []
        cpu = time.process_time()
        for _ in range(repeats):
            t = time.perf_counter()
            call()
            times.append(time.perf_counter() - t)
        return min(times), (time.process_time() - cpu) / repeats

    dls_s, dls_cpu = best(lambda: dls.solve(chain, data, targets))
    osc_s, osc_cpu = best(lambda: osc.solve(chain, positions, orientations, rest, data))
    print(f"{worlds / dls_s:.0f} {worlds / osc_s:.0f} {1e6 * dls_cpu / worlds:.2f} {1e6 * osc_cpu / worlds:.2f}")
    """
)


def run(threads):
    env = dict(os.environ)
    result = subprocess.run(
        [sys.executable, "-c", SCRIPT, str(threads), str(ROOT / "tests" / "python"), str(WORLDS)],
        capture_output=True, text=True, env=env, check=True,
    )
    return [float(v) for v in result.stdout.split()[-4:]]


def main():
    cores = os.cpu_count() or 1
    one = run(1)
    every = run(cores)
    print(f"{WORLDS} arms, DLS solves/s: 1 thread {one[0]:,.0f}, {cores} threads {every[0]:,.0f} "
          f"(x{every[0] / one[0]:.1f}); CPU us per solve {one[2]:.2f} and {every[2]:.2f}")
    print(f"{WORLDS} arms, OSC torques/s: 1 thread {one[1]:,.0f}, {cores} threads {every[1]:,.0f} "
          f"(x{every[1] / one[1]:.1f}); CPU us per torque {one[3]:.2f} and {every[3]:.2f}")
    print(f"load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
