"""`Image` held locally: pixels read and written, the atlas layout, saving, and the camera-target refusals."""

import os
import numpy as np
import pytest

from rararerud.render import Image, InvalidArgumentError
from render_hooks import hooks


def rgb(width, height, seed=0):
    samples = np.random.default_rng(seed).integers(0, 256, (height, width, 3), dtype=np.uint8)
    return hooks.local_image("RGB8", width, height, samples.tobytes()), samples


def test_images_are_not_made_directly():
    with pytest.raises(TypeError):
        Image()


def test_rgb_read_then_rgba_write_changes_the_channel_count():
    image, samples = rgb(640, 480)
    assert image.pixels.shape == (480, 640, 3)
    assert np.array_equal(image.pixels, samples)
    copy = image.pixels
    copy[:] = 0
    assert np.array_equal(image.pixels, samples)
    rgba = np.random.default_rng(1).integers(0, 256, (480, 640, 4), dtype=np.uint8)
    image.pixels = rgba
    assert image.pixels.shape == (480, 640, 4) and np.array_equal(image.pixels, rgba)


BASE = np.zeros((480, 640, 3), np.uint8)


@pytest.mark.parametrize("value, error, message", [
    (np.zeros((640, 480, 3), np.uint8), InvalidArgumentError,
     r"^pixels dimensions \(480x640\) must match current image dimensions \(640x480\)$"),
    (np.zeros((480, 640), np.uint8), InvalidArgumentError, r"^pixels must be a 3D array, got 2 dimensions$"),
    (np.zeros((480, 640, 2), np.uint8), InvalidArgumentError,
     r"^pixels must have 3 \(RGB\) or 4 \(RGBA\) channels, got 2$"),
    (np.zeros((960, 640, 3), np.uint8)[::2], InvalidArgumentError, r"^pixels array must be contiguous in memory$"),
    (np.asfortranarray(np.zeros((480, 640, 3), np.uint8)), InvalidArgumentError,
     r"^pixels array must be contiguous in memory$"),
    (np.zeros((480, 640, 3), np.float32), TypeError, "uint8"),
    (BASE.tolist(), TypeError, "pixels"),
])
def test_refused_writes_leave_the_pixels(value, error, message):
    image, samples = rgb(640, 480)
    with pytest.raises(error, match=message):
        image.pixels = value
    assert np.array_equal(image.pixels, samples)


def test_pixels_cannot_be_deleted():
    image, _ = rgb(2, 2)
    with pytest.raises(AttributeError, match="can't delete attribute"):
        del image.pixels


def atlas_image(channels=3):
    # 4 instances of 64 x 48 tiles on a 2-column grid, inside a larger image.
    width, height = 2 * 64 + 5, 2 * 48 + 3
    samples = np.random.default_rng(2).integers(0, 256, (height, width, channels), dtype=np.uint8)
    layout = "RGB8" if channels == 3 else "RGBA8"
    return hooks.local_image(layout, width, height, samples.tobytes(), atlas=(64, 48, 2, 2, 4)), samples


def test_atlas_tiles_read_and_write_in_their_grid_places():
    image, samples = atlas_image()
    tiles = image.pixels
    assert tiles.shape == (4, 48, 64, 3)
    for i, (x, y) in enumerate([(0, 0), (64, 0), (0, 48), (64, 48)]):
        assert np.array_equal(tiles[i], samples[y:y + 48, x:x + 64])
    new = np.random.default_rng(3).integers(0, 256, (4, 48, 64, 3), dtype=np.uint8)
    image.pixels = new
    assert np.array_equal(image.pixels, new)


@pytest.mark.parametrize("shape, dtype, order, error, message", [
    ((3, 48, 64, 3), np.uint8, "C", InvalidArgumentError, r"^Batch size 3 must match num_instances 4$"),
    ((4, 64, 48, 3), np.uint8, "C", InvalidArgumentError, r"^Tile pixels \(48x64\) must match tile size \(64x48\)$"),
    ((4, 48, 64, 5), np.uint8, "C", InvalidArgumentError,
     r"^pixels must have 3 \(RGB\) or 4 \(RGBA\) channels, got 5$"),
    ((4, 48, 64, 4), np.uint8, "C", InvalidArgumentError,
     r"^pixels have 4 channels but atlas image has 3 channels$"),
    ((48, 64, 3), np.uint8, "C", InvalidArgumentError,
     r"^Per-instance texture requires a 4D pixel array \(num_instances, height, width, channels\), got 3D$"),
    ((4, 48, 64, 3), np.uint8, "F", InvalidArgumentError, r"^pixels must be contiguous in memory$"),
    ((4, 48, 64, 3), np.int16, "C", TypeError, "uint8"),
])
def test_refused_atlas_writes_leave_the_atlas(shape, dtype, order, error, message):
    image, _ = atlas_image()
    before = image.pixels
    with pytest.raises(error, match=message):
        image.pixels = np.zeros(shape, dtype, order=order)
    assert np.array_equal(image.pixels, before)


