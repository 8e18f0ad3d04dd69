"""`RenderSettings` and `Color`: positional order, presets, strict switches, unchecked colour components."""

import numpy as np
import pytest

from rararerud.render import Color, RenderSettings

SWITCHES = ["simplify_render_mesh", "enable_shadow", "enable_ssao", "enable_ssgi", "enable_oit",
            "share_lights_between_envs"]


def switches(settings):
    return [getattr(settings, name) for name in SWITCHES]


@pytest.mark.parametrize("settings, expected", [
    # The fourth positional switch is enable_oit; enable_ssgi comes last and defaults to off.
    (lambda: RenderSettings(False, True, True, True, True), [False, True, True, False, True, True]),
    (lambda: RenderSettings(True, False, False, False, False, True), [True, False, False, True, False, False]),
    (lambda: RenderSettings(enable_ssgi=True, simplify_render_mesh=False, enable_shadow=False, enable_ssao=True,
                            enable_oit=False, share_lights_between_envs=False),
     [False, False, True, True, False, False]),
    (RenderSettings.quality, [False, True, True, True, True, False]),
    (RenderSettings.performance, [True, False, False, False, False, True]),
])
def test_switch_values(settings, expected):
    assert switches(settings()) == expected


def test_presets_are_new_objects():
    first, second = RenderSettings.quality(), RenderSettings.quality()
    first.enable_shadow = False
    assert second.enable_shadow is True


@pytest.mark.parametrize("value", [0, 1, 1.0, "yes", None])
def test_switches_take_bools_only(value):
    with pytest.raises(TypeError):
        RenderSettings(value, True, True, True, True)
    settings = RenderSettings.quality()
    with pytest.raises(TypeError):
        settings.enable_oit = value
    assert settings.enable_oit is True


def test_numpy_bools_are_switches_and_attributes_stay():
    settings = RenderSettings(np.bool_(True), True, True, True, True)
    settings.enable_ssgi = np.bool_(True)
    assert settings.simplify_render_mesh is True and settings.enable_ssgi is True
    with pytest.raises(AttributeError, match="can't delete attribute"):
        del settings.enable_ssao


def test_colours_keep_any_float_and_have_no_constructor():
    colour = Color.rgb(2.0, -1.0, 0.5)
    assert (colour.r, colour.g, colour.b, colour.a) == (2.0, -1.0, 0.5, 1.0)
    colour.a = 1
    colour.g = np.float64(0.25)
    assert (colour.g, colour.a) == (0.25, 1.0) and isinstance(colour.a, float)
    white = Color.white()
    assert (white.r, white.g, white.b, white.a) == (1.0, 1.0, 1.0, 1.0)
    with pytest.raises(TypeError):
        colour.r = "red"
    with pytest.raises(AttributeError, match="can't delete attribute"):
        del colour.b
    with pytest.raises(TypeError):
        Color()
    with pytest.raises(TypeError):
        Color.rgb(1.0, 0.0)
