"""The low-level arrays of a small robot against its user-facing model and its worlds."""

import numpy as np
import pytest

import rararerud
from conftest import quaternion_matrix
from low_scenes import JOINT_TYPES, ROBOT
from scene_files import strider

low = rararerud.low
POS_COUNT = {0: 1, 1: 1, 2: 4, 3: 3}
VEL_COUNT = {0: 1, 1: 1, 2: 3, 3: 3}


@pytest.fixture(scope="module")
def robot():
    return rararerud.load_mjcf_str(ROBOT)


def zero_pose_data(model):
    """One world with every joint at zero (identity quaternions), kinematics run."""
    data = rararerud.SceneData(model)
    types = model.low.joint_types
    rows = []
    for code in types:
        rows += [0.0, 0.0, 0.0, 1.0] if code == 2 else [0.0] * POS_COUNT[code]
    data.low.set_dof_positions_unchecked(np.array(rows, np.float32))
    model.forward_kinematic(data)
    return data


def low_link_world_frames(model):
    """World rotation and origin of every low-level link with its joints at zero."""
    lm = model.low
    rotations = np.array(lm.link_joint_rotations).reshape(-1, 3, 3)
    translations = np.array(lm.link_joint_translations).reshape(-1, 3)
    frames = []
    for k, parent in enumerate(lm.link_parent_indices):
        # Stored column-major: the rotation from the parent's coordinates into the link's.
        into_link = rotations[k].T
        if parent < 0:
            frames.append((into_link.T, translations[k]))
            continue
        r_parent, p_parent = frames[parent]
        frames.append((r_parent @ into_link.T, p_parent + r_parent @ translations[k]))
    return frames


def test_joint_types_parents_and_virtual_links(robot):
    lm = robot.low
    assert lm.joint_types == JOINT_TYPES and isinstance(lm.joint_types, bytes)
    assert list(lm.joint_types) == [3, 2, 0, 2, 1, 0]
    assert lm.link_parent_indices == [-1, 0, 1, 2, 3, 4, 5]
    assert lm.link_joint_indices == [-1, 0, 1, 2, 3, 4, 5]
    # The floating base's translation link and the first link of the two-joint body carry no inertia.
    assert lm.link_is_virtual == [False, True, False, False, False, True, False]
    assert len(lm.link_joint_rotations) == 9 * 7 and len(lm.link_joint_translations) == 3 * 7


def test_dof_addresses_follow_the_joints_and_the_joint_views(robot):
    lm = robot.low
    pos, vel = lm.joint_dof_pos_indices, lm.joint_dof_vel_indices
    expected_pos = np.cumsum([0] + [POS_COUNT[c] for c in lm.joint_types])
    expected_vel = np.cumsum([0] + [VEL_COUNT[c] for c in lm.joint_types])
    assert pos == list(expected_pos[:-1]) and expected_pos[-1] == robot.num_dof_pos
    assert vel == list(expected_vel[:-1]) and expected_vel[-1] == robot.num_dof_vel
    kinds = {"hinge": 0, "ball": 2, "slide": 1, "bend": 0}
    for joint in robot.joints:
        k = pos.index(joint.dof_pos_index)
        assert (vel[k], lm.joint_types[k]) == (joint.dof_vel_index, kinds[joint.name])


def test_link_inertias_list_mass_first_moment_and_the_tensor_about_the_centre_of_mass(robot):
    lm = robot.low
    maps = lm.link_low_maps
    base = robot.get_link("base")
    carrier = maps[base.index].index + maps[base.index].num - 1
    row = lm.link_inertias[10 * carrier:10 * carrier + 10]
    assert row == pytest.approx([2.0, 0.2, 0.4, 0.6, 0.2, 0.3, 0.4, 0.01, 0.02, 0.03], abs=1e-6)
    assert len(lm.link_inertias) == 10 * len(lm.link_parent_indices)
    masses = lm.link_inertias[0::10]
    # Link 0 is the root: its subtree holds every mass.
    assert lm.subtree_masses[0] == pytest.approx(sum(masses), rel=1e-6)
    moving = [link for link in robot.links if maps[link.index].ty == "link"]
    assert sum(masses) == pytest.approx(sum(link.mass for link in moving), rel=1e-6)


