"""The splat IBL baker from Python: its PLY and argument errors, the bounds
line, the stop where the splat renderer would be needed, and the released
interpreter lock."""

import struct
import threading
import time

import pytest

import rararerud

NOT_AVAILABLE = "bake stage failed: Gaussian-splat rendering is not available in this build"


def write_ply(path, points, fmt="binary_little_endian", count=None):
    header = (f"ply\nformat {fmt} 1.0\nelement vertex {len(points) if count is None else count}\n"
              "property float x\nproperty float y\nproperty float z\nend_header\n").encode()
    path.write_bytes(header + b"".join(struct.pack("<3f", *p) for p in points))
    return str(path)


@pytest.mark.parametrize("points, fmt, count, text", [
    ([], "binary_little_endian", None, "PLY contains no vertices"),
    ([(0, 0, 0)], "ascii", None, "only binary_little_endian PLY stats are supported"),
    ([(0, 0, 0)], "binary_little_endian", 2, "PLY payload is shorter than the declared vertex data"),
    ([(0, 0, 0)], "binary_little_endian", 2 ** 62, "PLY payload is shorter than the declared vertex data"),
])
def test_ply_faults_raise_their_text(tmp_path, points, fmt, count, text):
    ply = write_ply(tmp_path / "cloud.ply", points, fmt, count)
    with pytest.raises(RuntimeError, match=f"^{text}$"):
        rararerud._run_gs_ibl_baker(["--ply", ply, "--out", str(tmp_path / "out")])


def test_a_valid_run_prints_the_bounds_and_stops_before_the_capture(tmp_path, capfd):
    ply = write_ply(tmp_path / "cloud.ply", [(0, 0, 0), (0, 0, 0), (3, 3, 3)])
    with pytest.raises(RuntimeError, match=f"^{NOT_AVAILABLE}$"):
        rararerud._run_gs_ibl_baker(["--ply", ply, "--out", str(tmp_path / "out"), "--auto-center", "bounds"])
    out, err = capfd.readouterr()
    assert out == ("PLY bounds min=Vec3(0, 0, 0) max=Vec3(3, 3, 3) mean=Vec3(1, 1, 1); "
                   "using bounds center Vec3(1.5, 1.5, 1.5)\n")
    assert err.endswith(NOT_AVAILABLE + "\n")
    # The capture made its folder before it met the missing renderer.
    assert [p.name for p in (tmp_path / "out").iterdir()] == ["capture"]
    assert not any((tmp_path / "out" / "capture").iterdir())
    with pytest.raises(RuntimeError, match="^--resolution must be greater than zero$"):
        rararerud._run_gs_ibl_baker(["--ply", ply, "--out", "o", "--resolution", "0"])


def test_help_returns_none():
    assert rararerud._run_gs_ibl_baker(["--help"]) is None


def test_the_interpreter_lock_is_released_during_a_run(tmp_path):
    ply = write_ply(tmp_path / "big.ply", [(1, 2, 3)] * 2_000_000)
    ticks = []
    running = True

    def tick():
        while running:
            ticks.append(time.perf_counter())
            time.sleep(0.0005)

    thread = threading.Thread(target=tick)
    thread.start()
    try:
        time.sleep(0.01)
        start = time.perf_counter()
        with pytest.raises(RuntimeError, match=NOT_AVAILABLE):
            rararerud._run_gs_ibl_baker(["--ply", ply, "--out", str(tmp_path / "out")])
        end = time.perf_counter()
    finally:
        running = False
        thread.join()
    # Held, the lock would keep the thread still from just after the call
    # began until it returned.
    assert end - start > 0.03, "the run is too quick to tell"
    inside = [t for t in ticks if start + 0.01 < t < end]
    assert len(inside) >= 3
