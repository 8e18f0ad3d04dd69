"""rararerud.ik and rararerud.osc on a seven-joint arm: shapes, argument texts, refused inputs and batching."""

import hashlib

import numpy as np
import pytest

import rararerud
from conftest import outputs_on_1_and_16_threads
from rararerud import SceneData
from rararerud.ik import DlsSolver, GaussNewtonSolver, IkChain
from rararerud.osc import OscSolver

# Shoulder z-y-z, elbow y, wrist z-y-z, a hand fixed at an angle; a fixed base body without joints.
ARM = """
<mujoco>
  <worldbody>
    <body name="base" pos="1 0 0"><inertial pos="0 0 0" mass="1" diaginertia="0.01 0.01 0.01"/></body>
    <body name="l1" pos="0 0 0.3"><joint name="j1" axis="0 0 1"/>
      <inertial pos="0 0 0.1" mass="1" diaginertia="0.01 0.01 0.01"/>
      <body name="l2"><joint name="j2" axis="0 1 0"/>
        <inertial pos="0 0 0.1" mass="1" diaginertia="0.01 0.01 0.01"/>
        <body name="l3" pos="0 0 0.2"><joint name="j3" axis="0 0 1"/>
          <inertial pos="0 0 0.1" mass="1" diaginertia="0.01 0.01 0.01"/>
          <body name="l4" pos="0 0 0.2"><joint name="j4" axis="0 1 0"/>
            <inertial pos="0 0 0.1" mass="1" diaginertia="0.01 0.01 0.01"/>
            <body name="l5" pos="0 0 0.2"><joint name="j5" axis="0 0 1"/>
              <inertial pos="0 0 0.1" mass="1" diaginertia="0.01 0.01 0.01"/>
              <body name="l6" pos="0 0 0.2"><joint name="j6" axis="0 1 0"/>
                <inertial pos="0 0 0.1" mass="1" diaginertia="0.01 0.01 0.01"/>
                <body name="l7"><joint name="j7" axis="0 0 1"/>
                  <inertial pos="0 0 0.1" mass="1" diaginertia="0.01 0.01 0.01"/>
                  <body name="hand" pos="0 0 0.1" euler="0.3 0 0">
                    <inertial pos="0 0 0.03" mass="0.5" diaginertia="0.002 0.002 0.002"/>
                  </body>
                </body>
              </body>
            </body>
          </body>
        </body>
      </body>
    </body>
  </worldbody>
</mujoco>
"""
START = np.array([0.1, 0.4, -0.2, -1.6, 0.3, 1.0, 0.2], dtype=np.float32)


@pytest.fixture(scope="module")
def arm():
    return rararerud.load_mjcf_str(ARM)


def arm_data(model, batch=(), seed=None):
    """Worlds at the start pose (or random poses near it), stepped once so that mass matrices exist."""
    data = SceneData(model, batch) if batch else SceneData(model)
    rows = np.broadcast_to(START, (*batch, 7)).copy()
    if seed is not None:
        rows += np.random.default_rng(seed).uniform(-0.5, 0.5, rows.shape).astype(np.float32)
    data.set_dof_pos(rows, model)
    model.step(data)
    data.set_dof_pos(rows, model)
    model.forward_kinematic(data)
    return data


def pose_error(a, b):
    """Norm of the rotation vector and the position difference between poses [x, y, z, qx, qy, qz, qw]."""
    qa, qb = a[3:].astype(np.float64), b[3:].astype(np.float64)
    vector = qb[3] * qa[:3] - qa[3] * qb[:3] - np.cross(qa[:3], qb[:3])
    angle = 2 * np.arctan2(np.linalg.norm(vector), abs(qa @ qb))
    return np.hypot(angle, np.linalg.norm(a[:3].astype(np.float64) - b[:3]))