def test_low_frames_with_l2h_give_every_link_pose(robot):
    data = zero_pose_data(robot)
    frames = low_link_world_frames(robot)
    for link, lower in zip(robot.links, robot.low.link_low_maps):
        pose = link.get_pose(data)
        if lower.ty == "mocap":
            assert lower.num == 1 and lower.l2h_transform == [0, 0, 0, 0, 0, 0, 1]
            expected = np.array(robot.low.mocaps[lower.index].pose)
            assert np.allclose(pose[:3], expected[:3], atol=1e-5)
            assert np.allclose(quaternion_matrix(pose[3:]), quaternion_matrix(expected[3:]), atol=1e-5)
            assert np.allclose(expected[3:], [0, 0, 0.7071068, 0.7071068], atol=1e-6)
            continue
        rotation, origin = frames[lower.index + lower.num - 1]
        l2h = np.array(lower.l2h_transform)
        assert np.allclose(pose[:3], origin + rotation @ l2h[:3], atol=1e-5), link.name
        assert np.allclose(quaternion_matrix(pose[3:]), rotation @ quaternion_matrix(l2h[3:]), atol=1e-5), link.name
    # The hinge's frame lies 0.1 along the body's x: the body sits 0.1 behind it.
    assert robot.low.link_low_maps[robot.get_link("upper").index].l2h_transform[:3] == pytest.approx([-0.1, 0, 0])


def test_colliders_match_their_geometries(robot):
    lm = robot.low
    colliders = lm.colliders
    maps = lm.link_low_maps
    seen = []
    for geom in robot.geoms:
        indices = lm.get_collider_indices(geom.name)
        assert indices == lm.get_collider_indices(geom.index)
        seen += indices
        for c in indices:
            collider = colliders[c]
            link = geom.link
            lower = maps[link.index] if link is not None else None
            if lower is None:
                assert (collider.parent.ty, collider.parent.index) == ("link", 0)
            elif lower.ty == "mocap":
                assert (collider.parent.ty, collider.parent.index) == ("mocap", lower.index)
            else:
                assert (collider.parent.ty, collider.parent.index) == ("link", lower.index + lower.num - 1)
    assert sorted(seen) == list(range(len(colliders)))
    capsule = colliders[lm.get_collider_indices("torso")[0]]
    assert capsule.shape == int(low.ColliderShape.Capsule)
    # The collider gives half height first, the geometry view radius first.
    assert capsule.size == pytest.approx([0.2, 0.05, 0.0])
    assert list(robot.get_geom("torso").size) == pytest.approx([0.05, 0.2, 0.0])
    bound = lm.collider_local_aabbs[lm.get_collider_indices("torso")[0]]
    assert (bound.min, bound.max, bound.is_plane) == (pytest.approx([-0.05, -0.05, -0.25]), pytest.approx([0.05, 0.05, 0.25]), False)
    plane = lm.collider_local_aabbs[lm.get_collider_indices("floor")[0]]
    assert (plane.min, plane.max, plane.is_plane) == ([0, 0, 0], [0, 0, 0], True)
    hand = colliders[lm.get_collider_indices("hand_geom")[0]]
    assert (hand.mask.group, hand.mask.collide_with) == (2, 2)
    assert (hand.mesh_scale, hand.asset_index) == ([1.0, 1.0, 1.0], 0)
    assert [b.collider_index for b in lm.collider_local_aabbs] == list(range(len(colliders)))


def test_friction_losses_and_dampings_per_dof(robot):
    lm = robot.low
    hinge, ball = robot.get_joint("hinge"), robot.get_joint("ball")
    rows = [(f.dof_vel_index, f.friction_loss) for f in lm.friction_losses]
    # The floating base, the slide and the bend have none and are left out.
    assert rows == [(hinge.dof_vel_index, pytest.approx(0.2)), (ball.dof_vel_index, 0.5),
                    (ball.dof_vel_index + 1, 0.5), (ball.dof_vel_index + 2, 0.5)]
    expected = []
    for code, damping in zip(lm.joint_types, lm.joint_force_dampings):
        expected += [damping] * VEL_COUNT[code]
    assert lm.dof_force_dampings == expected and len(expected) == len(lm.dof_acc_dampings) == robot.num_dof_vel
    assert lm.dof_force_dampings[robot.get_joint("bend").dof_vel_index] == pytest.approx(0.7)


