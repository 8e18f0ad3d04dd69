"""A setter that refuses a value names the world of the whole batch it was given for, not its row in the selection."""

import math

import numpy as np
import pytest

import rararerud
from view_scenes import EVERY_KIND, TREE, load

NAN = math.nan
WORLDS = 20
# The selections a bad value reaches, and the batch world it was given for.
SELECTIONS = [
    (lambda data: data[17], 17),
    (lambda data: data[rararerud.DisjointIndices([3, 17])], 17),
    (lambda data: data[rararerud.DisjointIndices([11, 4])], 4),
]


def rows(selection, good, bad):
    """`bad` in the selection's last world, `good` in the others; a single world takes `bad` alone."""
    count = selection.shape[0] if selection.shape else 1
    if count == 1:
        return np.array(bad, np.float32)
    return np.array([good] * (count - 1) + [bad], np.float32)


SETTERS = [
    # (scene, element, setter, a good value, a refused one, the text before the world)
    (EVERY_KIND, lambda m: m.get_joint("knee"), "set_armature_override", 0.1, -1.0, "override -1.0 for joint 'knee' in "),
    (EVERY_KIND, lambda m: m.get_joint("knee"), "set_frictionloss_override", 0.1, NAN, "for joint 'knee' in "),
    (EVERY_KIND, lambda m: m.get_actuator("servo"), "set_kp_override", 5.0, -1.0, "for actuator 'servo' in "),
    (EVERY_KIND, lambda m: m.get_actuator("servo"), "set_damping_override", 5.0, NAN, "for actuator 'servo' in "),
    (EVERY_KIND, lambda m: m.get_actuator("spin"), "set_kv_override", 5.0, -2.0, "for actuator 'spin' in "),
    (EVERY_KIND, lambda m: m.get_actuator("spring"), "set_gain_override", 1.0, NAN, "for actuator 'spring' in "),
    (EVERY_KIND, lambda m: m.get_actuator("spring"), "set_bias_override", 1.0, math.inf, "for actuator 'spring' in "),
    (EVERY_KIND, lambda m: m.get_geom("ball"), "set_size_override", [0.05], [0.0], "for geometry 'ball' in "),
    (EVERY_KIND, lambda m: m.get_geom("ball"), "set_friction_override", [1, 0.01, 0.01], [1, -1, 0.01],
     "for geometry 'ball' in "),
    (EVERY_KIND, lambda m: m.get_link("leg"), "set_mass_override", 1.0, 0.0, "for link 'leg' in "),
    (EVERY_KIND, lambda m: m.get_link("leg"), "set_center_of_mass_override", [0, 0, 0], [0, NAN, 0], "for link 'leg' in "),
    (EVERY_KIND, lambda m: m.get_link("leg"), "set_inertia_override", [1, 1, 1, 0, 0, 0], [1, 1, NAN, 0, 0, 0],
     "for link 'leg' in "),
    (EVERY_KIND, lambda m: m.floating_bases[0], "set_translation", [0, 0, 1], [0, NAN, 1], "The translation of "),
    (EVERY_KIND, lambda m: m.floating_bases[0], "set_rotation", [0, 0, 0, 1], [0, 0, 0, 0], "The rotation of "),
    (EVERY_KIND, lambda m: m.floating_bases[0], "set_global_linear_velocity", [0, 0, 0], [math.inf, 0, 0],
     "The linear velocity of "),
    (EVERY_KIND, lambda m: m.get_body("target").mocap, "set_pose", [1, 1, 1, 0, 0, 0, 1], [1, NAN, 1, 0, 0, 0, 1],
     "The position of "),
    (EVERY_KIND, lambda m: m.get_body("target").mocap, "set_pose", [1, 1, 1, 0, 0, 0, 1], [1, 1, 1, 0, 0, 0, 0],
     "The pose of "),
    (TREE, lambda m: m.get_joint("ball"), "set_dof_pos", [0, 0, 0, 1], [0, 0, 0, 0], "The quaternion of joint 'ball' "),
]


@pytest.mark.parametrize("scene, element, setter, good, bad, text", SETTERS,
                         ids=[f"{s[2]}-{i}" for i, s in enumerate(SETTERS)])
@pytest.mark.parametrize("select, world", SELECTIONS, ids=["one-world", "two-worlds", "unordered"])
def test_a_refused_value_names_the_batch_world(scene, element, setter, good, bad, text, select, world):
    model = load(scene)
    data = rararerud.SceneData(model, (WORLDS,))
    before = data.dof_pos.copy()
    selection = select(data)
    with pytest.raises(ValueError) as caught:
        getattr(element(model), setter)(selection, rows(selection, good, bad))
    said = str(caught.value)
    assert text in said and f"world {world}" in said, said
    assert "world 0" not in said and "world 1)" not in said and "world 1:" not in said, said
    np.testing.assert_array_equal(data.dof_pos, before)


def test_one_override_for_every_selected_world_names_them_all():
    model = load(EVERY_KIND)
    data = rararerud.SceneData(model, (WORLDS,))
    with pytest.raises(rararerud.ActuatorOverrideInvalidValueError,
                       match="^Invalid mass override 0.0 for link 'leg' in every selected world: "):
        model.get_link("leg").set_mass_override(data[rararerud.DisjointIndices([3, 17])], 0.0)
