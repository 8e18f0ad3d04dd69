"""The first picture of a new world shows its links where its positions put them, with no kinematics called first."""

import numpy as np

import rararerud
import rararerud.render as render

HUMANOID = "/work/shared/data/mjcf/humanoid_resting.xml"
BALL = """
<mujoco>
  <worldbody>
    <light pos="0 0 3" dir="0 0 -1"/>
    <geom type="plane" size="1 1 0.1" rgba="0.8 0.8 0.8 1"/>
    {ball}
  </worldbody>
</mujoco>"""
FREE_BALL = '<body name="ball" pos="0 0 0.3"><freejoint/><geom type="sphere" size="0.3" rgba="0.9 0.2 0.2 1"/></body>'
FIXED_BALL = '<geom type="sphere" pos="0 0 0.3" size="0.3" rgba="0.9 0.2 0.2 1"/>'


def picture(model, view, prepare=lambda model, data: None):
    """The system camera's 128 x 96 picture of a new world of `model`, after `prepare(model, data)`."""
    model.cameras.set_system_render_target("image", 128, 96)
    with render.RenderApp(headless=True) as app:
        app.launch(model)
        data = rararerud.SceneData(model)
        prepare(model, data)
        app.system_camera.set_view(*view)
        task = app.system_camera.capture()
        app.sync(data, wait=True)
        return task.take_image().pixels[..., :3].astype(int)


def lowest_red_row(pixels):
    rows = np.nonzero((pixels[..., 0] - pixels[..., 1]) > 60)[0]
    assert rows.size > 200
    return rows.max()


def test_the_guides_free_ball_is_drawn_resting_on_its_floor():
    # The fixed sphere of the same size and place touches the floor where the free ball must.
    view = ([0.0, 0.0, 0.3], 3.0, -30.0, 90.0)
    free = picture(rararerud.load_mjcf_str(BALL.format(ball=FREE_BALL)), view)
    fixed = picture(rararerud.load_mjcf_str(BALL.format(ball=FIXED_BALL)), view)
    assert abs(lowest_red_row(free) - lowest_red_row(fixed)) <= 1


def test_a_new_humanoid_is_drawn_in_its_initial_pose():
    view = ([0.0, 0.0, 1.0], 4.0, -10.0, 90.0)
    model = rararerud._load_model_from_mjcf_urdf_file(HUMANOID)
    standing = picture(model, view, lambda model, data: model.forward_kinematic(data))
    fresh = picture(model, view)
    assert np.abs(fresh - standing).max() <= 4
    # The standing body is in the picture at all: its upper half differs from an empty floor's.
    assert np.abs(standing[:40] - standing[:40].mean(axis=(0, 1))).max() > 40
