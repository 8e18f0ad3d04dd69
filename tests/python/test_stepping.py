import numpy as np
import pytest

import rararerud
from conftest import BROKEN_SERVO, RESTING_ROBOT
from rararerud import DisjointIndices, SceneData


@pytest.mark.parametrize("call", [
    lambda m, d: m.step(d),
    lambda m, d: m.step_n(d, 3),
    lambda m, d: m.step_n(data=d, n=0),
    lambda m, d: m.forward_kinematic(d),
    lambda m, d: rararerud.step(m, d),
    lambda m, d: rararerud.forward_kinematic(model=m, data=d),
])
@pytest.mark.parametrize("select", [
    lambda d: d, lambda d: d[1], lambda d: d[DisjointIndices([2, 0])], lambda d: d[[False] * 3],
])
def test_stepping_runs_on_every_kind_of_selection(robot, call, select):
    assert call(robot, select(SceneData(robot, (3,)))) is None


@pytest.mark.parametrize("n, error, text", [
    (4294967296, ValueError, "^step count exceeds u32::MAX$"),
    (-1, OverflowError, ""),
    (2.0, TypeError, "'n'"),
])
def test_step_counts_outside_u32_are_refused(robot, n, error, text):
    data = SceneData(robot, (2,))
    with pytest.raises(error, match=text):
        robot.step_n(data, n)
    robot.step_n(data, 1)


def test_the_largest_step_count_is_accepted_on_no_world(robot):
    assert robot.step_n(SceneData(robot, (0,)), 4294967295) is None


@pytest.mark.parametrize("call", [
    lambda m, d: m.step(d),
    lambda m, d: m.step_n(d, 1),
    lambda m, d: m.forward_kinematic(d),
    lambda m, d: rararerud.step(m, d),
    lambda m, d: rararerud.forward_kinematic(m, d),
])
def test_data_of_another_model_is_refused(robot, call):
    other = rararerud._load_model_from_mjcf_urdf_file(str(RESTING_ROBOT))
    with pytest.raises(ValueError, match="another SceneModel"):
        call(robot, SceneData(other, (2,)))


@pytest.mark.parametrize("call, name", [
    (lambda m: m.step(None), "data"),
    (lambda m: m.step_n(3, 1), "data"),
    (lambda m: rararerud.step(None, SceneData(m)), "model"),
    (lambda m: rararerud.forward_kinematic(m, m), "data"),
])
def test_arguments_of_the_wrong_type_are_named(robot, call, name):
    with pytest.raises(TypeError, match=f"'{name}'"):
        call(robot)


class StepsWhileConverted:
    """An index whose conversion steps the data being indexed."""

    def __init__(self, model, data):
        self.model, self.data = model, data

    def __index__(self):
        self.model.step(self.data)
        return 0


def test_stepping_data_that_a_call_holds_is_a_borrow_conflict_released_after(robot):
    data = SceneData(robot, (2,))
    with pytest.raises(rararerud.PanicException, match="^Already borrowed$"):
        data[StepsWhileConverted(robot, data)]
    robot.step(data)
    assert data[StepsWhileConverted(robot, data[0])].shape == ()


@pytest.mark.parametrize("select, failed, selected", [
    (lambda d: d, [0, 1, 2, 3, 4], 5),
    (lambda d: d[DisjointIndices([3, 1, 4])], [3, 1, 4], 3),
    (lambda d: d[np.array([False, True, False, True, False])], [1, 3], 2),
    (lambda d: d[2], [2], 1),
])
@pytest.mark.parametrize("call", [lambda m, d: m.step(d), lambda m, d: m.step_n(d, 2)])
def test_failing_worlds_are_named_in_selection_order_and_the_data_stays_usable(call, select, failed, selected):
    model = rararerud._load_model_from_mjcf_urdf_file(str(BROKEN_SERVO))
    data = SceneData(model, (5,))
    text = (rf"^world {failed[0]} failed to step \({len(failed)} of {selected} worlds failed\): "
            r"ratio damping requires non-zero finite gear$")
    for _ in range(2):
        with pytest.raises(rararerud.PanicException, match=text) as info:
            call(model, select(data))
        assert info.value.failed_worlds == failed
    model.forward_kinematic(data)


