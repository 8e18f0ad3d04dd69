import numpy as np
import pytest

import rararerud

LEGS = ["fl", "fr", "hl", "hr"]


@pytest.mark.parametrize("name, value", [
    ("num_dof_pos", 11), ("num_dof_vel", 10), ("num_bodies", 1), ("num_links", 5), ("num_joints", 4),
    ("num_geoms", 6), ("num_actuators", 4), ("num_hfields", 0), ("num_sites", 0), ("num_sensors", 0),
    ("num_keyframes", 0),
    ("link_names", ["base//walker"] + [f"leg_{leg}//walker" for leg in LEGS]),
    ("joint_names", [f"hip_{leg}//walker" for leg in LEGS]),
    ("body_names", ["base//walker"]),
    ("geom_names", ["floor", None, None, None, None, None]),
    ("actuator_names", [f"hip_{leg}_motor//walker" for leg in LEGS]),
    ("site_names", []),
])
def test_counts_and_names(robot, name, value):
    assert getattr(robot, name) == value


def test_name_lists_are_new_on_every_read(robot):
    assert robot.link_names is not robot.link_names


@pytest.mark.parametrize("method, name, index", [
    ("get_link_index", "leg_hl//walker", 3),
    ("get_joint_index", "hip_fr//walker", 1),
    ("get_body_index", "base//walker", 0),
    ("get_geom_index", "floor", 0),
    ("get_actuator_index", "hip_hr_motor//walker", 3),
    ("get_link_index", "leg_hl", None),
    ("get_site_index", "anything", None),
    ("get_hfield_index", "ground", None),
])
def test_index_lookups_by_name(robot, method, name, index):
    assert getattr(robot, method)(name) == index


def test_index_lookups_take_only_names(robot):
    with pytest.raises(TypeError, match="name"):
        robot.get_link_index(0)


@pytest.mark.parametrize("key, type_name", [(-1, "int"), (2 ** 70, "int"), (1.0, "float"), (None, "NoneType"), ([0], "list")])
@pytest.mark.parametrize("method", ["get_body", "get_joint", "get_site", "get_link", "get_geom", "get_actuator"])
def test_lookups_refuse_other_keys_naming_their_type(robot, method, key, type_name):
    with pytest.raises(RuntimeError, match=rf"^Invalid argument type: <class '{type_name}'>$"):
        getattr(robot, method)(key)


@pytest.mark.parametrize("method, key", [
    ("get_link", 5), ("get_joint", "nope"), ("get_site", 0), ("get_body", 1), ("get_actuator", 4), ("get_geom", "wall"),
])
def test_lookups_beyond_the_elements_give_none(robot, method, key):
    assert getattr(robot, method)(key) is None


def test_initial_dof_positions_put_the_base_at_its_pose(robot):
    start = robot.compute_init_dof_pos()
    assert start.dtype == np.float32 and start.shape == (11,) and start.strides == (4,)
    np.testing.assert_array_equal(start, np.array([0, 0, 0.28, 0, 0, 0, 1, 0, 0, 0, 0], dtype=np.float32))
    assert robot.compute_init_dof_pos() is not start


def test_integration_type_members_are_their_ints():
    kind = rararerud.low.IntegrationType
    assert [repr(m) for m in (kind.Explicit, kind.ImplicitVelocity, kind.Implicit)] == [
        "IntegrationType.Explicit", "IntegrationType.ImplicitVelocity", "IntegrationType.Implicit"]
    assert kind.Implicit == 2 and 2 == kind.Implicit and int(kind.ImplicitVelocity) == 1
    assert kind.Explicit != kind.Implicit and kind.Implicit != 1 and kind.Implicit != "Implicit"
    assert kind.__doc__.startswith("Integration type for simulation.")
    with pytest.raises(TypeError):
        kind.Explicit < kind.Implicit
    with pytest.raises(TypeError):
        kind.Explicit < 1
