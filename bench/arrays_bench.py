"""Array reads and writes of 4,096 worlds of the demo robot: time per call, the bytes tracemalloc sees per call
(NumPy's arrays included), and the reads and write of one control step against one batched step.

A float32 input is read in place; a float64 one is converted into a buffer of the C++ heap, which tracemalloc does
not see (its size is given). The per-world kernels allocate nothing (their C++ tests check it).

Run: PYTHONPATH=build/python python3 bench/arrays_bench.py
"""

import os
import pathlib
import statistics
import time
import tracemalloc

import numpy as np

import rararerud

SCENE = pathlib.Path(__file__).resolve().parent.parent / "examples" / "scenes" / "strider.json"
WORLDS = 4096


def seconds_per_call(call, repeat=50):
    call()
    runs = []
    for _ in range(repeat):
        begin = time.perf_counter()
        call()
        runs.append(time.perf_counter() - begin)
    return statistics.median(runs)


def bytes_per_call(call):
    """Peak bytes that tracemalloc sees during one warmed-up call above what was held before it."""
    call()
    tracemalloc.start()
    tracemalloc.reset_peak()
    held = tracemalloc.get_traced_memory()[0]
    result = call()
    peak = tracemalloc.get_traced_memory()[1] - held
    tracemalloc.stop()
    del result
    return peak


def main():
    model = rararerud._load_model_from_mjcf_urdf_file(str(SCENE))
    data = rararerud.SceneData(model, (WORLDS,))
    model.keyframes[0].apply(data)
    model.step_n(data, 20)
    links = model.num_links
    states_out = np.empty((WORLDS, links, 13), np.float32)
    ctrls32 = np.zeros((WORLDS, 12), np.float32)
    ctrls64 = np.zeros((WORLDS, 12), np.float64)

    def write32():
        data.actuator_ctrls = ctrls32

    def write64():
        data.actuator_ctrls = ctrls64

    cases = [
        ("dof_pos", lambda: data.dof_pos, WORLDS * 19 * 4),
        ("dof_vel", lambda: data.dof_vel, WORLDS * 18 * 4),
        ("get_sensor_values", lambda: model.get_sensor_values(["base_pos"], data), WORLDS * 3 * 4),
        ("get_link_states", lambda: model.get_link_states(data), WORLDS * links * 13 * 4),
        # Positional, so that the call itself makes no keyword dictionary.
        ("get_link_states(out)", lambda: model.get_link_states(data, None, states_out), 0),
        ("actuator_ctrls = float32", write32, 0),
        ("actuator_ctrls = float64", write64, WORLDS * 12 * 4),
    ]
    print(f"{WORLDS} worlds of {SCENE.name}, {links} links, {os.cpu_count()} CPUs")
    print(f"{'call':<28}{'µs/call':>10}{'bytes traced':>14}{'array bytes':>14}")
    for name, call, result_bytes in cases:
        micro = seconds_per_call(call) * 1e6
        traced = bytes_per_call(call)
        print(f"{name:<28}{micro:>10.1f}{traced:>14}{result_bytes:>14}")

    def control_io():
        q = data.dof_pos
        qd = data.dof_vel
        data.actuator_ctrls = ctrls32
        return q, qd

    io = seconds_per_call(control_io)
    step = seconds_per_call(lambda: model.step(data), repeat=20)
    print()
    print(f"one control step's reads and write: {io * 1e6:.0f} µs; one batched step: {step * 1e6:.0f} µs; "
          f"ratio {100 * io / step:.2f} %")


if __name__ == "__main__":
    main()
