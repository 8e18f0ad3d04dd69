"""The text signatures of the submodules' classes and functions, and that inspect.signature reads each."""

import inspect

import pytest

from rararerud import coacd, ik, low, osc, tsd

SIGNATURES = [
    (ik.IkChain, "(model, end_link, start_link=None, end_effector_offset=None)"),
    (ik.IkChain.get_link, "(self, index)"),
    (ik.IkChain.get_dof_pos, "(self, data)"),
    (ik.IkChain.get_dof_vel, "(self, data)"),
    (ik.IkChain.get_end_effector_pose, "(self, data)"),
    (ik.IkChain.get_end_effector_vel, "(self, data)"),
    (ik.IkChain.get_end_effector_jac, "(self, data)"),
    (ik.IkChain.get_end_point_jac, "(self, data, end_point)"),
    (ik.IkChain.get_inertia_matrix, "(self, data)"),
    (ik.IkChain.get_bias_force, "(self, data)"),
    (ik.DlsSolver, "(max_iter=100, step_size=0.5, tolerance=1e-3, damping=1e-3, adaptive_damping=True)"),
    (ik.GaussNewtonSolver, "(max_iter=100, step_size=0.5, tolerance=1e-3)"),
    (ik.DlsSolver.solve, "(self, ik_model, data, target_pose)"),
    (ik.GaussNewtonSolver.solve, "(self, ik_model, data, target_pose)"),
    (osc.OscSolver, "(control_ori=True, uncouple_pos_ori=True, kp=None, damping_ratio=1.0, nullspace_kp=10.0)"),
    (osc.OscSolver.solve, "(self, chain, ee_target_pos, ee_target_ori, nullspace_joint_pos, data)"),
    (coacd.decompose, '(path, *, threshold=0.1, max_convex_hull=64, output="convex_parts", dry_run=False)'),
    (low.LowSceneModel.get_sensor_frames, "(self)"),
    (tsd.World, "()"),
    (tsd.World.attach, "(self, other, self_link_name=None, other_link_name=None, other_translation=None, "
                       "other_rotation=None, other_prefix=None, other_suffix=None)"),
    (tsd.World.deepcopy, "(self)"),
    (tsd.World.add_ground_plane, "(self, height)"),
]


@pytest.mark.parametrize("target, signature", SIGNATURES, ids=[t.__qualname__ for t, _ in SIGNATURES])
def test_every_listed_member_carries_its_text_signature(target, signature):
    assert target.__text_signature__ == signature
    # inspect reads it (a class through its constructor, a method with self first) as it reads the same
    # parameters of a Python function.
    params = signature[1:-1]
    namespace = {}
    exec(f"def same({params}): pass", namespace)
    assert str(inspect.signature(target)) == str(inspect.signature(namespace["same"]))


@pytest.mark.parametrize("target, first_line", [
    (ik.IkChain, "Represents a kinematic chain for inverse kinematics (IK) solving."),
    (ik.DlsSolver.solve, "Solve the IK problem for the given chain and target pose."),
    (osc.OscSolver, "Operational Space Controller Solver."),
    (osc.OscSolver.solve, "Compute joint torques to track end-effector target."),
    (coacd.decompose, "Decompose mesh assets (.obj/.stl) into source-file-level convex-part output files."),
    (tsd.World.deepcopy, "Deep copy this world."),
])
def test_the_docstring_follows_the_signature(target, first_line):
    assert target.__doc__.splitlines()[0] == first_line
