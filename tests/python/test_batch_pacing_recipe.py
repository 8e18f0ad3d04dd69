"""The guide's recipe for watching a batch (docs/python.md, Watching a batch): its own `steps_per_sync`, run on a
headless app drawing a large batch, finds that several steps fit in one frame."""

import pathlib
import re

import rararerud
import rararerud.render as render

GUIDE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "python.md"
HUMANOID = "/work/shared/data/mjcf/humanoid_resting.xml"


def recipe():
    """The `steps_per_sync` the recipe defines, taken from the guide."""
    section = GUIDE.read_text().split("### Watching a batch\n", 1)[1].split("\n### ", 1)[0]
    code = re.search(r"^```py\n(.*?)^```$", section, re.S | re.M).group(1)
    scope = {}
    exec(code.split("\nmodel = ", 1)[0], scope)
    return scope["steps_per_sync"]


def test_the_recipe_fits_several_steps_of_a_large_batch_in_a_frame():
    steps_per_sync = recipe()
    model = rararerud._load_model_from_mjcf_urdf_file(HUMANOID)
    # A headless app draws what has an image target: here the system camera, which films the whole batch.
    model.cameras.set_system_render_target("image", 64, 64)
    # Large enough that a frame outlasts several steps, small enough that a loaded machine's frame stays well
    # inside the request channel's wait.
    worlds = 256
    data = rararerud.SceneData(model, (worlds,))
    with render.RenderApp(headless=True) as app:
        app.launch(model, worlds, render_offset=[[2.0 * (i % 16), 2.0 * (i // 16), 0.0] for i in range(worlds)])
        k = steps_per_sync(app, model, data)
    assert k > 1
