"""The time of one `sync` of a windowed `RenderApp` showing 1, 16 and 1,024 worlds of the MJCF humanoid: a sync
waits for the frame in flight, so this is the window's frame time and the pace of a loop that syncs every step.

The counts run one after another on one X server of the benchmark's own (Xvfb, as the tests start it); each
reports the median of the syncs after the first frames, and the time `close()` took.

Run: PYTHONPATH=build/python python3 bench/window_sync_bench.py [counts...]
"""

import os
import pathlib
import statistics
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "python"))

import rararerud  # noqa: E402
import rararerud.render as render  # noqa: E402
from xvfb_display import XvfbDisplay  # noqa: E402

HUMANOID = "/work/shared/data/mjcf/humanoid_resting.xml"
WARM_SYNCS = 3
TIMED_SYNCS = 5


def frame_time(worlds):
    """(median seconds per sync, seconds to close) of a window showing `worlds` humanoids in a grid."""
    model = rararerud._load_model_from_mjcf_urdf_file(HUMANOID)
    side = max(1, int(round(worlds ** 0.5)))
    offsets = [[2.0 * (i % side), 2.0 * (i // side), 0.0] for i in range(worlds)]
    data = rararerud.SceneData(model, (worlds,))
    app = render.RenderApp()
    app.launch(model, worlds, render_offset=offsets)
    for _ in range(WARM_SYNCS):
        model.step(data)
        app.sync(data)
    runs = []
    for _ in range(TIMED_SYNCS):
        model.step(data)
        begin = time.perf_counter()
        app.sync(data)
        runs.append(time.perf_counter() - begin)
    begin = time.perf_counter()
    app.close()
    return statistics.median(runs), time.perf_counter() - begin


def main(counts):
    os.environ["XDG_DATA_HOME"] = tempfile.mkdtemp()
    # One server for the whole run: the window system stays connected to the first display it opened.
    display = XvfbDisplay.start()
    os.environ["DISPLAY"] = display.name
    try:
        for worlds in counts:
            sync, close = frame_time(worlds)
            print(f"{worlds:5d} worlds: {sync * 1000:9.1f} ms per sync (the frame time), close {close:5.2f} s", flush=True)
    finally:
        display.stop()


if __name__ == "__main__":
    main([int(count) for count in sys.argv[1:]] or [1, 16, 1024])
