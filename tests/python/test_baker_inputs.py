"""What the bakers read: only regular files (a FIFO would block, a device never
ends, a folder is no file), each refusal naming the file; and a capture centre
that is not finite is refused naming the option that chose it."""

import json
import os
import struct
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

import rararerud

# Generous: a reader that blocks on the FIFO again would never end.
BOUND = 120.0

CHILD = textwrap.dedent("""
    import json, sys
    import rararerud
    texts = {}
    for name, path in json.loads(sys.argv[1]).items():
        try:
            READ
            texts[name] = "read"
        except RuntimeError as error:
            texts[name] = str(error)
    print(json.dumps(texts))
""")

READERS = {
    "panorama": "rararerud._bake_ibl_map(path, sys.argv[2], 4)",
    "splat baker": "rararerud._run_gs_ibl_baker(['--ply', path, '--out', sys.argv[2]])",
}


def hostile_inputs(folder):
    """A FIFO without a writer, /dev/zero, a link to it, a folder and a missing file."""
    os.mkfifo(folder / "pipe")
    (folder / "zero").symlink_to("/dev/zero")
    (folder / "folder").mkdir()
    return {name: str(folder / name) if name != "dev-zero" else "/dev/zero"
            for name in ("pipe", "dev-zero", "zero", "folder", "missing")}


def not_regular(path):
    return f"`{path}` is not a regular file"


def expected(reader, name, path):
    if reader == "panorama":
        why = "No such file or directory (os error 2)" if name == "missing" else not_regular(path)
        return f"InputPanoramaFileNotFound: input panorama {path} cannot be read: {why}"
    if name == "missing":
        return f"failed to resolve --ply path {path}: No such file or directory"
    # The path is made canonical first: the link reads as its target.
    shown = "/dev/zero" if name == "zero" else path
    return f"failed to read PLY {shown}: {not_regular(shown)}"


@pytest.mark.parametrize("reader", sorted(READERS))
def test_each_baker_refuses_what_is_not_a_regular_file_naming_it(tmp_path, reader):
    inputs = hostile_inputs(tmp_path)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    run = subprocess.run([sys.executable, "-c", CHILD.replace("READ", READERS[reader]), json.dumps(inputs), str(tmp_path / "out")],
                         capture_output=True, text=True, env=env, timeout=BOUND)
    assert run.returncode == 0, run.stderr[-2000:]
    texts = json.loads(run.stdout.splitlines()[-1])
    for name, path in inputs.items():
        assert texts[name].endswith(expected(reader, name, path)), (name, texts[name])


def converter():
    tool = Path(rararerud.__file__).resolve().parent.parent / "src" / "splat-render" / "ply_to_gcloud"
    if not tool.exists():
        pytest.skip("ply_to_gcloud is not built")
    return tool


def test_the_cloud_converter_refuses_what_is_not_a_regular_file_naming_it(tmp_path):
    tool = converter()
    for name, path in hostile_inputs(tmp_path).items():
        run = subprocess.run([str(tool), path, str(tmp_path / "out.gcloud")], capture_output=True, text=True, timeout=BOUND)
        why = "No such file or directory (os error 2)" if name == "missing" else not_regular(path)
        assert (run.returncode, run.stderr) == (1, f"cannot read: {path}: {why}\n"), name
        assert not (tmp_path / "out.gcloud").exists()


def positions_ply(path, points):
    header = (f"ply\nformat binary_little_endian 1.0\nelement vertex {len(points)}\n"
              "property float x\nproperty float y\nproperty float z\nend_header\n").encode()
    path.write_bytes(header + b"".join(struct.pack("<3f", *p) for p in points))
    return str(path)


@pytest.mark.parametrize("points, choice, center", [
    ([(0, 0, 0), (float("nan"), 1, 2)], "mean", "Vec3(nan, 0.5, 1)"),
    ([(0, 0, 0), (float("inf"), 1, 2)], "bounds", "Vec3(inf, 0.5, 1)"),
    ([(3e38, 0, 0), (3e38, 0, 0)], "mean", "Vec3(inf, 0, 0)"),
], ids=["nan mean", "infinite bounds", "overflowing sum"])
def test_a_centre_that_is_not_finite_is_refused_naming_the_option(tmp_path, points, choice, center):
    ply = positions_ply(tmp_path / "cloud.ply", points)
    text = (f"--auto-center {choice} gives the center {center}, which is not finite: PLY {ply} holds positions that are "
            "not finite or too large to sum; give --center <x> <y> <z>")
    with pytest.raises(RuntimeError) as raised:
        rararerud._run_gs_ibl_baker(["--ply", ply, "--out", str(tmp_path / "out"), "--auto-center", choice])
    assert str(raised.value) == text
    assert not (tmp_path / "out").exists()
