"""The fixed documentation texts of the classes, properties and enumeration members of `rararerud.tsd`, and of the
shape kinds' members."""

import pytest

import rararerud

tsd = rararerud.tsd

CLASS_DOCS = {
    "Camera": "A camera definition with position, orientation, tracking, and projection settings.",
    "FreeCamera": "A free-look camera defined by azimuth and elevation angles.",
    "Probe": "A reflection probe capturing environment reflections within a bounding volume.",
    "GaussianSplat": "A Gaussian cloud instance attached to the world or a link.",
    "GaussianCloudSpec": "A reusable Gaussian cloud asset and its source.",
    "GaussianCloudSource": "Source data for a reusable Gaussian cloud asset.",
    "HFieldSource": "attention: the height values here (in `source_type.buffer.hfield`) are real values stored in\n"
                    "MuJoCo-compatible row-major order, with row 0 on the -Y side and columns increasing toward +X.",
    "CoACDConfig": "`CoACD` convex decomposition parameters stored in TSD simulation options.",
}

FIELD_DOCS = [
    ("FreeCamera", "orthographic", "bool: (Read/Write) uses a perspective\uff08default) projection or an orthographic "
                                   "projection"),
    ("FreeCamera", "fovy", "float: (Read/Write) vertical field of view(degrees)"),
    ("FreeCamera", "azimuth", "float: (Read/Write) initial azimuth around the vertical z-axis in degrees. A value of 0\n"
                              "corresponds to looking in the positive x direction, while the default value of 90\n"
                              "corresponds to looking in the positive y direction."),
    ("FreeCamera", "elevation", "float: (Read/Write) initial elevation in degrees, rotation around camera's x-axis, "
                                "negative\ncorrespond to moving the camera up from the horizontal plane"),
    ("Probe", "texture", "Optional[str]: (Read/Write) Optional source texture name for this probe."),
    ("Probe", "position", "list[float]: (Read/Write) Probe center position."),
    ("Probe", "scale", "list[float]: (Read/Write) Probe box scale/extents."),
    ("GaussianSplat", "name", "Optional[str]: (Read/Write) Optional instance name."),
    ("GaussianSplat", "asset", "str: (Read/Write) Reusable Gaussian cloud asset name."),
    ("GaussianSplat", "position", "numpy.ndarray: (Read/Write) Local translation relative to the parent frame."),
    ("GaussianSplat", "orientation", "numpy.ndarray: (Read/Write) Local orientation relative to the parent frame."),
    ("GaussianSplat", "scale", "numpy.ndarray: (Read/Write) Per-axis instance scale."),
    ("GaussianSplat", "opacity", "float: (Read/Write) Opacity multiplier."),
    ("GaussianSplat", "splat_scale", "float: (Read/Write) Gaussian covariance scale multiplier."),
    ("GaussianSplat", "group", "int: (Read/Write) Visibility group."),
    ("GaussianCloudSpec", "source", "GaussianCloudSource: (Read/Write)"),
    ("GaussianCloudSource", "path", "str: (Read/Write) Gaussian cloud file path."),
    ("GaussianCloudSource", "content_type", "Optional[str]: (Read/Write) Optional media type of the Gaussian cloud file."),
    ("HFieldSource", "ncol", "int: (Read/Write) the number of columns"),
    ("HFieldSource", "nrow", "int: (Read/Write) the number of rows"),
    ("HFieldSource", "size", "list[float]: (Read/Write) World-space X/Y size covered by this height field."),
    ("HFieldSource", "height_scale", "float: (Read/Write) Multiplier applied to source height samples."),
    ("HFieldSource", "source_type", "HFieldSourceType: (Read/Write) Backing source data (file path or in-memory buffer)."),
    ("SimulateOption", "coacd_strategy",
     "CoACDConfig: (Read/Write) CoACD parameters used when a mesh source is marked as allowing ACD."),
    ("CoACDConfig", "threshold",
     "float: (Read/Write) Error threshold used by `CoACD` to decide whether a part should keep splitting."),
    ("CoACDConfig", "max_convex_hull", "int: (Read/Write) Maximum number of hulls requested from the `CoACD` backend."),
    ("CoACDConfig", "preprocess_mode", "CoACDPreprocessMode: (Read/Write) Whether `CoACD` should preprocess/remesh the "
                                       "input mesh before decomposition."),
    ("CoACDConfig", "prep_resolution",
     "int: (Read/Write) Resolution used by the preprocess stage when remeshing is enabled."),
    ("CoACDConfig", "sample_resolution", "int: (Read/Write) Number of samples used when evaluating concavity."),
    ("CoACDConfig", "mcts_nodes", "int: (Read/Write) Number of MCTS nodes explored per split step."),
    ("CoACDConfig", "mcts_iteration", "int: (Read/Write) Number of MCTS iterations used to search cutting planes."),
    ("CoACDConfig", "mcts_max_depth", "int: (Read/Write) Maximum recursion depth for the MCTS search tree."),
    ("CoACDConfig", "pca", "bool: (Read/Write) Whether to apply PCA normalization before decomposition."),
    ("CoACDConfig", "merge", "bool: (Read/Write) Whether to merge output hulls after decomposition."),
    ("CoACDConfig", "decimate", "bool: (Read/Write) Whether to decimate the mesh before decomposition."),
    ("CoACDConfig", "max_ch_vertex",
     "int: (Read/Write) Maximum vertex count allowed for backend-generated convex hulls."),
    ("CoACDConfig", "extrude", "bool: (Read/Write) Whether to extrude thin structures before decomposition."),
    ("CoACDConfig", "extrude_margin", "float: (Read/Write) Margin used by the extrusion pass."),
    ("CoACDConfig", "apx_mode", "CoACDApxMode: (Read/Write) Convex approximation mode used inside `CoACD`."),
    ("CoACDConfig", "seed", "int: (Read/Write) Random seed used by `CoACD`."),
    ("CoACDConfig", "real_metric",
     "bool: (Read/Write) Whether to interpret the threshold in scene units instead of normalized units."),
]


