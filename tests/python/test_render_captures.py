"""Captures of a headless render app: pictures of analytic scenes, the task's states and refusals, batch buffers."""

import math
import os
import signal
import subprocess
import time

import numpy as np
import pytest

import rararerud
import rararerud.render as render
from rararerud.render import _exper
from render_hooks import hooks

SIZE = 64
FOVY = 45.0
CAMERA_HEIGHT = 3.0
HALF, HALF_HEIGHT = 0.5, 0.05
MARKER, MARKER_RADIUS = (2.0, 2.0, 0.4), 0.1

# A red box on a slide joint along x, seen from straight above by a world
# camera; a green marker sphere outside that camera's view.
SCENE = f"""
<mujoco>
  <option gravity="0 0 0"/>
  <worldbody>
    <light directional="true" pos="0 0 5" dir="0 0 -1"/>
    <camera name="top" pos="0 0 {CAMERA_HEIGHT}" fovy="{FOVY}"/>
    <body name="slider">
      <joint name="slide" type="slide" axis="1 0 0"/>
      <geom name="box" type="box" size="{HALF} {HALF} {HALF_HEIGHT}" rgba="1 0 0 1"/>
    </body>
    <body name="marker" pos="{MARKER[0]} {MARKER[1]} {MARKER[2]}">
      <geom name="ball" type="sphere" size="{MARKER_RADIUS}" rgba="0 1 0 1" contype="0" conaffinity="0"/>
    </body>
  </worldbody>
</mujoco>
"""

#: Pixels per metre at the box's top face.
PIXELS_PER_METRE = (SIZE / 2) / ((CAMERA_HEIGHT - HALF_HEIGHT) * math.tan(math.radians(FOVY / 2)))


def scene_model():
    model = rararerud.load_mjcf_str(SCENE)
    model.cameras[0].set_render_target("image", SIZE, SIZE)
    model.cameras.set_system_render_target("image", SIZE, SIZE)
    return model


@pytest.fixture(scope="module")
def model():
    return scene_model()


@pytest.fixture
def app(model):
    with render.RenderApp(headless=True) as app:
        app.launch(model, 2)
        yield app


def capture(app, data, camera=None):
    task = (camera or app.get_camera(0)).capture()
    assert task.state == "pending"
    app.sync(data, wait=True)
    assert task.state == "done"
    image = task.take_image()
    assert task.state == "closed"
    return image.pixels


def red_mask(pixels):
    r, g = pixels[..., 0].astype(int), pixels[..., 1].astype(int)
    return r - g > 40


def green_mask(pixels):
    r, g = pixels[..., 0].astype(int), pixels[..., 1].astype(int)
    return g - r > 40


def centroid(mask):
    ys, xs = np.nonzero(mask)
    return xs.mean(), ys.mean()


