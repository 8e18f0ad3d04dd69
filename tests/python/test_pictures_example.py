"""examples/pictures.py runs and takes the pictures it promises: the ball upright on its floor, two worlds each lit."""

import importlib.util
import pathlib

import numpy as np

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "pictures.py"


def run_example(folder):
    spec = importlib.util.spec_from_file_location("pictures", EXAMPLE)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.main(folder)


def red(pixels):
    r, g = pixels[..., 0].astype(int), pixels[..., 1].astype(int)
    return r - g > 60


def test_the_example_saves_an_upright_ball_and_two_lit_worlds(tmp_path):
    ball, two_worlds = run_example(tmp_path)
    for name in ("ball.png", "two_worlds.png"):
        assert (tmp_path / name).read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"

    pixels = ball.pixels
    assert pixels.shape == (96, 128, 4)
    rows, columns = np.nonzero(red(pixels))
    assert rows.size > 200 and abs(columns.mean() - 64) < 2
    # The ball stands on the floor: upright, its centre is drawn above the floor's.
    floor_rows = np.nonzero(pixels[..., :3].astype(int).min(axis=-1) > 150)[0]
    assert floor_rows.size > 500 and rows.mean() < floor_rows.mean() - 3
    # Its light's stated intensity draws the 0.8-grey floor grey, not clipped to white.
    assert not (pixels[..., :3] == 255).all(axis=-1).any()

    # Each world has lights of its own: the two halves are equally bright.
    halves = two_worlds.pixels[..., :3].astype(float)
    left, right = halves[:, :64].mean(), halves[:, 64:].mean()
    assert abs(left - right) < 0.02 * max(left, right), (left, right)
    for half in (two_worlds.pixels[:, :64], two_worlds.pixels[:, 64:]):
        assert red(half).sum() > 50
