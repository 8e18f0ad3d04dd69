"""Stepping from Python against the C++ batch step of the same scene.

4,096 worlds of the resting robot scene are stepped with `model.step(data)`
and `model.step_n(data, 10)`; the C++ side (build/bench/python_step_baseline)
steps the same model through the same step driver on the same pool. One world
stepped from Python against the step driver alone, and a call that steps
nothing (`step_n(data, 0)`) gives the binding's own cost per call, alone
and with the fork-join over all worlds.

Run from the repository root after building:
    PYTHONPATH=build/python /usr/bin/python3 bench/python_step_bench.py
"""

import json
import subprocess
import sys
import time
from pathlib import Path

import rararerud

ROOT = Path(__file__).resolve().parent.parent
SCENE = ROOT / "tests" / "python" / "scenes" / "resting_robot" / "scene.json"
BASELINE = ROOT / "build" / "bench" / "python_step_baseline"
WORLDS = 4096
ROUNDS = 3


# The machine may be shared: the fastest of several timings is the one least
# disturbed, on both sides.
def best_seconds(call, repeats, inner):
    """The fastest of `repeats` timings of `inner` calls, per call."""
    call()
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        for _ in range(inner):
            call()
        times.append((time.perf_counter() - start) / inner)
    return min(times)


def baseline():
    result = subprocess.run(
        [str(BASELINE), str(SCENE), "--benchmark_format=json", "--benchmark_repetitions=3"],
        capture_output=True, text=True, check=True)
    fastest = {}
    for run in json.loads(result.stdout)["benchmarks"]:
        if run.get("run_type") == "iteration":
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
            seconds = run["real_time"] * scale
            fastest[run["run_name"]] = min(seconds, fastest.get(run["run_name"], seconds))
    return fastest


def fastest_of(rounds):
    """Per key, the fastest value over the rounds."""
    return {key: min(r[key] for r in rounds) for key in rounds[0]}


def main():
    model = rararerud._load_model_from_mjcf_urdf_file(str(SCENE))
    data = rararerud.SceneData(model, (WORLDS,))
    one = rararerud.SceneData(model)
    model.step_n(data, 100)  # warm every worker's scratch and let the robots settle
    # The two sides take turns, so that a change of load on a shared machine
    # does not fall on one side only.
    python_rounds, cpp_rounds = [], []
    for _ in range(ROUNDS):
        python_rounds.append({
            "step": best_seconds(lambda: model.step(data), repeats=5, inner=10),
            "step_n": best_seconds(lambda: model.step_n(data, 10), repeats=5, inner=1) / 10,
            "dispatch": best_seconds(lambda: model.step_n(data, 0), repeats=5, inner=200),
            "one_step": best_seconds(lambda: model.step(one), repeats=5, inner=2000),
            "empty_call": best_seconds(lambda: model.step_n(one, 0), repeats=5, inner=20000),
        })
        cpp_rounds.append(baseline())
    py = fastest_of(python_rounds)
    cpp = fastest_of(cpp_rounds)
    step, step_n, dispatch, one_step, empty_call = (
        py["step"], py["step_n"], py["dispatch"], py["one_step"], py["empty_call"])
    cpp_step = cpp["BM_DriverBatchStep/real_time"]
    cpp_step_n = cpp["BM_DriverBatchStepN/10/real_time"] / 10
    cpp_core = cpp["BM_CoreBatchStep/real_time"]
    cpp_one = cpp["BM_DriverOneWorld"]
    print(f"{WORLDS} worlds, per step of the whole batch:")
    print(f"  C++ core batch step        {cpp_core * 1e3:8.3f} ms")
    print(f"  C++ step driver on pool    {cpp_step * 1e3:8.3f} ms   (n=10: {cpp_step_n * 1e3:.3f} ms)")
    print(f"  C++ binding runtime        {cpp['BM_ForkJoinStep/1/real_time'] * 1e3:8.3f} ms   "
          f"(n=10: {cpp['BM_ForkJoinStep/10/real_time'] / 10 * 1e3:.3f} ms; the fork-join without Python)")
    print(f"  model.step(data)           {step * 1e3:8.3f} ms   overhead {100 * (step / cpp_step - 1):+.1f} %")
    print(f"  model.step_n(data, 10)/10  {step_n * 1e3:8.3f} ms   overhead {100 * (step_n / cpp_step_n - 1):+.1f} %")
    print(f"  model.step_n(data, 0)      {dispatch * 1e3:8.3f} ms   (binding and fork-join over every world, no step)")
    print("one world, per call:")
    print(f"  C++ step driver            {cpp_one * 1e6:8.2f} us")
    print(f"  model.step(data)           {one_step * 1e6:8.2f} us   difference {1e6 * (one_step - cpp_one):+.2f} us")
    print(f"  model.step_n(data, 0)      {empty_call * 1e6:8.2f} us   (the binding alone: arguments, borrows, dispatch)")


if __name__ == "__main__":
    sys.exit(main())
