"""The fixed documentation texts of the camera, probe, splat, height-field and decomposition classes of `rararerud.tsd`."""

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
