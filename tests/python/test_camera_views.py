"""Cameras from Python: their poses per world, the camera manager's indexing, and the settings they change."""

import math

import numpy as np
import pytest

import rararerud
from scene_files import PENDULUM, free_box, load


@pytest.fixture
def model():
    return load(PENDULUM)


def test_camera_poses_follow_their_links_and_match_each_cameras_pose(model):
    data = rararerud.SceneData(model, (3,))
    data.set_dof_pos(np.array([[0.1], [0.4], [-0.7]], np.float32), model)
    model.step(data)
    poses = model.get_camera_poses(data)
    assert poses.shape == (3, 2, 7)
    np.testing.assert_allclose(poses[:, 0], [[1, 2, 3, 0, 0, 0, 1]] * 3, atol=1e-6)
    arm = model.get_link_poses(data)[:, 0]
    rotations = model.get_link_rotation_mats(data)[:, 0]
    np.testing.assert_allclose(poses[:, 1, :3], arm[:, :3] + rotations @ [0, 0, -0.5], atol=1e-5)
    assert len({round(float(x), 4) for x in poses[:, 1, 0]}) == 3, "each world's camera went its own way"
    np.testing.assert_array_equal(model.cameras[1].get_pose(data), poses[:, 1])
    np.testing.assert_array_equal(model.cameras["tip"].get_pose(data[2]), poses[2, 1])


def test_models_without_cameras_report_empty_camera_poses():
    box = free_box()
    assert len(box.cameras) == 0
    assert box.get_camera_poses(rararerud.SceneData(box, (4,))).shape == (4, 0, 7)
    assert box.get_camera_poses(rararerud.SceneData(box)).shape == (0, 7)


@pytest.mark.parametrize("index, names", [
    (0, "overview"), (1, "tip"), ("tip", "tip"), (slice(None, None, -1), ["tip", "overview"]),
    (slice(1, 5), ["tip"]), (slice(2, 0), []),
])
def test_the_camera_manager_indexes_by_int_name_and_slice(model, index, names):
    picked = model.cameras[index]
    got = [c.name for c in picked] if isinstance(picked, list) else picked.name
    assert got == names


@pytest.mark.parametrize("index, error, text", [
    (-1, TypeError, "index must be int, str, or slice"),
    (1.0, TypeError, "index must be int, str, or slice"),
    (2, IndexError, "Camera index 2 out of range (length: 2)"),
    ("nose", IndexError, "Camera 'nose' not found"),
])
def test_the_camera_manager_refuses_other_keys(model, index, error, text):
    with pytest.raises(error) as caught:
        model.cameras[index]
    assert str(caught.value) == text


@pytest.mark.parametrize("near, far", [
    (0.1, math.inf),
    (0.1, 1e39),  # rounds to an infinite float
    (math.nan, 10.0),
    (0.1, math.nan),
    (math.inf, math.inf),
    (-math.inf, 10.0),
])
def test_clipping_planes_that_are_not_finite_are_refused_and_leave_the_planes(model, near, far):
    tip = model.cameras["tip"]
    tip.set_near_far(0.5, 50)
    with pytest.raises(ValueError, match="^Invalid near and far plane values"):
        tip.set_near_far(near, far)
    assert (tip.near_plane, tip.far_plane) == (0.5, 50.0)


def test_camera_settings_are_read_and_checked(model):
    cameras = model.cameras
    assert cameras.get_index("tip") == 1 and cameras.get_index("nose") is None
    assert [c.index for c in cameras.tolist()] == [0, 1]
    tip = cameras["tip"]
    assert (tip.fovy, tip.position_track, tip.rotation_track, tip.render_target) == (60.0, "fixed_local",
                                                                                    "fixed_local", "window")
    assert tip.model is model
    with pytest.raises(ValueError, match=r"^Invalid near and far plane values\. near = 0\.1, far = 0\.1$"):
        tip.set_near_far(0.1, 0.1)
    with pytest.raises(ValueError, match="^Invalid near and far plane values"):
        tip.set_near_far(0, 10)
    tip.set_near_far(0.1, 100)
    assert (tip.near_plane, tip.far_plane) == (np.float32(0.1), 100.0)
    with pytest.raises(ValueError, match="^Image width and height must be positive$"):
        tip.set_render_target("image", 0, 300)
    assert tip.render_target == "window"
    with pytest.raises(ValueError, match=r"^Invalid render target\. Use 'window' or 'image'\.$"):
        tip.set_render_target("screen")
    tip.set_render_target("image", 640, 480)
    assert tip.render_target == "image" and cameras["overview"].render_target == "window"
    cameras.set_system_render_target("image")
    assert cameras.system_render_target == "image" and cameras["overview"].render_target == "window"
    with pytest.raises(ValueError, match="^Invalid position track mode: look_at_link$"):
        tip.position_track = "look_at_link"
    with pytest.raises(ValueError, match="^Invalid rotation track mode: sideways$"):
        tip.rotation_track = "sideways"
    tip.rotation_track = "look_at_link"
    tip.position_track = "fixed_world"
    assert (tip.position_track, tip.rotation_track) == ("fixed_world", "look_at_link")
    tip.depth_only = True
    assert tip.depth_only
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del tip.depth_only


TRACKING = """
<mujoco>
  <worldbody>
    <camera name="watcher" pos="0 0 3" mode="targetbody" target="arm"/>
    <body name="arm" pos="1 0 0">
      <joint type="hinge"/>
      <geom type="sphere" size="0.1"/>
      <camera name="rider" pos="0 0 1"/>
    </body>
    <body name="leg" pos="2 0 0">
      <joint type="hinge"/>
      <geom type="sphere" size="0.1"/>
    </body>
  </worldbody>
</mujoco>
"""


def test_cameras_hand_out_their_links_and_take_a_target_of_their_own_model_only():
    model, other = rararerud.load_mjcf_str(TRACKING), rararerud.load_mjcf_str(TRACKING)
    watcher, rider = model.cameras["watcher"], model.cameras["rider"]
    arm, leg = model.get_link("arm"), model.get_link("leg")
    assert watcher.link is None and rider.link is arm
    assert watcher.track_target_link is arm and rider.track_target_link is None
    watcher.track_target_link = leg
    assert watcher.track_target_link is leg
    with pytest.raises(ValueError, match="another model"):
        watcher.track_target_link = other.get_link("arm")
    with pytest.raises(TypeError, match="expected Link or None"):
        watcher.track_target_link = 1
    assert watcher.track_target_link is leg
    watcher.track_target_link = None
    assert watcher.track_target_link is None
