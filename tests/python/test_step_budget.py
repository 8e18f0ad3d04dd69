"""A pile whose step would outgrow the working-set budget fails at once as a step error; the world stays as it was."""

import time

import numpy as np
import pytest

import rararerud


def pile(count):
    boxes = "".join(f'<body pos="0 0 1"><freejoint/><geom type="box" size="0.1 0.1 0.1" mass="1"/></body>'
                    for _ in range(count))
    return rararerud.load_mjcf_str(f'<mujoco><worldbody><geom type="plane" size="5 5 0.1"/>{boxes}</worldbody></mujoco>')


@pytest.mark.parametrize("count, message", [
    # Fits the pair budget; its 8 million contacts stop at the contact budget as they are made.
    (2_000, r"^world 0 failed to step \(1 of 1 worlds failed\): "
            r"a step of more than 4194304 contacts exceeds the working-set budget of 4194304 contacts$"),
    (10_000, r"^world 0 failed to step \(1 of 1 worlds failed\): a step of more than 2097152 (candidate|collision) "
             r"pairs exceeds the working-set budget of 2097152 (candidate|collision) pairs$"),
])
def test_boxes_in_one_spot_fail_fast_naming_counts_and_budget(count, message):
    model = pile(count)
    data = rararerud.SceneData(model, (1,))
    pos, vel = data.dof_pos.copy(), data.dof_vel.copy()
    start = time.monotonic()
    with pytest.raises(RuntimeError, match=message) as caught:
        model.step(data)
    assert time.monotonic() - start < 60
    assert caught.value.failed_worlds == [0]
    assert not isinstance(caught.value, rararerud.PanicException)
    np.testing.assert_array_equal(data.dof_pos, pos)
    np.testing.assert_array_equal(data.dof_vel, vel)


def test_a_pile_within_the_budget_steps():
    model = pile(50)
    data = rararerud.SceneData(model, (2,))
    model.step_n(data, 2)
    assert np.isfinite(data.dof_pos).all()


def test_boxes_in_one_spot_that_collide_only_with_the_ground_step():
    # Their 12.5 million overlapping pairs are all masked out: the walk skips them rather than queueing them.
    boxes = "".join('<body pos="0 0 0.05"><freejoint/><geom type="box" size="0.1 0.1 0.1" mass="1" contype="2" '
                    'conaffinity="1"/></body>' for _ in range(5_000))
    model = rararerud.load_mjcf_str('<mujoco><worldbody><geom type="plane" size="5 5 0.1" contype="1" conaffinity="2"/>'
                                    f'{boxes}</worldbody></mujoco>')
    data = rararerud.SceneData(model)
    model.step(data)
    assert np.isfinite(data.dof_pos).all()
    # Every box rests on the ground by its four corners, and touches no other box.
    contacts = data.low.get_contacts()
    assert len(contacts) == 4 * 5_000
    assert all(0 in (c.collider_index_a, c.collider_index_b) for c in contacts)