@pytest.mark.parametrize("name, text", CLASS_DOCS.items())
def test_a_class_carries_its_documented_text(name, text):
    assert getattr(tsd, name).__doc__ == text


@pytest.mark.parametrize("record, field, text", FIELD_DOCS)
def test_a_property_carries_its_type_and_documented_text(record, field, text):
    assert getattr(getattr(tsd, record), field).__doc__ == text


def test_every_property_of_the_documented_classes_has_its_text():
    documented = {(record, field) for record, field, _ in FIELD_DOCS}
    for name in set(CLASS_DOCS) - {"Camera"}:
        cls = getattr(tsd, name)
        fields = {key for key, value in vars(cls).items() if isinstance(value, property)}
        assert fields == {field for record, field in documented if record == name}, name


# A handful of the texts of the other scene records, one or two per record family, each word for word.
RECORD_CLASS_DOCS = {
    "Hierarchy": "The scene hierarchy, including all bodies, geoms, lights, cameras and sites.",
    "JointType": "The type of joint connecting two links.",
    "AmbientLight": "Global ambient light that illuminates all surfaces uniformly.",
    "ToneMapping": "Tone mapping configuration controlling HDR-to-LDR conversion.",
    "CoACDPreprocessMode": "Preprocess mode used by `CoACD` before convex decomposition.",
    "CoACDApxMode": "Convex approximation mode used by `CoACD` when building output hulls.",
    "HFieldSourceType": "\nVariants:\n   path(path: str, content_type: Optional[str])\n   buffer(hfield: numpy.ndarray, "
                        "name: str)",
    "ContactSensorReport": "Type of contact data to report. If multiple fields are requested, they are reported in the\n"
                           "order:`found(1)/force(3)/torque(3)/dist(1)/pos(3)/normal(3)/tangent(3)`.",
    "SpringLengthType": "The spring length type of the tendon.\n\nVariants:\n   automatic\n   fixed(float)\n   range(Range)",
}

