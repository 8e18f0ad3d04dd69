"""The `World` draft's methods and the small members beside them: ground planes, attach, Range, CollisionMask,
MeshData counts and the Camera constructor."""

import math
import pathlib

import numpy as np
import pytest

import rararerud

tsd = rararerud.tsd


def body(link_name, free=False, position=(0.0, 0.0, 0.0)):
    made = tsd.Body()
    made.link.name = link_name
    made.link.local_translation = np.array(position, np.float32)
    made.free = tsd.FreeJoint() if free else None
    return made


def world_of(*bodies, source_path=None):
    world = tsd.World()
    world.hierarchy.bodies = list(bodies)
    world.source_path = source_path
    return world


def test_ground_planes_are_named_by_the_count_of_world_geometries():
    world = tsd.World()
    world.add_ground_plane(0.5)
    world.add_ground_plane(1)
    plane = world.hierarchy.geoms[0]
    assert plane.shape == tsd.ShapeType.InfinitePlane and plane.position.tolist() == [0.0, 0.0, 0.5]
    world.hierarchy.geoms.append(tsd.Geometry())
    world.add_ground_plane(0.0)
    assert [g.name for g in world.hierarchy.geoms] == ["ground_0", "ground_1", None, "ground_3"]
    with pytest.raises(TypeError, match="height"):
        world.add_ground_plane("low")
    assert len(world.hierarchy.geoms) == 4


def test_the_extension_has_no_property_and_passes_through_unchanged():
    text = ('{"extension": {"plugins": {"lights": {"name": "lights", "instances": '
            '[{"name": "sun", "config": {"lux": "9"}}]}}}}')
    world = tsd.from_str(text, "tsd", file_path="scene.json")
    assert "extension" not in dir(world)
    shown = ('extension: Extension { plugins: {"lights": Plugin { name: "lights", instances: '
             '[PluginInstance { name: "sun", config: {"lux": "9"} }] }} }')
    assert shown in repr(world) and shown in repr(world.deepcopy())
    assert "extension: Extension { plugins: {} }" in repr(tsd.World())


def test_attach_rebases_asset_paths_onto_the_receiving_world():
    asset = tsd.MeshAsset()
    asset.source = tsd.MeshSource.path("meshes/link.stl", set())
    robot = world_of(body("base"), source_path="robots/arm/robot.json")
    robot.assets.meshes = {"link": asset}
    scene = world_of(source_path="scenes/scene.json")
    scene.attach(robot)
    assert scene.assets.meshes["link"].source.value["path"] == pathlib.Path("../robots/arm/meshes/link.stl")
    assert robot.assets.meshes["link"].source.value["path"] == pathlib.Path("meshes/link.stl")


def test_attach_refuses_a_free_body_under_a_link_and_leaves_the_world_as_it_was():
    scene = world_of(body("table"))
    before = repr(scene.hierarchy.bodies[0].link.children)
    with pytest.raises(RuntimeError) as raised:
        scene.attach(world_of(body("arm", free=True)), self_link_name="table")
    assert str(raised.value) == "Body 'Some(\"arm\")' is free and cannot be attached to a link"
    with pytest.raises(RuntimeError):
        scene.attach(world_of(body("arm")), self_link_name="no_such_link")
    assert repr(scene.hierarchy.bodies[0].link.children) == before


def root_positions(world):
    return {b.link.name: b.link.local_translation.tolist() for b in world.hierarchy.bodies}


@pytest.mark.parametrize("rotation, translation, expected", [
    (None, None, [2.0, 0.0, 0.5]),
    ([0, 0, 0, 2], None, [2.0, 0.0, 0.5]),
    ([0, 0, 0.7071068, 0.7071068], [1, 0, 0], [1.0, 2.0, 0.5]),
    (None, [1, 0, 0], [3.0, 0.0, 0.5]),
])
def test_attach_turns_then_moves_the_other_world(rotation, translation, expected):
    scene = tsd.World()
    scene.attach(world_of(body("box", free=True, position=(2.0, 0.0, 0.5))), other_rotation=rotation,
                 other_translation=translation)
    assert root_positions(scene)["box"] == pytest.approx(expected, abs=1e-6)


def test_attach_chains_and_an_empty_prefix_renames_nothing():
    scene = tsd.World()
    result = scene.attach(world_of(body("a")), other_prefix="").attach(world_of(body("b")), other_suffix="_2")
    assert result is scene and list(root_positions(scene)) == ["a", "b_2"]


@pytest.mark.parametrize("arguments, error, text", [
    ({"other": 3}, TypeError, "argument 'other': 'int' object cannot be converted to 'World'"),
    ({"self_link_name": 3}, TypeError, "argument 'self_link_name': 'int' object cannot be converted to 'PyString'"),
    ({"other_prefix": b"x"}, TypeError, "argument 'other_prefix': 'bytes' object cannot be converted to 'PyString'"),
    ({"other_translation": 5}, TypeError, "argument 'other_translation': 'int' object cannot be converted to 'Sequence'"),
    ({"other_translation": "abc"}, TypeError, "argument 'other_translation': 'str' object cannot be converted to 'Sequence'"),
    ({"other_translation": [0, "y", 0]}, TypeError, "argument 'other_translation': TypeError: must be real number, not str"),
    ({"other_rotation": {0, 1, 2, 3}}, TypeError, "argument 'other_rotation': 'set' object cannot be converted to 'Sequence'"),
    ({"other_rotation": [0, 0, 1]}, ValueError, "expected a sequence of length 4 (got 3)"),
    ({"other_translation": [0, 0]}, ValueError, "expected a sequence of length 3 (got 2)"),
])
def test_attach_refuses_bad_arguments_before_changing_anything(arguments, error, text):
    scene = world_of(body("table"))
    arguments = {"other": world_of(body("arm")), **arguments}
    with pytest.raises(error) as raised:
        scene.attach(**arguments)
    assert str(raised.value) == text
    assert list(root_positions(scene)) == ["table"]


