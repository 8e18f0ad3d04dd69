"""The site view: world frames and Jacobians of sites against the links that carry them."""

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
    <site name="fixed" pos="1 2 3"/>
    <body name="turned" euler="90 0 0">
      <site name="above" pos="0 0 1"/>
      <geom type="sphere" size="0.05" contype="0" conaffinity="0"/>
    </body>
    <body name="base" pos="0 0 1">
      <freejoint/>
      <geom type="box" size="0.1 0.1 0.1" contype="0" conaffinity="0"/>
      <body name="arm" pos="0.3 0 0">
        <joint name="swing" type="hinge" axis="0 1 0"/>
        <geom type="capsule" fromto="0 0 0 0.4 0 0" size="0.03" contype="0" conaffinity="0"/>
        <site name="tip" pos="0.4 0.1 0.05" euler="0 0 30"/>
      </body>
    </body>
  </worldbody>
</mujoco>
"""
DOF_VEL = np.array([0.4, -0.3, 0.2, 1.5, -0.7, 2.0, -1.2], np.float32)


@pytest.fixture(scope="module")
def model():
    return load(SCENE)


def moving(model, worlds=None):
    data = rararerud.SceneData(model) if worlds is None else rararerud.SceneData(model, (worlds,))
    data.set_dof_vel(DOF_VEL if worlds is None else np.tile(DOF_VEL, (worlds, 1)))
    model.forward_kinematic(data)
    return data


def test_a_world_site_reads_its_own_frame_and_has_no_dofs(model):
    fixed = model.get_site("fixed")
    data = moving(model, 2)
    assert fixed.get_pose(data).tolist() == [[1, 2, 3, 0, 0, 0, 1]] * 2
    assert fixed.parent_link is None and fixed.dof_vel_indices.tolist() == []
    assert fixed.get_jacobian(data).shape == (2, 6, 0)
    assert fixed.get_jacobian(moving(model)).shape == (6, 0)


def test_a_site_on_a_turned_link_is_placed_by_the_links_rotation(model):
    above = model.get_site("above")
    data = moving(model)
    assert above.parent_link is model.links[model.get_link_index("turned")]
    assert above.local_pos.tolist() == [0, 0, 1]
    assert above.get_position(data).tolist() == pytest.approx([0, -1, 0], abs=1e-6)
    s = math.sqrt(0.5)
    assert above.get_pose(data).tolist() == pytest.approx([0, -1, 0, s, 0, 0, s], abs=1e-6)
    assert above.get_rotation_mat(data).ravel() == pytest.approx([1, 0, 0, 0, 0, -1, 0, 1, 0], abs=1e-6)


def test_the_jacobian_times_dof_velocities_is_the_sites_spatial_velocity(model):
    tip, arm = model.get_site("tip"), model.get_link("arm")
    data = moving(model, 3)
    jac = tip.get_jacobian(data)
    assert jac.shape == (3, 6, 7) and sorted(tip.dof_vel_indices.tolist()) == list(range(7))
    qdot = DOF_VEL[tip.dof_vel_indices.astype(int)]
    omega = arm.get_angular_velocity(data)[0]
    v_site = arm.get_linear_velocity(data)[0] + np.cross(omega, tip.get_position(data)[0] - arm.get_position(data)[0])
    assert jac[1] @ qdot == pytest.approx(np.concatenate([omega, v_site]), abs=1e-5)


def test_site_poses_follow_finite_differences_over_one_step(model):
    tip = model.get_site("tip")
    data = moving(model)
    jac = tip.get_jacobian(data).astype(np.float64)
    qdot = DOF_VEL[tip.dof_vel_indices.astype(int)]
    p0, r0 = tip.get_position(data).astype(np.float64), tip.get_rotation_mat(data).astype(np.float64)
    model.step(data)
    model.forward_kinematic(data)
    p1, r1 = tip.get_position(data), tip.get_rotation_mat(data)
    assert (p1 - p0) / DT == pytest.approx(jac[3:] @ qdot, abs=0.02)
    w = (r1 @ r0.T - np.eye(3)) / DT
    assert [w[2, 1], w[0, 2], w[1, 0]] == pytest.approx(jac[:3] @ qdot, abs=0.02)
    # The pose's quaternion turns the site axes as the matrix does.
    x, y, z, qw = tip.get_pose(data)[3:]
    rq = np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * qw), 2 * (x * z + y * qw)],
                   [2 * (x * y + z * qw), 1 - 2 * (x * x + z * z), 2 * (y * z - x * qw)],
                   [2 * (x * z - y * qw), 2 * (y * z + x * qw), 1 - 2 * (x * x + y * y)]])
    assert rq == pytest.approx(r1, abs=1e-5)


def test_site_shapes_are_a_closed_enumeration():
    shapes = rararerud.SiteShape.types()
    assert [repr(s) for s in shapes] == ["SiteShape.Sphere", "SiteShape.Capsule", "SiteShape.Cylinder",
                                         "SiteShape.Box"]
    assert rararerud.SiteShape.Box.shape_type == "box" and int(rararerud.SiteShape.Box) == 3
    assert [s.shape_type for s in shapes] == ["sphere", "capsule", "cylinder", "box"]
