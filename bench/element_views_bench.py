"""Link and geometry getters and the override setters of the demo robot on 1 and 4,096 worlds: time per call,
the bytes tracemalloc sees per call (the result array included), and at 4,096 worlds the share of one batched step.

Targets: 3 µs per call on one world; 2 % of a batched step on 4,096 worlds; nothing allocated beyond the result.
The per-world kernels allocate nothing (their C++ tests check it).

Run: PYTHONPATH=build/python python3 bench/element_views_bench.py
"""

import os

import numpy as np

import rararerud
from arrays_bench import SCENE, bytes_per_call, seconds_per_call


def cases(model, data, worlds):
    base = model.links[1]
    foot = next(g for g in model.geoms if g.shape == rararerud.Shape.Sphere)
    # Inputs made once, float32, one row per world: the calls read them in place.
    def rows(width):
        return np.ones(width if worlds is None else (worlds, width), np.float32)

    force, mass, size, friction = rows(3), rows(1)[..., 0], rows(1) * 0.02, rows(3)
    inertia = np.tile(np.array([0.1, 0.1, 0.1, 0, 0, 0], np.float32), (1,) if worlds is None else (worlds, 1))
    return [
        ("Link.get_pose", lambda: base.get_pose(data)),
        ("Link.get_rotation_mat", lambda: base.get_rotation_mat(data)),
        ("Link.get_linear_velocity", lambda: base.get_linear_velocity(data)),
        ("Link.get_inertia_override", lambda: base.get_inertia_override(data)),
        ("Link.add_external_force", lambda: base.add_external_force(data, force)),
        ("Link.set_mass_override", lambda: base.set_mass_override(data, mass)),
        ("Link.set_inertia_override", lambda: base.set_inertia_override(data, inertia)),
        ("Geom.get_pose", lambda: foot.get_pose(data)),
        ("Geom.get_linear_velocity", lambda: foot.get_linear_velocity(data)),
        ("Geom.get_world_aabb", lambda: foot.get_world_aabb(data)),
        ("Geom.set_size_override", lambda: foot.set_size_override(data, size)),
        ("Geom.set_friction_override", lambda: foot.set_friction_override(data, friction)),
    ]


def main():
    model = rararerud._load_model_from_mjcf_urdf_file(str(SCENE))
    print(f"{SCENE.name}, {model.num_links} links, {model.num_geoms} geoms, {os.cpu_count()} CPUs")
    for worlds in (None, 4096):
        data = rararerud.SceneData(model) if worlds is None else rararerud.SceneData(model, (worlds,))
        model.keyframes[0].apply(data)
        model.step_n(data, 5)
        step = seconds_per_call(lambda: model.step(data), repeat=10)
        print(f"\n{'1 world' if worlds is None else f'{worlds} worlds'}: one step {step * 1e6:.0f} µs")
        print(f"{'call':<30}{'µs/call':>10}{'% of step':>11}{'bytes traced':>14}")
        for name, call in cases(model, data, worlds):
            seconds = seconds_per_call(call)
            print(f"{name:<30}{seconds * 1e6:>10.1f}{100 * seconds / step:>11.2f}{bytes_per_call(call):>14}")


if __name__ == "__main__":
    main()
