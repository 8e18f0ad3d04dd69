"""The viewer window with the MJCF humanoid on its floor under a light that casts shadows: shadow pixels
under the humanoid, gone once the scene is launched with `enable_shadow` off."""

import pathlib
import time

import numpy as np
import pytest

import rararerud
import rararerud.render as render

HUMANOID = pathlib.Path(__file__).resolve().parents[2] / "src" / "mjcf2tsd" / "tests" / "fixtures" / "humanoid.xml"
SYNCS = 600
PAUSE = 0.01  # between syncs: the service runs its frames meanwhile


def humanoid_under_a_light():
    xml = HUMANOID.read_text()
    # From high above and to one side: the shadow falls on the floor beside the feet.
    return rararerud.load_mjcf_str(xml.replace("<worldbody>", '<worldbody><light directional="true" pos="0 0 5" dir="0.5 0.3 -1"/>', 1))


def settled_window(x11, enable_shadow, tmp_path, monkeypatch):
    """The window's pixels once the viewport has shown the scene for a few frames."""
    monkeypatch.setenv("XDG_DATA_HOME", str(tmp_path))
    settings = render.RenderSettings(False, enable_shadow, False, False, True)
    app = render.RenderApp()
    try:
        app.launch(humanoid_under_a_light(), render_settings=settings)
        shown = 0
        for _ in range(SYNCS):
            app.sync(None)
            time.sleep(PAUSE)
            if x11.find_window("VorrikRender") is None:
                continue
            pixels = x11.capture(1280, 720)[..., :3].astype(np.int32)
            # The viewport below the title bar and tabs shows the scene once it is spawned.
            shown = shown + 1 if pixels[120:700, 200:1260].any() else 0
            # Looking down at the feet once the scene is there.
            if shown == 1:
                app.system_camera.set_view([0.0, 0.0, 0.3], 4.0, -50.0, 90.0)
            if shown == 8:
                return pixels
        pytest.fail("the window never showed the scene")
    finally:
        app.close()


def test_the_humanoid_stands_on_its_shadow_until_shadows_are_switched_off(x_display, x11, tmp_path, monkeypatch):
    shadowed = settled_window(x11, True, tmp_path, monkeypatch)
    plain = settled_window(x11, False, tmp_path, monkeypatch)
    darker = (plain.sum(axis=2) - shadowed.sum(axis=2)) > 60
    assert darker.sum() > 500, "no shadow under the humanoid"
    # The shadow lies on the floor below the body: the lower half of the picture holds most of it.
    rows = np.nonzero(darker)[0]
    assert np.median(rows) > 300