@pytest.mark.parametrize("layout, pixel_bytes, message", [("RGB16", 6, "RGB"), ("RGBA16", 8, "RGBA")])
def test_atlas_of_another_layout_is_refused(layout, pixel_bytes, message):
    channels = 4 if layout == "RGBA16" else 3
    image = hooks.local_image(layout, 64, 48, bytes(64 * 48 * pixel_bytes), atlas=(64, 48, 1, 1, 1))
    with pytest.raises(OSError, match=f"^Atlas image is not {message}$"):
        image.pixels = np.zeros((1, 48, 64, channels), np.uint8)


def test_gray_and_wide_samples_read_as_8_bit_with_their_own_channel_count():
    gray16 = np.array([[0, 65535, 32768], [257, 128, 65280]], np.uint16)
    image = hooks.local_image("L16", 3, 2, gray16.tobytes())
    pixels = image.pixels
    assert pixels.shape == (2, 3, 1) and pixels.dtype == np.uint8
    assert pixels[..., 0].tolist() == [[0, 255, 128], [1, 0, 254]]
    gray_alpha = hooks.local_image("LA8", 2, 1, bytes([10, 20, 30, 40]))
    assert gray_alpha.pixels.tolist() == [[[10, 20], [30, 40]]]
    floats = np.array([[[0.0, 0.5, 1.0], [2.0, -1.0, np.nan]]], np.float32)
    wide = hooks.local_image("RGB32F", 2, 1, floats.tobytes())
    assert wide.pixels.tolist() == [[[0, 128, 255], [255, 0, 0]]]


def test_an_image_without_cpu_pixels_refuses_read_write_and_save(tmp_path):
    image = hooks.local_image("RGBA8", 4, 4, None)
    message = "^Image data is not available in CPU memory$"
    with pytest.raises(OSError, match=message):
        image.pixels
    with pytest.raises(OSError, match=message):
        image.pixels = np.zeros((4, 4, 4), np.uint8)
    with pytest.raises(OSError, match=message):
        image.save_to_disk(str(tmp_path / "x.png"))


def test_camera_targets_are_not_cpu_images(tmp_path):
    image = hooks.ExportOwner(with_cuda=False).camera_image(0)
    message = "Camera target can not be accessed as CPU image"
    with pytest.raises(KeyError, match=message):
        image.pixels
    with pytest.raises(KeyError, match=message):
        image.pixels = np.zeros((4, 4, 4), np.uint8)
    with pytest.raises(KeyError, match=message):
        image.save_to_disk(str(tmp_path / "x.png"))
    assert not list(tmp_path.iterdir())


def test_saved_png_reads_back_equal(tmp_path):
    from PIL import Image as PilImage
    image, samples = rgb(37, 23)
    path = tmp_path / "shot.PNG"
    assert image.save_to_disk(str(path)) is None
    assert np.array_equal(np.asarray(PilImage.open(path)), samples)
    gray = hooks.local_image("L16", 3, 1, np.array([0, 65535, 257], np.uint16).tobytes())
    gray.save_to_disk(str(tmp_path / "gray.png"))
    assert np.asarray(PilImage.open(tmp_path / "gray.png")).tolist() == [[0, 255, 1]]
    assert sorted(p.name for p in tmp_path.iterdir()) == ["gray.png", "shot.PNG"]


@pytest.mark.parametrize("name, message", [
    ("noextension", "^Failed to determine image format: the path has no file extension$"),
    ("shot.xyz", "^Failed to determine image format: "),
])
def test_saving_without_a_known_extension_is_refused_and_writes_nothing(tmp_path, name, message):
    image, _ = rgb(4, 4)
    with pytest.raises(OSError, match=message):
        image.save_to_disk(str(tmp_path / name))
    assert not list(tmp_path.iterdir())


def test_a_failed_save_names_the_reason_and_leaves_nothing(tmp_path):
    image, _ = rgb(4, 4)
    with pytest.raises(OSError, match="^Failed to save image to disk: No such file or directory$"):
        image.save_to_disk(str(tmp_path / "missing" / "x.png"))
    assert not list(tmp_path.iterdir())


def test_path_is_a_str_or_an_os_pathlike(tmp_path):
    image, _ = rgb(4, 4)
    image.save_to_disk(tmp_path / "path.png")
    image.save_to_disk(os.fsencode(tmp_path / "bytes.png"))
    assert sorted(p.name for p in tmp_path.iterdir()) == ["bytes.png", "path.png"]
    with pytest.raises(TypeError, match="^argument 'path': expected a str or os.PathLike, got <class 'int'>$"):
        image.save_to_disk(3)