def distinct_worlds(model, count):
    """A batch whose world w has taken w steps of its own."""
    data = SceneData(model, (count,))
    for k in range(1, count):
        model.step(data[DisjointIndices(list(range(k, count)))])
    return data


@pytest.mark.parametrize("select", [lambda d: d, lambda d: d[2], lambda d: d[DisjointIndices([3, 0])]])
def test_step_n_advances_each_selected_world_as_that_many_steps_would(robot, select):
    grouped, single = distinct_worlds(robot, 4), distinct_worlds(robot, 4)
    before = grouped.dof_pos.copy()
    robot.step_n(select(grouped), 0)
    np.testing.assert_array_equal(grouped.dof_pos, before)
    robot.step_n(select(grouped), 3)
    for _ in range(3):
        robot.step(select(single))
    np.testing.assert_array_equal(grouped.dof_pos, single.dof_pos)
    np.testing.assert_array_equal(grouped.dof_vel, single.dof_vel)
    assert not np.array_equal(grouped.dof_pos, before)


def test_stepping_a_selection_moves_only_its_worlds_in_its_order(robot):
    data = distinct_worlds(robot, 4)
    before = data.dof_pos.copy()
    chosen = data[DisjointIndices([3, 1])]
    np.testing.assert_array_equal(chosen.dof_pos, before[[3, 1]])
    robot.step(chosen)
    after = data.dof_pos
    np.testing.assert_array_equal(after[[0, 2]], before[[0, 2]])
    assert not np.array_equal(after[[3, 1]], before[[3, 1]])
    np.testing.assert_array_equal(chosen.dof_pos, after[[3, 1]])


def test_forward_kinematics_leaves_the_dof_state_alone(robot):
    data = distinct_worlds(robot, 3)
    pos, vel = data.dof_pos.copy(), data.dof_vel.copy()
    robot.forward_kinematic(data)
    rararerud.forward_kinematic(robot, data[1])
    np.testing.assert_array_equal(data.dof_pos, pos)
    np.testing.assert_array_equal(data.dof_vel, vel)


def non_finite_control(robot):
    # A control is refused when it is not finite; the largest float32 is a
    # control whose force overflows in the step.
    data = distinct_worlds(robot, 4)
    ctrls = np.zeros_like(data.actuator_ctrls)
    ctrls[2, 0] = np.finfo(np.float32).max
    data.actuator_ctrls = ctrls
    return robot, data


def vanishing_inertia(robot):
    # A finite mass and inertia of 1e-38 about the hinge leave nothing to
    # factorise in that world's mass matrix: a step failure of that world,
    # never a panic. (A centre of mass far enough out to overflow the inertia
    # is ignored when set.)
    from scene_files import PENDULUM, load
    model = load(PENDULUM)
    data = SceneData(model, (4,))
    positions = np.zeros_like(data.dof_pos)
    positions[:, 0] = [0.1, 0.2, 0.3, 0.4]
    data.set_dof_pos(positions, model)
    arm = model.get_link("arm")
    arm.set_mass_override(data[2], 1e-38)
    arm.set_center_of_mass_override(data[2], [0.0, 0.0, 0.0])
    arm.set_inertia_override(data[2], [1e-38, 1e-38, 1e-38, 0.0, 0.0, 0.0])
    return model, data


@pytest.mark.parametrize("poisoned, text", [
    (non_finite_control, r"^world 2 failed to step \(1 of 4 worlds failed\): non-finite dof_\w+\[\d+\] after step$"),
    # The text names the world, how many failed and the joint of the failing row.
    (vanishing_inertia, r"^world 2 failed to step \(1 of 4 worlds failed\): constraint factorisation failed: "
                        r"NotPositiveDefinite \{ row: 0, col: 0 \} at DOF 0, joint `hinge` of link `arm`$"),
])
@pytest.mark.parametrize("call", [lambda m, d: m.step(d), lambda m, d: m.step_n(d, 3)])
def test_a_world_whose_step_fails_is_reported_and_left_as_it_was(robot, poisoned, text, call):
    model, data = poisoned(robot)
    pos, vel = data.dof_pos.copy(), data.dof_vel.copy()
    with pytest.raises(RuntimeError, match=text) as info:
        call(model, data)
    assert info.value.failed_worlds == [2]
    np.testing.assert_array_equal(data.dof_pos[2], pos[2])
    np.testing.assert_array_equal(data.dof_vel[2], vel[2])
    for w in (0, 1, 3):
        assert not np.array_equal(data.dof_pos[w], pos[w])


