"""Camera captures from Python on a headless render app: 16 worlds of a small scene are stepped and synced every
loop, and 1 or 4 cameras of world 0 with image targets of 64 × 64 or 256 × 256 are captured.

Per case: the capture latency (capture, `sync(wait=True)`, `take_image` and reading `pixels`, in ms; median and
90th percentile) and the images per second of that loop; and, for scale, the median of a step and sync without
captures.

Run: PYTHONPATH=build/python python3 bench/python_capture_bench.py [--loops N]
"""

import argparse
import os
import statistics
import time

import rararerud
import rararerud.render as render

WORLDS = 16

CAMERAS = "\n".join(
    f'<camera name="cam{i}" pos="{x} {y} 3" fovy="45"/>' for i, (x, y) in enumerate([(0, 0), (1, 0), (0, 1), (1, 1)]))

SCENE = f"""
<mujoco>
  <worldbody>
    <light directional="true" pos="0 0 5" dir="0 0 -1"/>
    {CAMERAS}
    <geom type="plane" size="3 3 0.1" rgba="0.6 0.6 0.6 1"/>
    <body name="box" pos="0 0 1">
      <freejoint/>
      <geom type="box" size="0.2 0.2 0.2" rgba="1 0 0 1"/>
    </body>
  </worldbody>
</mujoco>
"""


def run_case(cameras, size, loops):
    model = rararerud.load_mjcf_str(SCENE)
    for camera in model.cameras:
        camera.set_render_target("image", size, size)
    data = rararerud.SceneData(model, (WORLDS,))
    with render.RenderApp(headless=True) as app:
        app.launch(model, WORLDS)
        views = [app.get_camera(i) for i in range(cameras)]
        plain = []
        for _ in range(20):
            begin = time.perf_counter()
            model.step(data)
            app.sync(data)
            plain.append(time.perf_counter() - begin)
        latencies = []
        start = time.perf_counter()
        for _ in range(loops):
            model.step(data)
            begin = time.perf_counter()
            tasks = [view.capture() for view in views]
            app.sync(data, wait=True)
            for task in tasks:
                assert task.take_image().pixels.shape == (size, size, 4)
            latencies.append(time.perf_counter() - begin)
        elapsed = time.perf_counter() - start
    latencies.sort()
    return (statistics.median(latencies) * 1e3, latencies[int(0.9 * (len(latencies) - 1))] * 1e3,
            cameras * loops / elapsed, statistics.median(plain) * 1e3)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loops", type=int, default=100)
    loops = parser.parse_args().loops
    print(f"load average {os.getloadavg()[0]:.1f}; {WORLDS} worlds synced every loop; {loops} loops per case")
    print(f"{'cameras':>8} {'size':>6} {'latency median ms':>18} {'p90 ms':>8} {'images/s':>9} {'sync only ms':>13}")
    for cameras in (1, 4):
        for size in (64, 256):
            median, p90, rate, plain = run_case(cameras, size, loops)
            print(f"{cameras:>8} {size:>6} {median:>18.2f} {p90:>8.2f} {rate:>9.1f} {plain:>13.2f}")


if __name__ == "__main__":
    main()
