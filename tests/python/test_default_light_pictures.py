"""A robot without lights of its own is drawn under the scene descriptor's default light: shaded, not clipped to white."""

import pathlib

import numpy as np
import pytest

import rararerud
from system_camera_film import film

PANDA = pathlib.Path("/work/shared/data/robots/robots/panda_description/urdf/panda.urdf")
VIEW = ([0.0, 0.0, 0.5], 2.0, -20.0, 90.0)


def picture(model):
    """The system camera's 128 x 128 picture of a new world of `model`."""
    return film(model, 128, VIEW).astype(int)


def panda(on_ground):
    world = rararerud.tsd._from_mjcf_urdf_file(str(PANDA))
    if on_ground:
        world.hierarchy.bodies[0].free = None
        world.add_ground_plane(0.0)
    return rararerud.tsd.build(world)


def test_the_panda_alone_shows_its_shading():
    pixels = picture(panda(on_ground=False))
    arm = np.abs(pixels - pixels[0, 0]).max(axis=-1) > 3
    assert arm.sum() > 500
    values = pixels[arm].max(axis=-1)
    assert values.max() - values.min() >= 60, (values.min(), values.max())
    assert (values == 255).mean() < 0.05, (values == 255).mean()


def test_the_panda_on_the_ground_plane_leaves_the_picture_below_white():
    values = picture(panda(on_ground=True)).max(axis=-1)
    assert (values == 255).mean() < 0.05, (values == 255).mean()
    # The arm's dark parts stand out of the floor.
    assert values.max() - values.min() >= 60, (values.min(), values.max())