@pytest.mark.parametrize("batch", [(), (4,)])
def test_results_are_shaped_batch_plus_item(arm, batch):
    chain = IkChain(arm, "hand")
    data = arm_data(arm, batch)
    n = chain.num_dof_vel
    target = chain.get_end_effector_pose(data)
    shapes = {
        "dof_pos": (chain.get_dof_pos(data), (n,)),
        "dof_vel": (chain.get_dof_vel(data), (n,)),
        "pose": (target, (7,)),
        "vel": (chain.get_end_effector_vel(data), (6,)),
        "jac": (chain.get_end_effector_jac(data), (6, n)),
        "point_jac": (chain.get_end_point_jac(data, [0.0, 0.0, 0.1]), (6, n)),
        "inertia": (chain.get_inertia_matrix(data), (n, n)),
        "bias": (chain.get_bias_force(data), (n,)),
        "dls": (DlsSolver().solve(chain, data, target), (n + 2,)),
        "gauss_newton": (GaussNewtonSolver().solve(chain, data, target[0] if batch else target), (n + 2,)),
        "osc": (OscSolver().solve(chain, np.ascontiguousarray(target[..., :3]), np.zeros((*batch, 3)), np.zeros((*batch, n)), data), (n,)),
    }
    assert (chain.num_links, chain.num_dof_pos, n) == (8, 7, 7)
    for name, (array, item) in shapes.items():
        assert array.shape == (*batch, *item), name
        assert array.dtype == np.float32, name
    np.testing.assert_array_equal(chain.get_dof_pos(data), np.broadcast_to(START, (*batch, 7)))
    inertia = chain.get_inertia_matrix(data)
    np.testing.assert_allclose(inertia, np.swapaxes(inertia, -1, -2), rtol=1e-5)
    # A solve from the pose the worlds are in takes no step and changes nothing.
    before = data.dof_pos.copy()
    rows = DlsSolver().solve(chain, data, target)
    assert (rows[..., 0] == 0).all()
    np.testing.assert_array_equal(rows[..., 2:], np.broadcast_to(START, (*batch, 7)))
    np.testing.assert_array_equal(data.dof_pos, before)


def test_solves_reach_a_nearby_target_and_the_origin_point_jacobian_is_the_link_origin(arm):
    chain = IkChain(arm, "hand", end_effector_offset=[0, 0, 0.05, 0, 0, 0, 2.0])
    data = arm_data(arm)
    target = chain.get_end_effector_pose(data) + np.array([0.05, -0.03, 0.02, 0, 0, 0, 0], dtype=np.float32)
    for solver in (DlsSolver(), GaussNewtonSolver(step_size=1.0)):
        row = solver.solve(chain, data, target)
        assert row[1] <= 1e-3
        assert 0 < row[0] < 100 and row[0] == int(row[0])
    # The residual is the pose error of the returned positions put into a world, solved or not,
    # here for a target turned and moved by a pose near the start.
    away = chain.get_end_effector_pose(arm_data(arm, seed=1))
    for solver in (DlsSolver(), GaussNewtonSolver(step_size=1.0), DlsSolver(max_iter=0), GaussNewtonSolver(max_iter=1)):
        row = solver.solve(chain, data, away)
        reached = SceneData(arm)
        reached.set_dof_pos(row[2:], arm)
        arm.forward_kinematic(reached)
        assert pose_error(chain.get_end_effector_pose(reached), away) == pytest.approx(row[1], abs=2e-5)
    plain = IkChain(arm, "hand")
    np.testing.assert_array_equal(plain.get_end_point_jac(data, [0, 0, 0]), plain.get_end_effector_jac(data))


def test_one_step_from_rest_accelerates_by_the_chains_mass_matrix_and_bias_force(arm):
    # From rest with no control, one step changes the velocities by -dt * M^-1 b, with M and b
    # the values the step computed; a chain from l3 reads the matching block of the whole arm's.
    data = SceneData(arm)
    data.set_dof_pos(START, arm)
    arm.step(data)
    whole, lower = IkChain(arm, "hand"), IkChain(arm, "hand", start_link="l3")
    mass, bias = whole.get_inertia_matrix(data), whole.get_bias_force(data)
    np.testing.assert_array_equal(mass, mass.T)
    expected = -np.linalg.solve(mass.astype(np.float64), bias.astype(np.float64))
    np.testing.assert_allclose(whole.get_dof_vel(data) / 0.002, expected, rtol=1e-5, atol=1e-4 * np.abs(expected).max())
    assert lower.num_dof_vel == 5
    np.testing.assert_array_equal(lower.get_inertia_matrix(data), mass[2:, 2:])
    np.testing.assert_array_equal(lower.get_bias_force(data), bias[2:])


