"""Scene editing through `rararerud.tsd`: drafts read from a scene, changed and built."""

import numpy as np
import pytest

import rararerud
from conftest import SCENES

tsd = rararerud.tsd
WALKER = SCENES / "resting_robot" / "walker.urdf"
LEGS = ("leg_fl", "leg_fr", "leg_hl", "leg_hr")


def walker():
    return tsd.from_str(WALKER.read_text(), "urdf", file_path=str(WALKER))


def links(link):
    yield link
    for child in link.children:
        yield from links(child)


def add_touch_sites(world):
    """A touch sensor around each foot: their sum is the plane's whole normal force on the robot."""
    for link in links(world.hierarchy.bodies[0].link):
        if link.name in LEGS:
            site = tsd.Site()
            site.name = link.name + "_foot"
            site.position = np.array([0.0, 0.0, -0.2], np.float32)
            site.size = [0.1, 0.1, 0.1]
            link.sites.append(site)
            touch = tsd.TouchSensor()
            touch.name = link.name + "_touch"
            touch.site = site.name
            world.sensors.touch.append(touch)


def test_an_edited_urdf_robot_rests_on_the_added_plane_with_its_new_weight():
    world = walker()
    base = world.hierarchy.bodies[0].link
    base.local_translation[2] = 0.3
    base.inertial.mass = 3.5
    world.add_ground_plane(0.0)
    add_touch_sites(world)
    model = tsd.build(world)
    data = rararerud.SceneData(model)
    model.step_n(data, 2000)
    assert np.abs(data.dof_vel).max() < 1e-3
    normal = model.get_sensor_values([leg + "_touch" for leg in LEGS], data).sum()
    weight = (3.5 + 4 * 0.2) * 9.81
    assert normal == pytest.approx(weight, rel=0.01)


ORDER = (
    "World Body Geometry Hierarchy Joint Link Site AssetSpecs GaussianCloudSpec GaussianSplat Actuator "
    "EqualityConstraintSet EqualityConnect EqualityWeld EqualityJoint FrequencyDampingRatio Impedance StiffnessDamping "
    "ImpedanceSpring SpringDamper Range Inertia SimulateOption CoACDConfig IntegratorMethod SolverType JointType "
    "ShapeType SiteShape TexcoordOrigin TextureType ColorSpace Mark MaterialRole ShapeFit SkyboxLayout FreeJoint "
    "CollisionMask GeomVisualAttrs PhysicsMaterial Layer DirectionalLightDesc SpotLightDesc PointLightDesc "
    "RectLightDesc BuildinAttr Material Texture PositionTrack RotationTrack Light Camera Visual SensorVisual "
    "LidarPointCloudVisual AmbientLight HeadLight FreeCamera Probe ToneMapping ToneMappingMethod PositionParam "
    "GeneralParam DampingType DynType GainType BiasType JointTendon JointTendonNode SensorSet SubtreeSensor "
    "FrameSensor JointSensor TouchSensor ContactSensor LidarSensor LidarReturns LidarPattern ContactSensorReport "
    "ContactSensorReduce LidarExclude SubtreeSensorType JointSensorType FrameSensorType CollisionIgnores "
    "SceneStatistic CompileOptions Keyframe ConstraintForceModel SpringDampCoeff AlphaMode LightType TrackMode "
    "TextureSource DynamicTextureDesc ActuatorType ActuatorTarget SpringLengthType ObjectType FrameSensorRef "
    "ContactMatch ForceOverride CoACDPreprocessMode CoACDApxMode HFieldSourceType GaussianCloudSource "
    "ConnectConstraintType WeldConstraintType MeshCollisionCookPolicy MeshAsset MeshSource MeshData MeshTransform "
    "HFieldSource"
).split()


def test_functions_then_classes_are_registered_in_their_fixed_order():
    names = [name for name in vars(tsd) if not name.startswith("__")]
    assert names[:4] == ["_from_mjcf_urdf_file", "from_str", "from_msgpack", "build"]
    assert names[4:] == ORDER
    assert "TendonSet" not in names


def draft_classes():
    """The record drafts: classes with settable properties (enumerations have none)."""
    classes = [getattr(tsd, name) for name in ORDER]
    return [cls for cls in classes if any(isinstance(a, property) and a.fset for a in vars(cls).values())]


