"""The lidar classes of `rararerud.tsd`: the sensor draft, its pattern makers, the exclude policy and the returns."""

import inspect

import numpy as np
import pytest

import rararerud

tsd = rararerud.tsd


def test_a_new_lidar_sensor_holds_the_record_defaults():
    lidar = tsd.LidarSensor()
    assert (lidar.name, lidar.site, lidar.cutoff, lidar.reportrate, lidar.hz) == (None, "", 100.0, None, None)
    assert lidar.exclude == tsd.LidarExclude.ParentBody
    assert lidar.pattern.variant == "grid"
    assert lidar.pattern.value == {"hscan": 1, "vscan": 1, "hrange": [0.0, 0.0], "vrange": [0.0, 0.0]}
    assert repr(lidar) == (
        'PyLidarSensor { name: None, site: "", cutoff: 100.0, pattern: Grid { hscan: Some(1), vscan: 1, '
        "hrange: [0.0, 0.0], vrange: [0.0, 0.0] }, exclude: ParentBody, reportrate: None, hz: None }")
    lidar.cutoff = 0.1
    assert lidar.cutoff == 0.10000000149011612


def test_the_exclude_policy_takes_its_members_only():
    lidar = tsd.LidarSensor()
    with pytest.raises(TypeError, match=r"^\$\.exclude: "):
        lidar.exclude = 1
    assert lidar.exclude == tsd.LidarExclude.ParentBody
    assert tsd.LidarExclude.ParentBody == 1 and int(tsd.LidarExclude.ParentSubtree) == 2
    names = [repr(getattr(tsd.LidarExclude, n)) for n in ("None_", "ParentBody", "ParentSubtree")]
    assert names == ["LidarExclude.None_", "LidarExclude.ParentBody", "LidarExclude.ParentSubtree"]
    lidar.exclude = tsd.LidarExclude.None_
    assert "exclude: None_," in repr(lidar)


@pytest.mark.parametrize("make, variant, value, text", [
    (lambda: tsd.LidarPattern.grid(16, [-180, 180], [-15, 15]), "grid",
     {"hscan": None, "vscan": 16, "hrange": [-180.0, 180.0], "vrange": [-15.0, 15.0]},
     "Grid { hscan: None, vscan: 16, hrange: [-180.0, 180.0], vrange: [-15.0, 15.0] }"),
    (lambda: tsd.LidarPattern.grid(vscan=2, hrange=(0, 90), vrange=(0, 1), hscan=4), "grid",
     {"hscan": 4, "vscan": 2, "hrange": [0.0, 90.0], "vrange": [0.0, 1.0]},
     "Grid { hscan: Some(4), vscan: 2, hrange: [0.0, 90.0], vrange: [0.0, 1.0] }"),
    (lambda: tsd.LidarPattern.rings([1, 2, 3, 4], [0, 360]), "rings",
     {"elevations": [1.0, 2.0, 3.0, 4.0], "hscan": None, "hrange": [0.0, 360.0]},
     "Rings { elevations: [1.0, 2.0, 3.0, 4.0], hscan: None, hrange: [0.0, 360.0] }"),
    (lambda: tsd.LidarPattern.explicit([[10, -5], (20, 5)]), "explicit", {"beams": [[10.0, -5.0], [20.0, 5.0]]},
     "Explicit { beams: [[10.0, -5.0], [20.0, 5.0]] }"),
    (lambda: tsd.LidarPattern.explicit([]), "explicit", {"beams": []}, "Explicit { beams: [] }"),
])
def test_pattern_makers_build_their_variant(make, variant, value, text):
    pattern = make()
    assert pattern.variant == variant and repr(pattern) == text
    read = pattern.value
    if variant == "rings":
        assert read["elevations"].dtype == np.float32 and read["elevations"].ndim == 1
        read["elevations"] = read["elevations"].tolist()
    assert read == value
    assert make() == pattern and pattern != "grid" and not (pattern == "grid")
    with pytest.raises(TypeError):
        pattern < pattern


