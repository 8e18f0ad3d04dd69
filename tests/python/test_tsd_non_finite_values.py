"""A number of a scene that is not finite is refused where it enters, naming its owner and field: when a world made
in Python is built, and when a scene file is read. A joint limit may be open (infinite)."""

import math

import numpy as np
import pytest

import rararerud

tsd = rararerud.tsd
NAN, INF = math.nan, math.inf


def vector(*values):
    return np.array(values, np.float32)


def sphere(name, radius):
    made = tsd.Geometry()
    made.name = name
    made.shape = tsd.ShapeType.Sphere
    made.size = vector(radius, 0, 0)
    return made


def world(change=lambda base, arm, hinge, ball: None):
    """A free base with a ball, and an arm on a hinge below it; `change` edits the drafts before they are joined."""
    base = tsd.Body()
    base.link.name = "base"
    base.free = tsd.FreeJoint()
    ball = sphere("ball", 0.1)
    arm = tsd.Link()
    arm.name = "arm"
    arm.local_translation = vector(0, 0, -0.2)
    hinge = tsd.Joint()
    hinge.name = "hinge"
    hinge.axis = vector(0, 0, 1)
    hinge.pos_limit = tsd.Range(-1.0, 1.0)
    change(base, arm, hinge, ball)
    arm.joints = [hinge]
    arm.geoms = [sphere(None, 0.05)]
    base.link.geoms = [ball]
    base.link.children = [arm]
    made = tsd.World()
    made.hierarchy.bodies = [base]
    return made


def set_inertial(link, field, value):
    inertial = link.inertial
    setattr(inertial, field, value)
    link.inertial = inertial


CASES = {
    "base translation": (lambda base, arm, hinge, ball: setattr(base.link, "local_translation", vector(NAN, 0, 0)),
                         "link `base`: translation must be finite, got [NaN, 0.0, 0.0]"),
    "arm translation": (lambda base, arm, hinge, ball: setattr(arm, "local_translation", vector(0, -INF, 0)),
                        "link `arm`: translation must be finite, got [0.0, -inf, 0.0]"),
    "gravcomp": (lambda base, arm, hinge, ball: setattr(arm, "gravcomp", NAN),
                 "link `arm`: gravcomp must be finite, got NaN"),
    "link mass": (lambda base, arm, hinge, ball: set_inertial(base.link, "mass", NAN),
                  "link `base`: mass must be finite, got NaN"),
    "link inertia": (lambda base, arm, hinge, ball: set_inertial(arm, "diag_inertia", vector(1, INF, 1)),
                     "link `arm`: inertia must be finite, got [1.0, inf, 1.0]"),
    "link inertial position": (lambda base, arm, hinge, ball: set_inertial(arm, "pos", vector(0, 0, NAN)),
                               "link `arm`: inertial position must be finite, got [0.0, 0.0, NaN]"),
    "geometry size": (lambda base, arm, hinge, ball: setattr(ball, "size", vector(NAN, 0, 0)),
                      "geometry `ball` of link `base`: size must be finite, got [NaN, 0.0, 0.0]"),
    "geometry position": (lambda base, arm, hinge, ball: setattr(ball, "position", vector(0, INF, 0)),
                          "geometry `ball` of link `base`: position must be finite, got [0.0, inf, 0.0]"),
    "geometry mass": (lambda base, arm, hinge, ball: set_inertial(ball, "mass", INF),
                      "geometry `ball` of link `base`: mass must be finite, got inf"),
    "joint axis": (lambda base, arm, hinge, ball: setattr(hinge, "axis", vector(0, 0, NAN)),
                   "joint `hinge` of link `arm`: axis must be finite, got [0.0, 0.0, NaN]"),
    "joint position": (lambda base, arm, hinge, ball: setattr(hinge, "pos", vector(NAN, 0, 0)),
                       "joint `hinge` of link `arm`: position must be finite, got [NaN, 0.0, 0.0]"),
    "joint armature": (lambda base, arm, hinge, ball: setattr(hinge, "armature", NAN),
                       "joint `hinge` of link `arm`: armature must be finite, got NaN"),
    "joint reference": (lambda base, arm, hinge, ball: setattr(hinge, "ref_", INF),
                        "joint `hinge` of link `arm`: reference must be finite, got inf"),
    "free joint friction loss": (lambda base, arm, hinge, ball: setattr(base.free, "friction_loss", NAN),
                                 "unnamed free joint of link `base`: friction loss must be finite, got NaN"),
}


@pytest.mark.parametrize("change, text", CASES.values(), ids=CASES.keys())
def test_a_world_made_in_python_with_a_value_that_is_not_finite_is_refused_naming_the_field(change, text):
    with pytest.raises(RuntimeError) as caught:
        tsd.build(world(change))
    assert str(caught.value) == text


def test_a_world_whose_values_are_finite_builds_and_a_joint_limit_may_be_open():
    assert tsd.build(world()).num_links == 2
    opened = world(lambda base, arm, hinge, ball: setattr(hinge, "pos_limit", tsd.Range(-INF, INF)))
    assert tsd.build(opened).num_links == 2


SCENE = ('{"includes": [], "tsd": {"hierarchy": {"bodies": [{"free": {"friction_loss": 0, "armature": 0}, "link": '
         '{"name": "base", "local_translation": %s, "geoms": [{"name": "ball", "shape": "Sphere", "size": %s}], '
         '"children": [{"name": "arm", "joints": [{"name": "hinge", "axis": [0, 0, 1], "pos_limit": %s}], '
         '"geoms": [{"shape": "Sphere", "size": [0.05, 0, 0]}]}]}}]}}}')


@pytest.mark.parametrize("translation, size, text", [
    ("[1e39, 0, 0]", "[0.1, 0, 0]", "link `base`: translation must be finite, got [inf, 0.0, 0.0]"),
    ("[0, 0, 1]", "[-1e39, 0, 0]", "geometry `ball` of link `base`: size must be finite, got [-inf, 0.0, 0.0]"),
], ids=["translation", "geometry size"])
def test_a_scene_file_with_a_value_past_the_float_range_is_refused_when_read(tmp_path, translation, size, text):
    path = tmp_path / "scene.json"
    with pytest.raises(RuntimeError) as caught:
        tsd.from_str(SCENE % (translation, size, '[-1, 1]'), "tsd", file_path=str(path))
    assert str(caught.value) == f"{path}: Scene validation failed: {text}"


def test_a_scene_file_with_an_open_joint_limit_is_read_and_built(tmp_path):
    text = SCENE % ("[0, 0, 1]", "[0.1, 0, 0]", "[-1e39, 1e39]")
    read = tsd.from_str(text, "tsd", file_path=str(tmp_path / "s.json"))
    assert tsd.build(read).num_links == 2