def dump(value):
    """A draft as plain data, every property followed: stored objects by content, not address."""
    if isinstance(value, (list, tuple)):
        return [dump(item) for item in value]
    if isinstance(value, dict):
        return {key: dump(item) for key, item in value.items()}
    if isinstance(value, set):
        return sorted(value)
    if isinstance(value, np.ndarray):
        return (str(value.dtype), value.shape, value.tolist())
    props = [name for name, attr in vars(type(value)).items() if isinstance(attr, property)]
    if props:
        return (type(value).__name__, {name: dump(getattr(value, name)) for name in props})
    return value if isinstance(value, (int, float, str, type(None))) else repr(value)


def test_a_world_round_trips_through_its_record_unchanged_and_deepcopy_shares_nothing():
    world = walker()
    world.add_ground_plane(-0.5)
    copy = world.deepcopy()
    assert dump(copy) == dump(world)
    assert copy.hierarchy is not world.hierarchy
    assert copy.hierarchy.bodies[0].link.local_translation is not world.hierarchy.bodies[0].link.local_translation
    copy.hierarchy.bodies[0].link.inertial.mass = 9.0
    assert world.hierarchy.bodies[0].link.inertial.mass == 2.0


@pytest.mark.parametrize("cls", draft_classes(), ids=lambda cls: cls.__name__)
def test_every_record_draft_round_trips_through_its_record(cls):
    """Each setter converts the value it gets to its record and stores a fresh draft of that record."""
    draft = cls() if cls is not tsd.Range else cls(-1.0, 2.0)
    before = dump(draft)
    for name, attr in vars(cls).items():
        if isinstance(attr, property) and attr.fset is not None:
            value = getattr(draft, name)
            setattr(draft, name, value)
            if isinstance(value, (list, dict, np.ndarray)) or hasattr(value, "__dict__"):
                assert getattr(draft, name) is not value
    assert dump(draft) == before


def setter_cases():
    return [
        (tsd.Geometry, "position", np.zeros(2, np.float32), TypeError, "$.position: ValueError: Expected 3 elements, got 2"),
        (tsd.Geometry, "position", np.zeros(6, np.float32)[::2], TypeError,
         "$.position: TypeError: The given array is not contiguous"),
        (tsd.Geometry, "orientation", np.zeros(3, np.float32), TypeError,
         "$.orientation: ValueError: UnitQuat requires exactly 4 elements, got 3"),
        (tsd.Material, "color", [1.0, 1.0, 1.0], TypeError, "$.color: ValueError: expected a sequence of length 4 (got 3)"),
        (tsd.Material, "color", [1.0, 2.0, 0.0, 1.0], TypeError,
         "$.color: ValueError: Color must be in the range 0.0..=1.0: [1.0, 2.0, 0.0, 1.0]"),
        (tsd.Hierarchy, "sites", [tsd.Site(), 3], TypeError, "$.sites[1]: TypeError: 'int' object cannot be converted to 'Site'"),
        (tsd.FreeCamera, "fovy", "wide", TypeError, "$.fovy: TypeError: must be real number, not str"),
        (tsd.Geometry, "shape", 2, TypeError, "$.shape: TypeError: 'int' object cannot be converted to 'ShapeType'"),
        (tsd.MeshData, "vertices", np.zeros((5, 2), np.float32), TypeError,
         "$.vertices: ValueError: Expected (M, 3) array, got shape [5, 2]"),
        (tsd.CollisionMask, "collide_with", -1, TypeError,
         "$.collide_with: ValueError: out of range integral type conversion attempted"),
    ]


@pytest.mark.parametrize("cls, name, value, error, text", setter_cases())
def test_setters_refuse_bad_values_with_the_property_path(cls, name, value, error, text):
    draft = cls()
    before = dump(draft)
    with pytest.raises(error) as raised:
        setattr(draft, name, value)
    assert str(raised.value) == text
    assert dump(draft) == before


@pytest.mark.parametrize("make, text", [
    (tsd.FreeCamera, "PyFreeCamera { orthographic: false, fovy: 45.0, azimuth: 90.0, elevation: -45.0 }"),
    (lambda: tsd.JointType.Ball, "JointType.Ball"),
    (lambda: tsd.PositionTrack.Free, "PositionTrack.Free"),
    (lambda: tsd.ForceOverride.hard(0.5, 0.2), "Hard { bounciness: 0.5, erp: 0.2 }"),
    (lambda: tsd.Range(1e-5, float("inf")), "PyRange { lower: 1e-5, upper: inf }"),
])
def test_reprs(make, text):
    assert repr(make()) == text


def test_stored_fields_print_as_their_address():
    body = tsd.Body()
    assert repr(body).startswith(f"PyBody {{ link: Py({id(body.link):#x}), mocap: false")


