"""Ctrl+C during a bake: each baker raises KeyboardInterrupt at its next
stopping point, long before its work would end, and leaves no output under
a final name. Each bake runs in an interpreter of its own, which gets SIGINT
once the bake has begun."""

import math
import os
import signal
import struct
import subprocess
import sys
import textwrap
import time
import zlib
from pathlib import Path

import pytest

# Long enough for a loaded machine; an uninterrupted bake of either case takes many times longer.
STOP_BOUND = 60.0
START_BOUND = 120.0

CHILD = textwrap.dedent("""
    import signal, sys
    import rararerud
    # A runner started in the background without job control hands on an ignored Ctrl+C.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        {call}
    except KeyboardInterrupt:
        print("interrupted", flush=True)
        sys.exit(3)
    print("finished", flush=True)
""")


def grey_png(path, width, height):
    """An 8-bit grey PNG with a gradient, so the sampler has something to filter."""
    rows = b"".join(b"\x00" + bytes((x + y) % 256 for x in range(width)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write_splat_shell(path, count=2000):
    """Opaque splats on a sphere of radius 3 around the origin, in the common splat layout."""
    names = ["x", "y", "z", "f_dc_0", "f_dc_1", "f_dc_2", "opacity", "scale_0", "scale_1", "scale_2",
             "rot_0", "rot_1", "rot_2", "rot_3"]
    header = f"ply\nformat binary_little_endian 1.0\nelement vertex {count}\n"
    header += "".join(f"property float {name}\n" for name in names) + "end_header\n"
    body = bytearray()
    golden = 2.399963229728653
    for i in range(count):
        y = 1 - 2 * (i + 0.5) / count
        r = (1 - y * y) ** 0.5
        x, z = r * math.cos(golden * i), r * math.sin(golden * i)
        body += struct.pack("<14f", 3 * x, 3 * y, 3 * z, 1.0, 0.0, -1.0, 8.0, -1.5, -1.5, -1.5, 1.0, 0.0, 0.0, 0.0)
    path.write_bytes(header.encode() + bytes(body))


def wait_for(predicate, bound, proc):
    deadline = time.monotonic() + bound
    while not predicate():
        if proc.poll() is not None:
            pytest.fail(f"the bake ended with {proc.returncode} before it was interrupted")
        if time.monotonic() > deadline:
            pytest.fail("the bake did not begin")
        time.sleep(0.02)


def interrupt(call, started, tmp_path):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    # Files, not pipes: a pipe nobody reads while the test waits would stop a chatty child.
    with open(tmp_path / "child.out", "w+b") as out, open(tmp_path / "child.err", "w+b") as err:
        proc = subprocess.Popen([sys.executable, "-c", CHILD.format(call=call)], cwd=tmp_path, env=env, stdout=out, stderr=err)
        try:
            wait_for(started, START_BOUND, proc)
            proc.send_signal(signal.SIGINT)
            proc.wait(timeout=STOP_BOUND)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            pytest.fail(f"the bake ran on for {STOP_BOUND} s after SIGINT")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    printed = (tmp_path / "child.out").read_text(errors="replace")
    assert proc.returncode == 3, (printed[-2000:], (tmp_path / "child.err").read_text(errors="replace")[-2000:])
    assert printed.endswith("interrupted\n")


@pytest.mark.parametrize("case", ["panorama", "splats"])
def test_sigint_during_a_bake_raises_keyboard_interrupt_and_writes_no_output(tmp_path, case):
    out = tmp_path / "out"
    if case == "panorama":
        # A cube side of 512 at 8192 samples a texel: tens of billions of samples.
        grey_png(tmp_path / "pano.png", 2048, 1024)
        interrupt("rararerud._bake_ibl_map('pano.png', 'out', 8192)", out.exists, tmp_path)
    else:
        write_splat_shell(tmp_path / "shell.ply")
        capture = out / "capture"
        interrupt("rararerud._run_gs_ibl_baker(['--ply', 'shell.ply', '--out', 'out', '--resolution', '64'])",
                  capture.exists, tmp_path)
    for name in ("specular.ktx2", "diffuse.ktx2", "specular_brdf_lut.png", "diffuse_brdf_lut.png", "environment.png"):
        assert not (out / name).exists(), name
    leftovers = [p.name for p in out.iterdir() if ".tmp." in p.name]
    assert leftovers == []
