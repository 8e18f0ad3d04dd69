"""Terrain scans of 4,096 worlds x 200 points (a 20 x 10 pattern around a floating robot over a 64 x 64 height
field) on all cores: time per `scan` call into a caller's `out` and into a new array.

Run: PYTHONPATH=build/python python3 bench/terrain_scan_bench.py
"""

import numpy as np

import rararerud
from arrays_bench import seconds_per_call

WORLDS = 4096
SCENE = """
<mujoco>
  <option gravity="0 0 0"/>
  <asset><hfield name="ground" nrow="64" ncol="64" size="10 10 1 0.1" elevation="{}"/></asset>
  <worldbody>
    <geom name="terrain" type="hfield" hfield="ground" contype="0" conaffinity="0"/>
    <body name="robot" pos="0 0 1"><freejoint/><geom type="sphere" size="0.1" contype="0" conaffinity="0"/></body>
  </worldbody>
</mujoco>
"""


def main():
    rng = np.random.default_rng(1)
    model = rararerud.load_mjcf_str(SCENE.format(" ".join(f"{v:.3f}" for v in rng.random(64 * 64))))
    data = rararerud.SceneData(model, (WORLDS,))
    poses = np.zeros((WORLDS, 7), np.float32)
    poses[:, :2] = rng.uniform(-8, 8, (WORLDS, 2))
    poses[:, 2] = 1
    yaw = rng.uniform(-np.pi, np.pi, WORLDS)
    poses[:, 5], poses[:, 6] = np.sin(yaw / 2), np.cos(yaw / 2)
    data.set_dof_pos(poses, model)
    model.forward_kinematic(data)
    x, y = np.meshgrid(np.linspace(-1, 1, 20), np.linspace(-0.5, 0.5, 10))
    offsets = np.stack([x.ravel(), y.ravel()], axis=1).astype(np.float32)
    scanner = rararerud.TerrainScanner(model.get_geom("terrain"), model.get_link("robot"), offsets)
    out = np.empty((WORLDS, len(offsets)), np.float32)
    print(f"{WORLDS} worlds x {len(offsets)} points: "
          f"{seconds_per_call(lambda: scanner.scan(data, out)) * 1e3:.3f} ms per scan into out, "
          f"{seconds_per_call(lambda: scanner.scan(data)) * 1e3:.3f} ms per scan into a new array")


if __name__ == "__main__":
    main()
