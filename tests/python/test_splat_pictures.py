"""A scene's Gaussian-splat cloud in pictures: a scene camera and the system
camera of a headless render app show the cloud that the scene file places,
in front of what lies behind it and behind what lies in front."""

import numpy as np

import rararerud
import rararerud.render as render
from test_gs_ibl_baker import write_splats

SIZE = 64


def scene(tmp_path, cloud_z):
    """A grey floor, a camera above looking down, and a red cloud at `cloud_z`."""
    positions = np.array([(x, y, 0.0) for x in np.linspace(-0.3, 0.3, 4) for y in np.linspace(-0.3, 0.3, 4)], np.float32)
    write_splats(tmp_path / "cloud.ply", positions, [(1, 0, 0)] * len(positions), scale=0.15)
    path = tmp_path / "scene.xml"
    path.write_text(f"""
<mujoco>
  <asset><gsplat name="cloud" file="cloud.ply"/></asset>
  <worldbody>
    <light directional="true" pos="0 0 5" dir="0 0 -1"/>
    <camera name="top" pos="0 0 3" fovy="45"/>
    <geom type="plane" size="5 5 0.1" rgba="0.5 0.5 0.5 1"/>
    <geom type="box" pos="0 0 0.5" size="0.2 0.2 0.2" rgba="0 0 1 1" contype="0" conaffinity="0"/>
    <gsplat asset="cloud" pos="0 0 {cloud_z}"/>
  </worldbody>
</mujoco>""")
    model = rararerud._load_model_from_mjcf_urdf_file(str(path))
    model.cameras[0].set_render_target("image", SIZE, SIZE)
    model.cameras.set_system_render_target("image", SIZE, SIZE)
    return model


def capture_until_red(app, data, camera, frames=200):
    """The camera's picture once the cloud has loaded (it loads in the background)."""
    for _ in range(frames):
        task = camera.capture()
        app.sync(data, wait=True)
        pixels = np.asarray(task.take_image().pixels)[..., :3].astype(int)
        if ((pixels[..., 0] - pixels[..., 2] > 80) & (pixels[..., 1] < 60)).sum() > 20:
            return pixels
    return pixels


def test_scene_and_system_cameras_show_the_cloud_over_the_floor(tmp_path):
    model = scene(tmp_path, 1.0)
    data = rararerud.SceneData(model, (1,))
    model.forward_kinematic(data)
    with render.RenderApp(headless=True) as app:
        app.launch(model, 1)
        top = capture_until_red(app, data, app.get_camera(0))
        app.system_camera.set_view([0, 0, 0.5], 3.0, -89.0, 0.0)
        system = capture_until_red(app, data, app.system_camera)
    for pixels in (top, system):
        centre = pixels[SIZE // 2 - 2:SIZE // 2 + 2, SIZE // 2 - 2:SIZE // 2 + 2].reshape(-1, 3).mean(axis=0)
        assert centre[0] > 150 and centre[2] < 60, centre
        corner = pixels[2, 2]
        assert abs(corner[0] - corner[2]) < 30, corner


def test_a_box_in_front_of_the_cloud_hides_it(tmp_path):
    model = scene(tmp_path, 0.1)
    data = rararerud.SceneData(model, (1,))
    model.forward_kinematic(data)
    with render.RenderApp(headless=True) as app:
        app.launch(model, 1)
        pixels = capture_until_red(app, data, app.get_camera(0))
    # The splats around the box are drawn; the box's top face is not covered.
    centre = pixels[SIZE // 2 - 1:SIZE // 2 + 1, SIZE // 2 - 1:SIZE // 2 + 1].reshape(-1, 3).mean(axis=0)
    assert centre[2] > centre[0] + 50, centre
    red = (pixels[..., 0] - pixels[..., 2] > 80) & (pixels[..., 1] < 60)
    assert red.sum() > 20
