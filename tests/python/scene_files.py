"""Scene files the array tests load: small fixtures beside this file, and the bundled demo robot."""

import functools
import pathlib

import rararerud

HERE = pathlib.Path(__file__).resolve().parent
STRIDER = HERE.parent.parent / "examples" / "scenes" / "strider.json"
PENDULUM = HERE / "scenes" / "pendulum.json"
FREE_BOX = HERE / "scenes" / "free_box.json"

#: The pendulum's arm: mass 1 kg at 0.5 m below the hinge, 0.001 kg m² about its centre.
PENDULUM_MASS, PENDULUM_LENGTH, PENDULUM_INERTIA = 1.0, 0.5, 0.001


def load(path):
    return rararerud._load_model_from_mjcf_urdf_file(str(path))


@functools.cache
def strider():
    return load(STRIDER)


@functools.cache
def free_box():
    return load(FREE_BOX)
