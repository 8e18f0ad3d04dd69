"""Geometry views: shape classes, world frames, velocities, boxes and per-world overrides; the shape enumerations."""

import math

import numpy as np
import pytest

import rararerud
from view_scenes import load

DT = 0.001
SCENE = f"""
<mujoco>
  <option timestep="{DT}" gravity="0 0 0"/>
  <worldbody>
    <geom name="floor" type="plane" size="0 0 1"/>
    <geom name="pad" type="plane" size="2 3 1" pos="0 0 0.1" euler="0 0 30"/>
    <body name="spinner" pos="0 0 1">
      <freejoint/>
      <geom name="ball" type="sphere" size="0.5" friction="0.7 0.01 0.001"/>
      <geom name="pill" type="capsule" size="0.05 0.2" pos="1 0 0"/>
      <geom name="can" type="cylinder" size="0.1 0.3" pos="0 0.5 0"/>
      <geom name="crate" type="box" size="0.1 0.2 0.3" euler="0 0 45"/>
      <geom name="egg" type="ellipsoid" size="0.1 0.2 0.3" pos="0.2 -0.3 0.4" euler="20 30 40"/>
    </body>
  </worldbody>
</mujoco>
"""
DOF_VEL = np.array([0.4, -0.3, 0.2, 1.5, -0.7, 2.0], np.float32)


@pytest.fixture(scope="module")
def model():
    return load(SCENE)


def fresh(model, worlds=None, moving=False):
    data = rararerud.SceneData(model) if worlds is None else rararerud.SceneData(model, (worlds,))
    if moving:
        data.set_dof_vel(DOF_VEL if worlds is None else np.tile(DOF_VEL, (worlds, 1)))
    model.forward_kinematic(data)
    return data


S = rararerud.Shape
C = rararerud.low.ColliderShape


def test_shape_members_in_value_order():
    assert [repr(s) for s in S.types()] == [
        "Shape.Sphere", "Shape.Cylinder", "Shape.Capsule", "Shape.Cuboid", "Shape.Ellipsoid", "Shape.InfinitePlane",
        "Shape.HField", "Shape.Mesh", "Shape.Sdf", "Shape.Plane"]
    assert [int(s) for s in S.types()] == list(range(10))
    assert C.type_names() == ["sphere", "cylinder", "capsule", "cuboid", "ellipsoid", "infiniteplane", "hfield",
                              "convexhull", "sdf"]
    assert S.type_names()[7] == "mesh" and repr(C.ConvexHull) == "ColliderShape.ConvexHull"


@pytest.mark.parametrize("left, right, equal", [
    (S.Cuboid, 3, True), (3, S.Cuboid, True), (S.Cuboid, S.Cuboid, True), (S.Cuboid, 4, False),
    (S.Cuboid, True, False), (S.Sphere, False, True), (S.Cuboid, C.Cuboid, False), (S.Mesh, C.ConvexHull, False),
    (C.ConvexHull, 7, True), (S.Sphere, "Sphere", False), (S.Sphere, S.Cylinder, False),
])
def test_shapes_compare_with_their_value_and_their_own_class_only(left, right, equal):
    assert (left == right) is equal
    assert (left != right) is not equal


def test_shapes_neither_order_nor_hash():
    with pytest.raises(TypeError):
        S.Sphere < S.Cylinder
    with pytest.raises(TypeError):
        hash(S.Sphere)


@pytest.mark.parametrize("name, cls, shape, size", [
    ("floor", "GeomInfinitePlane", S.InfinitePlane, [0, 0, 1]),
    ("pad", "GeomPlane", S.Plane, [2, 3, 1]),
    ("ball", "GeomSphere", S.Sphere, [0.5, 0, 0]),
    ("pill", "GeomCapsule", S.Capsule, [0.05, 0.2, 0]),
    ("can", "GeomCylinder", S.Cylinder, [0.1, 0.3, 0]),
    ("crate", "GeomCuboid", S.Cuboid, [0.1, 0.2, 0.3]),
    ("egg", "GeomEllipsoid", S.Ellipsoid, [0.1, 0.2, 0.3]),
])
def test_each_geometry_gets_the_class_of_its_shape(model, name, cls, shape, size):
    geom = model.get_geom(name)
    assert type(geom) is getattr(rararerud, cls) and isinstance(geom, rararerud.Geom)
    assert geom.shape == shape and geom.size.tolist() == pytest.approx(size)
    assert model.geoms[geom.index] is geom


def test_shape_members_and_ownership(model):
    pill, crate, floor = model.get_geom("pill"), model.get_geom("crate"), model.get_geom("floor")
    assert (pill.radius, pill.half_height) == pytest.approx((0.05, 0.2))
    assert crate.half_extents.tolist() == pytest.approx([0.1, 0.2, 0.3])
    assert pill.link is model.get_link("spinner") and pill in model.get_link("spinner").geoms
    assert floor.link is None and floor.body is None and not floor.visual_only


def test_a_world_geometry_rests_at_its_local_pose(model):
    pad = model.get_geom("pad")
    data = fresh(model, 2, moving=True)
    assert pad.get_pose(data) == pytest.approx(np.array([pad.local_pose] * 2))
    assert pad.get_linear_velocity(data).tolist() == [[0, 0, 0]] * 2
    assert pad.get_angular_velocity(data).tolist() == [[0, 0, 0]] * 2


