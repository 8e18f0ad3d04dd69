"""Closest-hit ray casts from Python: 4,096 rays (64 azimuths x 64 elevations from a sensor above the middle) over
1,000 colliders (a floor plane and free bodies of five primitive kinds scattered above it, as in the C++ scene
bench), one `raycast_closest` call per ray. Prints the time per ray, to set beside the C++ closest-hit figure per
ray of `build/bench/raycast_scene_bench --benchmark_filter=BM_ScanOneThread/0` (10,000 rays per iteration).

Run: PYTHONPATH=build/python python3 bench/raycast_bench.py
"""

import math
import statistics
import time

import numpy as np

import rararerud
from rararerud import low

COLLIDERS = 1000
REGION = 12.0
SIDE = 64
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


def main():
    model = rararerud.load_mjcf_str(scene())
    low.enable_immediate_raycast(model)
    data = rararerud.SceneData(model)
    model.step(data)
    sensor = [0.5 * REGION, 0.5 * REGION, 4.0]
    queries = []
    for a in range(SIDE):
        for e in range(SIDE):
            azimuth = 2 * math.pi * a / SIDE
            elevation = -1.3 + 1.4 * e / SIDE
            direction = [math.cos(elevation) * math.cos(azimuth), math.cos(elevation) * math.sin(azimuth),
                         math.sin(elevation)]
            queries.append(low.RaycastInfo(low.Ray(sensor, direction), 30.0))
    cast = low.raycast_closest
    hits = sum(cast(model, data, q) is not None for q in queries)
    runs = []
    for _ in range(20):
        begin = time.perf_counter()
        for q in queries:
            cast(model, data, q)
        runs.append(time.perf_counter() - begin)
    per_ray = statistics.median(runs) / len(queries)
    print(f"{len(queries)} rays, {hits / len(queries):.0%} hit: {per_ray * 1e6:.2f} us per ray "
          f"({statistics.median(runs) * 1e3:.2f} ms per scan)")


if __name__ == "__main__":
    main()
