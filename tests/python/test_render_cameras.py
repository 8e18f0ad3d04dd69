"""`RenderCamera` and `SystemCamera`: the client's camera mirror read and changed from Python."""

import math
import time

import numpy as np
import pytest

import rararerud.render as render
from scene_files import PENDULUM, free_box, load


@pytest.fixture(scope="module")
def model():
    return load(PENDULUM)


@pytest.fixture
def app(model):
    with render.RenderApp(headless=True) as app:
        app.launch(model)
        yield app


def test_set_pose_mirrors_at_once_with_the_rotation_made_unit(app):
    camera = app.system_camera
    camera.set_pose(rotation=(0, 0, 0, 2))
    np.testing.assert_array_equal(camera.pose[3:], [0, 0, 0, 1])
    camera.set_pose([1, 2, 3])
    pose = camera.pose
    assert pose.dtype == np.float32 and pose.shape == (7,)
    np.testing.assert_array_equal(pose, [1, 2, 3, 0, 0, 0, 1])
    camera.set_pose([4, 5, 6], [0, 3, 0, 4])
    np.testing.assert_allclose(camera.pose, [4, 5, 6, 0, 0.6, 0, 0.8], rtol=1e-6)


def test_a_zero_rotation_is_refused_and_changes_nothing(app):
    camera = app.system_camera
    camera.set_pose([1, 2, 3], [0, 0, 1, 0])
    with pytest.raises(ValueError, match="rotation must have a non-zero length"):
        camera.set_pose([7, 7, 7], [0, 0, 0, 0])
    np.testing.assert_array_equal(camera.pose, [1, 2, 3, 0, 0, 1, 0])


@pytest.mark.parametrize("kwargs, error, name", [
    ({"position": [1, 2]}, ValueError, "position"),
    ({"position": "abc"}, TypeError, "position"),
    ({"rotation": [0, 0, 1]}, ValueError, "rotation"),
    ({"rotation": ["a", 0, 0, 1]}, TypeError, "rotation"),
])
def test_set_pose_arguments_are_named(app, kwargs, error, name):
    with pytest.raises(error, match=name):
        app.system_camera.set_pose(**kwargs)


@pytest.mark.parametrize("args, error, message", [
    (([0, 0, 0], 0.0, 30.0, 45.0), ValueError, "distance must be a positive finite value"),
    (([0, 0, 0], -1.0, 30.0, 45.0), ValueError, "distance must be a positive finite value"),
    (([0, 0, 0], math.inf, math.nan, 45.0), ValueError, "distance must be a positive finite value"),
    (([0, 0, 0], math.nan, 30.0, 45.0), ValueError, "distance must be a positive finite value"),
    (([0, 0, 0], 2.0, math.nan, 45.0), ValueError, "lookat, elevation, and azimuth must be finite values"),
    (([0, math.inf, 0], 2.0, 30.0, 45.0), ValueError, "lookat, elevation, and azimuth must be finite values"),
    (([0, 0, 0], 2.0, 30.0, -math.inf), ValueError, "lookat, elevation, and azimuth must be finite values"),
    (([0, 0], 2.0, 30.0, 45.0), ValueError, "lookat"),
    (([0, 0, 0], "far", 30.0, 45.0), TypeError, "distance"),
    (([0, 0, 0], 2.0, None, 45.0), TypeError, "elevation"),
    (([0, 0, 0], 2.0, 30.0, "east"), TypeError, "azimuth"),
])
def test_set_view_refusals_in_order(app, args, error, message):
    before = app.system_camera.pose
    with pytest.raises(error, match=message):
        app.system_camera.set_view(*args)
    np.testing.assert_array_equal(app.system_camera.pose, before)


def test_set_view_orbits_the_target_once_the_service_reports(app):
    camera = app.system_camera
    before = camera.pose
    camera.set_view([1.0, 2.0, 0.5], 4.0, -30.0, 45.0)
    np.testing.assert_array_equal(camera.pose, before)
    # The report comes back with one of the service's later frames.
    for _ in range(200):
        app.sync(None)
        if not np.array_equal(camera.pose, before):
            break
        time.sleep(0.01)
    offset = camera.pose[:3] - [1.0, 2.0, 0.5]
    assert np.linalg.norm(offset) == pytest.approx(4.0, rel=1e-4)
    assert offset[2] == pytest.approx(4.0 * math.sin(math.radians(30.0)), rel=1e-4), "negative elevation is above"


def test_system_camera_activity(app):
    camera = app.system_camera
    assert camera.active is True
    camera.active = False
    assert app.system_camera.active is False
    with pytest.raises(TypeError, match="flag"):
        camera.active = 1
    with pytest.raises(AttributeError, match="can't delete attribute"):
        del camera.active


def test_a_camera_the_launched_model_lost_is_refused(app, model):
    camera = app.get_camera(1)
    camera.active = False
    camera.active = True
    with pytest.raises(AttributeError):
        camera.active
    with pytest.raises(TypeError, match="flag"):
        camera.active = "yes"
    app.launch(free_box())
    with pytest.raises(render.OtherRenderError, match="Unknown error:invalid scene camera index"):
        camera.active = True


def test_main_camera_choice(app, model):
    app.set_main_camera(model.cameras[1])
    app.set_main_camera(None)
    app.sync(None)
    with pytest.raises(TypeError, match="camera"):
        app.set_main_camera(1)


def test_a_closed_apps_cameras_do_nothing_and_read_zeros(model):
    app = render.RenderApp(headless=True)
    app.launch(model)
    camera, system = app.get_camera(0), app.system_camera
    app.close()
    camera.active = False
    system.active = False
    system.set_pose([1, 2, 3])
    system.set_view([0, 0, 0], 1.0, 0.0, 0.0)
    app.set_main_camera(None)
    assert system.active is False
    np.testing.assert_array_equal(system.pose, np.zeros(7))