def test_limits_and_springs(robot):
    lm = robot.low
    [limit] = lm.dof_limits
    assert (limit.dof_pos_index, limit.lower, limit.upper) == (robot.get_joint("hinge").dof_pos_index, -1.0, 1.0)
    assert limit.force.force_type == low.ForceType.ImpedanceSpring and len(limit.force.coeff) == 7
    [cone] = lm.spherical_limits
    assert (cone.dof_pos_index, cone.limit) == (robot.get_joint("ball").dof_pos_index, pytest.approx(0.7))
    # Entries exist per revolute and slide joint with spring parameters, stiff or not.
    [spring] = [s for s in lm.dof_springs if s.stiffness != 0]
    slide = robot.get_joint("slide")
    assert (spring.dof_pos_index, spring.dof_vel_index) == (slide.dof_pos_index, slide.dof_vel_index)
    assert (spring.stiffness, spring.target_pos, spring.acceleration_mode) == (3.0, pytest.approx(0.1), False)
    assert lm.joint_axes[3 * 2:3 * 2 + 3] == [0.0, 0.0, 1.0]


def test_a_hard_contact_model_gives_two_coefficients_and_five_zeros():
    world = rararerud.tsd.World()
    world.add_ground_plane(0.0)
    geom = world.hierarchy.geoms[0]
    material = geom.physics_material
    material.contact_model = rararerud.tsd.ConstraintForceModel.hard(0.5, 0.2)
    geom.physics_material = material
    [collider] = rararerud.tsd.build(world).low.colliders
    assert collider.contact_force.force_type == low.ForceType.Hard
    assert collider.contact_force.coeff == [0.5, pytest.approx(0.2), 0, 0, 0, 0, 0]
    assert (collider.shape, collider.size) == (int(low.ColliderShape.InfinitePlane), [0, 0, 0])


def test_accessors_return_new_snapshots(robot):
    lm = robot.low
    assert robot.low is lm
    first = lm.link_parent_indices
    first.append(99)
    assert lm.link_parent_indices == [-1, 0, 1, 2, 3, 4, 5]
    assert lm.colliders[0] is not lm.colliders[0]
    assert lm.convex_hulls == [] and lm.pairs_to_ignore == []
    assert [m.pose for m in lm.mocaps] == [lm.mocaps[0].pose]


def test_convex_hulls_are_bounded_by_their_face_planes():
    model = strider()
    lm = model.low
    hulls = lm.convex_hulls
    hull_colliders = [c for c in lm.colliders if c.shape == int(low.ColliderShape.ConvexHull)]
    assert hull_colliders and {c.asset_index for c in hull_colliders} == set(range(len(hulls)))
    for hull in hulls:
        points = np.array(hull.points)
        starts = hull.face_indices_start + [len(hull.face_vertex_indices)]
        volume = 0.0
        for face, plane in enumerate(hull.bounding_planes):
            normal = np.array(plane.normal)
            corners = points[hull.face_vertex_indices[starts[face]:starts[face + 1]]]
            # Each face lies on its plane, n · p + offset = 0; every vertex is on the inner side.
            assert np.abs(corners @ normal + plane.offset).max() < 1e-5
            assert (points @ normal + plane.offset).max() < 1e-5
            area = 0.5 * abs(sum(np.cross(corners[k], corners[(k + 1) % len(corners)]) for k in range(len(corners))) @ normal)
            volume += area * -plane.offset / 3.0
        assert volume == pytest.approx(hull.volume, rel=1e-4)
        assert max(hull.face_vertex_indices) == len(points) - 1


def test_arrays_of_a_model_built_from_its_world_draft():
    tsd = rararerud.tsd
    world = tsd.from_str(ROBOT, "mjcf")
    model = tsd.build(world)
    lm = model.low
    kinds = tsd.JointType
    codes = [(kinds.Revolute, 0), (kinds.Slide, 1), (kinds.Ball, 2)]

    def joint_codes(link):
        own = [next(code for kind, code in codes if j.type_ == kind) for j in link.joints]
        return own + [code for child in link.children for code in joint_codes(child)]

    base = world.hierarchy.bodies[0]
    assert base.free is not None
    assert list(lm.joint_types) == [3, 2] + joint_codes(base.link)
    # The draft keeps the base's inertia as principal moments about turned axes.
    inertial = base.link.inertial
    rotation = quaternion_matrix(np.array(inertial.orientation, np.float64))
    tensor = rotation @ np.diag(np.array(inertial.diag_inertia, np.float64)) @ rotation.T
    lower = lm.link_low_maps[model.get_link("base").index]
    k = lower.index + lower.num - 1
    expected = [inertial.mass, *(inertial.mass * np.array(inertial.pos, np.float64)),
                tensor[0, 0], tensor[1, 1], tensor[2, 2], tensor[0, 1], tensor[0, 2], tensor[1, 2]]
    assert lm.link_inertias[10 * k:10 * k + 10] == pytest.approx(expected, abs=2e-6)
    assert expected[7:] == pytest.approx([0.01, 0.02, 0.03], abs=2e-6)
