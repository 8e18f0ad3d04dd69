"""Buttons and toggles added from Python, drawn in the render window's "Scenes" tab and clicked there with XTest
under this process's X server; their callbacks run at the next `sync`."""

import time

import numpy as np
import pytest

import rararerud.render as render
from scene_files import free_box

WIDTH, HEIGHT = 1280, 720
SYNCS = 400
PAUSE = 0.01  # between syncs and captures: the service runs its frames meanwhile
# Syncs in a row with one picture before the window counts as still. A sync waits while two are queued and the
# service takes one a frame, so these span at least six frames: what an earlier sync sent has been drawn.
SETTLED = 8
CLICK_HOLD = 0.3  # seconds each button state of a double click lasts: several frames
REST = (1900, 1060)  # off the window: the pointer hovers nothing there


@pytest.fixture
def window_app(x_display, tmp_path, monkeypatch):
    # The desktop identity goes into the test's own directory.
    monkeypatch.setenv("XDG_DATA_HOME", str(tmp_path))
    app = render.RenderApp()
    app.launch(free_box())
    app.opt.set_left_panel_vis(True)
    yield app
    app.close()


class Window:
    """The render window on screen: where a new control was drawn, found as the pixels that adding it changed, and
    clicks on a control that wait, frame by frame, for the control to show each step."""

    def __init__(self, app, x11):
        self.app = app
        self.x11 = x11
        x11.move_pointer(*REST)

    def capture(self):
        return self.x11.capture(WIDTH, HEIGHT)

    def still(self):
        """Syncs until the window shows one picture `SETTLED` syncs in a row; that picture."""
        last, alike = None, 0
        for _ in range(SYNCS):
            self.app.sync(None)
            time.sleep(PAUSE)
            shot = self.capture()
            alike = alike + 1 if last is not None and np.array_equal(shot, last) else 0
            if alike >= SETTLED:
                return shot
            last = shot
        pytest.fail("the window never came to rest")

    def add(self, make):
        """Calls `make()`, which adds one control, and syncs until it shows; its id and its region (left, top, right,
        bottom) on screen."""
        before = self.still()
        ctrl_id = make()
        after = self.still()
        ys, xs = np.nonzero((after != before).any(axis=-1))
        assert len(xs), "the control never showed"
        return ctrl_id, (int(xs.min()), int(ys.min()), int(xs.max()) + 1, int(ys.max()) + 1)

    def changes(self, region, step):
        """Runs `step()` and waits, without a sync, until the region's pixels change."""
        left, top, right, bottom = region
        before = self.capture()[top:bottom, left:right]
        step()
        for _ in range(SYNCS):
            time.sleep(PAUSE)
            if not np.array_equal(self.capture()[top:bottom, left:right], before):
                return
        pytest.fail(f"the control at {region} did not answer the pointer")

    def hover(self, region):
        """Moves the pointer onto the control's middle until the control shows it hovered."""
        left, top, right, bottom = region
        self.changes(region, lambda: self.x11.move_pointer((left + right) // 2, (top + bottom) // 2))

    def press(self):
        """Presses the left button and syncs until the window reported it: a frame has seen it."""
        self.x11.button(True)
        for _ in range(SYNCS):
            self.app.sync(None)
            time.sleep(PAUSE)
            if self.app.input.is_mouse_just_pressed("left"):
                return
        pytest.fail("the window never reported the pressed button")

    def leave(self, region, idle):
        """Moves the pointer off the control and waits, without a sync, until the control shows `idle`, its look
        without the pointer: the frames have then taken every pointer event sent before, which reach them in order."""
        left, top, right, bottom = region
        self.x11.move_pointer(*REST)
        for _ in range(SYNCS):
            if np.array_equal(self.capture()[top:bottom, left:right], idle):
                return
            time.sleep(PAUSE)
        pytest.fail(f"the control at {region} never showed its idle look again")

    def release(self, region):
        """Releases the button on the control, syncs while frames see it there, then takes the pointer away."""
        self.x11.button(False)
        self.syncs(SETTLED)
        self.changes(region, lambda: self.x11.move_pointer(*REST))

    def click(self, region):
        self.hover(region)
        self.press()
        self.release(region)

    def syncs(self, count=SETTLED):
        for _ in range(count):
            self.app.sync(None)
            time.sleep(PAUSE)


def test_a_button_shows_in_the_scenes_tab_and_a_click_calls_back_once(window_app, x11):
    window = Window(window_app, x11)
    calls = []
    _, button = window.add(lambda: window_app.ui.add_button("Count", lambda: calls.append("click")))
    left, top, right, bottom = button
    assert right <= WIDTH // 2 and top > 0, f"the button at {button} lies outside the window's left column"
    assert 0 < right - left < WIDTH // 4 and 0 < bottom - top < HEIGHT // 10, f"{button} is no single button"

    window.hover(button)
    window.press()
    assert calls == [], "a pressed button is not clicked yet"
    window.release(button)
    assert calls == ["click"]
    window.syncs()
    assert calls == ["click"], "a click is reported once"
    window.click(button)
    assert calls == ["click", "click"]


def test_two_clicks_between_syncs_call_back_once(window_app, x11):
    window = Window(window_app, x11)
    calls = []
    _, button = window.add(lambda: window_app.ui.add_button("Twice", lambda: calls.append("click")))
    left, top, right, bottom = button
    idle = window.capture()[top:bottom, left:right]
    window.hover(button)
    # Frames run meanwhile, no sync: a slow machine may merge the clicks, which never makes two calls. Both clicks
    # have reached the frames before the first sync, however slow they are.
    for down in (True, False, True, False):
        x11.button(down)
        time.sleep(CLICK_HOLD)
    window.leave(button, idle)
    for _ in range(SYNCS):
        window.syncs(1)
        if calls:
            break
    window.syncs()
    assert calls == ["click"]


def test_a_clicked_toggle_flips_on_screen_and_its_callback_gets_the_new_state(window_app, x11):
    window = Window(window_app, x11)
    states = []
    _, toggle = window.add(lambda: window_app.ui.add_toggle("Light", True, states.append))
    left, top, right, bottom = toggle
    checked = window.still()[top:bottom, left:right]
    window.click(toggle)
    assert states == [False]
    assert not np.array_equal(window.still()[top:bottom, left:right], checked), "the toggle shows no change"
    window.click(toggle)
    assert states == [False, True]
    assert np.array_equal(window.still()[top:bottom, left:right], checked)


def test_each_control_calls_its_own_callback(window_app, x11):
    window = Window(window_app, x11)
    calls = []
    added = [window.add(make) for make in (
        lambda: window_app.ui.add_button("First", lambda: calls.append("first")),
        lambda: window_app.ui.add_toggle("Second", False, lambda on: calls.append(("second", on))),
        lambda: window_app.ui.add_button("Third", lambda: calls.append("third")),
    )]
    assert [ctrl_id for ctrl_id, _ in added] == [0, 1, 2]
    first, second, third = (region for _, region in added)
    assert first[3] <= second[1] and second[3] <= third[1], "the controls are drawn in the order they were added"

    for region, expected in ((third, "third"), (first, "first"), (second, ("second", True))):
        window.click(region)
        assert calls[-1:] == [expected]
    assert calls == ["third", "first", ("second", True)]


def test_a_raising_callback_makes_the_sync_raise_it_once(window_app, x11):
    window = Window(window_app, x11)
    _, button = window.add(lambda: window_app.ui.add_button("Fail", lambda: {}["from the callback"]))
    window.hover(button)
    window.press()
    with pytest.raises(KeyError, match="from the callback"):
        window.release(button)
    window.syncs()
