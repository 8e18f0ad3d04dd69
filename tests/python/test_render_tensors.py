"""`Tensor` of `rararerud.render._exper`: metadata of exported buffers, the `to_dlpack` checks, and the CUDA import
against a stand-in runtime that records its calls."""

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

from rararerud.render import _exper
from render_hooks import hooks

FAKE_CUDA = Path(hooks.__file__).resolve().parent / "fake-cuda"
NOT_AVAILABLE = "^CUDA is not available, can not convert buffer to dlpack.$"


@pytest.fixture(scope="module")
def owner():
    return hooks.ExportOwner(with_cuda=False)


def test_tensors_are_not_made_directly():
    with pytest.raises(TypeError):
        _exper.Tensor()
    assert _exper.Tensor.__module__ == "rararerud.render._exper"


@pytest.mark.parametrize("layout, extents, shape, stride", [
    ("Nhwc", [2, 480, 640, 4], [2, 4, 480, 640], [1228800, 1, 2560, 4]),
    ("Nchw", [2, 3, 5, 7], [2, 3, 5, 7], [105, 1, 21, 3]),
])
def test_metadata(owner, layout, extents, shape, stride):
    tensor = hooks.export_tensor(owner, 7, 64, layout, extents)
    assert tensor.shape == shape and tensor.stride() == stride
    assert tensor.numel() == extents[0] * extents[1] * extents[2] * extents[3]
    assert (tensor.dim(), tensor.element_size(), tensor.dtype, tensor.device) == (4, 4, "float32", "cuda:0")


def test_numel_of_a_large_batch_does_not_wrap(owner):
    tensor = hooks.export_tensor(owner, 7, 64, "Nhwc", [4096, 512, 512, 4])
    assert tensor.numel() == 4096 * 512 * 512 * 4


def test_segmentation_exports_are_uint32(owner):
    assert hooks.export_tensor(owner, 7, 64, "Nhwc", [1, 2, 2, 1], element="u32").dtype == "uint32"


@pytest.mark.parametrize("fd, size, extents, platform, message", [
    # Each check comes before the next, so every case also breaks the later ones.
    (0, 0, [0, 1, 1, 1], 0, "^Unsupported platform  : Unsupported$"),
    (0, 0, [0, 1, 1, 1], 2, "^Invalid handle  : 0x0$"),
    (0x2a, 0, [0, 1, 1, 1], 2, "^Invalid buffer size  : 0$"),
    (0x2a, 16, [1, 0, 2, 3], 2, r"^Invalid buffer shape : Nhwc\(1, 0, 2, 3\)$"),
    (0x2a, 16, [1, 1, 2, 3], 2, NOT_AVAILABLE),
])
def test_to_dlpack_checks_in_order(owner, fd, size, extents, platform, message):
    tensor = hooks.export_tensor(owner, fd, size, "Nhwc", extents, platform=platform)
    with pytest.raises(Exception, match=message) as caught:
        tensor.to_dlpack()
    assert type(caught.value) is Exception


def test_image_to_tensor_takes_camera_targets_of_open_apps_only():
    app = hooks.ExportOwner(with_cuda=False)
    assert _exper.image_to_tensor(app.camera_image(0)) is None
    app.add_export(5, 16 * 16 * 4 * 4 * 3, [3, 16, 16, 4])
    tensor = _exper.image_to_tensor(app.camera_image(0))
    assert tensor.shape == [3, 4, 16, 16] and tensor.numel() == 3 * 16 * 16 * 4
    assert _exper.image_to_tensor(app.camera_image(1)) is None
    assert _exper.image_to_tensor(hooks.local_image("RGB8", 1, 1, bytes(3))) is None
    with pytest.raises(TypeError, match="py_image"):
        _exper.image_to_tensor(tensor)
    app.close()
    assert _exper.image_to_tensor(app.camera_image(0)) is None
    assert _exper.image_to_tensor.__text_signature__ == "(py_image)"


IMPORT = """
import json, os, sys
sys.path.insert(0, sys.argv[1])
from render_hooks import hooks
owner = hooks.ExportOwner(with_cuda=True, runtime_names=json.loads(sys.argv[3]))
print(json.dumps({"has_cuda": owner.has_cuda}), flush=True)
if not owner.has_cuda:
    sys.exit(0)
fd = os.open(os.devnull, os.O_RDONLY)
result = {"fd": fd}
tensor = hooks.export_tensor(owner, fd, 96, "Nhwc", [2, 2, 2, 3], element=sys.argv[2], owned=True)
try:
    first, second = tensor.to_dlpack(), tensor.to_dlpack()
except Exception as e:
    result["error"] = str(e)
else:
    result["fields"] = [hooks.capsule_fields(c) for c in (first, second)]
    hooks.consume(first)
    del first, second
del tensor
try:
    os.fstat(fd)
    result["fd_open"] = True
except OSError:
    result["fd_open"] = False
print(json.dumps(result))
"""
# The newest runtime name is missing here, so the search falls back to the stand-in.
WITH_FAKE = ["libcudart-absent.so.13", "libcudart.so.12"]


