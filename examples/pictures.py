"""Pictures from Python: a ball on a floor drawn by a headless render app, first one world, then two side by side.

The script loads a small MJCF scene, starts a headless `RenderApp`, points the system camera at the ball with
`set_view`, captures one picture and saves it as "ball.png". Then it launches two worlds at their own offsets
(`render_offset`) with lights of their own (`share_lights_between_envs=False`: by default the worlds share the
first world's lights, and a light that shines on one place leaves the other worlds dark) and saves "two_worlds.png".
The files go to the folder given as the first argument, else the current one.
"""

import pathlib
import sys

import rararerud
import rararerud.render as render

SCENE = """
<mujoco>
  <worldbody>
    <light pos="0 0 3" dir="0 0 -1" intensity="20000"/>
    <geom name="floor" type="plane" size="1 1 0.1" rgba="0.8 0.8 0.8 1"/>
    <geom name="ball" type="sphere" pos="0 0 0.3" size="0.3" rgba="0.9 0.2 0.2 1"/>
  </worldbody>
</mujoco>
"""


def picture(app, data, path):
    """Captures the system camera at the next sync and saves the picture as a PNG file."""
    task = app.system_camera.capture()
    app.sync(data, wait=True)
    image = task.take_image()
    image.save_to_disk(str(path))
    return image


def main(folder):
    """Saves the two pictures into `folder`; returns them."""
    model = rararerud.load_mjcf_str(SCENE)
    # A camera draws into an image only when it is given one before the launch.
    model.cameras.set_system_render_target("image", 128, 96)

    with render.RenderApp(headless=True) as app:
        app.launch(model)
        data = rararerud.SceneData(model)
        # 3 m from the ball, 30 degrees above it (a negative elevation looks down).
        app.system_camera.set_view([0.0, 0.0, 0.3], 3.0, -30.0, 90.0)
        ball = picture(app, data, folder / "ball.png")

    settings = render.RenderSettings.performance()
    settings.share_lights_between_envs = False
    with render.RenderApp(headless=True) as app:
        app.launch(model, 2, render_offset=[[-1.5, 0.0, 0.0], [1.5, 0.0, 0.0]], render_settings=settings)
        data = rararerud.SceneData(model, (2,))
        app.system_camera.set_view([0.0, 0.0, 0.3], 6.0, -30.0, 90.0)
        two_worlds = picture(app, data, folder / "two_worlds.png")
    return ball, two_worlds


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "."))
