"""The splat IBL baker from Python: its PLY and argument errors, the bounds
line, a whole bake of a two-coloured cloud, and the released interpreter
lock."""

import struct
import subprocess
import threading
import time

from pathlib import Path

import numpy as np
import pytest

import rararerud

SH0 = 0.28209479177387814
# A cloud of positions only: the capture cannot load it as splats.
UNLOADABLE = r"^failed to load 3DGS asset .*missing PLY property `opacity`"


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
    with pytest.raises(RuntimeError, match=f"^PLY {ply}: {text}$"):
        rararerud._run_gs_ibl_baker(["--ply", ply, "--out", str(tmp_path / "out")])


def test_a_valid_run_prints_the_bounds_before_the_capture(tmp_path, capfd):
    ply = write_ply(tmp_path / "cloud.ply", [(0, 0, 0), (0, 0, 0), (3, 3, 3)])
    with pytest.raises(RuntimeError, match=UNLOADABLE):
        rararerud._run_gs_ibl_baker(["--ply", ply, "--out", str(tmp_path / "out"), "--auto-center", "bounds"])
    out, err = capfd.readouterr()
    assert out == ("PLY bounds min=Vec3(0, 0, 0) max=Vec3(3, 3, 3) mean=Vec3(1, 1, 1); "
                   "using bounds center Vec3(1.5, 1.5, 1.5)\n")
    assert "missing PLY property `opacity`" in err
    # The capture made its folder before it met the cloud it cannot load.
    assert [p.name for p in (tmp_path / "out").iterdir()] == ["capture"]
    assert not any((tmp_path / "out" / "capture").iterdir())
    with pytest.raises(RuntimeError, match="^--resolution must be greater than zero$"):
        rararerud._run_gs_ibl_baker(["--ply", ply, "--out", "o", "--resolution", "0"])


def write_splats(path, positions, colors, scale=0.6):
    """A cloud in the common splat layout: opaque, round splats of `scale`."""
    n = len(positions)
    names = ["x", "y", "z", "f_dc_0", "f_dc_1", "f_dc_2", "opacity", "scale_0", "scale_1", "scale_2",
             "rot_0", "rot_1", "rot_2", "rot_3"]
    values = np.zeros((n, len(names)), np.float32)
    values[:, 0:3] = positions
    values[:, 3:6] = (np.asarray(colors) - 0.5) / SH0
    values[:, 6] = 8.0  # logit: nearly opaque
    values[:, 7:10] = np.log(scale)
    values[:, 10] = 1.0  # w first
    header = f"ply\nformat binary_little_endian 1.0\nelement vertex {n}\n"
    header += "".join(f"property float {name}\n" for name in names) + "end_header\n"
    path.write_bytes(header.encode() + values.tobytes())
    return str(path)


def cube_faces(path):
    """Level 0 of a KTX2 cube of half floats, as six (h, w, 4) arrays."""
    data = path.read_bytes()
    fmt, _, width, height, _, _, faces, levels, scheme = struct.unpack_from("<9I", data, 12)
    assert (fmt, faces, scheme) == (97, 6, 0)
    offset, length, _ = struct.unpack_from("<3Q", data, 80)
    texels = np.frombuffer(data[offset:offset + length], np.float16).astype(np.float32)
    return texels.reshape(6, height, width, 4)


def test_a_bake_captures_the_cloud_on_the_faces_that_look_at_it(tmp_path, capfd):
    grid = np.array([(a, b) for a in np.linspace(-3, 3, 7) for b in np.linspace(-3, 3, 7)], np.float32)
    red = np.column_stack([np.full(len(grid), 2.0), grid]).astype(np.float32)
    blue = np.column_stack([np.full(len(grid), -2.0), grid]).astype(np.float32)
    ply = write_splats(tmp_path / "cloud.ply", np.vstack([red, blue]),
                       [(1, 0, 0)] * len(grid) + [(0, 0, 1)] * len(grid))
    out = tmp_path / "out"
    assert rararerud._run_gs_ibl_baker(["--ply", ply, "--out", str(out), "--resolution", "32"]) is None
    printed = capfd.readouterr().out
    assert "bake complete:" in printed
    assert sorted(p.name for p in out.iterdir()) == ["diffuse.ktx2", "specular.ktx2"]
    # The panorama looks along the cloud's +X at three quarters of its width,
    # which the sampler's y-up cube holds on its +Z face (index 4), -X on -Z.
    faces = cube_faces(out / "specular.ktx2")
    towards_plus_x, towards_minus_x = faces[4, ..., :3].mean(axis=(0, 1)), faces[5, ..., :3].mean(axis=(0, 1))
    assert towards_plus_x[0] > 20 * towards_plus_x[2], towards_plus_x
    assert towards_minus_x[2] > 20 * towards_minus_x[0], towards_minus_x


@pytest.mark.parametrize("fault", ["nan position", "nan colour", "nan opacity"])
def test_a_cloud_whose_every_splat_is_dropped_is_an_error_for_the_baker_and_the_converter(tmp_path, fault):
    ply = write_splats(tmp_path / "cloud.ply", [(0, 0, 0), (1, 0, 0)], [(1, 0, 0)] * 2)
    header, _, body = (tmp_path / "cloud.ply").read_bytes().partition(b"end_header\n")
    values = np.frombuffer(body, np.float32).reshape(2, 14).copy()
    column = {"nan position": 0, "nan colour": 3, "nan opacity": 6}[fault]
    values[:, column] = np.nan
    (tmp_path / "cloud.ply").write_bytes(header + b"end_header\n" + values.tobytes())
    with pytest.raises(RuntimeError, match=f"^failed to load 3DGS asset {ply}: it holds no splat that can be drawn$"):
        rararerud._run_gs_ibl_baker(["--ply", ply, "--out", str(tmp_path / "out"), "--resolution", "8", "--center", "0", "0", "0"])
    tool = Path(rararerud.__file__).resolve().parent.parent / "src" / "splat-render" / "ply_to_gcloud"
    if tool.exists():
        run = subprocess.run([str(tool), ply, str(tmp_path / "c.gcloud")], capture_output=True, text=True, timeout=120)
        assert run.returncode == 1
        assert run.stderr.endswith(f"{ply}: it holds no splat that can be drawn; {tmp_path / 'c.gcloud'} is not written\n")
        assert not (tmp_path / "c.gcloud").exists()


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
        with pytest.raises(RuntimeError, match=UNLOADABLE):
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
