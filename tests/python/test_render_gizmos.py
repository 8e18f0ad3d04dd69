"""`RenderGizmos`: what each method queues, its refusals, and the shapes in a headless capture."""

import math
import re

import numpy as np
import pytest

import rararerud
import rararerud.render as render
from render_hooks import hooks

SIZE = 64
FOVY = 45.0
CAMERA_HEIGHT = 3.0

# An empty floor seen from straight above; a grey block hides whatever lies under it.
SCENE = f"""
<mujoco>
  <option gravity="0 0 0"/>
  <worldbody>
    <light directional="true" pos="0 0 5" dir="0 0 -1"/>
    <camera name="top" pos="0 0 {CAMERA_HEIGHT}" fovy="{FOVY}"/>
    <geom name="block" type="box" pos="0.6 0 0.5" size="0.3 0.3 0.5" rgba="0.2 0.2 0.2 1"/>
  </worldbody>
</mujoco>
"""

WHITE = render.Color.white()
IDENTITY = [0.0, 0.0, 0.0, 1.0]


def rgba(r, g, b, a):
    color = render.Color.rgb(r, g, b)
    color.a = a
    return color


def scene_model():
    model = rararerud.load_mjcf_str(SCENE)
    model.cameras[0].set_render_target("image", SIZE, SIZE)
    return model


@pytest.fixture(scope="module")
def model():
    return scene_model()


# The scene data that every sync sends, so that the top camera stands where the model puts it.
DATA = {}


@pytest.fixture
def app(model):
    with render.RenderApp(headless=True) as app:
        app.launch(model)
        DATA[id(app)] = rararerud.SceneData(model, (1,))
        yield app
        DATA.pop(id(app))


# Pixels per metre in the plane z above the floor, seen by the top camera.
def pixels_per_metre(z):
    return (SIZE / 2) / ((CAMERA_HEIGHT - z) * math.tan(math.radians(FOVY / 2)))


def capture(app):
    task = app.get_camera(0).capture()
    app.sync(DATA[id(app)], wait=True)
    return task.take_image().pixels


def white_mask(pixels):
    return pixels[..., :3].astype(int).min(axis=2) > 200


# Each method with its shape left of the block at z = 1, so that the top camera sees it.
DRAWS = {
    "draw_sphere": lambda g: g.draw_sphere(0.2, [-0.4, 0, 1]),
    "draw_cuboid": lambda g: g.draw_cuboid([0.3, 0.3, 0.3], (-0.4, 0, 1), [0, 0, 0, 1]),
    "draw_cylinder": lambda g: g.draw_cylinder(0.1, 0.2, np.array([-0.4, 0, 1]), IDENTITY),
    "draw_capsule": lambda g: g.draw_capsule(0.1, 0.2, [-0.4, 0, 1], IDENTITY),
    "draw_rect": lambda g: g.draw_rect(0.4, 0.2, [-0.4, 0, 1], IDENTITY),
    "draw_grid": lambda g: g.draw_grid([-0.4, 0, 1], IDENTITY, spacing=[0.2, 0.2, 0.2]),
    "draw_ray": lambda g: g.draw_ray([-0.6, 0, 1], [0.4, 0, 0]),
    "draw_line": lambda g: g.draw_line([-0.6, 0, 1], [-0.2, 0, 1]),
    "draw_arrow": lambda g: g.draw_arrow(start=[-0.6, 0, 1], end=[-0.2, 0, 1]),
    "draw_axes": lambda g: g.draw_axes(pos=[-0.4, 0, 1], length=0.3),
}


