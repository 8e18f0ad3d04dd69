"""The capture road from Python on a headless render app, for 1, 4 and 16 humanoid worlds with three world cameras.

Per world count, four loops, run in interleaved rounds so that a change in the shared machine's load touches
them alike:
- step: `model.step(data)` alone;
- sync: step and `app.sync(data)` of a model whose cameras draw into the window (no image targets);
- sync with targets: the same with image targets of 160 × 120 on the three cameras;
- capture: step, a capture of camera 0 of world 0, `sync(data, wait=True)`, `take_image` and reading `pixels`.
Prints the median milliseconds of each loop (the capture loop also as captures per second) and the load average
before and after.

Run: PYTHONPATH=build/python python3 bench/python_capture_bench.py [--loops N] [--rounds R]
"""

import argparse
import os
import statistics
import time
from pathlib import Path

import rararerud
import rararerud.render as render

HUMANOID = Path(__file__).resolve().parent.parent / "src" / "test-support" / "data" / "mjcf" / "humanoid.xml"
WIDTH, HEIGHT = 160, 120
CAMERAS = """
    <light directional="true" pos="0 0 5" dir="0 0 -1"/>
    <camera name="front" pos="0 -3 1.2" xyaxes="1 0 0 0 0.3 1" fovy="45"/>
    <camera name="side" pos="3 0 1.2" xyaxes="0 1 0 -0.3 0 1" fovy="45"/>
    <camera name="above" pos="0 0 4" fovy="45"/>
"""


def humanoid(targets):
    text = HUMANOID.read_text().replace("<worldbody>", "<worldbody>" + CAMERAS, 1)
    model = rararerud.load_mjcf_str(text)
    if targets:
        for camera in model.cameras:
            camera.set_render_target("image", WIDTH, HEIGHT)
    return model


def timed(call):
    begin = time.perf_counter()
    call()
    return time.perf_counter() - begin


class Case:
    """One launched app and its worlds; `run` times `loops` iterations of one loop."""

    def __init__(self, worlds, targets):
        self.model = humanoid(targets)
        self.data = rararerud.SceneData(self.model, (worlds,))
        self.app = render.RenderApp(headless=True)
        self.app.launch(self.model, worlds)
        for _ in range(5):
            self.step_sync()

    def step(self):
        self.model.step(self.data)

    def step_sync(self):
        self.model.step(self.data)
        self.app.sync(self.data)

    def capture(self):
        self.model.step(self.data)
        task = self.app.get_camera(0).capture()
        self.app.sync(self.data, wait=True)
        assert task.take_image().pixels.shape == (HEIGHT, WIDTH, 4)

    def close(self):
        self.app.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loops", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    print(f"load average before {os.getloadavg()[0]:.1f}; {args.rounds} interleaved rounds of {args.loops} loops; "
          f"three cameras per world, image targets {WIDTH} x {HEIGHT}")
    print(f"{'worlds':>6} {'step ms':>8} {'sync ms':>8} {'sync+targets ms':>16} {'capture ms':>11} {'captures/s':>11}")
    for worlds in (1, 4, 16):
        plain, targets = Case(worlds, False), Case(worlds, True)
        loops = {"step": (plain, Case.step), "sync": (plain, Case.step_sync),
                 "targets": (targets, Case.step_sync), "capture": (targets, Case.capture)}
        times = {name: [] for name in loops}
        for _ in range(args.rounds):
            for name, (case, loop) in loops.items():
                times[name] += [timed(lambda: loop(case)) for _ in range(args.loops)]
        plain.close()
        targets.close()
        ms = {name: statistics.median(values) * 1e3 for name, values in times.items()}
        print(f"{worlds:>6} {ms['step']:>8.3f} {ms['sync']:>8.2f} {ms['targets']:>16.2f} {ms['capture']:>11.2f} "
              f"{1e3 / ms['capture']:>11.1f}")
    print(f"load average after {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