@pytest.mark.parametrize("name", ["pill", "can", "egg"])
def test_geometry_velocities_match_finite_differences_of_poses(model, name):
    geom = model.get_geom(name)
    data = fresh(model, moving=True)
    v, w = geom.get_linear_velocity(data), geom.get_angular_velocity(data)
    before = geom.get_pose(data).astype(np.float64)
    model.step(data)
    model.forward_kinematic(data)
    after = geom.get_pose(data).astype(np.float64)
    assert (after[:3] - before[:3]) / DT == pytest.approx(v, abs=0.01)
    # Quaternion rate: dq/dt = ½ (0, ω) ⊗ q, so ω = 2 (dq ⊗ q*) vector part.
    qx, qy, qz, qw = before[3:]
    dx, dy, dz, dw = (after[3:] - before[3:]) / DT
    omega = 2 * np.array([dx * qw - dw * qx - dy * qz + dz * qy,
                          dy * qw - dw * qy - dz * qx + dx * qz,
                          dz * qw - dw * qz - dx * qy + dy * qx])
    assert omega == pytest.approx(w, abs=0.01)
    assert np.linalg.norm(w) > 1.0


def test_bounding_boxes(model):
    data = fresh(model)
    pill, crate, floor = model.get_geom("pill"), model.get_geom("crate"), model.get_geom("floor")
    assert pill.get_local_aabb(data).ravel() == pytest.approx([-0.05, -0.05, -0.25, 0.05, 0.05, 0.25])
    assert pill.get_world_aabb(data).ravel() == pytest.approx([0.95, -0.05, 0.75, 1.05, 0.05, 1.25])
    # Turned 45° about z, the crate's world box holds its turned corners.
    half = (0.1 + 0.2) / math.sqrt(2)
    assert crate.get_world_aabb(data).ravel() == pytest.approx([-half, -half, 0.7, half, half, 1.3], abs=1e-6)
    out = np.full((2, 3), 7.0, np.float32)
    assert floor.get_local_aabb(data, out) is None and floor.get_world_aabb(data, out=out) is None
    assert out.tolist() == [[7.0] * 3] * 2
    batch = fresh(model, 3)
    out = np.zeros((3, 2, 3), np.float32)
    assert pill.get_local_aabb(batch, out=out) is out
    assert out[2].ravel() == pytest.approx([-0.05, -0.05, -0.25, 0.05, 0.05, 0.25])


@pytest.mark.parametrize("name, value, accepted", [
    ("ball", [1.0], True), ("ball", [0.0], False), ("ball", [-1.0], False), ("ball", [np.nan], False),
    ("ball", [np.inf], False), ("ball", [1e-40], True),
    ("pill", [0.1, 0.3], True), ("pill", [0.1, 0.0], False),
    ("crate", [0.3, 0.2, 0.1], True), ("crate", [0.3, 0.2, -0.1], False),
    ("egg", [0.3, np.inf, 0.1], False),
])
def test_size_override_acceptance(model, name, value, accepted):
    geom = model.get_geom(name)
    data = fresh(model)
    before = geom.get_size_override(data).tolist()
    if accepted:
        assert geom.set_size_override(data, np.array(value, np.float32)) is None
    else:
        with pytest.raises(rararerud.ActuatorOverrideInvalidValueError, match="^Invalid size override .* in world 0: "):
            geom.set_size_override(data, np.array(value, np.float32))
    after = geom.get_size_override(data)
    assert after.tolist() == (pytest.approx(np.array(value, np.float32).tolist()) if accepted else before)


def test_size_overrides_per_world_drive_the_boxes_and_leave_the_model_alone(model):
    ball = model.get_geom("ball")
    data = fresh(model, 4)
    # A size that is not positive and finite refuses the call before any world changes.
    for bad in (0.0, np.nan):
        with pytest.raises(rararerud.ActuatorOverrideInvalidValueError, match="in world 1"):
            ball.set_size_override(data, np.array([[1.0], [bad], [2.0], [3.0]], np.float32))
        assert ball.get_size_override(data).ravel().tolist() == [0.5] * 4
    ball.set_size_override(data[rararerud.DisjointIndices([0, 2])], np.array([[1.0], [2.0]], np.float32))
    assert ball.get_size_override(data).ravel().tolist() == [1.0, 0.5, 2.0, 0.5]
    assert ball.get_local_aabb(data)[:, 1, 0].tolist() == [1.0, 0.5, 2.0, 0.5]
    assert ball.get_world_aabb(data)[2].ravel().tolist() == pytest.approx([-2, -2, -1, 2, 2, 3])
    assert ball.radius == 0.5
    with pytest.raises(ValueError, match=r"^Invalid array shape: \[3, 1\]. Expected shape: \[4, \[1\]\] or \[1\].$"):
        ball.set_size_override(data, np.ones((3, 1), np.float32))
    with pytest.raises(ValueError, match=r"Invalid array shape: \[1, 1\]. Expected shape: \[1\]."):
        ball.set_size_override(fresh(model), np.ones((1, 1), np.float32))


@pytest.mark.parametrize("friction, accepted", [
    ([0.0, 0.0, 0.0], True), ([-0.0, 0.0, 0.0], True), ([0.3, 0.02, 0.004], True), ([-0.1, 0.0, 0.0], False),
    ([0.3, np.nan, 0.0], False), ([0.3, 0.0, np.inf], False),
])
def test_friction_override_acceptance(model, friction, accepted):
    ball = model.get_geom("ball")
    data = fresh(model, 2)
    assert ball.get_friction_override(data) == pytest.approx(np.array([[0.7, 0.01, 0.001]] * 2))
    if accepted:
        ball.set_friction_override(data[1], friction)
    else:
        with pytest.raises(rararerud.ActuatorOverrideInvalidValueError, match="^Invalid friction override "):
            ball.set_friction_override(data[1], friction)
    want = np.array(friction, np.float32).tolist() if accepted else pytest.approx([0.7, 0.01, 0.001])
    assert ball.get_friction_override(data)[1].tolist() == want
    assert ball.get_friction_override(data)[0].tolist() == pytest.approx([0.7, 0.01, 0.001])
