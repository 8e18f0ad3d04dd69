"""A joint's damping slows each of its DOFs, whatever the joint kind."""

import numpy as np
import pytest

import rararerud

RADIUS, MASS, DAMPING, SPIN, STEP, STEPS = 0.1, 1.0, 0.01, 5.0, 0.01, 100
INERTIA = 0.4 * MASS * RADIUS**2

SPHERE = """<mujoco><option timestep="{step}" gravity="0 0 0"/><worldbody>
  <body name="ball"><joint name="j" type="{kind}" damping="{damping}" {axis}/>
    <geom type="sphere" size="{radius}" mass="{mass}"/></body></worldbody></mujoco>"""

# The same sphere hung from the world by a URDF floating joint.
URDF_SPHERE = """<robot name="ball"><link name="world"/>
  <link name="ball"><inertial><mass value="{mass}"/>
    <inertia ixx="{inertia}" iyy="{inertia}" izz="{inertia}" ixy="0" ixz="0" iyz="0"/></inertial></link>
  <joint name="j" type="floating"><parent link="world"/><child link="ball"/>
    <dynamics damping="{damping}"/></joint></robot>"""

# (kind, DOF count, index of the DOF about z): a free joint lists its linear DOFs first.
KINDS = [("hinge", 1, 0), ("ball", 3, 2), ("free", 6, 5), ("urdf floating", 6, 5)]


def sphere(kind):
    if kind == "urdf floating":
        world = rararerud.tsd.from_str(URDF_SPHERE.format(mass=MASS, inertia=INERTIA, damping=DAMPING), "urdf")
        world.simulate_option.timestep = STEP
        world.simulate_option.gravity = [0.0, 0.0, 0.0]
        return rararerud.tsd.build(world)
    axis = 'axis="0 0 1"' if kind == "hinge" else ""
    return rararerud.load_mjcf_str(SPHERE.format(step=STEP, kind=kind, damping=DAMPING, axis=axis, radius=RADIUS,
                                                 mass=MASS))


@pytest.mark.parametrize("kind, dofs, spin_dof", KINDS)
def test_a_spinning_sphere_slows_by_the_implicit_damped_step(kind, dofs, spin_dof):
    model = sphere(kind)
    assert model.num_dof_vel == dofs
    data = rararerud.SceneData(model)
    velocity = np.zeros(dofs, np.float32)
    velocity[spin_dof] = SPIN
    data.set_dof_vel(velocity)
    model.step_n(data, STEPS)
    # Each step solves I (w' - w) = -h d w': w shrinks by 1 + h d / I.
    expected = SPIN / (1.0 + STEP * DAMPING / INERTIA) ** STEPS
    assert expected == pytest.approx(0.4232, abs=1e-4)
    after = np.asarray(data.dof_vel).reshape(-1)
    assert after[spin_dof] == pytest.approx(expected, abs=1e-4)
    assert np.delete(after, spin_dof) == pytest.approx(np.zeros(dofs - 1), abs=1e-6)


@pytest.mark.parametrize("kind, dofs, spin_dof", KINDS)
def test_the_low_view_gives_the_damping_on_every_dof(kind, dofs, spin_dof):
    low = sphere(kind).low
    assert low.dof_force_dampings == pytest.approx([DAMPING] * dofs)
    assert low.dof_acc_dampings == [0.0] * dofs
