"""`RenderApp` on a headless renderer: launching, syncing each kind of data, closing, images and options."""

import subprocess
import sys

import numpy as np
import pytest

import rararerud
import rararerud.render as render
from render_hooks import hooks
from scene_files import PENDULUM, load
from view_scenes import load as load_mjcf


@pytest.fixture(scope="module")
def model():
    return load(PENDULUM)


@pytest.fixture(scope="module")
def app(model):
    app = render.RenderApp(headless=True)
    app.launch(model)
    yield app
    app.close()


@pytest.fixture
def closed_app():
    app = render.RenderApp(headless=True)
    app.close()
    return app


def links(model):
    return len(model.get_link_poses(rararerud.SceneData(model)))


@pytest.mark.parametrize("level, shows_info", [("Info", True), ("3", True), ("verbose", False)])
def test_the_log_level_decides_whether_the_clients_info_lines_show(level, shows_info):
    script = f"import rararerud.render as r; r.RenderApp(log_level={level!r}, headless=True).close()"
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120, check=True)
    assert ("Stopping render app..." in run.stdout + run.stderr) == shows_info


def test_a_with_block_swallows_only_the_closed_error_itself_and_closes_the_app():
    with render.RenderApp(headless=True) as app:
        app.close()
        app.sync(None)
    assert app.is_closed

    class Subclass(render.RenderClosedError):
        pass

    with pytest.raises(Subclass), render.RenderApp(headless=True) as other:
        raise Subclass("not the class itself")
    assert other.is_closed
    with pytest.raises(ValueError), render.RenderApp(headless=True) as third:
        raise ValueError("escapes")
    assert third.is_closed
    assert third.__exit__(None, None, None) is False


@pytest.mark.parametrize("kwargs, error, message", [
    ({"batch": 2, "render_offset": "ab"}, TypeError, "Can't extract `str` to `Vec`"),
    ({"batch": 1, "render_offset": [[0.0, 0.0]]}, ValueError, "expected a sequence of length 3 (got 2)"),
    ({"batch": 2, "render_offset": [[0.0, 0.0, 0.0]]}, render.OtherRenderError,
     "Unknown error:repeat and scene_options length must be same"),
    ({"batch": 0}, render.OtherRenderError, "Unknown error:repeat must be greater than 0"),
])
def test_launch_refusals(app, model, kwargs, error, message):
    with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")):
        app.launch(model, **kwargs)


def test_a_launch_with_offsets_and_settings_is_synced_by_every_data_kind(model):
    with render.RenderApp(headless=True) as app:
        with pytest.raises(render.OtherRenderError,
                           match="Render app is not launched, please call `launch` a model file first"):
            app.sync(None)
        app.launch(model, 2, [[0, 0, 0], [2, 0, 0]], render.RenderSettings.performance())
        data = rararerud.SceneData(model, (2,))
        model.step(data)
        app.sync(data)
        app.sync(data[1], wait=True)
        app.sync(np.zeros((2, links(model), 7), np.float32))
        app.sync(None)


def test_data_of_another_model_is_refused(app):
    other = load(PENDULUM)
    data = rararerud.SceneData(other, (2,))
    data.reset(other)
    with pytest.raises(ValueError, match="the SceneData was made from another SceneModel than the one given"):
        app.sync(data)
    assert hooks.size_changed(data)


def test_a_failed_launch_still_records_the_model(model):
    with render.RenderApp(headless=True) as app:
        with pytest.raises(render.OtherRenderError):
            app.launch(model, batch=0)
        app.sync(None)


@pytest.mark.parametrize("make, error, message", [
    (lambda n: np.zeros((1, n, 7), np.float64), render.InvalidArgumentError,
     "data must be SceneData or PyArray3<Real> (see rararerud.real_dtype())"),
    (lambda n: np.zeros((2, 5, 6), np.float32), render.InvalidArgumentError,
     "poses must be a 3D array with last dimension of size 7"),
    (lambda n: np.zeros((10, 7), np.float32), render.InvalidArgumentError,
     "data must be SceneData or PyArray3<Real> (see rararerud.real_dtype())"),
    (lambda n: np.zeros((1, n + 1, 7), np.float32), render.InvalidArgumentError, None),
    (lambda n: np.asfortranarray(np.zeros((2, n, 7), np.float32)), TypeError, "The given array is not contiguous"),
    (lambda n: [[[0.0] * 7] * n], render.InvalidArgumentError,
     "data must be SceneData or PyArray3<Real> (see rararerud.real_dtype())"),
])
def test_sync_refuses_other_data(app, model, make, error, message):
    n = links(model)
    if message is None:
        message = f"poses must have second dimension of size {n}, got {n + 1}"
    with pytest.raises(error) as caught:
        app.sync(make(n))
    assert str(caught.value) == message


BALL = """
<mujoco>
  <worldbody>
    <body name="b"><freejoint/><geom name="ball" type="sphere" size="0.5"/></body>
  </worldbody>
</mujoco>
"""


def test_a_sync_after_a_size_override_clears_the_flag_and_a_failed_one_keeps_it():
    ball = load_mjcf(BALL)
    data = rararerud.SceneData(ball, (2,))
    with render.RenderApp(headless=True) as app:
        app.launch(ball, 2)
        ball.get_geom("ball").set_size_override(data[rararerud.DisjointIndices([1])], np.array([[2.0]], np.float32))
        assert hooks.size_changed(data)
        app.sync(data[0])
        assert not hooks.size_changed(data)
        data.reset(ball)
        app.close()
        with pytest.raises(render.RenderClosedError):
            app.sync(data)
    assert hooks.size_changed(data)


