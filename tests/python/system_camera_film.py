"""The system camera's picture of a new world of a model, for test scripts that run in a fresh interpreter."""

import json

import rararerud
import rararerud.render as render


def film(model, size, view):
    """The RGB pixels of the system camera's `size` x `size` picture set at `view` (lookat, distance, elevation, azimuth)."""
    model.cameras.set_system_render_target("image", size, size)
    with render.RenderApp(headless=True) as app:
        app.launch(model)
        data = rararerud.SceneData(model)
        app.system_camera.set_view(*view)
        task = app.system_camera.capture()
        app.sync(data, wait=True)
        return task.take_image().pixels[..., :3]


def print_film(model, size, view):
    """Prints the picture as one line of JSON, the last line of the script's output."""
    print(json.dumps(film(model, size, view).tolist()))
