"""`rararerud.viewer.launch`: its argument errors in this process, and its window in a subprocess on this test
process's own X server (the call blocks its thread until the window closes)."""

import os
import re
import signal
import subprocess
import sys
import textwrap
import time
from pathlib import Path

import numpy as np
import pytest

import rararerud
import rararerud.viewer as viewer
from x11_client import X11Client

PENDULUM = Path(__file__).parent / "scenes" / "viewer_pendulum.xml"
TITLE = "Vorrik Sim 0.10.0"
WIDTH, HEIGHT = 1280, 720
# Hang guards, never timing assertions.
OPEN_GUARD = 120.0
EXIT_GUARD = 60.0
POLL = 0.05
# The viewport of the interactive workspace, below its toolbar strip and right of the HUD's text (which changes
# every frame).
VIEWPORT = (slice(110, 370), slice(200, 660))
# The HUD's text (left, top, width, height): the step count in it changes with every frame while playing.
HUD = (70, 265, 120, 80)


def red_pixels_mask(screen):
    """Where the pendulum's red bob is."""
    return (screen[..., 0] > 150) & (screen[..., 1] < 100) & (screen[..., 2] < 100)


def red_pixels(screen):
    return int(red_pixels_mask(screen).sum())


def pendulum():
    return rararerud._load_model_from_mjcf_urdf_file(str(PENDULUM))


@pytest.fixture(scope="module")
def x11(x_display):
    # One connection for the whole module: the server resets whenever its last client leaves, and a reset between
    # two viewers can take the server down.
    client = X11Client(x_display.name)
    yield client
    client.close()


