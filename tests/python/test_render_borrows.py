"""Calls that reach a render app while one of its own calls holds it are refused, and the app carries on."""

import numpy as np
import pytest

import rararerud
from rararerud.render import _exper

SCENE = """
<mujoco>
  <worldbody>
    <camera name="top" pos="0 0 3"/>
    <body name="slider">
      <joint name="slide" type="slide" axis="1 0 0"/>
      <geom name="box" type="box" size="0.5 0.5 0.05"/>
    </body>
  </worldbody>
</mujoco>
"""


class Reentrant(np.ndarray):
    """Raw poses whose `__class__` lookup, made by `sync`'s type checks while it holds the app, runs `call`."""

    call = None
    caught = []

    @property
    def __class__(self):
        try:
            type(self).call()
        except BaseException as error:  # the binding's borrow failure is not an Exception
            type(self).caught.append(error)
        return type(self)


@pytest.fixture(scope="module")
def model():
    model = rararerud.load_mjcf_str(SCENE)
    model.cameras[0].set_render_target("image", 16, 16)
    return model


@pytest.fixture(scope="module")
def app(model):
    app = _exper.render_app_with_batch_render(headless=True)
    app.launch(model, 2)
    yield app
    app.close()


@pytest.fixture(scope="module")
def camera_image(app, model):
    task = app.get_camera(0).capture()
    app.sync(rararerud.SceneData(model, (2,)), wait=True)
    return task.take_image()


@pytest.mark.parametrize("call, message", [
    # Readers take the app shared; writers, closing included, take it alone.
    (lambda app, image: _exper.image_to_tensor(image), "Already mutably borrowed"),
    (lambda app, image: app.get_camera(0), "Already mutably borrowed"),
    (lambda app, image: app.sync(None), "Already borrowed"),
    (lambda app, image: app.close(), "Already borrowed"),
])
def test_a_call_inside_sync_is_refused_and_the_app_carries_on(app, model, camera_image, call, message):
    links = len(model.get_link_poses(rararerud.SceneData(model)))
    poses = np.zeros((2, links, 7), np.float32)
    poses[..., 6] = 1.0
    Reentrant.call = lambda: call(app, camera_image)
    Reentrant.caught = []
    app.sync(poses.view(Reentrant))
    assert [(type(e), str(e)) for e in Reentrant.caught] == [(rararerud.PanicException, message)]
    assert not app.is_closed
    app.sync(rararerud.SceneData(model, (2,)))
    assert _exper.image_to_tensor(camera_image).shape[:2] == [2, 3]