def test_a_lidar_keeps_a_copy_of_the_pattern_it_is_given():
    lidar = tsd.LidarSensor()
    pattern = tsd.LidarPattern.rings(np.array([-10, 10], np.float32), [0, 360], hscan=8)
    lidar.pattern = pattern
    assert lidar.pattern == pattern and lidar.pattern is not pattern and lidar.pattern is not lidar.pattern
    lidar.pattern.value["elevations"][0] = 99.0
    assert lidar.pattern.value["elevations"].tolist() == [-10.0, 10.0]


@pytest.mark.parametrize("call, text", [
    (lambda: tsd.LidarPattern.grid(16, [-180, 0, 180], [-15, 15]), "Expected array of length 2, got 3"),
    (lambda: tsd.LidarPattern.explicit([[1.0]]), "Expected array of length 2, got 1"),
    (lambda: tsd.LidarPattern.grid(16, "ab", [-15, 15]), "hrange"),
    (lambda: tsd.LidarPattern.grid(16, [0, "x"], [-15, 15]), "hrange"),
    (lambda: tsd.LidarPattern.grid(-1, [0, 1], [0, 1]), "vscan"),
    (lambda: tsd.LidarPattern.grid(1, [0, 1], [0, 1], hscan=-2), "hscan"),
    (lambda: tsd.LidarPattern.rings(np.zeros((2, 2), np.float32), [0, 360]), "elevations"),
    (lambda: tsd.LidarPattern.rings(np.zeros(6, np.float32)[::2], [0, 360]), "The given array is not contiguous"),
    (lambda: tsd.LidarPattern.explicit("ab"), "beams"),
    (lambda: tsd.LidarPattern(), "No constructor defined"),
])
def test_pattern_makers_refuse_bad_arguments(call, text):
    with pytest.raises(TypeError) as raised:
        call()
    assert text in str(raised.value)


def test_pattern_makers_carry_their_text_signatures_and_summaries():
    signatures = {name: str(inspect.signature(getattr(tsd.LidarPattern, name))) for name in ("grid", "rings", "explicit")}
    assert signatures == {"grid": "(vscan, hrange, vrange, hscan=None)", "rings": "(elevations, hrange, hscan=None)",
                          "explicit": "(beams)"}
    assert tsd.LidarPattern.grid.__doc__.startswith("Equally-spaced rectangular grid of beams.")
    assert tsd.LidarPattern.rings.__doc__.startswith("Per-ring elevation table with uniform azimuth sweep.")
    assert tsd.LidarPattern.explicit.__doc__.startswith("Arbitrary `(azimuth, elevation)` beam list in degrees.")
    assert tsd.LidarPattern.__doc__.startswith("Geometric scan pattern generator for `LidarSensor`.")


def test_lidar_returns_hold_three_flags():
    returns = tsd.LidarReturns()
    assert repr(returns) == "PyLidarReturns { distance: true, point: false, normal: false }"
    with pytest.raises(TypeError, match=r"^\$\.point: "):
        returns.point = 1
    returns.normal = np.True_
    assert (returns.distance, returns.point, returns.normal) == (True, False, True)
    assert tsd.LidarReturns.__doc__.startswith("Per-beam output fields selected for a low-level raycast sensor.")


def test_lidar_properties_document_their_type_and_refuse_deletion():
    docs = {name: getattr(tsd.LidarSensor, name).__doc__ for name in ("name", "site", "cutoff", "pattern", "hz")}
    assert docs["name"] == "Optional[str]: (Read/Write) Optional sensor name."
    assert docs["site"] == "str: (Read/Write) Site that defines the lidar frame."
    assert docs["cutoff"] == "float: (Read/Write) Maximum ray distance per beam."
    assert docs["pattern"] == ("LidarPattern: (Read/Write) Geometric scan pattern. Flattened into a stable beam table "
                               "at build time.")
    assert docs["hz"].startswith("Optional[float]: (Read/Write) ")
    assert tsd.LidarReturns.point.__doc__ == ("bool: (Read/Write) Report hit point coordinates (world frame under "
                                              "in-frame spreading). No-hit writes zeros.")
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del tsd.LidarSensor().hz
