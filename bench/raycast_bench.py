"""Closest-hit ray casts from Python: 4,096 rays (64 azimuths x 64 elevations from a sensor above the middle) over
1,000 colliders (a floor plane and free bodies of five primitive kinds scattered above it, as in the C++ scene
bench), one `raycast_closest` call per ray, against the C++ closest-hit cast of the same scene and rays
(build/bench/raycast_baseline, one thread, no binding). The two sides take turns; the fastest round of each counts.
A ray that leaves the scene at once gives the binding's own cost per call.

Run: PYTHONPATH=build/python /usr/bin/python3 bench/raycast_bench.py
"""

import json
import math
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

import numpy as np

import rararerud
from rararerud import low

COLLIDERS = 1000
REGION = 12.0
SIDE = 64
ROUNDS = 3
BASELINE = Path(__file__).resolve().parent.parent / "build" / "bench" / "raycast_baseline"
SHAPES = [("sphere", "0.2"), ("box", "0.2 0.15 0.1"), ("capsule", "0.1 0.15"), ("cylinder", "0.12 0.15"),
          ("ellipsoid", "0.2 0.12 0.16")]


def scene():
    rng = np.random.default_rng(3)
    bodies = []
    for i in range(1, COLLIDERS):
        x, y = REGION * rng.random(2)
        z = 0.2 + 3.0 * rng.random()
        q = rng.normal(size=4)
        q /= np.linalg.norm(q)
        kind, size = SHAPES[i % 5]
        bodies.append(f'<body pos="{x} {y} {z}" quat="{q[0]} {q[1]} {q[2]} {q[3]}"><freejoint/>'
                      f'<geom type="{kind}" size="{size}" mass="1"/></body>')
    return ('<mujoco><option gravity="0 0 0"/><worldbody><geom type="plane" size="0 0 1"/>'
            + "".join(bodies) + "</worldbody></mujoco>")


def python_scan(model, data, queries):
    """The fastest of 20 scans, per ray."""
    cast = low.raycast_closest
    runs = []
    for _ in range(20):
        begin = time.perf_counter()
        for q in queries:
            cast(model, data, q)
        runs.append(time.perf_counter() - begin)
    return min(runs) / len(queries)


def empty_call(model, data):
    """Per call, a ray that leaves the scene at once: the binding's own cost and a root test."""
    query = low.RaycastInfo(low.Ray([0.5 * REGION, 0.5 * REGION, 10.0], [0.0, 0.0, 1.0]), 30.0)
    cast = low.raycast_closest
    runs = []
    for _ in range(5):
        begin = time.perf_counter()
        for _ in range(20000):
            cast(model, data, query)
        runs.append((time.perf_counter() - begin) / 20000)
    return statistics.median(runs)


def cpp_scan(scene_file, rays_file):
    result = subprocess.run([str(BASELINE), str(scene_file), str(rays_file), "--benchmark_format=json",
                             "--benchmark_repetitions=3"], capture_output=True, text=True, check=True)
    runs = [r for r in json.loads(result.stdout)["benchmarks"] if r.get("run_type") == "iteration"]
    return min(1.0 / r["items_per_second"] for r in runs), runs[0]["hits"]


def main():
    xml = scene()
    model = rararerud.load_mjcf_str(xml)
    low.enable_immediate_raycast(model)
    data = rararerud.SceneData(model)
    model.step(data)
    sensor = [0.5 * REGION, 0.5 * REGION, 4.0]
    queries, rays = [], []
    for a in range(SIDE):
        for e in range(SIDE):
            azimuth = 2 * math.pi * a / SIDE
            elevation = -1.3 + 1.4 * e / SIDE
            direction = [math.cos(elevation) * math.cos(azimuth), math.cos(elevation) * math.sin(azimuth),
                         math.sin(elevation)]
            ray = low.Ray(sensor, direction)
            queries.append(low.RaycastInfo(ray, 30.0))
            rays.append(ray.origin + ray.direction + [30.0])
    hits = sum(low.raycast_closest(model, data, q) is not None for q in queries)
    with tempfile.TemporaryDirectory() as folder:
        scene_file, rays_file = Path(folder) / "scattered.xml", Path(folder) / "rays.f32"
        scene_file.write_text(xml)
        np.asarray(rays, np.float32).tofile(rays_file)
        python_rounds, cpp_rounds = [], []
        for _ in range(ROUNDS):
            python_rounds.append(python_scan(model, data, queries))
            cpp_rounds.append(cpp_scan(scene_file, rays_file))
    per_ray = min(python_rounds)
    cpp_per_ray, cpp_hits = min(cpp_rounds)
    print(f"{len(queries)} rays over {COLLIDERS} colliders, {hits} hits from Python, {cpp_hits:.0f} from C++:")
    print(f"  C++ closest hit, one thread   {cpp_per_ray * 1e6:6.2f} us per ray")
    print(f"  raycast_closest from Python   {per_ray * 1e6:6.2f} us per ray   ({per_ray / cpp_per_ray:.2f}x)")
    print(f"  a call that leaves at once    {empty_call(model, data) * 1e6:6.2f} us   (binding, borrows, root test)")


if __name__ == "__main__":
    main()
