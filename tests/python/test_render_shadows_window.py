"""The viewer window with the MJCF humanoid on its floor under a light that casts shadows: shadow pixels
under the humanoid, gone once the scene is launched with `enable_shadow` off. Each window opens in an
interpreter of its own on this test process's X server."""

import pathlib

import numpy as np

from conftest import run_fresh

HUMANOID = pathlib.Path(__file__).resolve().parents[2] / "src" / "test-support" / "data" / "mjcf" / "humanoid.xml"
# Generous: a hang, not a speed, is what this bound catches.
WINDOW_BOUND_S = 600

WINDOW = """
import os, sys, time
display, data_home, humanoid, enable_shadow, out = sys.argv[1:6]
os.environ["DISPLAY"] = display
os.environ["XDG_DATA_HOME"] = data_home
import numpy as np
import rararerud
import rararerud.render as render
from x11_client import X11Client

xml = open(humanoid).read()
# From high above and to one side: the shadow falls on the floor beside the feet.
model = rararerud.load_mjcf_str(xml.replace("<worldbody>", '<worldbody><light directional="true" pos="0 0 5" dir="0.5 0.3 -1"/>', 1))
x11 = X11Client(display)
app = render.RenderApp()
app.launch(model, render_settings=render.RenderSettings(False, enable_shadow == "on", False, False, True))
shown = 0
for _ in range(2000):
    app.sync(None)
    time.sleep(0.01)
    if x11.find_window("VorrikRender") is None:
        continue
    pixels = x11.capture(1280, 720)[..., :3]
    # The viewport below the title bar and tabs shows the scene once it is spawned.
    shown = shown + 1 if pixels[120:700, 200:1260].any() else 0
    # Looking down at the feet once the scene is there.
    if shown == 1:
        app.system_camera.set_view([0.0, 0.0, 0.3], 4.0, -50.0, 90.0)
    if shown == 8:
        np.save(out, pixels)
        break
app.close()
x11.close()
"""


def window_pixels(x_display, tmp_path, enable_shadow):
    out = tmp_path / f"shadows_{enable_shadow}.npy"
    result = run_fresh(WINDOW, x_display.name, str(tmp_path), str(HUMANOID), enable_shadow, str(out), timeout=WINDOW_BOUND_S)
    assert result.returncode == 0, result.stderr[-2000:]
    assert out.exists(), "the window never showed the scene"
    return np.load(out).astype(np.int32)


def test_the_humanoid_stands_on_its_shadow_until_shadows_are_switched_off(x_display, tmp_path):
    shadowed = window_pixels(x_display, tmp_path, "on")
    plain = window_pixels(x_display, tmp_path, "off")
    darker = (plain.sum(axis=2) - shadowed.sum(axis=2)) > 60
    assert darker.sum() > 500, "no shadow under the humanoid"
    # The shadow lies on the floor beside the feet, in the lower half of the picture.
    assert np.median(np.nonzero(darker)[0]) > 300
