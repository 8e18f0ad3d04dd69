"""Widgets of the render window: camera viewports and image widgets placed by `Layout`, under this process's X server."""

import time

import numpy as np
import pytest

import rararerud
import rararerud.render as render
from rararerud.render import widgets
from render_hooks import hooks

WIDTH, HEIGHT = 1280, 720
SYNCS = 400
PAUSE = 0.01
BORDER = 5
VIEW_W, VIEW_H = 320, 240
INNER_W, INNER_H = VIEW_W - 2 * BORDER, VIEW_H - 2 * BORDER
EDITOR_CLEAR = (10, 10, 10)

# A red box on a slide joint seen from straight above by a world camera;
# each world puts the box elsewhere, so a picture tells the worlds apart.
SCENE = """
<mujoco>
  <option gravity="0 0 0"/>
  <worldbody>
    <light directional="true" pos="0 0 5" dir="0 0 -1"/>
    <camera name="top" pos="0 0 3" fovy="45"/>
    <body name="slider">
      <joint name="slide" type="slide" axis="1 0 0"/>
      <geom name="box" type="box" size="0.3 0.2 0.05" rgba="1 0 0 1"/>
    </body>
  </worldbody>
</mujoco>
"""
WORLD_SHIFTS = [[-0.6], [0.4]]


def scene_model():
    model = rararerud.load_mjcf_str(SCENE)
    model.cameras[0].set_render_target("image", INNER_W, INNER_H)
    return model


def world_data(model):
    data = rararerud.SceneData(model, (2,))
    data.set_dof_pos(np.array(WORLD_SHIFTS, np.float32), model)
    model.forward_kinematic(data)
    return data


