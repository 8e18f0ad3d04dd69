"""The first capture after a launch shows the scene's file textures: it waits until their loads end, loaded or failed."""

import numpy as np
import pytest
from PIL import Image as PilImage

import rararerud
import rararerud.render as render

SIZE = 64
# A box under a sun, seen from above by the scene's camera; its material
# takes its colour from the file texture "paint".
BOX = """<mujoco>
  <asset>
    <texture name="paint" type="2d" file="{file}"/>
    <material name="paint" texture="paint"/>
  </asset>
  <worldbody>
    <light directional="true" pos="0 0 3" dir="0 0 -1" intensity="1500"/>
    <camera name="top" pos="0 0 2"/>
    <geom type="box" size="1 1 0.1" material="paint"/>
  </worldbody>
</mujoco>"""
CENTRE = (slice(SIZE // 2 - 4, SIZE // 2 + 4),) * 2


def film(tmp_path, file):
    scene = tmp_path / "box.xml"
    scene.write_text(BOX.format(file=file))
    model = rararerud._load_model_from_mjcf_urdf_file(str(scene))
    model.cameras[0].set_render_target("image", SIZE, SIZE)
    with render.RenderApp(headless=True) as app:
        app.launch(model)
        task = app.get_camera(0).capture()
        app.sync(rararerud.SceneData(model), wait=True)
        return task.take_image().pixels[CENTRE][..., :3].astype(int)


def test_the_first_capture_after_a_launch_shows_a_large_file_texture(tmp_path):
    # Large enough that its decoding and mipmaps take frames: drawn without
    # it the box is white.
    PilImage.new("RGB", (2048, 2048), (255, 0, 0)).save(tmp_path / "red.png")
    centre = film(tmp_path, "red.png")
    red, green, blue = centre[..., 0].min(), centre[..., 1].max(), centre[..., 2].max()
    assert red >= 100 and green <= 10 and blue <= 10, (red, green, blue)


def test_a_texture_that_fails_to_load_ends_the_wait(tmp_path):
    (tmp_path / "broken.png").write_bytes(b"\x89PNG\r\n\x1a\n not a picture")
    centre = film(tmp_path, "broken.png")
    # The box keeps its material's own colour, white.
    assert centre.min() >= 100 and np.ptp(centre, axis=-1).max() <= 10, centre.min(axis=(0, 1))


# Films the window of a render app from its launch on: the centre of every
# screen capture in which the viewport shows something, as (r, g, b).
WINDOW = """
import os, sys, time
display, data_home, scene, out = sys.argv[1:5]
os.environ["DISPLAY"] = display
os.environ["XDG_DATA_HOME"] = data_home
import numpy as np
import rararerud
import rararerud.render as render
from x11_client import X11Client

model = rararerud._load_model_from_mjcf_urdf_file(scene)
x11 = X11Client(display)
app = render.RenderApp()
while x11.find_window("VorrikRender") is None:
    app.sync(None)
    time.sleep(0.01)
app.launch(model)
app.system_camera.set_view([0.0, 0.0, 0.0], 3.0, -89.0, 90.0)
seen = []
for _ in range(3000):
    app.sync(None)
    time.sleep(0.01)
    pixels = x11.capture(1280, 720)[..., :3].astype(int)
    seen.append(pixels[380:420, 700:760].reshape(-1, 3).mean(axis=0))
    if len(seen) > 20 and seen[-1][0] - seen[-1][1] > 80:
        break
np.save(out, np.array(seen))
app.close()
x11.close()
"""


def test_the_windows_first_frames_of_the_scene_show_its_large_file_texture(x_display, tmp_path):
    from conftest import run_fresh

    PilImage.new("RGB", (2048, 2048), (255, 0, 0)).save(tmp_path / "red.png")
    scene = tmp_path / "box.xml"
    scene.write_text(BOX.format(file="red.png"))
    out = tmp_path / "frames.npy"
    result = run_fresh(WINDOW, x_display.name, str(tmp_path), str(scene), str(out), timeout=600)
    assert result.returncode == 0, result.stderr[-2000:]
    frames = np.load(out)
    red = frames[:, 0] - frames[:, 1] > 80
    assert red.any(), "the window never showed the red box"
    # Untextured the box is white: no frame of the window may show it so.
    white = (frames.min(axis=1) > 150) & (np.ptp(frames, axis=1) < 20)
    assert not white.any(), frames[white][:3]