def stiff_servo():
    # The guide's drive: 1000 N·m/rad on 0.01 kg·m² needs dt < 0.0063 s, and steps at 0.01 s.
    model = rararerud.load_mjcf_str("""
<mujoco>
  <option timestep="0.01" gravity="0 0 0"/>
  <worldbody>
    <body name="wheel"><joint name="turn" axis="0 0 1" damping="1"/>
      <inertial pos="0 0 0" mass="1" diaginertia="0.01 0.01 0.01"/>
      <geom type="sphere" size="0.05" contype="0" conaffinity="0"/></body>
  </worldbody>
  <actuator><position joint="turn" kp="1000"/></actuator>
</mujoco>""")
    data = SceneData(model)
    data.actuator_ctrls = np.array([0.5], np.float32)
    return model, data


def vanished_after(speed):
    """The pendulum swings 20 steps, then its arm loses its mass and inertia while it turns at `speed`."""
    from scene_files import PENDULUM, load
    model = load(PENDULUM)
    data = SceneData(model)
    data.set_dof_pos(np.array([0.3], np.float32), model)
    model.step_n(data, 20)
    data.set_dof_vel(np.array([speed], np.float32))
    arm = model.get_link("arm")
    arm.set_mass_override(data, 1e-38)
    arm.set_center_of_mass_override(data, [0.0, 0.0, 0.0])
    arm.set_inertia_override(data, [1e-38, 1e-38, 1e-38, 0.0, 0.0, 0.0])
    return model, data


STIFF = (r"^world 0 failed to step \(1 of 1 worlds failed\): DOF 0 \(joint `{}` of link `{}`\) sped up from \S+ to \S+ "
         r"in \d+ steps: gains or forces too stiff for the time step are the likely cause \(a drive of stiffness kp on an "
         r"inertia I needs dt < 2 \* sqrt\(I / kp\)\); ")


# A DOF whose speed grew by orders of magnitude before the step failed points at the drive before any mass ratio.
@pytest.mark.parametrize("make, text", [
    (stiff_servo, STIFF.format("turn", "wheel") + r"non-finite dof_vel\[0\] after step$"),
    (lambda: vanished_after(3e4), STIFF.format("hinge", "arm") + "constraint factorisation failed: NotPositiveDefinite"),
    (lambda: vanished_after(2.0), r"^world 0 failed to step \(1 of 1 worlds failed\): constraint factorisation failed: "
                                  r"NotPositiveDefinite \{ row: 0, col: 0 \} at DOF 0, joint `hinge` of link `arm`$"),
], ids=["diverging-drive", "blown-up-then-factorisation", "factorisation-alone"])
def test_a_failure_after_a_speed_blow_up_names_a_too_stiff_drive_first(make, text):
    model, data = make()
    with pytest.raises(RuntimeError, match=text):
        model.step_n(data, 200)


@pytest.mark.parametrize("n", [np.int64(3), np.uint8(3), np.int32(3)], ids=["int64", "uint8", "int32"])
def test_step_n_takes_any_integer_with_index(robot, n):
    by_int, by_index = SceneData(robot, (2,)), SceneData(robot, (2,))
    for data in (by_int, by_index):
        data.set_dof_vel(np.full(robot.num_dof_vel, 0.1, np.float32))
    start = by_int.dof_pos.copy()
    robot.step_n(by_int, 3)
    robot.step_n(by_index, n)
    np.testing.assert_array_equal(by_index.dof_pos, by_int.dof_pos)
    assert (by_int.dof_pos != start).any()
    one_more = SceneData(robot, (2,))
    one_more.set_dof_vel(np.full(robot.num_dof_vel, 0.1, np.float32))
    robot.step_n(one_more, 4)
    assert (one_more.dof_pos != by_index.dof_pos).any()


@pytest.mark.parametrize("n", [np.float64(3), 3.0, "3"], ids=["float64", "float", "str"])
def test_step_n_refuses_a_count_that_is_not_an_integer(robot, n):
    data = SceneData(robot, (2,))
    with pytest.raises(TypeError, match="^argument 'n': expected an int, got "):
        robot.step_n(data, n)
    np.testing.assert_array_equal(data.dof_pos, SceneData(robot, (2,)).dof_pos)
