"""The Options view: reading, refused values, the text form, and changes that reach the next step."""

import numpy as np
import pytest

import rararerud
from scene_files import PENDULUM, load


@pytest.fixture
def model():
    return load(PENDULUM)


def test_reads_and_prints_the_options(model):
    options = model.options
    assert options.timestep == pytest.approx(0.001)
    np.testing.assert_array_equal(options.gravity, np.array([0, 0, -9.81], np.float32))
    assert options.gravity.dtype == np.float32
    assert (options.max_iterations, options.disable_gravity, options.disable_contacts) == (100, False, False)
    assert str(options) == "\n".join([
        "Options(",
        " " * 20 + "timestep=0.001,",
        " " * 20 + "gravity=[[0.0, 0.0, -9.81]],",
        " " * 20 + "max_iterations=100,",
        " " * 20 + "solver_tolerance=0.000001,",
        " " * 20 + "disable_gravity=false,",
        " " * 20 + "disable_contacts=false,",
        " " * 16 + ")",
    ])
    options.timestep = 0.005
    assert options.timestep == 0.004999999888241291
    assert "timestep=0.005," in str(options)


@pytest.mark.parametrize("name, value, error, text", [
    ("timestep", 0.0, ValueError, "Timestep must be positive."),
    ("timestep", -0.01, ValueError, "Timestep must be positive."),
    ("timestep", float("nan"), ValueError, "Timestep must be positive."),
    ("timestep", float("inf"), ValueError, "Timestep must be positive."),
    ("timestep", 1e-50, ValueError, "Timestep must be positive."),
    ("solver_tolerance", 0.0, ValueError, "Solver tolerance must be positive."),
    ("solver_tolerance", float("nan"), ValueError, "Solver tolerance must be positive."),
    ("solver_tolerance", float("-inf"), ValueError, "Solver tolerance must be positive."),
    ("max_iterations", 0, ValueError, "Max iterations must be greater than zero."),
    ("gravity", [0, 0], TypeError, "Gravity must be a numpy array of shape (3,) or a list of three floats."),
    ("gravity", np.zeros(2, np.float64), TypeError, "Gravity must be a numpy array of shape (3,) or a list of three floats."),
    ("gravity", np.zeros(2, np.float32), TypeError, "Gravity must be a numpy array of shape (3,) or a list of three floats."),
    ("gravity", "abc", TypeError, "Gravity must be a numpy array of shape (3,) or a list of three floats."),
])
def test_refused_values_leave_the_options_unchanged(model, name, value, error, text):
    options = model.options
    before = str(options)
    with pytest.raises(error) as caught:
        setattr(options, name, value)
    assert str(caught.value) == text
    assert str(options) == before


@pytest.mark.parametrize("name", ["timestep", "gravity", "max_iterations", "solver_tolerance", "disable_gravity"])
def test_options_cannot_be_deleted(model, name):
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        delattr(model.options, name)


def test_wrong_python_types_are_refused(model):
    with pytest.raises(TypeError):
        model.options.max_iterations = -1
    with pytest.raises(TypeError):
        model.options.disable_gravity = 1
    with pytest.raises(TypeError):
        model.options.timestep = "0.1"


@pytest.mark.parametrize("value", [[0, 0, -1], np.array([0, 0, -1], np.float64), np.array([0, 0, -1, 7], np.float32)])
def test_gravity_takes_three_numbers(model, value):
    model.options.gravity = value
    np.testing.assert_array_equal(model.options.gravity, [0, 0, -1])


def test_changes_reach_the_next_step_of_every_world(model):
    data = rararerud.SceneData(model, (2,))
    data.set_dof_pos([0.3], model)
    model.options.gravity = [0, 0, 0]
    model.step_n(data, 10)
    np.testing.assert_array_equal(data.dof_pos[:, 0], np.float32([0.3, 0.3]))
    model.options.gravity = [0, 0, -9.81]
    model.options.timestep = 0.002
    model.step(data)
    # One step of semi-implicit Euler: the angular velocity grows by α·dt with α = -m g L sin(θ) / I.
    alpha = -9.81 * 0.5 * np.sin(0.3) / 0.251
    np.testing.assert_allclose(data.dof_vel[:, 0], [alpha * 0.002] * 2, rtol=1e-4)