def checkerboard(width, height, cell, first, second):
    ys, xs = np.mgrid[0:height, 0:width]
    odd = ((xs // cell + ys // cell) % 2).astype(bool)
    return np.where(odd[..., None], np.array(second, np.uint8), np.array(first, np.uint8)).astype(np.uint8)


@pytest.fixture
def window_app(x_display, tmp_path, monkeypatch):
    monkeypatch.setenv("XDG_DATA_HOME", str(tmp_path))
    model = scene_model()
    app = render.RenderApp()
    app.launch(model, 2, render_offset=[[0, 0, 0], [10, 0, 0]])
    yield app, model
    app.close()


def sync_until(app, data, x11, seen):
    """Syncs until `seen(screenshot)` holds; the last screenshot."""
    for _ in range(SYNCS):
        app.sync(data)
        time.sleep(PAUSE)
        shot = x11.capture(WIDTH, HEIGHT)
        if seen(shot):
            return shot
    pytest.fail("the window never showed what was expected")


def shows(pixels, x, y):
    return lambda shot: np.array_equal(shot[y:y + pixels.shape[0], x:x + pixels.shape[1]], pixels[..., :3])


def found(shot, colour):
    """The top left corner of the pixels of `colour`, or None."""
    ys, xs = np.nonzero((shot[..., :3] == colour).all(axis=-1))
    return (int(xs.min()), int(ys.min())) if len(xs) else None


def view_geometry(app, data, x11):
    """Where the window's 3-D view lies on screen, which widget layouts measure from: its left, top and width,
    found by two probe images at its top corners."""
    probe = 8
    magenta, cyan = (255, 0, 255), (0, 255, 255)
    corners = [app.widgets.create_image_widget(app.create_image(np.full((probe, probe, 3), colour, np.uint8)), layout)
               for colour, layout in ((magenta, render.Layout(left=0, top=0)), (cyan, render.Layout(right=0, top=0)))]
    shot = sync_until(app, data, x11, lambda shot: found(shot, magenta) is not None and found(shot, cyan) is not None)
    for corner in corners:
        corner.remove()
    (x0, y0), (x1, _) = found(shot, magenta), found(shot, cyan)
    return x0, y0, x1 + probe - x0


# -- Layout --------------------------------------------------------------------------------------------------------


@pytest.mark.parametrize("value, parsed", [
    (50, ("px", 50.0)),
    (50.0, ("px", 50.0)),
    (True, ("px", 1.0)),
    (np.float32(2.5), ("px", 2.5)),
    ("50", ("px", 50.0)),
    ("  50PX ", ("px", 50.0)),
    ("12.5%", ("percent", 12.5)),
    ("-3e1px", ("px", -30.0)),
    ("150%", ("percent", 150.0)),
    (".5", ("px", 0.5)),
    ("AUTO", ("auto",)),
])
def test_layout_values_parse_to_lengths(value, parsed):
    assert hooks.parse_val(value) == parsed


@pytest.mark.parametrize("value, message", [
    ("50 px", "Invalid pixel value: 50 px"),
    ("px", "Invalid pixel value: px"),
    ("%", "Invalid percentage value: %"),
    ("0x10", "Invalid Val value: 0x10. Expected format: '50','50px', '50%', or 'auto'"),
    ("1,5", "Invalid Val value: 1,5. Expected format: '50','50px', '50%', or 'auto'"),
    ("", "Invalid Val value: . Expected format: '50','50px', '50%', or 'auto'"),
    (" Fifty ", "Invalid Val value:  Fifty . Expected format: '50','50px', '50%', or 'auto'"),
])
def test_bad_layout_texts_raise_value_errors_with_the_text_as_given(value, message):
    with pytest.raises(ValueError) as caught:
        hooks.parse_val(value)
    assert str(caught.value) == message


def test_layout_holds_what_it_was_given_and_parses_in_field_order():
    layout = render.Layout()
    assert [getattr(layout, f) for f in ("left", "right", "top", "bottom", "width", "height")] == ["auto"] * 6
    assert hooks.parse_layout(layout) == [("auto",)] * 6
    layout = render.Layout(10, None, "5%", width="20px")
    assert (layout.left, layout.right, layout.top, layout.width) == (10, "auto", "5%", "20px")
    assert hooks.parse_layout(layout) == [("px", 10.0), ("auto",), ("percent", 5.0), ("auto",), ("px", 20.0), ("auto",)]
    layout.bottom = None
    assert layout.bottom is None
    with pytest.raises(TypeError, match="^Val must be string, int, or float$"):
        hooks.parse_layout(layout)
    # `left` is parsed first.
    with pytest.raises(ValueError, match="^Invalid Val value: nope"):
        hooks.parse_layout(render.Layout(left="nope", top=[1]))
    with pytest.raises(AttributeError, match="can't delete attribute"):
        del layout.left


def test_module_places_and_signatures():
    assert widgets.CameraViewport.__module__ == "rararerud.render.widgets"
    assert widgets.ImageWidget.__module__ == "rararerud.render.widgets"
    assert [n for n in vars(widgets) if not n.startswith("__")] == ["CameraViewport", "ImageWidget"]
    assert render.Layout.__text_signature__ == "(left=None, right=None, top=None, bottom=None, width=None, height=None)"
    assert render.RenderWidgets.create_camera_viewport.__text_signature__ == "(self, camera, layout=None, sim_world_index=0)"
    assert render.RenderWidgets.create_image_widget.__text_signature__ == "(self, image, layout=None)"
    assert render.RenderWidgets.clear.__text_signature__ == "(self)"
    assert widgets.CameraViewport.update.__text_signature__ == "(self, camera=None, layout=None, sim_world_index=None)"
    assert widgets.ImageWidget.update.__text_signature__ == "(self, image=None, layout=None)"


# -- headless ------------------------------------------------------------------------------------------------------


def test_a_headless_app_has_no_widgets_but_clears_silently():
    model = scene_model()
    with render.RenderApp(headless=True) as app:
        app.launch(model)
        image = app.create_image(np.zeros((4, 4, 3), np.uint8))
        assert app.widgets.clear() is None
        for create in (lambda: app.widgets.create_image_widget(image),
                       lambda: app.widgets.create_camera_viewport(model.cameras[0])):
            with pytest.raises(RuntimeError, match="^Widgets are unavailable in headless render mode$"):
                create()
        # Arguments are read and parsed before the app is asked.
        with pytest.raises(TypeError, match="^Val must be string, int, or float$"):
            app.widgets.create_image_widget(image, render.Layout(left=[1]))
        with pytest.raises(TypeError, match="argument 'camera'"):
            app.widgets.create_camera_viewport(image)
        with pytest.raises(TypeError, match="argument 'sim_world_index'"):
            app.widgets.create_camera_viewport(model.cameras[0], sim_world_index=None)
        with pytest.raises(OverflowError):
            app.widgets.create_camera_viewport(model.cameras[0], sim_world_index=-1)


# -- windowed ------------------------------------------------------------------------------------------------------


def next_to_a_change(mask):
    """The pixels whose 3 × 3 neighbourhood in `mask` holds both values."""
    padded = np.pad(mask, 1, mode="edge")
    height, width = mask.shape
    around = [padded[dy:dy + height, dx:dx + width] for dy in range(3) for dx in range(3)]
    return np.any(around, axis=0) & ~np.all(around, axis=0)


def test_a_camera_viewport_shows_its_worlds_camera_inside_a_white_border(window_app, x11):
    app, model = window_app
    data = world_data(model)
    x0, y0, view_width = view_geometry(app, data, x11)
    viewport = app.widgets.create_camera_viewport(
        model.cameras[0], render.Layout(left="50%", top=0, width=f"{VIEW_W}px", height=VIEW_H), sim_world_index=1)
    assert viewport.camera.index == 0
    left = x0 + view_width // 2

    def bordered(shot):
        frame = shot[y0:y0 + VIEW_H, left:left + VIEW_W]
        return (frame[:BORDER] == 255).all() and (frame[-BORDER:] == 255).all()

    with render.RenderApp(headless=True) as headless:
        headless.launch(model)
        single = rararerud.SceneData(model, (1,))
        single.set_dof_pos(np.array([WORLD_SHIFTS[1]], np.float32), model)
        model.forward_kinematic(single)
        task = headless.get_camera(0).capture()
        headless.sync(single, wait=True)
        expected = task.take_image().pixels[..., :3].astype(int)
    assert expected.shape == (VIEW_H - 2 * BORDER, VIEW_W - 2 * BORDER, 3)

    def inside(shot):
        return shot[y0 + BORDER:y0 + VIEW_H - BORDER, left + BORDER:left + VIEW_W - BORDER].astype(int)

    # A window's cameras clear to the editor's dark colour, a headless app's to the default grey: the model's
    # pixels are compared with the headless picture, the background with the editor's colour. The window's
    # camera is anti-aliased over frames and a capture is not, so the pixels next to the box's outline are left
    # out.
    background = (expected == expected[0, 0]).all(axis=-1)
    assert 0.01 < (~background).mean() < 0.5, "the box fills part of the picture"
    outline = next_to_a_change(background)
    model_pixels, background_pixels = ~background & ~outline, background & ~outline

    def same_picture(shot):
        got = inside(shot)
        return (np.abs(got[model_pixels] - expected[model_pixels]).max() <= 2
                and np.abs(got[background_pixels] - EDITOR_CLEAR).max() <= 1)

    # Until the viewport's camera shows this sync's poses.
    shot = sync_until(app, data, x11, lambda shot: bordered(shot) and same_picture(shot))
    frame = shot[y0:y0 + VIEW_H, left:left + VIEW_W].astype(int)
    for side in (frame[:BORDER], frame[-BORDER:], frame[:, :BORDER], frame[:, -BORDER:]):
        assert (side == 255).all(), "the border is white and 5 pixels wide"
    inner = frame[BORDER:-BORDER, BORDER:-BORDER]
    assert not (inner[0] == 255).all() and not (inner[:, 0] == 255).all(), "the border is no wider"


def test_a_viewport_naming_nothing_shows_nothing_and_the_service_goes_on(window_app, x11):
    app, model = window_app
    data = world_data(model)
    # A camera of another model, past the end of the launched model's list.
    x0, y0, _ = view_geometry(app, data, x11)
    two_cameras = rararerud.load_mjcf_str(SCENE.replace('<camera name="top"', '<camera name="side" pos="1 0 3"/><camera name="top"'))
    no_world = app.widgets.create_camera_viewport(model.cameras[0], render.Layout(left=0, top=0, width=VIEW_W, height=VIEW_H),
                                                  sim_world_index=7)
    no_camera = app.widgets.create_camera_viewport(two_cameras.cameras[1],
                                                   render.Layout(left=0, top=300, width=VIEW_W, height=VIEW_H))
    no_world.update(layout=render.Layout(left=10, top=0, width=VIEW_W, height=VIEW_H))
    pixels = checkerboard(16, 16, 4, (0, 255, 0), (255, 0, 255))
    app.widgets.create_image_widget(app.create_image(pixels), render.Layout(left=900, top=600))
    shot = sync_until(app, data, x11, shows(pixels, x0 + 900, y0 + 600))
    for top in (y0, y0 + 300):
        assert not (shot[top:top + BORDER, x0:x0 + VIEW_W] == 255).all(), "no viewport for a world or camera that does not exist"
    # Once the camera names one of the launched model, the widget it never made stays unmade.
    no_camera.update(camera=model.cameras[0])
    for _ in range(20):
        app.sync(data)
        time.sleep(PAUSE)
    assert not (x11.capture(WIDTH, HEIGHT)[y0 + 300:y0 + 300 + BORDER, x0:x0 + VIEW_W] == 255).all()
    assert not app.is_closed


def test_an_image_widget_shows_its_pixels_exactly_and_follows_updates(window_app, x11):
    app, model = window_app
    data = world_data(model)
    x0, y0, _ = view_geometry(app, data, x11)
    pixels = checkerboard(48, 32, 8, (255, 0, 0), (20, 90, 200))
    image = app.create_image(pixels)
    widget = app.widgets.create_image_widget(image, render.Layout(left=100, top=400))
    assert widget.image is image
    shot = sync_until(app, data, x11, shows(pixels, x0 + 100, y0 + 400))
    # Exactly at the rectangle: the pixels around it are not the image's.
    assert not np.array_equal(shot[y0 + 399, x0 + 100:x0 + 148], pixels[0])
    assert not np.array_equal(shot[y0 + 432, x0 + 100:x0 + 148], pixels[-1])

    widget.update(layout=render.Layout(left=300, top=450))
    shot = sync_until(app, data, x11, shows(pixels, x0 + 300, y0 + 450))
    assert not shows(pixels, x0 + 100, y0 + 400)(shot), "the widget moved"

    other = checkerboard(48, 32, 4, (0, 0, 0), (255, 255, 255))
    replacement = app.create_image(other)
    widget.update(image=replacement)
    assert widget.image is replacement
    sync_until(app, data, x11, shows(other, x0 + 300, y0 + 450))

    widget.remove()
    widget.remove()
    sync_until(app, data, x11, lambda shot: not shows(other, x0 + 300, y0 + 450)(shot))
    with pytest.raises(RuntimeError, match="^The widget has been destroyed$"):
        widget.update()


def test_clear_destroys_every_widget_and_a_closed_app_refuses(window_app, x11):
    app, model = window_app
    data = world_data(model)
    x0, y0, _ = view_geometry(app, data, x11)
    pixels = checkerboard(16, 16, 4, (0, 0, 255), (255, 255, 0))
    image_widget = app.widgets.create_image_widget(app.create_image(pixels), render.Layout(left=20, top=500))
    viewport = app.widgets.create_camera_viewport(model.cameras[0], render.Layout(left=600, top=300, width=100, height=80))
    sync_until(app, data, x11, shows(pixels, x0 + 20, y0 + 500))
    app.widgets.clear()
    sync_until(app, data, x11, lambda shot: not shows(pixels, x0 + 20, y0 + 500)(shot))
    for update in (image_widget.update, viewport.update):
        with pytest.raises(RuntimeError, match="^The widget has been destroyed$"):
            update()
    image = image_widget.image
    camera = viewport.camera
    app.close()
    for call in (lambda: app.widgets.create_image_widget(image), lambda: app.widgets.create_camera_viewport(camera),
                 app.widgets.clear, image_widget.update, image_widget.remove, viewport.update, viewport.remove):
        with pytest.raises(render.RenderClosedError, match="^Render app is closed$"):
            call()
    assert image_widget.image is image and viewport.camera is camera