def test_range_defaults_to_the_whole_line_and_refuses_reversed_bounds():
    whole = tsd.Range()
    assert (whole.lower, whole.upper) == (-math.inf, math.inf)
    assert (tsd.Range(1.0, 1.0).lower, tsd.Range(upper=3).upper) == (1.0, 3.0)
    for lower, upper in ((2.0, 1.0), (math.nan, 0.0), (0.0, math.nan)):
        with pytest.raises(ValueError, match="^Range lower bound must be less than or equal to upper bound$"):
            tsd.Range(lower, upper)


def test_collision_mask_factories():
    every, none = tsd.CollisionMask.collide_with_all(), tsd.CollisionMask.non_collidable()
    assert (every.collide_group, every.collide_with) == (4294967295, 4294967295)
    assert (none.collide_group, none.collide_with) == (0, 0)
    assert every is not tsd.CollisionMask.collide_with_all()
    assert tsd.CollisionMask.non_collidable.__doc__.startswith("Create a CollisionMask that does not collide")


def test_mesh_data_counts_its_rows():
    mesh = tsd.MeshData()
    assert (mesh.vertex_count, mesh.triangle_count) == (0, 0)
    mesh.vertices = np.zeros((8, 3), np.float32)
    mesh.triangles = np.zeros((12, 3), np.uint32)
    assert (mesh.vertex_count, mesh.triangle_count) == (8, 12)
    mesh.triangles = None
    assert mesh.triangle_count == 0
    with pytest.raises(AttributeError):
        mesh.vertex_count = 3


def test_the_camera_constructor_takes_every_field():
    default = tsd.Camera()
    assert default.position.tolist() == [0.0, 0.0, 1.0] and default.orientation.tolist() == [0.0, 0.0, 0.0, 1.0]
    assert (default.fovy, default.resolution_x, default.resolution_y) == (45.0, 1, 1)
    camera = tsd.Camera("eye", [1, 2, 3], orientation=[0, 0, 0, 2], rotation_track=tsd.RotationTrack.LookAtLink,
                        track_target="base", fovy=60, resolution_x=640, resolution_y=480)
    assert (camera.name, camera.track_target, camera.fovy, camera.resolution_x) == ("eye", "base", 60.0, 640)
    assert camera.position.tolist() == [1.0, 2.0, 3.0] and camera.orientation.tolist() == [0.0, 0.0, 0.0, 1.0]
    assert camera.rotation_track == tsd.RotationTrack.LookAtLink
    assert tsd.Camera(name=None, position=None).position.tolist() == [0.0, 0.0, 1.0]


@pytest.mark.parametrize("arguments, error, text", [
    ({"position": [1, 2]}, TypeError, "$.position: ValueError: Expected 3 elements, got 2"),
    ({"orientation": [0, 0, 1]}, TypeError, "$.orientation: ValueError: UnitQuat requires exactly 4 elements, got 3"),
    ({"orientation": [0, 0, 0, 0]}, ValueError, "$.orientation: a zero or non-finite quaternion is no rotation"),
    ({"fovy": None}, TypeError, "$.fovy: TypeError: must be real number, not NoneType"),
    ({"resolution_y": -1}, TypeError, "$.resolution_y: ValueError: out of range integral type conversion attempted"),
    ({"position_track": 1}, TypeError, "$.position_track: TypeError: 'int' object cannot be converted to 'PositionTrack'"),
])
def test_the_camera_constructor_refuses_bad_fields_with_their_path(arguments, error, text):
    with pytest.raises(error) as raised:
        tsd.Camera(**arguments)
    assert str(raised.value) == text


def test_property_docs_open_with_their_python_type():
    assert tsd.World.name.__doc__ == "str: (Read/Write) Scene identifier."
    assert tsd.World.actuators.__doc__ == "list[Actuator]: (Read/Write) Actuator definitions."
    assert tsd.World.source_path.__doc__ == ("Optional[str]: (Read/Write) Optional source file path used for resolving "
                                             "relative assets.")
    assert tsd.Camera.fovy.__doc__ == "float: (Read/Write) degrees"
    types = {
        (tsd.Link, "children"): "list[Link]", (tsd.Geometry, "position"): "numpy.ndarray",
        (tsd.Inertia, "pos"): "Optional[numpy.ndarray]", (tsd.Material, "color"): "list[float]",
        (tsd.AssetSpecs, "meshes"): "dict[str, MeshAsset]", (tsd.Geometry, "shape"): "ShapeType",
        (tsd.CollisionMask, "collide_with"): "int", (tsd.Hierarchy, "bodies"): "list[Body]",
        (tsd.Actuator, "ctrlrange"): "Optional[Range]",
    }
    assert {key: getattr(*key).__doc__.split(":")[0] for key in types} == types
