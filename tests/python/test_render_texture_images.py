"""A launched model's dynamic texture as an `Image`: pixels written from Python reach the renderer's pictures."""

import numpy as np
import pytest

import rararerud
import rararerud.render as render
from conftest import SCENES

SIZE = 32
# A white slab whose material takes its colour from the 2 x 2 RGBA dynamic
# texture "screen", under a camera looking straight down on it. Its sun
# saturates the texture's primaries; its own dim ambient keeps the cameras
# off the tone curve, which would turn such bright colours towards white.
SCREEN_SLAB = SCENES / "screen_slab.json"
CENTRE = (slice(SIZE // 2 - 3, SIZE // 2 + 3),) * 2
CORNER = (slice(0, 3),) * 2


@pytest.fixture(scope="module")
def model():
    model = rararerud._load_model_from_mjcf_urdf_file(str(SCREEN_SLAB))
    model.cameras[0].set_render_target("image", SIZE, SIZE)
    return model


def capture(app, data):
    task = app.get_camera(0).capture()
    app.sync(data, wait=True)
    return task.take_image().pixels.astype(int)


def test_pixels_written_to_a_dynamic_texture_colour_the_next_captures(model):
    data = rararerud.SceneData(model, (1,))
    with render.RenderApp(headless=True) as app:
        app.launch(model)
        screen = app.get_texture_image("screen")
        assert np.array_equal(screen.pixels, np.zeros((2, 2, 4), np.uint8)), "the renderer sizes a blank texture"
        before = capture(app, data)
        assert (before[CENTRE][..., :3] < 30).all(), "a blank texture darkens the white slab"
        for colour in ((0, 0, 255), (255, 255, 0)):
            written = np.empty((2, 2, 4), np.uint8)
            written[...] = (*colour, 255)
            screen.pixels = written
            app.sync(data)
            shown = capture(app, data)
            assert np.abs(shown[CENTRE][..., :3] - colour).max() <= 40, (colour, shown[CENTRE][..., :3].min(axis=(0, 1)))
            assert np.array_equal(shown[CORNER], before[CORNER]), "only the slab takes the texture"
            assert np.array_equal(app.get_texture_image("screen").pixels, written), "one texture behind both images"
