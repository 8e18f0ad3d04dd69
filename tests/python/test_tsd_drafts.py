"""Scene editing through `rararerud.tsd`: drafts read from a scene, changed and built."""

import numpy as np
import pytest

import rararerud
from conftest import SCENES

tsd = rararerud.tsd
WALKER = SCENES / "resting_robot" / "walker.urdf"
LEGS = ("leg_fl", "leg_fr", "leg_hl", "leg_hr")


def walker():
    return tsd.from_str(WALKER.read_text(), "urdf", file_path=str(WALKER))


def links(link):
    yield link
    for child in link.children:
        yield from links(child)


def add_touch_sites(world):
    """A touch sensor around each foot: their sum is the plane's whole normal force on the robot."""
    for link in links(world.hierarchy.bodies[0].link):
        if link.name in LEGS:
            site = tsd.Site()
            site.name = link.name + "_foot"
            site.position = np.array([0.0, 0.0, -0.2], np.float32)
            site.size = [0.1, 0.1, 0.1]
            link.sites.append(site)
            touch = tsd.TouchSensor()
            touch.name = link.name + "_touch"
            touch.site = site.name
            world.sensors.touch.append(touch)


def test_an_edited_urdf_robot_rests_on_the_added_plane_with_its_new_weight():
    world = walker()
    base = world.hierarchy.bodies[0].link
    base.local_translation[2] = 0.3
    base.inertial.mass = 3.5
    world.add_ground_plane(0.0)
    add_touch_sites(world)
    model = tsd.build(world)
    data = rararerud.SceneData(model)
    model.step_n(data, 2000)
    assert np.abs(data.dof_vel).max() < 1e-3
    normal = model.get_sensor_values([leg + "_touch" for leg in LEGS], data).sum()
    weight = (3.5 + 4 * 0.2) * 9.81
    assert normal == pytest.approx(weight, rel=0.01)
