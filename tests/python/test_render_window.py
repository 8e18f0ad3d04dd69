"""A windowed `RenderApp` on this test process's own X server: its window, the keys it reports and its close."""

import os
import pathlib
import subprocess
import sys
import time

import pytest

import rararerud
import rararerud.render as render
from conftest import SANITIZER_VARIABLES
from scene_files import FREE_BOX

SYNCS = 400
PAUSE = 0.01  # between syncs: the service runs its frames meanwhile


@pytest.fixture
def window_app(x_display, tmp_path, monkeypatch):
    # The desktop identity goes into the test's own directory.
    monkeypatch.setenv("XDG_DATA_HOME", str(tmp_path))
    app = render.RenderApp()
    app.launch(empty_scene())
    yield app
    app.close()


def empty_scene():
    """The free box, which draws nothing, so the window shows the viewer's dark background; its ambient
    stays inside the display's range, where the default one's tone curve would take that background to black."""
    world = rararerud.tsd._from_mjcf_urdf_file(str(FREE_BOX))
    world.visual.ambient_light.brightness = 100.0
    return rararerud.tsd.build(world)


def window_of(app, x11):
    for _ in range(SYNCS):
        app.sync(None)
        time.sleep(PAUSE)
        window = x11.find_window("VorrikRender")
        if window is not None:
            return window
    pytest.fail("no window titled VorrikRender appeared")


def sync_until(app, seen):
    """Syncs until `seen()` holds; whether it did within a bounded number of syncs."""
    for _ in range(SYNCS):
        app.sync(None)
        time.sleep(PAUSE)
        if seen():
            return True
    return False


def test_the_window_shows_the_launched_model(window_app, x11):
    window_of(window_app, x11)
    # A small region in the middle of the 1280 x 720 window, where the box is.
    for _ in range(SYNCS):
        window_app.sync(None)
        time.sleep(PAUSE)
        middle = x11.capture(1280, 720)[328:392, 608:672]
        if middle.any():
            break
    assert middle.any(), "the window shows nothing but black"


def test_a_key_tapped_between_syncs_is_just_pressed_and_a_held_key_stays_pressed(window_app, x11):
    window_of(window_app, x11)
    x11.move_pointer(10, 10)
    x11.key_down("a")
    x11.key_up("a")
    assert sync_until(window_app, lambda: window_app.input.is_key_just_pressed("a"))
    assert not window_app.input.is_key_pressed("a")
    x11.key_down("w")
    assert sync_until(window_app, lambda: window_app.input.is_key_just_pressed("w"))
    window_app.sync(None)
    window_app.sync(None)
    assert window_app.input.is_key_pressed("w")
    assert not window_app.input.is_key_just_pressed("w")
    x11.key_up("w")
    assert sync_until(window_app, lambda: not window_app.input.is_key_pressed("w"))


def test_closing_the_window_ends_the_app(window_app, x11):
    x11.request_close(window_of(window_app, x11))
    with pytest.raises(render.RenderClosedError, match="Render app is closed"):
        for _ in range(SYNCS):
            window_app.sync(None)
            time.sleep(PAUSE)
    assert window_app.is_closed
    with pytest.raises(render.RenderClosedError):
        window_app.sync(None)


# A camera above the free box, drawn into a small image: what the captures below take.
FILMED = """
<mujoco><worldbody><camera name="top" pos="0 0 3"/>
  <body><freejoint/><geom type="box" size="0.5 0.5 0.05"/></body>
</worldbody></mujoco>"""
CLOSE_GUARD = 60.0  # a hang guard, never a timing assertion


@pytest.fixture
def filming_app(x_display, tmp_path, monkeypatch):
    monkeypatch.setenv("XDG_DATA_HOME", str(tmp_path))
    model = rararerud.load_mjcf_str(FILMED)
    model.cameras[0].set_render_target("image", 16, 16)
    app = render.RenderApp()
    app.launch(model)
    yield app, rararerud.SceneData(model)
    app.close()


# The renderer thread held where a large scene takes seconds after its window's close: the rest of the frame
# that saw the close (a frame of 1,024 humanoids draws for seconds), or the release of the world before
# anything of it, the window and the request channel included, goes.
HOLDS = ["_hold_closing_frame", "_hold_release"]


def held(app, data, hold):
    """Holds the renderer thread with `hold`; returns the latch once the hold is in place. A capture waited for
    takes the sync that carries the hold: the service reads it, and every request before it, in its frames."""
    latch = getattr(render, hold)(app)
    task = app.get_camera(0).capture()
    app.sync(data, wait=True)
    assert task.take_image() is not None
    return latch