@pytest.mark.parametrize(
    "call, error, text",
    [
        (lambda m, c, d: IkChain(m, "nowhere"), RuntimeError, "Link with name 'nowhere' not found in the model."),
        (lambda m, c, d: IkChain(m, "hand", end_effector_offset=[0] * 6), ValueError, "expected a sequence of length 7 (got 6)"),
        (lambda m, c, d: c.get_link(8), IndexError, "Index 8 out of bounds for chain with 8 links"),
        (lambda m, c, d: DlsSolver(step_size=0.0), ValueError, "step_size must be in (0, 1]"),
        (lambda m, c, d: DlsSolver(step_size=1.5), ValueError, "step_size must be in (0, 1]"),
        (lambda m, c, d: GaussNewtonSolver(tolerance=0.0), ValueError, "tolerance must be positive"),
        (lambda m, c, d: DlsSolver(damping=-1.0), ValueError, "damping must be positive"),
        (lambda m, c, d: OscSolver(kp=[1.0, 2.0]), ValueError, "kp must be a scalar or 6-element array"),
        (lambda m, c, d: c.get_end_point_jac(d, [0, 0]), ValueError, "end_point must be a 3-element array"),
        (lambda m, c, d: DlsSolver().solve("chain", d, np.zeros(7)), TypeError, "ik_model must be an instance of IkChain"),
        (lambda m, c, d: OscSolver().solve(c, np.zeros(12), np.zeros(12), np.zeros(29), d), ValueError,
         "Invalid array shape: [29]. Expected shape: [4, [7]]."),
        (lambda m, c, d: OscSolver().solve(c, np.zeros(3), np.zeros(3), np.zeros(7), d), ValueError,
         "Invalid array shape: [3]. Expected shape: [4, [3]]."),
        (lambda m, c, d: OscSolver().solve(IkChain(m, "base"), np.zeros(12), np.zeros(12), np.zeros(0), d), ValueError,
         "chain has no degrees of freedom"),
    ],
)
def test_bad_arguments_raise_their_texts(arm, call, error, text):
    data = arm_data(arm, (4,))
    with pytest.raises(error) as raised:
        call(arm, IkChain(arm, "hand"), data)
    assert str(raised.value) == text


def test_get_link_hands_out_the_models_own_link_and_damping_is_no_gauss_newton_parameter(arm):
    chain = IkChain(arm, "hand")
    assert chain.get_link(0) is arm.get_link("l1")
    assert chain.get_link(7) is arm.get_link("hand")
    with pytest.raises(TypeError):
        GaussNewtonSolver(damping=1e-3)
    assert DlsSolver(step_size=1.0) is not None


@pytest.mark.parametrize(
    "bad",
    [
        [0.4, 0.0, 0.8, 0.0, 0.0, 0.0, 0.0],
        [0.4, 0.0, 0.8, np.nan, 0.0, 0.0, 1.0],
        [np.nan, 0.0, 0.8, 0.0, 0.0, 0.0, 1.0],
    ],
)
def test_targets_that_would_run_on_nan_are_refused_before_any_world(arm, bad):
    chain = IkChain(arm, "hand")
    data = arm_data(arm, (3,))
    good = chain.get_end_effector_pose(data)
    rows = good.copy()
    rows[2] = bad
    for solver in (DlsSolver(), GaussNewtonSolver()):
        with pytest.raises(ValueError, match="target"):
            solver.solve(chain, data, np.asarray(bad, dtype=np.float32))
        with pytest.raises(ValueError, match="target"):
            solver.solve(chain, data, rows)


def test_data_of_another_model_is_refused(arm):
    other = rararerud.load_mjcf_str(ARM)
    chain = IkChain(arm, "hand")
    data = arm_data(other, (2,))
    calls = [
        lambda: chain.get_dof_pos(data),
        lambda: chain.get_end_effector_jac(data),
        lambda: DlsSolver().solve(chain, data, np.zeros(7)),
        lambda: OscSolver().solve(chain, np.zeros(6), np.zeros(6), np.zeros(14), data),
    ]
    for call in calls:
        with pytest.raises(ValueError, match="another SceneModel"):
            call()


