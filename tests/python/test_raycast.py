"""Closest-hit ray casts of `rararerud.low` against the worlds of a SceneData."""

import numpy as np
import pytest

import rararerud
from rararerud import low

NO_WORKSPACE = ("immediate raycast requires BroadPhaseModel::report_flags.workspace = true "
                "and a completed BroadPhase stage")

# A unit sphere at the origin, a cube of half extent 1 at x = 10 and a free
# ball of radius 0.5 at x = -10 whose height each world sets.
SCENE = """
<mujoco>
  <option gravity="0 0 0"/>
  <worldbody>
    <geom name="ball" type="sphere" size="1"/>
    <geom name="crate" type="box" size="1 1 1" pos="10 0 0"/>
    <body name="float" pos="-10 0 0">
      <freejoint/>
      <geom type="sphere" size="0.5"/>
    </body>
  </worldbody>
</mujoco>
"""
BALL, CRATE, FLOAT = 0, 1, 2


def stepped(batch=None, heights=None):
    model = rararerud.load_mjcf_str(SCENE)
    low.enable_immediate_raycast(model)
    data = rararerud.SceneData(model, batch)
    if heights is not None:
        rows = np.zeros((len(heights), 7), np.float32)
        rows[:, 0] = -10
        rows[:, 2] = heights
        rows[:, 6] = 1
        data.set_dof_pos(rows, model)
    model.step(data)
    return model, data


def test_a_ray_keeps_its_origin_and_a_unit_direction():
    ray = low.Ray((0, 0, 0), [0, 0, 2])
    assert (ray.origin, ray.direction) == ([0.0, 0.0, 0.0], [0.0, 0.0, 1.0])
    assert low.Ray([1, 2, 3], [3, 0, 4]).direction == pytest.approx([0.6, 0.0, 0.8])


@pytest.mark.parametrize("direction", [[0, 0, 0], [0.0, -0.0, 0.0], [float("nan"), 0, 1], [float("inf"), 0, 0]])
def test_a_direction_without_a_unit_vector_is_refused(direction):
    with pytest.raises(ValueError, match="ray direction must be a non-zero finite vector"):
        low.Ray([0, 0, 0], direction)


@pytest.mark.parametrize("origin", [[float("nan"), 0, 0], [0, float("inf"), 0], [0, 0, float("-inf")]])
def test_an_origin_that_is_not_finite_is_refused(origin):
    with pytest.raises(ValueError, match="^ray origin must be a finite point$"):
        low.Ray(origin, [0, 0, 1])


@pytest.mark.parametrize("origin, direction, name", [
    ([0, 0], [0, 0, 1], "origin"), ("abc", [0, 0, 1], "origin"), ([0, 0, 0], [0, 0, 1, 0], "direction"),
    ([0, 0, 0], [0, "1", 0], "direction"),
])
def test_vectors_other_than_three_numbers_are_refused_by_name(origin, direction, name):
    with pytest.raises(TypeError, match=f"'{name}'"):
        low.Ray(origin, direction)


def test_query_defaults_assignment_and_deletion():
    info = low.RaycastInfo(low.Ray([0, 0, 0], [1, 0, 0]))
    assert info.max_distance == np.float32(3.4028235e38)
    assert info.enable_inside_hit is False
    info.ray = low.Ray([1, 1, 1], [0, 1, 0])
    info.max_distance = 2.5
    info.enable_inside_hit = True
    assert (info.ray.origin, info.ray.direction, info.max_distance, info.enable_inside_hit) == (
        [1.0, 1.0, 1.0], [0.0, 1.0, 0.0], 2.5, True)
    for name in ("ray", "max_distance", "enable_inside_hit"):
        with pytest.raises(AttributeError, match="can't delete attribute"):
            delattr(info, name)


def test_the_switch_only_turns_on_and_casts_need_a_step_taken_with_it():
    model = rararerud.load_mjcf_str(SCENE)
    data = rararerud.SceneData(model)
    info = low.RaycastInfo(low.Ray([0, 2, 0], [0, -1, 0]))
    assert low.is_immediate_raycast_enabled(model) is False
    model.step(data)
    with pytest.raises(RuntimeError) as error:
        low.raycast_closest(model, data, info)
    assert str(error.value) == NO_WORKSPACE
    for _ in range(2):
        assert low.enable_immediate_raycast(model) is None
        assert low.is_immediate_raycast_enabled(model) is True
    with pytest.raises(RuntimeError, match="BroadPhaseModel::report_flags.workspace"):
        low.raycast_closest(model, data, info)
    model.step(data)
    assert low.raycast_closest(model, data, info).collider_index == BALL


