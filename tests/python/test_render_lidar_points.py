"""Lidar points in captures of a headless render app and in a render app's
window: the option shows the first world's hits as discs and hides them again."""

import numpy as np

import rararerud
import rararerud.render as render
from x11_client import X11Client

SIZE = 96

# A lidar 1 m up looks down on a red box top at z = 0.1; a camera 2 m up
# looks down on both. Every beam lands on the box, about 0.9 m away: blue,
# the cold end of the colour ramp.
SCENE = """
<mujoco>
  <option gravity="0 0 0"/>
  <asset><lidar name="scan" hscan="3" vscan="3" hrange="-10 10" vrange="-10 10"/></asset>
  <worldbody>
    <light directional="true" pos="0 0 5" dir="0 0 -1"/>
    <camera name="top" pos="0 0 2" fovy="45"/>
    <geom name="box" type="box" size="0.25 0.25 0.1" rgba="1 0 0 1"/>
    <site name="eye" pos="0 0 1" euler="180 0 0"/>
  </worldbody>
  <sensor><lidar name="l" asset="scan" site="eye"/></sensor>
</mujoco>
"""


def blue_pixels(pixels):
    r, g, b = (pixels[..., i].astype(int) for i in range(3))
    return int(((b > 120) & (b > 2 * r) & (b > g + 40)).sum())


def test_the_lidar_option_shows_and_hides_the_hits_of_world_0():
    model = rararerud.load_mjcf_str(SCENE)
    model.cameras[0].set_render_target("image", SIZE, SIZE)
    data = rararerud.SceneData(model, (1,))
    model.step(data)
    with render.RenderApp(headless=True) as app:
        app.launch(model, 1)

        def capture():
            task = app.get_camera(0).capture()
            app.sync(data, wait=True)
            return task.take_image().pixels

        assert blue_pixels(capture()) == 0, "hidden by default"
        app.opt.set_lidar_point_vis(True)
        shown = blue_pixels(capture())
        assert 9 * 4 <= shown <= 9 * 9, "nine discs of 3 pixels"
        app.opt.set_lidar_point_vis(False)
        assert blue_pixels(capture()) == 0


def test_the_lidar_option_shows_the_hits_in_the_window(x_display, tmp_path, monkeypatch):
    monkeypatch.setenv("XDG_DATA_HOME", str(tmp_path))
    model = rararerud.load_mjcf_str(SCENE)
    data = rararerud.SceneData(model, (1,))
    model.step(data)
    x11 = X11Client(x_display.name)
    app = render.RenderApp()
    try:
        app.launch(model, 1)

        def most_blue(syncs, enough):
            """The most blue pixels the window showed over `syncs` syncs, stopping at `enough`."""
            most = 0
            for _ in range(syncs):
                app.sync(data)
                most = max(most, blue_pixels(x11.capture(1280, 720)))
                if most >= enough:
                    break
            return most

        assert most_blue(30, 1) == 0, "hidden by default"
        app.opt.set_lidar_point_vis(True)
        assert most_blue(300, 9) >= 9, "the nine hits show as discs"
    finally:
        app.close()
        x11.close()
