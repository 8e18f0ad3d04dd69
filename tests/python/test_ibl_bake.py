import math
import os
import struct
import sys
import threading
import time
import zlib

import pytest

import rararerud


def write_hdr(path, width, height, radiance):
    """A Radiance HDR panorama of flat scanlines; radiance(x, y) per pixel, row 0 on top."""
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b = radiance(x, y)
            top = max(r, g, b)
            if top < 1e-32:
                pixels += bytes(4)
                continue
            mantissa, exponent = math.frexp(top)
            scale = mantissa * 256.0 / top
            pixels += bytes([int(r * scale), int(g * scale), int(b * scale), exponent + 128])
    header = f"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y {height} +X {width}\n".encode()
    with open(path, "wb") as out:
        out.write(header + bytes(pixels))


def png_header(width, height):
    """The signature and the header chunk of an 8-bit grey PNG: the size, without pixels."""
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + struct.pack(">I", len(header)) + b"IHDR" + header + struct.pack(">I", zlib.crc32(b"IHDR" + header))


def read_ktx2_header(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:12] == b"\xabKTX 20\xbb\r\n\x1a\n"
    fmt, type_size, width, height, depth, layers, faces, levels, scheme = struct.unpack_from("<9I", data, 12)
    return {"format": fmt, "width": width, "faces": faces, "levels": levels, "size": len(data)}


@pytest.fixture
def panorama(tmp_path):
    path = tmp_path / "sky.hdr"
    write_hdr(path, 64, 32, lambda x, y: (1.0, 0.5, 0.0) if y < 16 else (0.0, 0.25, 1.0))
    return path


def test_bake_writes_both_cube_maps_into_a_new_directory(panorama, tmp_path):
    out = tmp_path / "a" / "b" / "c"
    diffuse, specular = rararerud._bake_ibl_map(str(panorama), out, 16)
    assert (diffuse, specular) == (str(out / "diffuse.ktx2"), str(out / "specular.ktx2"))
    for name in ("specular_brdf_lut.png", "diffuse_brdf_lut.png"):
        assert (out / name).stat().st_size > 0
    spec = read_ktx2_header(specular)
    diff = read_ktx2_header(diffuse)
    assert (spec["format"], spec["width"], spec["faces"], spec["levels"]) == (97, 16, 6, 4)
    assert (diff["format"], diff["width"], diff["faces"], diff["levels"]) == (97, 16, 6, 1)


def test_default_sample_count_and_path_objects(panorama, tmp_path):
    diffuse, specular = rararerud._bake_ibl_map(panorama, os.fsencode(tmp_path / "out"))
    assert isinstance(diffuse, str) and diffuse.endswith("diffuse.ktx2")
    assert os.path.getsize(specular) > 0


def test_paths_reach_the_baker_as_their_bytes(panorama, tmp_path):
    out = os.fsencode(tmp_path) + b"/out\xff"
    diffuse, specular = rararerud._bake_ibl_map(panorama, out, 4)
    assert os.fsencode(specular) == out + b"/specular.ktx2"
    assert os.path.getsize(out + b"/diffuse.ktx2") > 0
    assert not os.path.exists(os.fsencode(tmp_path) + "/out\ufffd".encode())


@pytest.mark.parametrize("input_name, output_name, message", [
    ("missing.hdr", "out", r"^failed to bake .*/out/specular\.ktx2 with glTF IBL Sampler: InputPanoramaFileNotFound: "
                           r"input panorama .*/missing\.hdr cannot be read: No such file or directory \(os error 2\)$"),
    ("sky.hdr", "ou\0t", r"^failed to create IBL output directory .*/ou\\0t: Invalid argument \(os error 22\)$"),
    ("sk\0y.hdr", "out", r"with glTF IBL Sampler: path contains an interior NUL byte: .*/sk\\0y\.hdr$"),
])
def test_bake_failures_are_runtime_errors_with_the_bakers_text(panorama, tmp_path, input_name, output_name, message):
    with pytest.raises(RuntimeError, match=message):
        rararerud._bake_ibl_map(str(tmp_path / input_name), str(tmp_path / output_name), 4)
    assert not (tmp_path / "out" / "diffuse.ktx2").exists()


def test_a_panorama_whose_runs_end_before_its_image_is_refused_at_once_naming_it(tmp_path):
    # The header ends in a line of NUL bytes, which the decoder takes for the
    # empty line; its second run-length scanline stops after one count.
    header = b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n" + bytes(66) + b"\n-Y 2 +X 8\n"
    scanline = b"\x02\x02\x00\x08" + b"\x88\x80" * 4
    cut = tmp_path / "cut.hdr"
    cut.write_bytes(header + scanline + scanline[:5])
    size = cut.stat().st_size
    with pytest.raises(RuntimeError, match=rf"StbError: input panorama {cut} cannot be decoded: "
                                           rf"the Radiance HDR data ends at byte {size} inside scanline 1$"):
        rararerud._bake_ibl_map(str(cut), str(tmp_path / "out"), 4)
    assert not (tmp_path / "out" / "specular.ktx2").exists()


@pytest.mark.parametrize("name, content, reason", [
    ("garbage.hdr", b"#?RADIANCE\nthis is not an image", "unsupported format"),
    ("zeros.hdr", bytes(1000), "unknown image type"),
    ("truncated.png", b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00", "the PNG data ends at byte 18 inside the chunk that begins at byte 8"),
    ("huge.png", png_header(8192, 8192), "an image of 8192x8192 exceeds the baker's bound of 33554432 pixels"),
    # Past the codec's own limit the codec calls it an unknown image type.
    ("vast.png", png_header(100000, 100000), "an image of 100000x100000 exceeds the baker's bound of 33554432 pixels"),
    ("negative.hdr", b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y -16 +X 32\n" + bytes(64),
     "its header declares an image of 32x-16, and a size cannot be negative"),
    # Flat pixels (a width below 8 is never run-length coded): 200 of 2,146 bytes.
    ("flat_cut.hdr", (b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 75 +X 7\n" + b"\x80\x80\x80\x81" * 525)[:200],
     "the Radiance HDR data ends at byte 200, 1946 bytes short of its 7x75 pixels"),
], ids=["garbage", "zeros", "truncated", "huge", "vast", "negative", "flat_cut"])
def test_a_panorama_that_cannot_be_decoded_says_so_and_why(tmp_path, name, content, reason):
    panorama = tmp_path / name
    panorama.write_bytes(content)
    with pytest.raises(RuntimeError, match=rf"StbError: input panorama {panorama} cannot be decoded: {reason}$"):
        rararerud._bake_ibl_map(str(panorama), str(tmp_path / "out"), 4)


def test_other_python_threads_run_during_a_bake(panorama, tmp_path):
    ticks = []
    stop = threading.Event()

    def count():
        while not stop.is_set():
            ticks.append(1)
            time.sleep(0.001)

    # With a long switch interval the interpreter never takes the lock from
    # the baking thread: the counter moves during the bake only when the
    # bake gives the lock up.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(100.0)
    worker = threading.Thread(target=count)
    try:
        worker.start()
        while not ticks:
            stop.wait(0.001)
        before = len(ticks)
        rararerud._bake_ibl_map(str(panorama), str(tmp_path / "out"), 64)
        during = len(ticks) - before
    finally:
        stop.set()
        sys.setswitchinterval(interval)
        worker.join()
    assert during > 0