class Viewer:
    """`code` run in a new interpreter on the test's display, from `directory`; the pendulum's path is `PENDULUM`."""

    def __init__(self, code, directory):
        env = {name: os.environ[name] for name in ("DISPLAY", "LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS") if name in os.environ}
        env["PYTHONPATH"] = ":".join(p for p in sys.path if p)
        # The desktop identity goes into the test's own directory.
        env["XDG_DATA_HOME"] = str(directory)
        prelude = f"import rararerud, rararerud.viewer as viewer\nPENDULUM = {str(PENDULUM)!r}\n"
        self.process = subprocess.Popen([sys.executable, "-c", prelude + textwrap.dedent(code)], cwd=directory, env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def window(self, x11):
        deadline = time.monotonic() + OPEN_GUARD
        while time.monotonic() < deadline:
            window = x11.find_window(TITLE)
            if window is not None:
                return window
            if self.process.poll() is not None:
                pytest.fail(f"the viewer ended before its window opened: {self.process.communicate()}")
            time.sleep(POLL)
        self.process.kill()
        pytest.fail("no viewer window appeared")

    def screen_until(self, x11, seen):
        """Root captures, the pointer nudged so the window draws, until `seen(capture)`; the last capture."""
        deadline = time.monotonic() + OPEN_GUARD
        step = 0
        while True:
            step += 1
            x11.move_pointer(WIDTH - 20 - step % 2, HEIGHT - 20)
            time.sleep(POLL)
            screen = x11.capture(WIDTH, HEIGHT)
            if seen(screen) or time.monotonic() > deadline:
                return screen

    def close(self, x11, window):
        x11.request_close(window)
        try:
            out, err = self.process.communicate(timeout=EXIT_GUARD)
        except subprocess.TimeoutExpired:
            self.process.kill()
            pytest.fail("the viewer did not close on the close request")
        return self.process.returncode, out, err


# ---- arguments refused before any window ----

def test_argument_errors_come_before_the_window_and_leave_the_interrupt_handler_in_place():
    model = pendulum()
    cases = [
        (dict(model=model, data=rararerud.SceneData(model, (4,))), viewer.ViewerInvalidArgumentError,
         "Interactive viewer does not support multiple Data instances. Got 4 instances, expected 1"),
        (dict(model=model, data=np.zeros(3)), viewer.ViewerInvalidArgumentError,
         "Unsupported data type: expected SceneData, got ndarray"),
        (dict(model=model, data=rararerud.SceneData(model, (4,))[np.array([False, True, True, False])]), viewer.ViewerInvalidArgumentError,
         "Interactive viewer does not support multiple Data instances. Got 2 instances, expected 1"),
        (dict(model="pendulum"), TypeError, "model"),
        (dict(play=1), TypeError, "play"),
        (dict(play="yes"), TypeError, "play"),
    ]
    before = signal.getsignal(signal.SIGINT)
    for arguments, error, text in cases:
        with pytest.raises(error) as raised:
            viewer.launch(**arguments)
        assert text in str(raised.value), arguments
        assert signal.getsignal(signal.SIGINT) is before, arguments
    assert issubclass(viewer.ViewerInvalidArgumentError, viewer.ViewerError)
    assert issubclass(viewer.ViewerLaunchError, viewer.ViewerError)


def test_the_submodule_lists_launch_before_its_exception_classes():
    names = [name for name in vars(viewer) if not name.startswith("__")]
    assert names == ["launch", "ViewerError", "ViewerLaunchError", "ViewerInvalidArgumentError"]
    assert viewer.launch.__text_signature__ == "(model=None, data=None, callback=None, play=False)"


# ---- the window, one subprocess per row ----

def test_launch_without_arguments_opens_a_window_and_returns_none_on_close(x11, tmp_path):
    run = Viewer("print('returned', viewer.launch())", tmp_path)
    window = run.window(x11)
    code, out, err = run.close(x11, window)
    assert code == 0, err
    assert out.strip().endswith("returned None")


def test_a_model_shows_in_the_viewport_and_the_callers_data_and_interrupt_handler_come_back(x11, tmp_path):
    empty = Viewer("viewer.launch()", tmp_path)
    window = empty.window(x11)
    time.sleep(1.0)
    bare = empty.screen_until(x11, lambda screen: screen.any())
    assert empty.close(x11, window)[0] == 0

    # The first world of a batch of four, turned to 60 degrees; the ndarray-free call with the state.
    # A runner started in the background without job control hands on an
    # ignored Ctrl+C; an interactive interpreter has Python's own handler.
    run = Viewer("""
        import signal
        import numpy as np
        signal.signal(signal.SIGINT, signal.default_int_handler)
        model = rararerud._load_model_from_mjcf_urdf_file(PENDULUM)
        data = rararerud.SceneData(model, (4,))
        model.joints[0].set_dof_pos(data, np.full((4, 1), 1.0472, np.float32))
        before = np.array(model.joints[0].get_dof_pos(data))
        viewer.launch(model, data[0], play=True)
        after = np.array(model.joints[0].get_dof_pos(data))
        print("unchanged", bool((before == after).all()))
        print("handler", signal.getsignal(signal.SIGINT) is signal.default_int_handler)
        try:
            signal.raise_signal(signal.SIGINT)
            print("no interrupt")
        except KeyboardInterrupt:
            print("interrupted")
    """, tmp_path)
    window = run.window(x11)
    region = VIEWPORT
    shown = run.screen_until(x11, lambda screen: red_pixels(screen[region]) > 200)
    code, out, err = run.close(x11, window)
    assert code == 0, err
    assert (shown[region] != bare[region]).any(axis=-1).sum() > 200, "the viewport looks as it does without a model"
    assert red_pixels(shown[region]) > 200 and red_pixels(bare) == 0
    assert out.split() [-5:] == ["unchanged", "True", "handler", "True", "interrupted"], out


def bright(screen, threshold=180):
    return (screen[..., :3] > threshold).all(axis=-1)


def test_the_whole_editor_shows_its_title_toolbar_tabs_and_the_lit_model(x11, tmp_path):
    run = Viewer("""
        import numpy as np
        model = rararerud._load_model_from_mjcf_urdf_file(PENDULUM)
        data = rararerud.SceneData(model)
        model.joints[0].set_dof_pos(data, np.full((1,), -0.5, np.float32))
        viewer.launch(model, data)
    """, tmp_path)
    window = run.window(x11)
    screen = run.screen_until(x11, lambda screen: red_pixels(screen[VIEWPORT]) > 200)
    run.close(x11, window)
    rgb = screen[..., :3].astype(int)
    # A dark window: the 3-D view's clear colour and grey panels, no light frame anywhere.
    assert np.median(rgb) < 40, "the window is not dark"
    # The title bar: our own, one grey strip across the top holding the title text in its middle.
    title = rgb[4:28]
    assert np.ptp(title[:, 100:300], axis=(0, 1)).max() <= 4, "the title bar's left part is not one grey"
    assert bright(screen[4:28, 400:880]).sum() > 200, "no title text"
    assert bright(screen[4:28, 1150:1270]).sum() > 20, "no window buttons"
    # The toolbar along the left edge: the playing state's blue button and the icons of the others.
    play = rgb[45:125, 4:52]
    assert ((play[..., 2] > 150) & (play[..., 0] < 100)).sum() > 500, "the play button is not lit"
    assert bright(screen[135:350, 4:52]).sum() > 100, "no toolbar icons below play and pause"
    # Tab strips: the viewport's, the Log's and the two panel groups' on the right, each with its titles.
    for rows, columns, what in (((40, 57), (60, 120), "Viewport"), ((383, 400), (60, 170), "Log and Files"),
                                ((40, 57), (675, 1160), "Joint to Contacts"), ((383, 400), (675, 1200), "Actuator to Metrics")):
        assert bright(screen[rows[0]:rows[1], columns[0]:columns[1]], 150).sum() > 40, what
    # The model lit in the viewport: a red bob shaded from a highlight to a darker rim, on the dark clear colour.
    bob = rgb[VIEWPORT][red_pixels_mask(screen[VIEWPORT])]
    assert len(bob) > 200
    assert bob[:, 0].max() - bob[:, 0].min() > 40, "the bob is one flat colour: not lit"
    assert np.median(rgb[VIEWPORT]) < 30, "the viewport's background is not the dark clear colour"


PANDA = "/work/shared/data/robots/robots/panda_description/urdf/panda.urdf"


def test_a_robot_without_lights_is_drawn_shaded_not_white(x11, tmp_path):
    run = Viewer(f"""
        model = rararerud._load_model_from_mjcf_urdf_file({PANDA!r})
        viewer.launch(model)
    """, tmp_path)
    window = run.window(x11)
    screen = run.screen_until(x11, lambda screen: (screen[VIEWPORT][..., :3].max(axis=-1) > 100).sum() > 500)
    run.close(x11, window)
    values = screen[VIEWPORT][..., :3].astype(int).max(axis=-1)
    # The arm: what stands out of the dark clear colour.
    arm = values[values > 40]
    assert arm.size > 500
    assert arm.max() - arm.min() >= 60, (arm.min(), arm.max())
    assert (arm == 255).mean() < 0.05, (arm == 255).mean()


def test_a_single_world_without_a_model_is_ignored(x11, tmp_path):
    run = Viewer("""
        import numpy as np
        print('returned', viewer.launch(data=np.zeros(3)))
    """, tmp_path)
    window = run.window(x11)
    code, out, err = run.close(x11, window)
    assert code == 0, err
    assert out.strip().endswith("returned None")


@pytest.mark.alone
def test_ctrl_c_while_the_window_is_open_ends_the_process_by_the_default_action(x11, tmp_path):
    run = Viewer("""
        import signal
        signal.signal(signal.SIGINT, signal.default_int_handler)
        viewer.launch(rararerud._load_model_from_mjcf_urdf_file(PENDULUM))
    """, tmp_path)
    run.window(x11)
    run.process.send_signal(signal.SIGINT)
    try:
        run.process.communicate(timeout=EXIT_GUARD)
    except subprocess.TimeoutExpired:
        run.process.kill()
        pytest.fail("SIGINT did not end the viewer")
    assert run.process.returncode == -signal.SIGINT
    assert x11.find_window(TITLE) is None


# A still, anti-aliased picture: each frame blends a differently jittered sample into the history, so after the
# first frame its edges settle over some 150 frames (by up to 140 levels), then cycle with the jitter within a
# few levels.
SETTLED_LEVELS = 8
SETTLE_SPAN = 32


def settles(region):
    """A `Viewer.screen_until` test: `region` changed by at most SETTLED_LEVELS over the last SETTLE_SPAN captures
    (each after a pointer move, a frame of a paused window)."""
    recent = []

    def seen(screen):
        recent.append(screen[region].astype(int))
        return len(recent) > SETTLE_SPAN and np.abs(recent[-1] - recent.pop(0)).max() <= SETTLED_LEVELS

    return seen


def bob_centre(screen):
    """The red bob's centre (row, column) in pixels of `screen`."""
    rows, columns = np.nonzero(red_pixels_mask(screen))
    return np.array([rows.mean(), columns.mean()])


def test_paused_the_bob_stays_until_the_step_control_is_pressed(x11, tmp_path):
    # Swinging, so that each step moves the bob by a few pixels.
    run = Viewer("""
        import numpy as np
        model = rararerud._load_model_from_mjcf_urdf_file(PENDULUM)
        data = rararerud.SceneData(model)
        model.joints[0].set_dof_pos(data, np.full((1,), -0.5, np.float32))
        model.joints[0].set_dof_vel(data, np.full((1,), 5.0, np.float32))
        viewer.launch(model, data)
    """, tmp_path)
    window = run.window(x11)
    region = VIEWPORT
    first = run.screen_until(x11, lambda screen: red_pixels(screen[region]) > 200)
    assert red_pixels(first[region]) > 200, "the bob is not in the viewport"
    settled = run.screen_until(x11, settles(region))
    # Thirty pointer moves, each a frame of the paused window.
    for step in range(30):
        x11.move_pointer(WIDTH - 30, HEIGHT - 30 - step % 2)
        time.sleep(POLL)
    later = x11.capture(WIDTH, HEIGHT)
    assert np.abs(later[region].astype(int) - settled[region]).max() <= SETTLED_LEVELS, "the paused picture changed"
    assert np.abs(bob_centre(later[region]) - bob_centre(settled[region])).max() < 0.05, "the paused bob moved"
    # The editor toolbar's step button, third from the top of the strip at the window's left edge.
    for press in range(3):
        # A paused window draws on input only: every change comes with a pointer move, so the GUI sees the
        # hover, the press and the release in frames of their own.
        for down in (True, False):
            x11.move_pointer(28, 152 + press % 2)
            time.sleep(0.1)
            x11.button(down)
            time.sleep(0.1)
            x11.move_pointer(28, 153 - press % 2)
            time.sleep(0.1)
    stepped = run.screen_until(x11, lambda screen: np.abs(bob_centre(screen[region]) - bob_centre(later[region])).max() > 3.0)
    run.close(x11, window)
    assert np.abs(bob_centre(stepped[region]) - bob_centre(later[region])).max() > 3.0, "three steps left the bob where it was"


OVERLAY_POINTS = [(y, x) for y in (150, 360, 650) for x in (200, 640, 1100)]


def tinted(pixel):
    return int(pixel[2]) - int(pixel[0]) >= 5


def overlay_covers(screen):
    """The loading overlay's blue-black tint over the whole window: sample points from corner to corner."""
    return all(tinted(screen[y, x]) for y, x in OVERLAY_POINTS)


def overlay_shown(x11):
    """`overlay_covers` read from the sample points alone: quick enough to catch an overlay that lasts a few frames."""
    return all(tinted(x11.capture(1, 1, x, y)[0, 0]) for y, x in OVERLAY_POINTS)


def frames_drawn(x11, count):
    """Returns once the HUD has shown `count` new pictures: the window has drawn that many frames since the call."""
    left, top, width, height = HUD
    last = x11.capture(width, height, left, top)
    deadline = time.monotonic() + OPEN_GUARD
    while count > 0:
        if time.monotonic() > deadline:
            pytest.fail("the viewer stopped drawing frames")
        time.sleep(POLL / 5)
        shown = x11.capture(width, height, left, top)
        if not np.array_equal(shown, last):
            last = shown
            count -= 1


# The panel under the viewport (left, top, width, height): the Log's lines, or the Files tab's rows.
PANEL = (60, 440, 400, 120)


def click(x11, at):
    """Moves the pointer to `at` and presses the left button, each seen by two frames, then releases it."""
    x11.move_pointer(*at)
    frames_drawn(x11, 2)
    x11.button(True)
    frames_drawn(x11, 2)
    x11.button(False)


def blue_pixels(screen):
    return int(((screen[..., 2] > 150) & (screen[..., 0] < 100) & (screen[..., 1] < 100)).sum())


def test_a_scene_file_opened_from_the_files_panel_replaces_the_scene_behind_the_loading_overlay(x11, tmp_path):
    (tmp_path / "assets").mkdir()
    (tmp_path / "assets" / "blue.xml").write_text(PENDULUM.read_text().replace('rgba="1 0.2 0.2 1"', 'rgba="0.2 0.2 1 1"'))
    run = Viewer("viewer.launch(rararerud._load_model_from_mjcf_urdf_file(PENDULUM), play=True)", tmp_path)
    window = run.window(x11)
    region = VIEWPORT
    assert red_pixels(run.screen_until(x11, lambda screen: red_pixels(screen[region]) > 200)[region]) > 200
    assert not overlay_covers(x11.capture(WIDTH, HEIGHT))
    # The Files tab beside the Log under the viewport, then the panel's rows: "..", the assets folder, then its file.
    # Each step waits for frames drawn after it: the GUI reads the pointer once a frame, so a press and a move in one
    # frame would drag the tab instead of clicking it. The tab is clicked until its panel shows, which a loaded
    # machine may take more than one click for; the release on the file is not waited on, since the frames after it
    # may be the overlay's only ones.
    left, top, width, height = PANEL
    log_panel = x11.capture(width, height, left, top)
    deadline = time.monotonic() + OPEN_GUARD
    while np.array_equal(x11.capture(width, height, left, top), log_panel):
        assert time.monotonic() < deadline, "the Files tab never opened"
        click(x11, (140, 391))
        frames_drawn(x11, 2)
    click(x11, (80, 467))
    # The overlay may last only one frame: its sample points are polled from the release on, and the (slow) whole
    # captures wait until it has gone.
    seen_overlay = False
    screen = None
    deadline = time.monotonic() + OPEN_GUARD
    while time.monotonic() < deadline:
        seen_overlay |= overlay_shown(x11)
        if seen_overlay and not overlay_shown(x11):
            screen = x11.capture(WIDTH, HEIGHT)
            if blue_pixels(screen[region]) > 200 and not overlay_covers(screen):
                break
    code, out, err = run.close(x11, window)
    assert code == 0, err
    assert seen_overlay, "no loading overlay between the scenes"
    assert screen is not None and blue_pixels(screen[region]) > 200 and red_pixels(screen[region]) == 0, "the file's scene did not replace the model"


# The title bar's close button: the rightmost 48 points of the 34-point strip along the window's top.
CLOSE_BUTTON = (WIDTH - 24, 17)


def press_close_button(x11):
    """A click on the close button."""
    press_at(x11, *CLOSE_BUTTON)


def press_at(x11, x, y):
    """A click at (x, y), the hover, the press and the release each with a pointer move of its own, so that a window
    drawing on input alone sees them in frames of their own."""
    for down in (True, False):
        x11.move_pointer(x, y)
        time.sleep(0.2)
        x11.button(down)
        time.sleep(0.2)
        x11.move_pointer(x - 1, y)
        time.sleep(0.2)


@pytest.mark.parametrize("play", [False, True])
def test_the_title_bars_close_button_closes_the_window_and_launch_returns(x11, tmp_path, play):
    run = Viewer(f"print('returned', viewer.launch(rararerud._load_model_from_mjcf_urdf_file(PENDULUM), play={play}))",
                 tmp_path)
    run.window(x11)
    run.screen_until(x11, lambda screen: red_pixels(screen[VIEWPORT]) > 200)
    press_close_button(x11)
    try:
        out, err = run.process.communicate(timeout=EXIT_GUARD)
    except subprocess.TimeoutExpired:
        run.process.kill()
        pytest.fail("the close button left the window open")
    assert run.process.returncode == 0, err
    assert out.strip().endswith("returned None")
    assert x11.find_window(TITLE) is None


HUMANOID = "/work/shared/data/mjcf/humanoid_resting.xml"


def wait_for_file(run, path):
    """The text of `path` once the viewer's callback has written it."""
    deadline = time.monotonic() + OPEN_GUARD
    while not path.exists() or not path.read_text().endswith("\n"):
        if run.process.poll() is not None:
            pytest.fail(f"the viewer ended early: {run.process.communicate()}")
        if time.monotonic() > deadline:
            run.process.kill()
            pytest.fail(f"the callback did not write {path.name}")
        time.sleep(POLL)
    return path.read_text()


def test_a_pd_callback_holds_the_humanoids_elbow_while_the_viewer_plays(x11, tmp_path):
    run = Viewer(f"""
        model = rararerud._load_model_from_mjcf_urdf_file({HUMANOID!r})
        data = rararerud.SceneData(model)
        elbow = model.get_joint("right_elbow")
        motor = model.actuator_names.index("right_elbow")
        steps = []

        def hold(model, world):
            assert world is not data
            ctrls = world.actuator_ctrls
            ctrls[motor] = 10.0 * (0.5 - elbow.get_dof_pos(world)[0]) - 0.2 * elbow.get_dof_vel(world)[0]
            world.actuator_ctrls = ctrls
            steps.append(elbow.get_dof_pos(world)[0])
            if len(steps) == 400:  # 2 s of simulated time
                with open("held.txt", "w") as out:
                    out.write(f"{{abs(steps[-1] - 0.5)}}\\n")

        viewer.launch(model, data, hold, play=True)
        print("caller's elbow", elbow.get_dof_pos(data)[0])
    """, tmp_path)
    window = run.window(x11)
    error = float(wait_for_file(run, tmp_path / "held.txt"))
    code, out, err = run.close(x11, window)
    assert code == 0, err
    assert error < 0.05
    assert out.split()[-1] == "0.0", out


def test_a_raising_callback_pauses_the_viewer_and_launch_raises_it_on_close(x11, tmp_path):
    run = Viewer("""
        model = rararerud._load_model_from_mjcf_urdf_file(PENDULUM)
        calls = []

        def fail_at_ten(model, data):
            calls.append(1)
            if len(calls) == 10:
                with open("raised.txt", "w") as out:
                    out.write("raised\\n")
                raise ValueError("stop here")

        try:
            viewer.launch(model, callback=fail_at_ten, play=True)
        except ValueError as raised:
            print("raised", raised, "after", len(calls))
    """, tmp_path)
    window = run.window(x11)
    wait_for_file(run, tmp_path / "raised.txt")
    # Frames of the window after the raise: a playing simulation would call the callback again in each.
    for step in range(20):
        x11.move_pointer(WIDTH - 30, HEIGHT - 30 - step % 2)
        time.sleep(POLL)
    code, out, err = run.close(x11, window)
    assert code == 0, err
    assert out.strip().endswith("raised stop here after 10"), out
    assert "stop here" in err


STIFF_ARM = """<mujoco>
  <option timestep="0.005"/>
  <worldbody>
    <body name="arm"><joint name="hinge" type="hinge" axis="0 1 0"/>
      <geom type="sphere" size="0.1" pos="0 0 -0.6" mass="1"/></body>
  </worldbody>
  <actuator><motor name="drive" joint="hinge"/></actuator>
</mujoco>"""


def active_title(screen):
    """The title bar of the focused GUI window: Dear ImGui's dark style's (41, 74, 122)."""
    rgb = screen[..., :3].astype(int)
    return (np.abs(rgb - np.array([41, 74, 122])) <= 3).all(axis=-1)


def test_a_controller_too_stiff_for_the_step_stops_the_viewer_and_launch_raises_why(x11, tmp_path):
    (tmp_path / "stiff.xml").write_text(STIFF_ARM)
    run = Viewer("""
        calls = []

        def too_stiff(model, data):
            calls.append(1)
            # 10^6 N·m/rad on 0.36 kg·m² needs dt < 0.0012 s; the step is 0.005 s.
            # Held within float32, as a control past it is refused: the step
            # still fails once the force overflows.
            data.actuator_ctrls = [max(-3.4e38, min(3.4e38, 1e6 * (0.5 - float(data.dof_pos[0]))))]
            with open("calls.txt", "w") as out:
                out.write(f"{len(calls)}\\n")

        try:
            viewer.launch(rararerud._load_model_from_mjcf_urdf_file("stiff.xml"), callback=too_stiff, play=True)
        except RuntimeError as raised:
            print("raised", raised)
    """, tmp_path)
    window = run.window(x11)
    # The calls stop once a step failed: the count stays put over frames of the window.
    calls = tmp_path / "calls.txt"
    deadline = time.monotonic() + OPEN_GUARD
    seen, still = None, 0
    while still < 40 and time.monotonic() < deadline:
        x11.move_pointer(WIDTH - 30, HEIGHT - 30 - still % 2)
        time.sleep(POLL)
        now = calls.read_text() if calls.exists() else None
        still = still + 1 if now is not None and now == seen else 0
        seen = now
    # The "Panic Analysis" window opens focused: its title bar is the GUI's active title colour.
    title = run.screen_until(x11, lambda screen: active_title(screen).sum() > 200)
    code, out, err = run.close(x11, window)
    assert code == 0, err
    rows, columns = np.nonzero(active_title(title))
    left, top, width, height = HUD
    assert columns.min() >= left + width, f"the panic window starts at x {columns.min()}, over the HUD"
    assert columns.max() - columns.min() + 1 >= 300, f"the panic window is {columns.max() - columns.min() + 1} wide"
    why = r"DOF 0 \(joint `hinge` of link `arm`\) sped up from \S+ to \S+ in \d+ steps: gains or forces too stiff"
    assert re.search(r"^raised " + why, out, re.M), out
    assert re.search(r"panic on scene update: " + why, err), err


# The toolbar's restore button, "Restore the initially loaded layout", below the groups of the left strip.
RESTORE_BUTTON = (28, 290)


def test_after_restoring_the_layout_the_viewport_shows_the_camera_again_and_zooms(x11, tmp_path):
    run = Viewer("viewer.launch(rararerud._load_model_from_mjcf_urdf_file(PENDULUM))", tmp_path)
    window = run.window(x11)
    region = VIEWPORT
    run.screen_until(x11, lambda screen: red_pixels(screen[region]) > 200)
    press_at(x11, *RESTORE_BUTTON)
    restored = run.screen_until(x11, settles(region))
    shown = red_pixels(restored[region])
    assert shown > 200, "the restored viewport shows no bob"
    # The wheel over the viewport zooms the free camera in: the bob grows in the picture.
    x11.move_pointer(360, 245)
    time.sleep(0.2)
    for _ in range(5):
        x11.click(button=4)
        time.sleep(0.1)
    zoomed = run.screen_until(x11, lambda screen: red_pixels(screen[region]) > 1.3 * shown)
    run.close(x11, window)
    assert red_pixels(zoomed[region]) > 1.3 * shown, "the restored viewport did not follow the camera"


# The humanoid as the viewer first shows it, paused: a point on its chest, one on its head and one on the floor
# beside it; the right group's tabs and the Scene Hierarchy's root row, "torso".
TORSO_AT = (335, 143)
HEAD_AT = (335, 118)
FLOOR_AT = (600, 340)
SELECTION_TAB = (770, 48)
HIERARCHY_TAB = (876, 48)
TORSO_ROW = (725, 211)
# The body of the right group's panel, below its tab strip.
RIGHT_PANEL = (slice(90, 370), slice(675, 1260))
# Captures (each after a pointer move, a frame) awaited after a click on a tab before it is clicked again.
CLICK_GUARD = 20


def green(screen):
    """The selection highlight's green (linear 0.2, 0.9, 0.3), lit or in shade."""
    rgb = screen[..., :3].astype(int)
    return (rgb[..., 1] > rgb[..., 0] + 40) & (rgb[..., 1] > rgb[..., 2] + 40)


def skin(screen):
    """The humanoid's warm orange, lit or in shade, against the blue floor."""
    rgb = screen[..., :3].astype(int)
    return (rgb[..., 0] > rgb[..., 2] + 30) & (rgb[..., 0] > rgb[..., 1])


def near(screen, at, radius=3):
    x, y = at
    return screen[y - radius:y + radius + 1, x - radius:x + radius + 1]


def press_until(run, x11, at, seen, rest=(WIDTH - 20, HEIGHT - 20), first=None):
    """Clicks at `at` until a capture shows `seen`, and returns that capture; between captures the pointer moves about
    `rest`, so that the paused window draws a frame for each. A loaded machine may draw the pointer's move to a
    viewport and the press in one frame, whose pointer claim is still the one of the frame before: a click in the
    viewport rests there, so that a second click finds the claim let go. A click that needs a tab open clicks the
    tab `first` each time, since a loaded machine may drop a click on the GUI."""
    deadline = time.monotonic() + OPEN_GUARD
    while time.monotonic() < deadline:
        if first is not None:
            press_at(x11, *first)
            for step in range(1, CLICK_GUARD // 4 + 1):
                x11.move_pointer(rest[0] - step % 2, rest[1])
                time.sleep(POLL)
        press_at(x11, *at)
        for step in range(1, CLICK_GUARD + 1):
            if time.monotonic() > deadline:
                break
            x11.move_pointer(rest[0] - step % 2, rest[1])
            time.sleep(POLL)
            screen = x11.capture(WIDTH, HEIGHT)
            if seen(screen):
                return screen
    pytest.fail(f"a click at {at} never showed its effect")


def test_a_click_on_the_humanoids_torso_selects_and_highlights_it_and_the_tree_selects_the_same_way(x11, tmp_path):
    run = Viewer(f"viewer.launch(rararerud._load_model_from_mjcf_urdf_file({HUMANOID!r}))", tmp_path)
    window = run.window(x11)
    shown = run.screen_until(x11, lambda screen: skin(near(screen, TORSO_AT)).all())
    assert skin(near(shown, TORSO_AT)).all(), "the humanoid's chest is not where the viewer shows it first"
    empty = press_until(run, x11, SELECTION_TAB, lambda screen: not np.array_equal(screen[RIGHT_PANEL], shown[RIGHT_PANEL]))
    listed = int(bright(empty[RIGHT_PANEL], 150).sum())

    # The Selection tab may follow the highlight a frame later.
    picked = press_until(run, x11, TORSO_AT, lambda screen: green(near(screen, TORSO_AT)).all() and
                         bright(screen[RIGHT_PANEL], 150).sum() > listed + 300, rest=TORSO_AT)
    chest = green(picked[VIEWPORT])
    assert not green(near(picked, HEAD_AT)).any(), "the head is highlighted with the torso"

    # The floor takes the selection: the chest's pixels lose the green, up to its edges blended with the floor.
    cleared = press_until(run, x11, FLOOR_AT, lambda screen: not green(near(screen, TORSO_AT)).any(),
                          rest=FLOOR_AT)
    assert green(cleared[VIEWPORT])[chest].mean() < 0.1

    tree = press_until(run, x11, TORSO_ROW, lambda screen: green(near(screen, TORSO_AT)).all(), first=HIERARCHY_TAB)
    assert green(tree[VIEWPORT])[chest].mean() > 0.9, "the tree's torso leaves part of the picked one unhighlighted"
    assert not green(near(tree, HEAD_AT)).any(), "the tree's torso highlights the head"
    code, _, err = run.close(x11, window)
    assert code == 0, err


# The viewport's toolbar strip spans rows 74 to 122, its buttons rows 74 to 105 (one reaches past x 335); the
# humanoid's head stands in the strip just below them, lit too brightly there to show the highlight's green, which
# shows on the head's lower part, below the strip.
HEAD_BELOW_BUTTONS = (326, 113)
HEAD_BELOW_STRIP = (328, 126)


def test_a_click_in_the_viewport_strip_just_below_its_buttons_selects_what_is_under_it(x11, tmp_path):
    run = Viewer(f"viewer.launch(rararerud._load_model_from_mjcf_urdf_file({HUMANOID!r}))", tmp_path)
    window = run.window(x11)
    shown = run.screen_until(x11, lambda screen: skin(near(screen, HEAD_BELOW_STRIP, 1)).all())
    assert skin(near(shown, HEAD_BELOW_STRIP, 1)).all(), "the humanoid's head is not where the viewer shows it first"
    assert (near(shown, HEAD_BELOW_BUTTONS, 2)[..., 0] > 200).all(), "the head does not reach into the strip"
    picked = press_until(run, x11, HEAD_BELOW_BUTTONS, lambda screen: green(near(screen, HEAD_BELOW_STRIP, 1)).all(),
                         rest=HEAD_BELOW_BUTTONS)
    assert green(near(picked, HEAD_BELOW_STRIP, 1)).all()
    code, _, err = run.close(x11, window)
    assert code == 0, err


# The Log tab under the viewport, and a point of the right upper group's tab strip past its last tab ("Contacts").
LOG_TAB = (80, 391)
RIGHT_STRIP_END = (1225, 48)
# Where a tab dropped at the end of that strip shows its title, and where the Files tab moves once the Log left.
DROPPED_TITLE = (slice(40, 57), slice(1172, 1212))
FILES_MOVED = (slice(383, 400), slice(62, 100))


def test_paused_a_tab_dropped_into_another_group_shows_there_without_pointer_motion(x11, tmp_path):
    run = Viewer("viewer.launch(rararerud._load_model_from_mjcf_urdf_file(PENDULUM))", tmp_path)
    window = run.window(x11)
    before = run.screen_until(x11, lambda screen: red_pixels(screen[VIEWPORT]) > 200)
    assert not bright(before[DROPPED_TITLE], 150).any()
    # A drag in steps, each a frame of the paused window; then the release, and no motion after it.
    x11.move_pointer(*LOG_TAB)
    time.sleep(0.2)
    x11.button(True)
    time.sleep(0.2)
    (x0, y0), (x1, y1) = LOG_TAB, RIGHT_STRIP_END
    for step in range(1, 21):
        x11.move_pointer(x0 + (x1 - x0) * step // 20, y0 + (y1 - y0) * step // 20)
        time.sleep(0.1)
    x11.button(False)
    deadline = time.monotonic() + OPEN_GUARD
    dropped = x11.capture(WIDTH, HEIGHT)
    while not (bright(dropped[DROPPED_TITLE], 150).sum() > 20 and bright(dropped[FILES_MOVED], 150).sum() > 20):
        if time.monotonic() > deadline:
            break
        time.sleep(POLL)
        dropped = x11.capture(WIDTH, HEIGHT)
    code, _, err = run.close(x11, window)
    assert code == 0, err
    assert bright(dropped[DROPPED_TITLE], 150).sum() > 20, "the dropped tab does not show in its new group"
    assert bright(dropped[FILES_MOVED], 150).sum() > 20, "the group the tab left was not redrawn"


RUNNER = Path(__file__).parent / "scenes" / "planar_runner.xml"
# The viewport's tile in the interactive workspace at 1280 x 720: right of the toolbar, below its tab bar, above the
# Log and left of the right-hand panels.
VIEWPORT_PICTURE = (slice(62, 375), slice(57, 667))


def runner_extent(screen):
    """The width and height in pixels of the runner's red in the viewport's picture; zeros without it."""
    rgb = screen[VIEWPORT_PICTURE][..., :3].astype(int)
    red = (rgb[..., 0] > 90) & (rgb[..., 0] > 2 * rgb[..., 1]) & (rgb[..., 0] > 2 * rgb[..., 2])
    if red.sum() < 20:
        return 0, 0
    rows, columns = np.nonzero(red)
    return columns.max() - columns.min() + 1, rows.max() - rows.min() + 1


def test_the_start_view_frames_a_small_robot_on_a_long_track_at_about_half_the_picture(x11, tmp_path):
    run = Viewer(f"viewer.launch(rararerud._load_model_from_mjcf_urdf_file({str(RUNNER)!r}))", tmp_path)
    window = run.window(x11)
    screen = run.screen_until(x11, lambda screen: runner_extent(screen)[0] > 0)
    code, _, err = run.close(x11, window)
    assert code == 0, err
    width, height = runner_extent(screen)
    picture_width = VIEWPORT_PICTURE[1].stop - VIEWPORT_PICTURE[1].start
    picture_height = VIEWPORT_PICTURE[0].stop - VIEWPORT_PICTURE[0].start
    print("runner", width, "of", picture_width, "wide,", height, "of", picture_height, "tall")
    assert 0.3 * picture_width < width < 0.95 * picture_width or 0.3 * picture_height < height < 0.95 * picture_height
