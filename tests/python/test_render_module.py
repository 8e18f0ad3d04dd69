"""`rararerud.render`: its contents in order, and the render client's errors as Python exceptions."""

import pytest

import rararerud
import rararerud.render as render
from render_hooks import hooks

CONTENTS = [
    "RenderApp", "Input", "RenderError", "RenderClosedError", "InvalidArgumentError", "InvalidFileError",
    "OtherRenderError", "RenderOpt", "RenderUI", "Color", "RenderSettings", "RenderGizmos", "Image", "CaptureTask",
    "RenderCamera", "SystemCamera", "RenderWidgets", "Layout",
    # the render thread's test holds, which take the app itself
    "_ReleaseLatch", "_delay_next_frame", "_fail_next_frame", "_hold_closing_frame", "_hold_release",
    "widgets", "_exper",
]


def test_contents_in_order_and_classes_named_under_the_dotted_module():
    assert [name for name in vars(render) if not name.startswith("__")] == CONTENTS
    for name in ("RenderApp", "Input", "RenderOpt", "RenderUI", "Color", "RenderSettings", "RenderGizmos", "Image",
                 "CaptureTask", "RenderCamera", "SystemCamera", "RenderWidgets", "Layout"):
        cls = getattr(render, name)
        assert cls.__module__ == "rararerud.render" and cls.__qualname__ == name
    assert not hasattr(render, "__module__")
    assert [name for name in vars(render._exper) if not name.startswith("__")] == [
        "Tensor", "image_to_tensor", "render_app_with_batch_render"]
    assert not hasattr(render._exper, "__module__")


@pytest.mark.parametrize("variant, text, exception, message", [
    ("RenderClosed", "", render.RenderClosedError, "Render app is closed"),
    ("InvalidArgument", "", render.InvalidArgumentError, "Invalid argument"),
    ("InvalidFile", "", render.InvalidFileError, "Invalid file"),
    ("Unknown", " spaced text", render.OtherRenderError, "Unknown error: spaced text"),
    ("CaptureEmpty", "", render.OtherRenderError, "Capture error:receiving on an empty channel"),
    ("CaptureClosed", "", render.OtherRenderError, "Capture error:receiving on a closed channel"),
])
def test_client_errors_raise_their_exception_with_one_message_argument(variant, text, exception, message):
    with pytest.raises(exception) as caught:
        hooks.raise_render_error(variant, text)
    assert type(caught.value) is exception and caught.value.args == (message,)
    assert isinstance(caught.value, render.RenderError)


def test_signatures_and_docstrings():
    assert render.Image.save_to_disk.__text_signature__ == "(self, path)"
    assert render.RenderSettings.quality.__text_signature__ == "()"
    assert render.RenderSettings.quality.__doc__ == "Get a render settings with high quality."
    assert render.RenderSettings.performance.__doc__ == "Get a render settings with high performance."
    assert render.Color.rgb.__text_signature__ == "(r, g, b)"
    assert render.Color.white.__text_signature__ == "()"
    assert render.RenderSettings.__doc__ == "The global render settings for render app."
    assert render.Color.__doc__ == "A color in RGBA format, where each component is a float in the range [0.0, 1.0]."
    assert rararerud.render is render
    for name in ("dim", "element_size", "numel", "stride", "to_dlpack"):
        assert getattr(render._exper.Tensor, name).__text_signature__ == "(self)"