RECORD_FIELD_DOCS = [
    ("Link", "disable_self_collision", "bool: (Read/Write) Disable self collision for this link and its descendants.\n"
                                       "If false, it should inherit from parent or enable if root link."),
    ("Joint", "type_", "JointType: (Read/Write) Joint kinematic type."),
    ("Geometry", "gap", "float: (Read/Write) Separation distance below `margin` that still keeps contact inactive."),
    ("SimulateOption", "constraint_solver_tolerance", "float: (Read/Write) The tolerance for iterative constraint "
                                                      "solvers. When residual is less than tolerance, the\nsolver stops."),
    ("AssetSpecs", "materials", "dict[str, Material]: (Read/Write) for user defined materials, the key is the material "
                                "name\nfor in file materials, the key is the path#material_name"),
    ("MeshTransform", "scale", "Optional[numpy.ndarray]: (Read/Write) Optional per-axis scaling applied from mesh space "
                               "to geom space."),
    ("Visual", "ambient_light", "AmbientLight: (Read/Write) Global ambient light settings."),
    ("Visual", "haze", "Optional[list[float]]: (Read/Write) Optional haze color in RGBA."),
    ("Material", "transmisive", "float: (Read/Write) Transmission amount."),
    ("Texture", "grid_layout", "Optional[list[SkyboxLayout]]: (Read/Write) Optional layout mapping for skybox faces."),
    ("SensorSet", "lidar", "list[LidarSensor]: (Read/Write) RarareRud extension lidar sensors."),
    ("SubtreeSensor", "link", "str: (Read/Write) Root link name of the monitored subtree."),
    ("ContactSensorReport", "tangent", "bool: (Read/Write) Report tangent direction."),
    ("Actuator", "gear", "list[float]: (Read/Write) Transmission gear vector from actuator scalar to 6D generalized "
                         "force."),
    ("PositionParam", "kp", "float: (Read/Write) Proportional gain used by position actuator."),
    ("EqualityJoint", "joint_b", "Optional[str]: (Read/Write) Secondary joint constrained against `joint_a`."),
    ("Impedance", "middle", "float: (Read/Write) Piecewise transition split point in normalized distance (0, 1)."),
    ("JointTendonNode", "weight", "float: (Read/Write) Weight applied to this joint's contribution."),
    ("HFieldSourceType", "variant", 'str: Active variant name.\n\nPossible values: "path", "buffer"'),
    ("HFieldSourceType", "value", "dict: Associated data of the active variant.\n\nReturns dict for named-field variants."),
    ("TrackMode", "value", "None | str: Associated data of the active variant.\n\nReturns None for unit variants."),
    ("ActuatorType", "value", "GeneralParam | None | PositionParam | float: Associated data of the active variant.\n\n"
                              "Returns None for unit variants."),
    ("ContactMatch", "value", "tuple[str, str]: Associated data of the active variant."),
    ("LightType", "value", "DirectionalLightDesc | SpotLightDesc | PointLightDesc | RectLightDesc: Associated data of "
                           "the active variant."),
]

# Members' texts, which the type stubs carry.
MEMBER_DOCS = [
    (tsd.JointType, "Ball", "Ball joint with 3 DoF rotation (quaternion representation uses 4 DoF in position)."),
    (tsd.CoACDPreprocessMode, "Auto", "Let `CoACD` choose whether preprocessing is needed."),
    (tsd.CoACDApxMode, "Box", "Build box approximations."),
    (tsd.RotationTrack, "FixedLocal", "Fixed the relative rotation to parent in  local frame"),
    (rararerud.Shape, "Mesh", "Source mesh shape."),
    (rararerud.low.ColliderShape, "ConvexHull", "Compile-baked convex hull shape."),
]


@pytest.mark.parametrize("name, text", RECORD_CLASS_DOCS.items())
def test_a_record_or_enumeration_class_carries_its_text(name, text):
    assert getattr(tsd, name).__doc__ == text


@pytest.mark.parametrize("record, field, text", RECORD_FIELD_DOCS)
def test_a_record_property_carries_its_text(record, field, text):
    assert getattr(getattr(tsd, record), field).__doc__ == text


@pytest.mark.parametrize("cls, member, text", MEMBER_DOCS)
def test_a_member_text_is_recorded_for_the_stubs(cls, member, text):
    assert cls.__member_docs__[member] == text
    assert getattr(cls, member).__doc__ == cls.__doc__


@pytest.mark.parametrize("maker, text", [
    (tsd.TrackMode.target_body, "fixed relative position to parent body in parent frame, rotate to target body"),
    (tsd.ActuatorTarget.floating_base, "e.g. freejoint or some 6 DOF target"),
    (tsd.MeshSource.buffer, "A simple mesh from custom input buffer, save name here and mesh in loaded_meshes."),
])
def test_a_variant_constructor_carries_its_text_after_its_signature(maker, text):
    assert maker.__doc__ == text
