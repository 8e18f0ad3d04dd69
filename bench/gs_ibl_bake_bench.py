"""One run of the splat IBL baker at `--resolution 256` (and at the default 512) on a synthetic cloud of 20,000
splats around the centre: wall time per run, median of a few runs, each in a fresh output folder.

A run captures the six cube faces through the splat renderer, assembles the panorama and bakes the specular and
diffuse maps; the times include the render app's start.

Run: PYTHONPATH=build/python python3 bench/gs_ibl_bake_bench.py [--splats N] [--runs R]
"""

import argparse
import os
import statistics
import tempfile
import time
from pathlib import Path

import numpy as np

import rararerud

SH0 = 0.28209479177387814


def write_cloud(path, count, seed=1):
    """Opaque round splats on a shell of radius 2 to 4, coloured by direction."""
    rng = np.random.default_rng(seed)
    directions = rng.normal(size=(count, 3))
    directions /= np.linalg.norm(directions, axis=1, keepdims=True)
    positions = directions * rng.uniform(2.0, 4.0, size=(count, 1))
    names = ["x", "y", "z", "f_dc_0", "f_dc_1", "f_dc_2", "opacity", "scale_0", "scale_1", "scale_2",
             "rot_0", "rot_1", "rot_2", "rot_3"]
    values = np.zeros((count, len(names)), np.float32)
    values[:, 0:3] = positions
    colors = 0.5 + 0.5 * directions
    values[:, 3:6] = (colors - 0.5) / SH0
    values[:, 6] = 4.0
    values[:, 7:10] = np.log(0.08)
    values[:, 10] = 1.0
    header = f"ply\nformat binary_little_endian 1.0\nelement vertex {count}\n"
    header += "".join(f"property float {name}\n" for name in names) + "end_header\n"
    path.write_bytes(header.encode() + values.tobytes())


def bake_seconds(cloud, folder, resolution):
    out = Path(folder) / f"bake-{resolution}-{time.monotonic_ns()}"
    begin = time.perf_counter()
    result = rararerud._run_gs_ibl_baker(["--ply", str(cloud), "--out", str(out), "--resolution", str(resolution)])
    seconds = time.perf_counter() - begin
    assert result is None, result
    assert (out / "specular.ktx2").exists() and (out / "diffuse.ktx2").exists()
    return seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--splats", type=int, default=20000)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        cloud = Path(folder) / "cloud.ply"
        write_cloud(cloud, args.splats)
        print(f"load average {os.getloadavg()[0]:.1f}, {args.splats} splats, {args.runs} runs")
        for resolution in (256, 512):
            runs = [bake_seconds(cloud, folder, resolution) for _ in range(args.runs)]
            print(f"--resolution {resolution}: median {statistics.median(runs):.2f} s (min {min(runs):.2f}, max {max(runs):.2f})")
        print(f"load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