@pytest.mark.parametrize("hold", HOLDS)
def test_a_capture_pending_when_the_window_closes_ends_with_the_close(filming_app, x11, hold):
    app, data = filming_app
    window = window_of(app, x11)
    # No capture is answered while the thread is held: one sent then once waited out the channel's 30 s and
    # raised a capture error.
    latch = held(app, data, hold)
    x11.request_close(window)
    # Every frame captured, waited for and taken, as a recording loop does, until the close ends it.
    try:
        with pytest.raises(render.RenderClosedError, match="^Render app is closed$"):
            deadline = time.monotonic() + CLOSE_GUARD
            while time.monotonic() < deadline:
                task = app.get_camera(0).capture()
                app.sync(data, wait=True)
                task.take_image()
        assert app.is_closed
    finally:
        latch.open()


@pytest.mark.parametrize("hold", HOLDS)
def test_the_window_leaves_the_screen_while_the_renderer_is_held_after_its_close(filming_app, x11, hold):
    app, data = filming_app
    window = window_of(app, x11)
    assert x11.viewable(window)
    latch = held(app, data, hold)
    x11.request_close(window)
    # Well inside the minute the hold lasts at most.
    deadline = time.monotonic() + 40.0
    while x11.viewable(window) and time.monotonic() < deadline:
        time.sleep(PAUSE)
    gone = not x11.viewable(window)
    latch.open()
    assert gone, "the window stayed on the screen, answering nothing, after its close"
    app.close()
    assert app.is_closed


def test_a_left_click_reports_the_ray_from_the_camera_through_the_cursor(window_app, x11):
    window_of(window_app, x11)
    window_app.system_camera.set_pose([0.5, -0.25, 3.0], [0, 0, 0, 1])
    for _ in range(5):
        window_app.sync(None)
        time.sleep(PAUSE)
    # The middle of the 1280 x 720 window: straight down the camera's -z.
    x11.move_pointer(640, 360)
    x11.click()
    assert sync_until(window_app, lambda: window_app.input.is_mouse_just_pressed("left"))
    ray = window_app.input.mouse_ray()
    assert ray[:3] == pytest.approx([0.5, -0.25, 3.0], abs=1e-3)
    assert ray[3:] == pytest.approx([0.0, 0.0, -1.0], abs=1e-3)
    # Right of the middle the ray leans to +x, level in y.
    x11.move_pointer(960, 360)
    x11.click()
    assert sync_until(window_app, lambda: window_app.input.is_mouse_just_pressed("left"))
    ray = window_app.input.mouse_ray()
    assert ray[3] > 0.1
    assert ray[4] == pytest.approx(0.0, abs=1e-3)


GUIDE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "python.md"
# The title bar's close button: the rightmost 48 points of the 34-point strip along the window's top.
CLOSE_BUTTON = (1280 - 24, 17)
EXIT_GUARD = 120.0


def guide_loop():
    """The guide's windowed loop of buttons and gizmos, as written."""
    text = GUIDE.read_text()
    start = text.index("```py\n", text.index("### Buttons, toggles and gizmos")) + len("```py\n")
    return text[start:text.index("```", start)]


def test_the_close_button_ends_the_guides_loop_cleanly(x_display, x11, tmp_path):
    env = {name: os.environ[name] for name in ("DISPLAY", *SANITIZER_VARIABLES) if name in os.environ}
    env["PYTHONPATH"] = ":".join(p for p in sys.path if p)
    env["XDG_DATA_HOME"] = str(tmp_path)
    process = subprocess.Popen([sys.executable, "-c", guide_loop() + "print('ended')\n"], cwd=tmp_path, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + EXIT_GUARD
    while x11.find_window("VorrikRender") is None:
        if process.poll() is not None or time.monotonic() > deadline:
            process.kill()
            pytest.fail(f"no window: {process.communicate()}")
        time.sleep(PAUSE)
    # The window draws continuously: the hover, the press and the release land in frames of their own.
    while not x11.capture(1, 1, 640, 360).any() and time.monotonic() < deadline:
        time.sleep(PAUSE)
    for down in (True, False):
        x11.move_pointer(*CLOSE_BUTTON)
        time.sleep(0.3)
        x11.button(down)
        time.sleep(0.3)
    try:
        out, err = process.communicate(timeout=EXIT_GUARD)
    except subprocess.TimeoutExpired:
        process.kill()
        pytest.fail("the close button left the window open")
    assert process.returncode == 0 and "Traceback" not in err, err
    assert out.strip().endswith("ended")
