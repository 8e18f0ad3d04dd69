"""LowData's raw DOF arrays on 4,096 worlds of the demo robot and one world: time per call and the bytes
tracemalloc sees per call (NumPy's result included), against SceneData's checked arrays; and the low-level model
listings of one model, which build one Python object per record.

Run: PYTHONPATH=build/python python3 bench/low_data_bench.py
"""


import numpy as np

import rararerud
from arrays_bench import SCENE, bytes_per_call, seconds_per_call
WORLDS = 4096


def report(name, call):
    print(f"{name:44s} {seconds_per_call(call) * 1e6:10.1f} us {bytes_per_call(call):10d} B")


def main():
    model = rararerud._load_model_from_mjcf_urdf_file(str(SCENE))
    for worlds in (None, WORLDS):
        data = rararerud.SceneData(model, (worlds,)) if worlds else rararerud.SceneData(model)
        model.step_n(data, 5)
        label = f"{worlds or 1} world(s)"
        positions = np.ascontiguousarray(data.low.dof_positions)
        velocities = np.zeros_like(data.low.dof_velocities)

        def write_positions():
            data.low.set_dof_positions_unchecked(positions)

        def write_velocities():
            data.low.dof_velocities = velocities

        report(f"low.dof_positions, {label}", lambda: data.low.dof_positions)
        report(f"dof_pos (checked), {label}", lambda: data.dof_pos)
        report(f"low.set_dof_positions_unchecked, {label}", write_positions)
        report(f"set_dof_pos (checked), {label}", lambda: data.set_dof_pos(positions, model))
        report(f"low.dof_velocities = ..., {label}", write_velocities)
    lm = model.low
    for name in ("colliders", "link_inertias", "link_low_maps", "friction_losses", "convex_hulls", "actuators"):
        report(f"LowSceneModel.{name}", lambda: getattr(lm, name))


if __name__ == "__main__":
    main()