@pytest.mark.parametrize("method", DRAWS)
def test_each_method_draws_its_shape_at_the_next_sync(app, method):
    DRAWS[method](app.gizmos)
    pixels = capture(app)
    drawn = pixels[..., :3].astype(int).max(axis=2) > 200
    assert drawn[:, :SIZE // 2].any(), "the shape shows left of the middle"
    assert not drawn[:, SIZE // 2 + 2:].any()


def test_the_rotation_is_divided_by_its_length(app):
    # A box flat in y and z is a 0.4 m segment along x; a quarter turn about z given at twice its length turns it
    # onto y, at its own length.
    app.gizmos.draw_cuboid([0.4, 0.0, 0.0], [0, 0, 1], [0, 0, 2 * math.sqrt(0.5), 2 * math.sqrt(0.5)])
    ys, xs = np.nonzero(white_mask(capture(app)))
    assert len(ys) > 0
    assert xs.max() - xs.min() <= 2
    assert (ys.max() - ys.min() + 1) == pytest.approx(0.4 * pixels_per_metre(1.0), abs=1.5)


@pytest.mark.parametrize("call, exception, message", [
    (lambda g: g.draw_line([0, 0, 0], [1, 1, 1], render.Color.rgb(2.0, 0.0, 0.0)), ValueError,
     "Color must be in the range 0.0..=1.0:[2.0, 0.0, 0.0, 1.0]"),
    (lambda g: g.draw_sphere(1.0, [0, 0, 0], render.Color.rgb(0.5, 1.5, 0.0)), ValueError,
     "Color must be in the range 0.0..=1.0:[0.5, 1.5, 0.0, 1.0]"),
    (lambda g: g.draw_line([0, 0], [1, 1, 1]), ValueError, "expected a sequence of length 3 (got 2)"),
    (lambda g: g.draw_cuboid([1, 1, 1], [0, 0, 0], [0, 0, 1]), ValueError, "expected a sequence of length 4 (got 3)"),
    (lambda g: g.draw_line("abc", [1, 1, 1]), TypeError, "must be real number, not str"),
    (lambda g: g.draw_line(3, [1, 1, 1]), TypeError, "'int' object cannot be converted to 'Sequence'"),
    (lambda g: g.draw_line([0, 0, 0], [1, 1, 1], None), TypeError, "argument 'color'"),
    (lambda g: g.draw_sphere("big", [0, 0, 0]), TypeError, "argument 'radius'"),
    (lambda g: g.draw_grid([0, 0, 0], IDENTITY, x_count=-1), OverflowError, ""),
    (lambda g: setattr(g, "draw_site", 1), TypeError, "argument 'flag'"),
    (lambda g: setattr(g, "collider_color", rgba(1.0, 1.0, 1.0, 2.0)), ValueError,
     "Color must be in the range 0.0..=1.0:[1.0, 1.0, 1.0, 2.0]"),
])
def test_bad_arguments_are_refused_and_draw_nothing(app, call, exception, message):
    with pytest.raises(exception, match=re.escape(message)):
        call(app.gizmos)
    assert not white_mask(capture(app)).any()


def test_settings_are_write_only_and_accept_numpy_booleans(app):
    g = app.gizmos
    g.draw_collider = True
    g.draw_convex_collider = np.bool_(True)
    g.draw_joint = False
    g.draw_site = True
    g.collider_color = rgba(0.25, 0.5, 0.75, 0.3)
    g.joint_color = rgba(0.1, 0.2, 0.3, 0.4)
    g.joint_size = 0.25
    with pytest.raises(AttributeError):
        g.line_width
    with pytest.raises(AttributeError, match="can't delete attribute"):
        del g.line_width
    app.sync(None)


def test_a_closed_app_refuses_before_the_colour_is_checked(model):
    app = render.RenderApp(headless=True)
    app.close()
    with pytest.raises(render.RenderClosedError, match="Render app is closed"):
        app.gizmos.draw_line([0, 0, 0], [1, 1, 1], render.Color.rgb(2.0, 0.0, 0.0))
    with pytest.raises(render.RenderClosedError):
        app.gizmos.line_width = 1.0


def test_signatures_and_docstrings():
    g = render.RenderGizmos
    assert g.__doc__ == "Gizmos module for rendering simple shapes in immediate mode."
    assert g.draw_grid.__text_signature__ == "(self, pos, rot, x_count=2, y_count=2, z_count=2, spacing=None, color=...)"
    assert g.draw_axes.__doc__.splitlines()[-1] == "    w)."
    assert g.line_width.__doc__ == "Set the line width of all gizmos.\n\nArgs:\n    width (float): The line width of all gizmos."
    assert render.RenderApp.gizmos.__doc__.startswith("RenderGizmos: The gizmos module of the render app.")


def test_a_box_gizmo_draws_its_projected_edges_and_a_line_under_the_block_is_hidden(app):
    # A flat 0.6 x 0.4 box at z = 1 left of the block: its outline's pixels lie on the projected edges.
    centre, half = (-0.4, 0.0, 1.0), (0.3, 0.2)
    app.gizmos.draw_cuboid([2 * half[0], 2 * half[1], 0.0], list(centre), IDENTITY, WHITE)
    # A line on the floor under the block, at x from 0.55 to 0.75.
    app.gizmos.draw_line([0.55, 0.0, 0.01], [0.75, 0.0, 0.01], WHITE)
    pixels = capture(app)
    mask = white_mask(pixels)
    scale = pixels_per_metre(centre[2])
    to_px = lambda x, y: (SIZE / 2 + x * scale, SIZE / 2 - y * scale)
    left, top = to_px(centre[0] - half[0], centre[1] + half[1])
    right, bottom = to_px(centre[0] + half[0], centre[1] - half[1])
    ys, xs = np.nonzero(mask[:, :SIZE // 2 + 4])
    assert len(xs) > 0, "the box is drawn"
    on_edge = (np.minimum.reduce([abs(xs + 0.5 - left), abs(xs + 0.5 - right)]) <= 1.0) | \
              (np.minimum.reduce([abs(ys + 0.5 - top), abs(ys + 0.5 - bottom)]) <= 1.0)
    assert on_edge.all(), "every outline pixel lies within one pixel of an edge"
    assert xs.min() >= left - 1.5 and xs.max() <= right + 0.5 and ys.min() >= top - 1.5 and ys.max() <= bottom + 0.5
    # Corners are reached: the outline spans the whole box.
    assert xs.min() <= left + 0.5 and xs.max() >= right - 1.5
    block = mask[:, int(SIZE / 2 + 0.35 * pixels_per_metre(1.0)):int(SIZE / 2 + 0.85 * pixels_per_metre(1.0))]
    assert not block.any(), "the line under the block is hidden by it"


def test_shapes_stay_until_the_next_sync_replaces_them(app):
    app.gizmos.draw_line([-0.5, 0.0, 1.0], [0.5, 0.0, 1.0], WHITE)
    first = capture(app)
    assert white_mask(first).any()
    # Two captures in later frames of the same sync data.
    task = app.get_camera(0).capture()
    app.sync(DATA[id(app)], wait=True)
    assert not white_mask(task.take_image().pixels).any(), "a sync with nothing queued clears the shapes"
    app.gizmos.draw_line([-0.5, 0.0, 1.0], [0.5, 0.0, 1.0], WHITE)
    assert white_mask(capture(app)).any()
    app.gizmos.draw_line([-0.5, 0.0, 1.0], [0.5, 0.0, 1.0], WHITE)
    assert white_mask(capture(app)).any(), "shapes queued before every sync stay visible"


def test_a_line_width_of_100_draws_50_pixels_wide(app):
    app.gizmos.line_width = 100.0
    app.gizmos.draw_line([-0.6, 0.0, 1.0], [0.0, 0.0, 1.0], WHITE)
    mask = white_mask(capture(app))
    column = mask[:, SIZE // 2 - 8]
    assert abs(int(column.sum()) - 50) <= 2, column.sum()
