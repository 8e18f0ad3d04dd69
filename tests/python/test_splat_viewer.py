"""A scene's Gaussian-splat cloud in the viewer's window: the pendulum's
scene with a blue cloud placed beside the bob shows the cloud in the
viewport; the same scene without it shows none; hiding the cloud's geometry
group in the Scenes panel takes the cloud away and leaves the bob."""

import time

import numpy as np

from test_gs_ibl_baker import write_splats
from test_viewer_launch import HEIGHT, OPEN_GUARD, VIEWPORT, WIDTH, Viewer, click, frames_drawn, red_pixels, x11  # noqa: F401 (the module's display fixture)

SCENE = """
<mujoco>
  <option timestep="0.005"/>
  <asset>{asset}</asset>
  <worldbody>
    <light pos="0 -2 3" dir="0 0.5 -1"/>
    <body name="arm" pos="0 0 0">
      <joint name="hinge" type="hinge" axis="0 1 0"/>
      <geom name="bob" type="sphere" size="0.15" pos="0 0 -0.6" mass="1" rgba="1 0.2 0.2 1"/>
    </body>
    {splat}
  </worldbody>
</mujoco>
"""


def blue_pixels(screen):
    return int(((screen[..., 2] > 150) & (screen[..., 0] < 80) & (screen[..., 1] < 80)).sum())


def write_scene(directory, splat):
    """The pendulum's scene, with a blue cloud beside the bob placed by `splat` unless it is empty."""
    positions = np.array([(x, 0.0, z) for x in np.linspace(0.3, 0.6, 4) for z in np.linspace(-0.7, -0.4, 4)], np.float32)
    write_splats(directory / "cloud.ply", positions, [(0, 0, 1)] * len(positions), scale=0.08)
    scene = SCENE.format(asset='<gsplat name="cloud" file="cloud.ply"/>' if splat else "", splat=splat)
    (directory / "scene.xml").write_text(scene)


def run_viewer(x11, directory, with_cloud):
    write_scene(directory, '<gsplat asset="cloud"/>' if with_cloud else "")
    run = Viewer("""
        model = rararerud._load_model_from_mjcf_urdf_file("scene.xml")
        viewer.launch(model, rararerud.SceneData(model, (1,)))
    """, directory)
    window = run.window(x11)
    # The bob shows first; the cloud loads in the background.
    screen = run.screen_until(x11, lambda s: red_pixels(s[VIEWPORT]) > 200 and (not with_cloud or blue_pixels(s[VIEWPORT]) > 100))
    code, _, err = run.close(x11, window)
    assert code == 0, err
    return screen[VIEWPORT]


def test_the_viewer_shows_the_scene_cloud_beside_the_robot(x11, tmp_path):
    (tmp_path / "with").mkdir()
    (tmp_path / "without").mkdir()
    shown = run_viewer(x11, tmp_path / "with", True)
    bare = run_viewer(x11, tmp_path / "without", False)
    assert red_pixels(shown) > 200 and red_pixels(bare) > 200
    assert blue_pixels(shown) > 100, blue_pixels(shown)
    assert blue_pixels(bare) == 0


# The Scenes tab in the strip of the lower right panel group; in its panel,
# the "Group 0" and "Group 2" buttons of the geometry groups, and a point of
# each one's fill right of its label, which is lit while the group is shown.
SCENES_TAB = (783, 391)
GROUP_0_FILL = (900, 610)
GROUP_2 = (696, 627)
GROUP_2_FILL = (900, 627)
AWAY = (WIDTH - 20, HEIGHT - 20)


def lit(x11, at):
    """Whether the point shows a selected button's blue."""
    r, g, b = (int(c) for c in x11.capture(1, 1, *at)[0, 0][:3])
    return b > 150 and r < 80


def clicked_until(x11, at, changed, what):
    """Clicks at `at`, the pointer moved away after each click, until `changed()`: a loaded machine may miss a click."""
    deadline = time.monotonic() + OPEN_GUARD
    while not changed():
        assert time.monotonic() < deadline, what
        click(x11, at)
        frames_drawn(x11, 2)
        x11.move_pointer(*AWAY)
        frames_drawn(x11, 2)


def toggle_group_2(x11):
    x11.move_pointer(*AWAY)
    frames_drawn(x11, 2)
    shown = lit(x11, GROUP_2_FILL)
    clicked_until(x11, GROUP_2, lambda: lit(x11, GROUP_2_FILL) != shown, "the group button did not toggle")


def test_hiding_the_clouds_group_in_the_scenes_panel_hides_the_cloud_and_leaves_the_bob(x11, tmp_path):
    write_scene(tmp_path, '<gsplat asset="cloud" group="2"/>')
    # Playing, so that the HUD's step count shows every frame drawn.
    run = Viewer("""
        model = rararerud._load_model_from_mjcf_urdf_file("scene.xml")
        viewer.launch(model, rararerud.SceneData(model, (1,)), play=True)
    """, tmp_path)
    window = run.window(x11)
    shown = run.screen_until(x11, lambda s: red_pixels(s[VIEWPORT]) > 200 and blue_pixels(s[VIEWPORT]) > 100)[VIEWPORT]
    # Group 0 is shown: its button is lit once the panel is open.
    clicked_until(x11, SCENES_TAB, lambda: lit(x11, GROUP_0_FILL), "the Scenes tab never opened")
    toggle_group_2(x11)
    hidden = run.screen_until(x11, lambda s: blue_pixels(s[VIEWPORT]) == 0)[VIEWPORT]
    toggle_group_2(x11)
    again = run.screen_until(x11, lambda s: blue_pixels(s[VIEWPORT]) > 100)[VIEWPORT]
    code, _, err = run.close(x11, window)
    assert code == 0, err
    assert blue_pixels(shown) > 100, blue_pixels(shown)
    assert blue_pixels(hidden) == 0, blue_pixels(hidden)
    assert red_pixels(hidden) > 200, "hiding the cloud's group hid the bob"
    assert blue_pixels(again) > 100, "showing the group again did not bring the cloud back"