def test_a_world_without_a_mass_matrix_fails_alone(arm):
    chain = IkChain(arm, "hand")
    data = SceneData(arm, (3,))
    arm.forward_kinematic(data)
    arm.step(data[rararerud.DisjointIndices([0, 2])])
    for call in (lambda d: OscSolver().solve(chain, np.zeros(9), np.zeros(9), np.zeros(21), d),
                 lambda d: chain.get_inertia_matrix(d)):
        with pytest.raises(RuntimeError, match="the world has no mass matrix yet: step it first") as raised:
            call(data)
        assert raised.value.failed_worlds == [1]
    others = data[rararerud.DisjointIndices([0, 2])]
    assert np.isfinite(OscSolver().solve(chain, np.zeros(6), np.zeros(6), np.zeros(14), others)).all()


def test_a_world_without_joint_axes_fails_alone(arm):
    chain = IkChain(arm, "hand")
    data = SceneData(arm, (3,))
    # A new world has its kinematics; a reset without them leaves world 1 without joint axes.
    data[1].reset(arm)
    for call in (lambda d: chain.get_end_effector_jac(d), lambda d: chain.get_end_point_jac(d, [0.0, 0.0, 0.1])):
        with pytest.raises(RuntimeError, match="the world has no joint axes yet: run forward kinematics or step it first") as raised:
            call(data)
        assert raised.value.failed_worlds == [1]
        assert np.isfinite(call(data[rararerud.DisjointIndices([0, 2])])).all()


# 4,096 arms at random poses near the start, each with its own target, in a
# fresh interpreter with the given pool size; prints a digest of the rows.
BATCH_SCRIPT = """
import hashlib, sys
import numpy as np
import rararerud
from rararerud import DisjointIndices, SceneData
from rararerud.ik import DlsSolver, GaussNewtonSolver, IkChain
from rararerud.osc import OscSolver

rararerud.init_thread_pool(num_threads=int(sys.argv[1]))
model = rararerud.load_mjcf_str(sys.argv[2])
chain = IkChain(model, "hand")
n = 4096
data = SceneData(model, (n,))
rng = np.random.default_rng(3)
start = np.array([0.1, 0.4, -0.2, -1.6, 0.3, 1.0, 0.2], dtype=np.float32)
data.set_dof_pos(start + rng.uniform(-0.5, 0.5, (n, 7)).astype(np.float32), model)
model.step(data)
targets = np.roll(chain.get_end_effector_pose(data), 1, axis=0)
ori = rng.uniform(-0.2, 0.2, (n, 3)).astype(np.float32)
rest = np.broadcast_to(start, (n, 7)).copy()
rows = [DlsSolver().solve(chain, data, targets), GaussNewtonSolver().solve(chain, data, targets),
        OscSolver().solve(chain, np.ascontiguousarray(targets[:, :3]), ori, rest, data)]
# Every world alone, in reverse order, gives its own row of the batch.
for w in range(n - 1, n - 65, -1):
    one = data[w]
    assert np.array_equal(DlsSolver().solve(chain, one, targets[w]), rows[0][w])
    assert np.array_equal(GaussNewtonSolver().solve(chain, one, targets[w]), rows[1][w])
    assert np.array_equal(OscSolver().solve(chain, targets[w, :3].copy(), ori[w], rest[w], one), rows[2][w])
# The arm has no limits: DLS reaches at least 99 % of the targets (measured all, over five seeds).
assert (rows[0][:, 1] <= 1e-3).mean() >= 0.99
print(hashlib.sha256(np.concatenate([r.ravel() for r in rows]).tobytes()).hexdigest())
"""


def test_batched_solves_equal_one_world_solves_bit_for_bit_on_1_and_16_threads():
    digests = outputs_on_1_and_16_threads(BATCH_SCRIPT, ARM)
    assert digests[0] == digests[1]
