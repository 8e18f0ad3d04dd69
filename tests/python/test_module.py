import os
import sys

import pytest

import rararerud
from conftest import run_fresh


def test_real_dtype_is_float32_and_takes_no_arguments():
    assert rararerud.real_dtype() == "float32"
    with pytest.raises(TypeError):
        rararerud.real_dtype(1)


@pytest.mark.parametrize(
    "function, signature, summary",
    [
        (rararerud.real_dtype, "()", "Get the numpy dtype name of the scalar type used by this build."),
        (rararerud.init_thread_pool, "(num_threads=None, core_ids=None)",
         "Initialise the shared worker pool with explicit options."),
    ],
)
def test_docstrings_begin_with_their_text_signature(function, signature, summary):
    # The interpreter moves the leading "name(...)\n--\n\n" into __text_signature__.
    assert function.__text_signature__ == signature
    assert function.__doc__.startswith(summary)


def test_init_thread_pool_rejects_bad_options_then_builds_once():
    result = run_fresh(
        """
        import rararerud
        for kwargs, expected in [
            (dict(core_ids="01"), TypeError),
            (dict(num_threads=-1), TypeError),
        ]:
            try:
                rararerud.init_thread_pool(**kwargs)
            except expected as error:
                assert ("core_ids" if "core_ids" in kwargs else "num_threads") in str(error)
            else:
                raise AssertionError(kwargs)
        for core_ids, message in [([], "CPU affinity core list is empty"),
                                  ([0, 9999], "CPU core id 9999 is not available")]:
            try:
                rararerud.init_thread_pool(core_ids=core_ids)
            except RuntimeError as error:
                assert str(error) == message, str(error)
            else:
                raise AssertionError(core_ids)
        assert rararerud.init_thread_pool(num_threads=2, core_ids=[0]) is None
        try:
            rararerud.init_thread_pool()
        except RuntimeError as error:
            assert "already" in str(error)
        else:
            raise AssertionError("second init succeeded")
        print("ok")
        """
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "ok"


def test_import_reports_the_profiler_switch():
    result = run_fresh("import rararerud")
    assert result.returncode == 0, result.stderr
    assert "Tarquen profiler initialized: disabled" in result.stderr


REGISTERED = [
    "_load_model_from_mjcf_urdf_file", "load_mjcf_str", "step", "forward_kinematic", "real_dtype",
    "init_thread_pool", "_run_gs_ibl_baker", "_bake_ibl_map",
    "coacd",
    "SceneModel", "ReportFlags", "SceneData", "Options", "Body", "Link", "Geom", "GeomSphere", "GeomCapsule",
    "GeomCylinder", "GeomCuboid", "GeomEllipsoid", "GeomPlane", "GeomMesh", "GeomSDF", "GeomHField",
    "GeomInfinitePlane", "HField", "FloatingBase", "Joint", "Keyframe",
    "Actuator", "PositionActuator", "VelocityActuator", "GeneralActuator", "MotorActuator", "AdhesionActuator",
    "ActuatorOverrideError", "ActuatorOverrideInvalidValueError", "ActuatorOverrideUnsupportedTypeError",
    "ActuatorOverrideDampingTypeError",
    "Site", "SiteShape", "ContactQuery", "Mocap", "Shape", "TerrainScanner",
    "DisjointIndices",
    "tsd", "CameraMgr", "Camera", "render", "ik", "osc", "viewer", "planner", "low",
    "PanicException",
]


def test_module_registers_its_surface_in_order():
    assert [name for name in vars(rararerud) if not name.startswith("__")] == REGISTERED


@pytest.mark.parametrize("dotted", [
    "coacd", "tsd", "render", "ik", "osc", "viewer", "planner", "low", "render.widgets", "render._exper",
])
def test_submodules_are_entered_in_sys_modules_under_their_dotted_names(dotted):
    submodule = rararerud
    for part in dotted.split("."):
        submodule = getattr(submodule, part)
    assert sys.modules["rararerud." + dotted] is submodule
    assert submodule.__name__ == dotted.split(".")[-1]


@pytest.mark.parametrize("owner, name, base, doc", [
    (rararerud, "ActuatorOverrideError", ValueError, "Base class for actuator parameter override errors"),
    (rararerud, "ActuatorOverrideInvalidValueError", rararerud.ActuatorOverrideError,
     "Raised when an actuator override value is outside the valid domain"),
    (rararerud, "ActuatorOverrideUnsupportedTypeError", rararerud.ActuatorOverrideError,
     "Raised when an actuator type does not support the requested override"),
    (rararerud, "ActuatorOverrideDampingTypeError", rararerud.ActuatorOverrideError,
     "Raised when the requested damping override does not match the actuator damping type"),
    (rararerud.render, "RenderError", Exception, "Base class for all render errors"),
    (rararerud.render, "RenderClosedError", rararerud.render.RenderError, "Raise when the render app is closed"),
    (rararerud.render, "InvalidArgumentError", rararerud.render.RenderError,
     " Raise when the given arguments are invalid"),
    (rararerud.render, "InvalidFileError", rararerud.render.RenderError, "Raise when a file to be loaded is invalid"),
    (rararerud.render, "OtherRenderError", rararerud.render.RenderError, "Other render errors"),
    (rararerud.viewer, "ViewerError", Exception, "Base exception for viewer errors"),
    (rararerud.viewer, "ViewerLaunchError", rararerud.viewer.ViewerError, "Raise when the viewer fails to launch"),
    (rararerud.viewer, "ViewerInvalidArgumentError", rararerud.viewer.ViewerError,
     "Raise when invalid arguments are provided"),
    (rararerud, "PanicException", BaseException, "A broken internal invariant of the simulator."),
])
def test_exception_classes_have_their_names_bases_and_docstrings(owner, name, base, doc):
    error = getattr(owner, name)
    module = "rararerud" if owner is rararerud else "rararerud." + owner.__name__
    assert (error.__module__, error.__qualname__) == (module, name)
    assert error.__bases__ == (base,)
    assert error.__doc__ == doc


def test_a_second_import_returns_the_same_module_without_warnings():
    result = run_fresh(
        """
        import importlib, sys
        import rararerud
        first = rararerud
        assert importlib.import_module("rararerud") is first
        del sys.modules["rararerud"]
        import rararerud
        print("ok")
        """,
        options=("-W", "error"),
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "ok"


@pytest.mark.parametrize("function, signature, summary", [
    (rararerud._load_model_from_mjcf_urdf_file, "(path)",
     "Internal helper for loading a MJCF or URDF model from the given file path."),
    (rararerud.load_mjcf_str, "(mjcf)", "Load a model from a string containing MJCF data."),
    (rararerud.step, "(model, data)", "Advance the simulation by one step."),
    (rararerud.forward_kinematic, "(model, data)", "Run forward kinematic only."),
    (rararerud._run_gs_ibl_baker, "(args)", ""),
    (rararerud._bake_ibl_map, "(input_path, output_path, sample_count=1024)", ""),
])
def test_functions_carry_their_text_signatures(function, signature, summary):
    assert function.__text_signature__ == signature
    assert (function.__doc__ or "").startswith(summary)


@pytest.mark.parametrize("call, error, text", [
    (lambda: rararerud._load_model_from_mjcf_urdf_file(3), TypeError, "path"),
    (lambda: rararerud.load_mjcf_str(b"<mujoco/>"), TypeError, "mjcf"),
    (lambda: rararerud._run_gs_ibl_baker("--help"), TypeError, "args"),
    (lambda: rararerud._run_gs_ibl_baker([]), RuntimeError, "the following required arguments were not provided"),
    (lambda: rararerud._bake_ibl_map(1, "out"), TypeError, "input_path"),
    (lambda: rararerud._bake_ibl_map("in.hdr", "out", sample_count=-1), TypeError, "sample_count"),
    (lambda: rararerud._bake_ibl_map("in.hdr", "/dev/null/out"), RuntimeError,
     "^failed to create IBL output directory /dev/null/out: Not a directory"),
])
def test_functions_refuse_bad_arguments(call, error, text):
    with pytest.raises(error, match=text):
        call()


def test_loading_reports_the_loader_error_behind_the_prefix(tmp_path):
    missing = tmp_path / "missing.urdf"
    with pytest.raises(RuntimeError, match=r"^failed to load scene, read_to_buf failed") as info:
        rararerud._load_model_from_mjcf_urdf_file(str(missing))
    assert str(missing) in str(info.value), "the path unchanged when it cannot be made canonical"
    upper = tmp_path / "robot.XML"
    upper.write_text("<mujoco/>")
    with pytest.raises(RuntimeError, match=r"^failed to load scene, Invalid extension"):
        rararerud._load_model_from_mjcf_urdf_file(str(upper))
    with pytest.raises(RuntimeError, match=r"^failed to load scene, "):
        rararerud.load_mjcf_str("<not mjcf")


@pytest.mark.parametrize("load", [rararerud._load_model_from_mjcf_urdf_file, rararerud.tsd._from_mjcf_urdf_file],
                         ids=["model", "draft"])
def test_a_scene_file_path_may_be_a_pathlib_path_or_bytes(load):
    from scene_files import PENDULUM
    by_text = load(str(PENDULUM))
    for path in (PENDULUM, os.fsencode(PENDULUM)):
        assert type(load(path)) is type(by_text)
    with pytest.raises(TypeError, match="^argument 'path': expected a str or os.PathLike, got <class 'int'>$"):
        load(3)
