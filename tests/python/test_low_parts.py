"""Actuators, tendons, equality constraints and sensors of the low-level model against the scene that made them."""

import math

import pytest

import rararerud
from low_scenes import PARTS

low = rararerud.low


@pytest.fixture(scope="module")
def model():
    return rararerud.load_mjcf_str(PARTS)


def low_joint(model, name):
    return model.low.joint_dof_pos_indices.index(model.get_joint(name).dof_pos_index)


def carrier(model, link_name):
    lower = model.low.link_low_maps[model.get_link(link_name).index]
    return lower.index + lower.num - 1


def test_actuators_name_their_targets_and_ranges(model):
    servo, puller = model.low.actuators
    assert (servo.target.target_type, servo.target.target_id) == ("joint", low_joint(model, "shoulder"))
    assert (servo.stiffness, servo.gain, servo.control_range) == (20.0, 20.0, [-1.0, 1.0])
    assert servo.force_range == [-math.inf, math.inf]
    assert servo.damping_type == rararerud.tsd.DampingType.Kv
    assert (puller.target.target_type, puller.target.target_id) == ("tendon", 0)
    assert (puller.gear, puller.control_range) == ([2.0, 0.0, 0.0], [-math.inf, math.inf])


def test_a_tendon_with_only_a_spring(model):
    lm = model.low
    [tendon] = lm.dof_tendons
    shoulder, elbow = model.get_joint("shoulder"), model.get_joint("elbow")
    assert [(n.dof_pos_index, n.dof_vel_index, n.weight) for n in tendon.nodes] == [
        (shoulder.dof_pos_index, shoulder.dof_vel_index, 1.0), (elbow.dof_pos_index, elbow.dof_vel_index, -0.5)]
    [spring] = lm.tendon_springs
    assert (spring.tendon_index, spring.target_length, spring.stiffness) == (0, pytest.approx(0.2), 5.0)
    assert lm.tendon_limits == lm.tendon_dampers == lm.tendon_frictionloss_constraints == []


def test_equality_constraints_name_their_bodies_and_joints(model):
    lm = model.low
    [coupling] = lm.equality_joints
    assert (coupling.active, coupling.joint_a, coupling.joint_b) == (True, low_joint(model, "elbow"), None)
    assert coupling.polycoeff == [pytest.approx(0.1), 0, 0, 0, 0]
    [weld] = lm.equality_welds
    assert (weld.entity_a.ty, weld.entity_a.index) == ("link", carrier(model, "box"))
    assert (weld.entity_b.ty, weld.entity_b.index) == ("mocap", 0)
    assert (weld.relative_rotation, weld.torque_scale) == ([0, 0, 0, 1], 1.0)
    [connect] = lm.equality_connects
    assert [(e.ty, e.index) for e in (connect.entity_a, connect.entity_b)] == [
        ("link", carrier(model, "arm")), ("link", carrier(model, "fore"))]
    assert connect.anchor_a == pytest.approx([0, 0, -0.4])


def test_site_sensors_sit_on_frames_of_their_sites(model):
    lm = model.low
    frames = lm.get_sensor_frames()
    sensors = lm.low_site_sensors
    assert [(s.name, s.type_.sensor_type) for s in sensors] == [("tip_pos", "pos"), ("", "quat"), ("acc", "accelerometer")]
    tip, quat, acc = sensors
    assert tip.loc.location_type == "Frame" and (tip.ref_to.ref_type, tip.ref_to.ref_id) == ("World", 0)
    frame = frames[tip.loc.location_id]
    assert (frame.link_index, frame.translation) == (carrier(model, "arm"), pytest.approx([0, 0, -0.2]))
    assert frame.rotation == [1, 0, 0, 0, 1, 0, 0, 0, 1]
    assert quat.ref_to.ref_type == "Frame"
    assert frames[quat.ref_to.ref_id].translation == pytest.approx([0, 0, -0.05])
    assert (acc.ref_to.ref_type, acc.ref_to.ref_id) == ("Local", 0)
    assert frames[acc.loc.location_id].link_index == carrier(model, "fore")


def test_joint_subtree_touch_and_contact_sensors(model):
    lm = model.low
    [joint] = lm.low_joint_sensors
    assert (joint.name, joint.joint_addr, joint.type_.sensor_type) == ("elbow_vel", low_joint(model, "elbow"), "jointvel")
    [subtree] = lm.low_subtree_sensors
    assert (subtree.name, subtree.link_addr, subtree.type_.sensor_type) == ("com", carrier(model, "arm"), "subtreecom")
    assert (subtree.ref_to.ref_type, subtree.ref_to.ref_id) == ("World", 0)
    [touch] = lm.low_touch_sensors
    assert touch.shape == rararerud.SiteShape.Sphere and touch.size[0] == pytest.approx(0.05)
    assert touch.shape.shape_type == "sphere"
    assert touch.colliders == lm.get_collider_indices("fore_geom")
    assert lm.get_sensor_frames()[touch.loc.location_id].link_index == carrier(model, "fore")
    [contact] = lm.low_contact_sensors
    pair = (lm.get_collider_indices("box_geom")[0], lm.get_collider_indices("floor")[0])
    assert [tuple(sorted(p)) for p in contact.collider_pairs] == [tuple(sorted(pair))]
    assert (contact.reduce, contact.max_num, contact.report.found, contact.report.force) == ("none", 1, True, False)


def test_a_geometry_without_colliders_has_no_collider_indices(model):
    [hand] = [g for g in model.geoms if g.link is not None and g.link.name == "hand"]
    assert hand.visual_only
    assert model.low.get_collider_indices(hand.index) is None
    assert all(model.low.get_collider_indices(g.index) for g in model.geoms if not g.visual_only)
