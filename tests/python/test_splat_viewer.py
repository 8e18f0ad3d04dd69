"""A scene's Gaussian-splat cloud in the viewer's window: the pendulum's
scene with a blue cloud placed beside the bob shows the cloud in the
viewport; the same scene without it shows none."""

import numpy as np

from test_gs_ibl_baker import write_splats
from test_viewer_launch import VIEWPORT, Viewer, red_pixels, x11  # noqa: F401 (the module's display fixture)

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


def run_viewer(x11, directory, with_cloud):
    positions = np.array([(x, 0.0, z) for x in np.linspace(0.3, 0.6, 4) for z in np.linspace(-0.7, -0.4, 4)], np.float32)
    write_splats(directory / "cloud.ply", positions, [(0, 0, 1)] * len(positions), scale=0.08)
    scene = SCENE.format(asset='<gsplat name="cloud" file="cloud.ply"/>' if with_cloud else "",
                         splat='<gsplat asset="cloud"/>' if with_cloud else "")
    (directory / "scene.xml").write_text(scene)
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