def run_import(tmp_path, names=WITH_FAKE, element="f32", fail=None, status=None):
    log = tmp_path / "calls.log"
    env = dict(os.environ, FAKE_CUDART_LOG=str(log), LD_LIBRARY_PATH=str(FAKE_CUDA),
               PYTHONPATH=":".join(p for p in sys.path if p))
    if fail:
        env["FAKE_CUDART_FAIL"] = fail
    if status is not None:
        env["FAKE_CUDART_STATUS"] = str(status)
    result = subprocess.run([sys.executable, "-c", IMPORT, str(Path(__file__).parent), element, json.dumps(names)],
                            capture_output=True, text=True, env=env)
    assert result.returncode == 0, result.stderr
    lines = [json.loads(line) for line in result.stdout.splitlines()]
    calls = log.read_text().splitlines() if log.exists() else []
    return lines, calls, result.stderr


def test_without_a_runtime_the_failure_is_printed_once(tmp_path):
    lines, calls, stderr = run_import(tmp_path, names=["libcudart-absent.so.13", "libcudart-absent.so.12"])
    assert lines == [{"has_cuda": False}] and calls == []
    assert stderr.splitlines().count("Failed to create CudaContext: Could not load cuda runtime library") == 1


@pytest.mark.parametrize("element, dtype", [("f32", [2, 32, 1]), ("u32", [1, 32, 1])])
def test_two_exports_of_one_buffer_import_once_and_take_the_descriptor(tmp_path, element, dtype):
    lines, calls, stderr = run_import(tmp_path, element=element)
    assert lines[0] == {"has_cuda": True} and "Failed" not in stderr
    result = lines[1]
    fd = result["fd"]
    assert calls == [
        "cudaSetDevice 0",
        "cudaGetDevice ",
        f"cudaImportExternalMemory type=1 fd={fd} size=96 flags=0",
        f"cudaExternalMemoryGetMappedBuffer memory={0x20000 + fd:#x} offset=0 size=96",
    ]
    first, second = result["fields"]
    assert first == second
    assert first["data"] == 0x10000 + fd and first["device"] == [2, 0] and first["dtype"] == dtype
    assert first["shape"] == [2, 3, 2, 2] and first["strides"] == [12, 1, 6, 3] and first["byte_offset"] == 0
    # The runtime owns the descriptor now: dropping the record does not close it.
    assert result["fd_open"] is True


@pytest.mark.parametrize("fail, last_call, fd_open", [
    # A refused import leaves the descriptor to its record, which closes it.
    ("cudaImportExternalMemory", "cudaImportExternalMemory", False),
    # A refused mapping destroys the import, which owns the descriptor.
    ("cudaExternalMemoryGetMappedBuffer", "cudaDestroyExternalMemory", True),
    ("cudaSetDevice", "cudaSetDevice", False),
])
def test_a_failing_call_names_its_status(tmp_path, fail, last_call, fd_open):
    lines, calls, _ = run_import(tmp_path, fail=fail)
    result = lines[1]
    assert result["error"] == "Error when loading cuda dll: DriverError(CUDA_ERROR_INVALID_VALUE)"
    assert calls[-1].split()[0] == last_call and result["fd_open"] is fd_open


@pytest.mark.parametrize("status", [35, 100])
def test_a_runtime_without_a_driver_or_device_is_no_cuda(tmp_path, status):
    # 35: no driver, or one older than the runtime; 100: no device.
    lines, calls, _ = run_import(tmp_path, fail="cudaSetDevice", status=status)
    assert lines[1]["error"] == NOT_AVAILABLE.strip("^$")
    assert calls == ["cudaSetDevice 0"]


def test_other_statuses_keep_their_driver_names(tmp_path):
    lines, _, _ = run_import(tmp_path, fail="cudaImportExternalMemory", status=999)
    assert lines[1]["error"] == "Error when loading cuda dll: DriverError(CUDA_ERROR_UNKNOWN)"


def test_the_machines_own_runtime_gives_a_tensor_or_says_cuda_is_not_available(tmp_path):
    lines, _, stderr = run_import(tmp_path, names=["libcudart.so.13", "libcudart.so.12"])
    if not lines[0]["has_cuda"]:
        assert "Failed to create CudaContext: Could not load cuda runtime library" in stderr
        return
    result = lines[1]
    assert result.get("error", NOT_AVAILABLE.strip("^$")) == NOT_AVAILABLE.strip("^$")
