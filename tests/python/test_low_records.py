"""The records and enumerations of rararerud.low, their texts and the registration order."""

import pytest

import rararerud
from low_scenes import ROBOT

low = rararerud.low

LOW_REGISTERED = [
    "LowSceneModel", "LowData", "LowContact", "DofSpring", "DofLimit", "SphericalLimit", "SpringParamsType",
    "ForceType", "IntegrationType", "ForceDesc", "CollisionMask", "Collider", "ColliderShape", "ColliderBound",
    "FrictionLoss", "DofTendon", "DofTendonNode", "TendonLimitConstraint", "TendonSpring", "TendonDamper",
    "TendonFrictionlossConstraint", "ActuatorDesc", "ActuatorTarget", "EqualityConnect", "EqualityJoint",
    "EqualityWeld", "Entity", "LinkLower", "Mocap", "SiteLocation", "RefTo", "SensorFrame", "SiteSensorType",
    "SiteLowSensor", "SubtreeSensorType", "SubtreeLowSensor", "JointSensorType", "JointLowSensor",
    "ContactLowSensor", "ContactSensorReport", "TouchLowSensor", "ConvexHull", "HullPlane",
    "Ray", "RaycastInfo", "RaycastResult", "raycast_closest", "enable_immediate_raycast",
    "is_immediate_raycast_enabled", "ConstraintDebugData",
]


@pytest.fixture(scope="module")
def robot():
    return rararerud.load_mjcf_str(ROBOT)


def test_the_submodule_registers_its_classes_in_order():
    assert [name for name in vars(low) if not name.startswith("__")] == LOW_REGISTERED


@pytest.mark.parametrize("name", [n for n in LOW_REGISTERED[:43] if n not in (
    "SpringParamsType", "ForceType", "IntegrationType", "ColliderShape")] + ["ConstraintDebugData"])
def test_records_have_no_python_constructor(name):
    with pytest.raises(TypeError, match=f"^No constructor defined for {name}$"):
        getattr(low, name)()


def test_low_collision_mask_is_not_the_descriptor_draft():
    assert low.CollisionMask is not rararerud.tsd.CollisionMask
    assert (low.CollisionMask.__name__, rararerud.tsd.CollisionMask.__name__) == ("CollisionMask", "CollisionMask")


@pytest.mark.parametrize("member, value, text", [
    (low.ForceType.Hard, 0, "ForceType.Hard"),
    (low.ForceType.ForceSpring, 1, "ForceType.ForceSpring"),
    (low.ForceType.AccelerationSpring, 2, "ForceType.AccelerationSpring"),
    (low.ForceType.ImpedanceSpring, 3, "ForceType.ImpedanceSpring"),
    (low.SpringParamsType.StiffnessDamping, 0, "SpringParamsType.StiffnessDamping"),
    (low.SpringParamsType.FrequencyDampingRatio, 1, "SpringParamsType.FrequencyDampingRatio"),
])
def test_force_kinds_are_their_ints(member, value, text):
    assert (int(member), repr(member), str(member)) == (value, text, text)
    assert member == value and value == member and not (member != value)
    assert member != value + 1


def test_force_kinds_compare_only_within_their_class():
    assert low.ForceType.Hard == low.ForceType.Hard and not (low.ForceType.Hard != low.ForceType.Hard)
    assert low.ForceType.Hard != low.SpringParamsType.StiffnessDamping
    assert low.ForceType.Hard != "Hard"
    with pytest.raises(TypeError):
        low.ForceType.Hard < low.ForceType.ForceSpring


@pytest.mark.parametrize("key, result", [
    ("torso", [1]), (1, [1]), (True, [1]), ("nope", None), (7, None), (2**70, None),
])
def test_collider_indices_by_name_or_index(robot, key, result):
    assert robot.low.get_collider_indices(key) == result


@pytest.mark.parametrize("key, text", [
    (-1, "Invalid argument type: -1"), (1.0, "Invalid argument type: 1.0"), (None, "Invalid argument type: None"),
])
def test_collider_indices_refuse_other_keys(robot, key, text):
    with pytest.raises(TypeError) as raised:
        robot.low.get_collider_indices(key)
    assert str(raised.value) == text


def test_constraints_report_takes_a_bool_only():
    model = rararerud.load_mjcf_str(ROBOT)
    lm = model.low
    assert lm.constraints_report is False
    for value in (1, 0, "yes", None):
        with pytest.raises(TypeError, match="enabled"):
            lm.constraints_report = value
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del lm.constraints_report
    lm.constraints_report = True
    assert model.low.constraints_report is True
    lm.constraints_report = False
    assert model.low.constraints_report is False


def test_model_parts_without_tendons_equalities_sensors_or_actuators_are_empty(robot):
    lm = robot.low
    for name in ("actuators", "dof_tendons", "tendon_limits", "tendon_springs", "tendon_dampers",
                 "tendon_frictionloss_constraints", "equality_joints", "equality_welds", "equality_connects",
                 "low_site_sensors", "low_subtree_sensors", "low_joint_sensors", "low_contact_sensors",
                 "low_touch_sensors"):
        assert getattr(lm, name) == [], name
    with pytest.raises(AttributeError):
        lm.actuators = []


def test_pairs_to_ignore_list_excluded_colliders_smaller_first():
    model = rararerud.load_mjcf_str("""
<mujoco><worldbody>
  <geom name="floor" type="plane" size="1 1 0.1"/>
  <body name="a" pos="0 0 1"><freejoint/><geom name="a1" type="sphere" size="0.1"/>
    <geom name="a2" type="sphere" size="0.1" pos="0.2 0 0"/></body>
  <body name="b" pos="0 0 2"><freejoint/><geom name="b1" type="sphere" size="0.1"/></body>
</worldbody><contact><exclude body1="b" body2="a"/></contact></mujoco>""")
    lm = model.low
    [b1] = lm.get_collider_indices("b1")
    expected = sorted((min(a, b1), max(a, b1)) for name in ("a1", "a2") for a in lm.get_collider_indices(name))
    assert lm.pairs_to_ignore == expected and len(expected) == 2


def test_a_model_and_its_low_model_are_freed_together():
    import gc
    import weakref
    model = rararerud.load_mjcf_str(ROBOT)
    lm = model.low
    refs = [weakref.ref(model), weakref.ref(lm)]
    del model, lm
    gc.collect()
    assert [ref() for ref in refs] == [None, None]