def test_get_camera_by_index(app, model, closed_app):
    assert len(model.cameras) == 2
    assert isinstance(app.get_camera(1), render.RenderCamera)
    assert app.get_camera(2) is None and app.get_camera(5) is None
    with pytest.raises(TypeError, match="index"):
        app.get_camera(-1)
    assert closed_app.get_camera(0) is None
    with render.RenderApp(headless=True) as fresh:
        assert fresh.get_camera(0) is None


def test_create_image_makes_an_image_of_the_apps_set(app):
    pixels = np.arange(4 * 5 * 3, dtype=np.uint8).reshape(4, 5, 3)
    image = app.create_image(pixels)
    np.testing.assert_array_equal(image.pixels, pixels)
    image.pixels = np.full((4, 5, 4), 9, np.uint8)
    assert image.pixels.shape == (4, 5, 4) and (image.pixels == 9).all()
    app.sync(None)
    # The client keeps its copy; the flag is about the service's copy.
    assert app.create_image(pixels, keep_in_cpu=False).pixels.shape == (4, 5, 3)


@pytest.mark.parametrize("pixels, error, message", [
    (np.zeros((4, 4, 2), np.uint8), render.InvalidArgumentError,
     "Invalid pixel data: Image must have 3 (RGB) or 4 (RGBA) channels, got 2"),
    (np.zeros((0, 4, 3), np.uint8), render.InvalidArgumentError,
     "Invalid pixel data: Image dimensions must be non-zero, got 4x0"),
    (np.zeros((8, 4, 3), np.uint8)[::2], render.InvalidArgumentError, "pixels array must be contiguous in memory"),
    (np.zeros((4, 4, 3), np.float32), TypeError, "argument 'pixels'"),
    (np.zeros((4, 12), np.uint8), TypeError, "argument 'pixels'"),
])
def test_create_image_refusals(app, pixels, error, message):
    with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")):
        app.create_image(pixels)


def test_texture_images_by_name(app):
    with pytest.raises(render.InvalidArgumentError, match="No texture with name 'absent' found"):
        app.get_texture_image("absent")


def test_a_closed_app_refuses_the_client_calls_and_its_setters_do_nothing(model, closed_app):
    for call in (lambda: closed_app.launch(model), lambda: closed_app.sync(None),
                 lambda: closed_app.create_image(np.zeros((2, 2, 3), np.uint8)),
                 lambda: closed_app.get_texture_image("x")):
        with pytest.raises(render.RenderClosedError, match="Render app is closed"):
            call()
    closed_app.opt.set_left_panel_vis(True)
    closed_app.opt.set_group_vis(7, False)
    closed_app.set_all_scene_vis(False)
    closed_app.set_scene_vis([0], False)
    assert closed_app.opt.is_left_panel_vis() is False
    with pytest.raises(Exception, match=r"Geometry group index must be in range 0-7, got 8") as caught:
        closed_app.opt.set_group_vis(8, True)
    assert type(caught.value) is Exception
    assert closed_app.close() is None and closed_app.close() is None and closed_app.is_closed


def test_an_image_of_a_closed_app_raises_the_closed_error(model):
    app = render.RenderApp(headless=True)
    image = app.create_image(np.zeros((2, 2, 3), np.uint8))
    app.close()
    with pytest.raises(render.RenderClosedError):
        image.pixels


def test_options_and_input_objects(app):
    assert app.opt is not app.opt and app.input is app.input
    opt = app.opt
    assert opt.is_left_panel_vis() is False and opt.is_lidar_point_vis() is False
    opt.set_left_panel_vis(True)
    opt.set_lidar_point_vis(True)
    assert app.opt.is_left_panel_vis() and app.opt.is_lidar_point_vis()
    opt.set_left_panel_vis(False)
    opt.set_lidar_point_vis(False)
    app.set_scene_vis([0, 3], True)
    with pytest.raises(TypeError, match="Can't extract `str` to `Vec`"):
        app.set_scene_vis("01", True)
    app.sync(None)
    assert not app.input.is_key_pressed("a") and list(app.input.mouse_ray()) == [0.0] * 6


@pytest.mark.parametrize("kwargs", [{"headless": 1}, {"fps": -1}, {"enable_render_diagnostics": "yes"}])
def test_constructor_arguments_are_checked_before_the_renderer_starts(kwargs):
    with pytest.raises(TypeError):
        render.RenderApp(**kwargs)


def test_signatures():
    assert render.RenderApp.__text_signature__ == \
        '(log_level="WARN", headless=False, fps=None, enable_render_diagnostics=False)'
    assert render.RenderApp.launch.__text_signature__ == \
        "(self, model, batch=1, render_offset=None, render_settings=...)"
    assert render.RenderApp.sync.__text_signature__ == "(self, data, wait=False)"
    assert render.RenderApp.__exit__.__text_signature__ == "(self, exc_type, _exc_val, _exc_tb)"
    assert render.RenderApp.create_image.__text_signature__ == "(self, pixels, is_srgb=True, keep_in_cpu=True)"
    assert render.RenderOpt.set_group_vis.__text_signature__ == "(self, group, visible)"
    assert render._exper.render_app_with_batch_render.__text_signature__ == \
        '(log_level="WARN", headless=False, fps=None)'
    assert render.RenderApp.opt.__doc__ == "RenderOpt: The options of the render app."
    assert "responsible for rendering the simulation scene" in render.RenderApp.__doc__