@pytest.mark.parametrize("origin, direction, max_distance, inside, hit", [
    ([0, 2, 0], [0, -1, 0], None, False, (BALL, 1.0, [0, 1, 0])),
    ([0, 0.5, 0], [0, -1, 0], None, True, (BALL, 0.0, [0, 1, 0])),
    ([0, 0.5, 0], [0, -1, 0], None, False, None),
    ([7, 0, 0], [1, 0, 0], None, False, (CRATE, 2.0, [-1, 0, 0])),
    ([7, 0, 0], [1, 0, 0], 2.0, False, (CRATE, 2.0, [-1, 0, 0])),
    ([7, 0, 0], [1, 0, 0], 1.5, False, None),
    ([0, 5, 0], [0, 1, 0], None, False, None),
])
def test_closest_hits_against_a_sphere_and_a_box(origin, direction, max_distance, inside, hit):
    model, data = stepped()
    kwargs = {} if max_distance is None else {"max_distance": max_distance}
    info = low.RaycastInfo(low.Ray(origin, direction), enable_inside_hit=inside, **kwargs)
    results = [low.raycast_closest(model, data, info), info.raycast_closest(model, data)]
    for result in results:
        if hit is None:
            assert result is None
        else:
            assert (result.collider_index, result.distance) == (hit[0], pytest.approx(hit[1], abs=1e-6))
            assert result.normal == pytest.approx(hit[2], abs=1e-6)


def test_world_indices_follow_the_selection():
    heights = [1.0, 2.0, 3.0, 4.0]
    model, data = stepped((4,), heights)
    info = low.RaycastInfo(low.Ray([-10, 0, 10], [0, 0, -1]))
    for world, z in enumerate(heights):
        result = info.raycast_closest(model, data, world)
        assert (result.collider_index, result.distance) == (FLOAT, pytest.approx(10 - z - 0.5))
    picked = data[rararerud.DisjointIndices([3, 1])]
    assert [info.raycast_closest(model, picked, i).distance for i in (0, 1)] == pytest.approx([5.5, 7.5])
    assert info.raycast_closest(model, data[2]).distance == pytest.approx(6.5)


@pytest.mark.parametrize("batch, index, text", [
    (None, 1, "world index out of range for non-batched SceneData"),
    ((4,), 4, "world index out of range"),
])
def test_world_indices_outside_the_selection_are_refused(batch, index, text):
    model, data = stepped(batch)
    with pytest.raises(IndexError, match=f"^{text}$"):
        low.raycast_closest(model, data, low.RaycastInfo(low.Ray([0, 2, 0], [0, -1, 0])), index)


def test_data_of_another_model_is_refused():
    model, _ = stepped()
    _, other = stepped()
    with pytest.raises(ValueError, match="another SceneModel"):
        low.raycast_closest(model, other, low.RaycastInfo(low.Ray([0, 2, 0], [0, -1, 0])))


@pytest.mark.parametrize("call, name", [
    (lambda m, d, i: low.raycast_closest(None, d, i), "model"),
    (lambda m, d, i: low.raycast_closest(m, m, i), "data"),
    (lambda m, d, i: low.enable_immediate_raycast(d), "model"),
])
def test_arguments_of_the_wrong_type_are_named(call, name):
    model, data = stepped()
    with pytest.raises(TypeError, match=f"'{name}'"):
        call(model, data, low.RaycastInfo(low.Ray([0, 2, 0], [0, -1, 0])))


@pytest.mark.parametrize("target, signature", [
    (low.Ray, "(origin, direction)"),
    (low.RaycastInfo, "(ray, max_distance=3.4028235e38, enable_inside_hit=False)"),
    (low.raycast_closest, "(model, data, raycast_info, world_index=0)"),
    (low.RaycastInfo.raycast_closest, "(self, model, data, world_index=0)"),
    (low.enable_immediate_raycast, "(model)"),
    (low.is_immediate_raycast_enabled, "(model)"),
])
def test_text_signatures(target, signature):
    assert target.__text_signature__ == signature


def test_a_world_of_a_batch_answers_as_the_same_world_alone():
    heights = [1.0, 2.5, 4.0]
    model, batch = stepped((3,), heights)
    rays = [low.RaycastInfo(low.Ray(o, d)) for o, d in [
        ([-10, 0, 10], [0, 0, -1]), ([-10, -5, 2.5], [0, 1, 0]), ([0, 3, 0], [0, -1, 0]), ([-12, 0, 1], [1, 0, 0.2]),
    ]]
    for world, z in enumerate(heights):
        single = rararerud.SceneData(model)
        single.set_dof_pos(np.array([-10, 0, z, 0, 0, 0, 1], np.float32), model)
        model.step(single)
        for info in rays:
            a, b = info.raycast_closest(model, batch, world), info.raycast_closest(model, single)
            assert (a is None) == (b is None)
            if a is not None:
                assert (a.collider_index, a.distance, a.normal) == (b.collider_index, b.distance, b.normal)
