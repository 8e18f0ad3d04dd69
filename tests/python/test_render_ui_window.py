"""Buttons and toggles added from Python in a windowed `RenderApp`'s "Scenes" view, clicked through XTest."""

import time

import numpy as np
import pytest

import rararerud.render as render
from scene_files import free_box
from x11_client import X11Client

SYNCS = 400
PAUSE = 0.01  # between syncs: the service runs its frames meanwhile
WIDTH, HEIGHT = 1280, 720


@pytest.fixture
def x11(x_display):
    client = X11Client(x_display.name)
    yield client
    client.close()


@pytest.fixture
def window_app(x_display, x11, tmp_path, monkeypatch):
    # The desktop identity goes into the test's own directory.
    monkeypatch.setenv("XDG_DATA_HOME", str(tmp_path))
    app = render.RenderApp()
    app.opt.set_left_panel_vis(True)
    app.launch(free_box())
    for _ in range(SYNCS):
        app.sync(None)
        time.sleep(PAUSE)
        if x11.find_window("VorrikRender") is not None:
            break
    # Away from the controls: nothing is hovered.
    x11.move_pointer(WIDTH - 10, HEIGHT - 10)
    yield app
    app.close()


def settle(app, frames=30):
    for _ in range(frames):
        app.sync(None)
        time.sleep(PAUSE)


def appeared(app, x11, add):
    """Adds a control with `add` and returns the bounding box (x0, y0, x1, y1) of what changed in the window."""
    settle(app)
    before = x11.capture(WIDTH, HEIGHT).astype(int)
    add()
    settle(app)
    after = x11.capture(WIDTH, HEIGHT).astype(int)
    ys, xs = np.nonzero(np.abs(after - before).max(axis=2) > 40)
    assert len(xs) > 0, "the control appears in the window"
    return xs.min(), ys.min(), xs.max(), ys.max()


def click_at(app, x11, box, times=1):
    x, y = (box[0] + box[2]) // 2, (box[1] + box[3]) // 2
    x11.move_pointer(int(x), int(y))
    for _ in range(5):
        time.sleep(PAUSE * 5)
    for _ in range(times):
        x11.button(True)
        time.sleep(0.1)
        x11.button(False)
        time.sleep(0.1)


def test_a_button_in_the_scenes_view_calls_its_callback_once_at_the_next_sync(window_app, x11):
    clicks = []
    ids = []
    box = appeared(window_app, x11, lambda: ids.append(window_app.ui.add_button("Reset worlds", lambda: clicks.append(1))))
    assert box[0] < WIDTH // 2, "the control sits in the left column"
    # Two clicks between syncs call it once.
    click_at(window_app, x11, box, times=2)
    window_app.sync(None)
    assert clicks == [1]
    assert window_app.input.is_ctrl_clicked(ids[0])
    settle(window_app, 5)
    assert clicks == [1]


def test_a_toggle_reports_its_new_state(window_app, x11):
    states = []
    box = appeared(window_app, x11, lambda: window_app.ui.add_toggle("Show", True, states.append))
    click_at(window_app, x11, box)
    for _ in range(SYNCS):
        window_app.sync(None)
        time.sleep(PAUSE)
        if states:
            break
    assert states == [False]


def test_a_raising_callback_makes_sync_raise(window_app, x11):
    def fail():
        raise RuntimeError("callback failed")

    box = appeared(window_app, x11, lambda: window_app.ui.add_button("Fail", fail))
    click_at(window_app, x11, box)
    with pytest.raises(RuntimeError, match="callback failed"):
        for _ in range(SYNCS):
            window_app.sync(None)
            time.sleep(PAUSE)
    window_app.sync(None)