def test_plain_enumerations_compare_with_ints_and_have_no_hash():
    assert tsd.JointType.Ball == 2 and tsd.JointType.Ball != tsd.JointType.Slide
    assert int(tsd.ShapeFit.InertiaBox) == 1 and tsd.ShapeFit.Aabb == 0
    with pytest.raises(TypeError):
        hash(tsd.JointType.Ball)


def test_data_enumerations_give_their_variant_and_value():
    hard = tsd.ForceOverride.hard(0.5, 0.2)
    assert hard.variant == "hard"
    assert hard.value == {"bounciness": 0.5, "erp": 0.20000000298023224}
    assert hard == tsd.ForceOverride.hard(0.5, 0.2) and hard != tsd.ForceOverride.hard(0.5, 0.3)
    nan = tsd.ForceOverride.hard(float("nan"), 0.2)
    assert nan != nan


def test_getters_return_the_stored_object_and_setters_store_a_copy():
    link = tsd.Link()
    link.local_translation[1] = 2.0
    assert link.local_translation.tolist() == [0.0, 2.0, 0.0]
    inertial = tsd.Inertia()
    link.inertial = inertial
    inertial.mass = 4.0
    assert link.inertial.mass is None
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del link.name


def test_a_link_that_holds_itself_is_refused_with_its_path():
    link = tsd.Link()
    with pytest.raises(TypeError, match=r"^\$\.children\[0\]: RuntimeError: Already mutably borrowed$"):
        link.children = [link]
    assert link.children == []
    link.children.append(link)
    world = tsd.World()
    body = tsd.Body()
    body.link = tsd.Link()
    world.hierarchy.bodies.append(body)
    world.hierarchy.bodies[0].link.children.append(link)
    with pytest.raises(ValueError, match=r"^\$\.hierarchy\.bodies\[0\]\.link\.children\[0\]\.children\[0\]: a draft contains itself$"):
        tsd.build(world)
    link.children.clear()


def test_a_zero_quaternion_is_refused_naming_its_field():
    world = walker()
    world.hierarchy.bodies[0].link.local_rotation[:] = 0.0
    with pytest.raises(ValueError, match=r"^\$\.hierarchy\.bodies\[0\]\.link\.local_rotation: "):
        tsd.build(world)
    with pytest.raises(ValueError, match="length 4"):
        tsd.World().attach(walker(), other_rotation=[0, 0, 0])
    with pytest.raises(ValueError, match="other_rotation"):
        tsd.World().attach(walker(), other_rotation=[0, 0, 0, 0])


def test_a_quaternion_is_kept_as_given_and_normalised_when_read():
    geometry = tsd.Geometry()
    geometry.orientation = np.array([0, 0, 0, 2], np.float32)
    assert geometry.orientation.tolist() == [0, 0, 0, 2]
    world = tsd.World()
    world.hierarchy.geoms = [geometry]
    assert world.hierarchy.geoms[0].orientation.tolist() == [0, 0, 0, 1]


@pytest.mark.parametrize("call, error, text", [
    (lambda: tsd.from_str("<robot/>", "xml"), RuntimeError, "Invalid input format:xml, only `mjcf`,`urdf`,`tsd` are allowed"),
    (lambda: tsd.from_str("<robot/>", None), TypeError, "format"),
    (lambda: tsd.from_msgpack(bytearray(b"\x80"), "a.tsd"), TypeError, "data"),
    (lambda: tsd.build(3), TypeError, "world"),
])
def test_tsd_functions_refuse_bad_arguments(call, error, text):
    with pytest.raises(error) as raised:
        call()
    assert text in str(raised.value)


def test_format_names_are_case_insensitive():
    world = tsd.from_str(WALKER.read_text(), "URDF", file_path=str(WALKER))
    assert [link.name for link in links(world.hierarchy.bodies[0].link)] == ["base", *LEGS]


def test_attach_puts_a_robot_under_a_link_and_refuses_a_free_body():
    scene = tsd.World()
    holder = tsd.Body()
    holder.link.name = "table"
    holder.free = None
    scene.hierarchy.bodies.append(holder)
    robot = walker()
    robot.hierarchy.bodies[0].free = None
    assert scene.attach(robot, self_link_name="table", other_prefix="arm_") is scene
    table = scene.hierarchy.bodies[0].link
    assert [child.name for child in table.children] == ["arm_base"]
    with pytest.raises(RuntimeError) as raised:
        scene.attach(walker(), self_link_name="table", other_prefix="x_")
    assert "is free and cannot be attached to a link" in str(raised.value)