def test_the_box_covers_its_projected_area_in_its_shaded_colour(app, model):
    data = rararerud.SceneData(model, (2,))
    pixels = capture(app, data)
    assert pixels.shape == (SIZE, SIZE, 4) and pixels.dtype == np.uint8
    box = red_mask(pixels)
    expected = (2 * HALF * PIXELS_PER_METRE) ** 2
    assert abs(box.sum() - expected) <= 0.02 * expected, (box.sum(), expected)
    centre = pixels[SIZE // 2 - 8:SIZE // 2 + 8, SIZE // 2 - 8:SIZE // 2 + 8].reshape(-1, 4).astype(int)
    assert (centre[:, 1] == centre[:, 2]).all() and (centre[:, 3] == 255).all(), "red under white light"
    assert (centre[:, 0] > centre[:, 1] + 60).all()
    assert np.ptp(centre, axis=0).max() <= 12, "a flat face lit from straight above is shaded evenly"
    assert not box[0].any() and not box[:, 0].any(), "the background shows around the box"


def test_moving_the_joint_moves_the_silhouette_in_the_next_capture(app, model):
    data = rararerud.SceneData(model, (2,))
    before = centroid(red_mask(capture(app, data)))
    shift = 0.4
    data.set_dof_pos(np.array([[shift], [0.0]], np.float32), model)
    model.step(data)
    after = centroid(red_mask(capture(app, data)))
    assert after[0] - before[0] == pytest.approx(shift * PIXELS_PER_METRE, abs=0.5)
    assert after[1] == pytest.approx(before[1], abs=0.25)


@pytest.mark.parametrize("system", [False, True], ids=["scene camera", "system camera"])
def test_a_capture_is_the_same_picture_however_many_frames_came_before_it(app, model, system):
    data = rararerud.SceneData(model, (2,))
    camera = app.system_camera if system else app.get_camera(0)
    first = capture(app, data, camera)
    assert red_mask(first).any(), "the box's edges are in the picture"
    # The service draws frames on its own between syncs: more of them the longer it waits.
    for pause in (0.0, 0.05, 0.5):
        time.sleep(pause)
        app.sync(data)
        again = capture(app, data, camera)
        assert np.array_equal(again, first), (pause, np.count_nonzero((again != first).any(axis=-1)))


def test_a_size_override_rescales_the_box_at_the_next_sync_only(app, model):
    data = rararerud.SceneData(model, (2,))
    area = red_mask(capture(app, data)).sum()
    model.get_geom("box").set_size_override(data, np.array([[2 * HALF, HALF, HALF_HEIGHT]] * 2, np.float32))
    assert hooks.size_changed(data)
    wider = red_mask(capture(app, data)).sum()
    assert not hooks.size_changed(data)
    assert wider / area == pytest.approx(2.0, rel=0.04)
    assert red_mask(capture(app, data)).sum() == wider


def look_with_the_system_camera(app, data, lookat, distance, elevation, azimuth):
    camera = app.system_camera
    before = camera.pose
    camera.set_view(list(lookat), distance, elevation, azimuth)
    # The new pose comes back with one of the service's later frames.
    for _ in range(200):
        app.sync(data)
        if not np.array_equal(camera.pose, before):
            return camera
        time.sleep(0.01)
    return camera


def blobs_along_rows(mask):
    """The masks of the runs of rows that hold pixels, top to bottom."""
    rows = np.nonzero(mask.any(axis=1))[0]
    runs = np.split(rows, np.nonzero(np.diff(rows) > 1)[0] + 1)
    out = []
    for run in runs:
        part = np.zeros_like(mask)
        part[run] = mask[run]
        out.append(part)
    return out


def test_offsets_place_the_scenes_and_hidden_scenes_are_not_drawn(model):
    with render.RenderApp(headless=True) as app:
        app.launch(model, 2, render_offset=[[0, 0, 0], [2, 0, 0]])
        data = rararerud.SceneData(model, (2,))
        camera = look_with_the_system_camera(app, data, (1.0, 0.0, 0.0), 6.0, -89.0, 0.0)
        both = blobs_along_rows(red_mask(capture(app, data, camera)))
        assert len(both) == 2
        rows = [np.nonzero(b.any(axis=1))[0] for b in both]
        sides = [r.max() - r.min() + 1 for r in rows]
        assert abs(sides[0] - sides[1]) <= 1
        # The boxes are 1 m wide and their offsets 2 m apart.
        separation = abs((rows[0].min() + rows[0].max()) / 2 - (rows[1].min() + rows[1].max()) / 2)
        assert separation == pytest.approx(sides[0] + sides[1], abs=1.5)
        app.set_scene_vis([0], False)
        left = red_mask(capture(app, data, camera))
        assert any((left == b).all() for b in both) and left.sum() > 0
        app.set_all_scene_vis(False)
        assert not red_mask(capture(app, data, camera)).any()


def test_the_system_camera_after_set_view_centres_the_marker(app, model):
    data = rararerud.SceneData(model, (2,))
    camera = look_with_the_system_camera(app, data, MARKER, 2.0, -35.0, 30.0)
    marker = green_mask(capture(app, data, camera))
    assert marker.sum() > 20
    x, y = centroid(marker)
    assert math.hypot(x - (SIZE - 1) / 2, y - (SIZE - 1) / 2) <= 1.0, (x, y)


def test_a_second_request_for_one_camera_in_one_frame_is_refused(app, model):
    for camera in (app.get_camera(0), app.system_camera):
        first, second = camera.capture(), camera.capture()
        assert second.state == "done"
        with pytest.raises(RuntimeError,
                           match="Capture failed: Duplicate capture request for the same camera in the same frame"):
            second.take_image()
        app.sync(None, wait=True)
        assert first.take_image().pixels.shape == (SIZE, SIZE, 4)
        with pytest.raises(RuntimeError, match="The capture task has been closed"):
            first.take_image()


def test_a_pending_task_gives_none_until_a_sync_brings_its_result(app):
    task = app.get_camera(0).capture()
    assert task.take_image() is None and task.state == "pending"
    app.sync(None, wait=True)
    assert task.take_image() is not None


def test_a_task_dropped_before_its_result_is_forgotten(app, model, capfd):
    task = app.get_camera(0).capture()
    app.sync(None)
    del task
    for _ in range(20):
        app.sync(None)
        time.sleep(0.02)
    assert "Failed to send capture result: sending on a closed channel" in capfd.readouterr().err
    assert capture(app, rararerud.SceneData(model, (2,))).shape == (SIZE, SIZE, 4)


def test_captures_of_a_closed_app(model):
    app = render.RenderApp(headless=True)
    app.launch(model)
    camera, system, task = app.get_camera(0), app.system_camera, app.get_camera(0).capture()
    app.close()
    for request in (camera.capture, system.capture):
        with pytest.raises(render.RenderClosedError, match="Render app is closed"):
            request()
    assert task.state == "closed"
    with pytest.raises(RuntimeError, match="The render app has been closed"):
        task.take_image()


@pytest.mark.parametrize("depth_only, channels", [(False, 3), (True, 1)])
def test_a_batch_render_app_captures_into_exported_buffers(depth_only, channels):
    model = scene_model()
    model.cameras[0].depth_only = depth_only
    app = _exper.render_app_with_batch_render(headless=True)
    try:
        app.launch(model, 4)
        data = rararerud.SceneData(model, (4,))
        image = capture_image(app, data)
        with pytest.raises(KeyError, match="Camera target can not be accessed as CPU image"):
            image.pixels
        tensor = _exper.image_to_tensor(image)
        n, c, h, w = tensor.shape
        assert (n, c) == (4, channels) and h > 0 and w > 0
        assert tensor.stride() == [c * h * w, 1, w * c, c] and tensor.numel() == n * c * h * w
        assert tensor.dtype == "float32" and tensor.device == "cuda:0"
        # No CUDA driver here: the import road ends before any tensor leaves.
        with pytest.raises(Exception, match="CUDA is not available|Error when loading cuda dll"):
            tensor.to_dlpack()
    finally:
        app.close()
    assert _exper.image_to_tensor(image) is None


def capture_image(app, data):
    task = app.get_camera(0).capture()
    app.sync(data, wait=True)
    return task.take_image()


def test_a_system_capture_before_the_launch_is_refused_and_reserves_nothing(model):
    with render.RenderApp(headless=True) as app:
        early = app.system_camera.capture()
        assert early.state == "done"
        with pytest.raises(RuntimeError, match="^Capture failed: Render app is not launched"):
            early.take_image()
        with pytest.raises(render.OtherRenderError, match="Render app is not launched"):
            app.sync(None)
        app.launch(model, 1)
        assert capture(app, rararerud.SceneData(model, (1,)), app.system_camera).shape == (SIZE, SIZE, 4)


@pytest.mark.parametrize("width, height", [(32, 32), (128, 96), (40, 48)])
def test_a_batch_tensor_takes_its_shape_from_the_cameras_target(width, height):
    model = scene_model()
    model.cameras[0].set_render_target("image", width, height)
    app = _exper.render_app_with_batch_render(headless=True)
    try:
        app.launch(model, 3)
        tensor = _exper.image_to_tensor(capture_image(app, rararerud.SceneData(model, (3,))))
        assert tensor.shape == [3, 3, height, width]
        assert tensor.stride() == [3 * height * width, 1, width * 3, 3]
    finally:
        app.close()


# It signals its own process and times the signal against a capture: it runs
# in the serial pass, where no other test loads the machine.
@pytest.mark.alone
def test_ctrl_c_during_a_waiting_sync_raises_there_and_keeps_the_capture_pending(request):
    model = scene_model()
    worlds = 256
    with render.RenderApp(headless=True) as app:
        app.launch(model, worlds)
        data = rararerud.SceneData(model, (worlds,))
        app.sync(data, wait=True)
        first = app.system_camera.capture()
        start = time.monotonic()
        app.sync(data, wait=True)
        waited = time.monotonic() - start
        assert first.state == "done"
        if waited < 0.5:
            pytest.skip(f"a capture takes {waited:.2f} s here, too short to interrupt")
        task = app.system_camera.capture()
        # A runner started in the background without job control ignores
        # Ctrl+C; an interactive interpreter has Python's own handler.
        previous = signal.signal(signal.SIGINT, signal.default_int_handler)
        request.addfinalizer(lambda: signal.signal(signal.SIGINT, previous))
        # Another process presses Ctrl+C a fifth of a capture into the wait.
        killer = subprocess.Popen(["sh", "-c", f"sleep {waited / 5:.3f}; kill -INT {os.getpid()}"])
        with pytest.raises(KeyboardInterrupt):
            try:
                app.sync(data, wait=True)
            finally:
                # A signal that came after the sync is raised here instead.
                killer.wait()
        assert task.state == "pending"
        app.sync(data, wait=True)
        assert task.state == "done"
