"""TerrainScanner: terrain heights and clearances at a heading-aligned point pattern, for every selected world."""

import math

import numpy as np
import pytest

import rararerud

# A 5 x 3 grid 2 apart (x in [-4, 4], y in [-2, 2] about the geometry) whose
# scaled elevations form the plane h = x/16 + y/8 + 1/2; MJCF writes the +y
# row first. The geometry sits at FIELD; the robot floats freely.
FIELD = (0.5, -0.25, 0.75)
SCENE = f"""
<mujoco>
  <option gravity="0 0 0"/>
  <asset>
    <hfield name="slope" nrow="3" ncol="5" size="4 2 1 0.1"
            elevation="4 5 6 7 8  2 3 4 5 6  0 1 2 3 4"/>
  </asset>
  <worldbody>
    <geom name="terrain" type="hfield" hfield="slope" pos="{FIELD[0]} {FIELD[1]} {FIELD[2]}" contype="0" conaffinity="0"/>
    <body name="robot">
      <freejoint/>
      <geom type="sphere" size="0.1" contype="0" conaffinity="0"/>
    </body>
  </worldbody>
</mujoco>
"""
OFFSETS = np.array([[0, 0], [0.5, 0], [0, 0.3], [-0.4, 0.2], [0.3, -0.35]], np.float32)


def plane(x, y):
    return (x - FIELD[0]) / 16 + (y - FIELD[1]) / 8 + 0.5 + FIELD[2]


def quat(yaw, roll=0.0):
    """[qx, qy, qz, qw] of a yaw about z after a roll about x."""
    cy, sy, cr, sr = math.cos(yaw / 2), math.sin(yaw / 2), math.cos(roll / 2), math.sin(roll / 2)
    return [cy * sr, sy * sr, sy * cr, cy * cr]


def scene_with_robot(poses):
    """The model, a batch with one world per (x, y, z, yaw, roll) and its terrain and frame views."""
    model = rararerud.load_mjcf_str(SCENE)
    data = rararerud.SceneData(model, (len(poses),))
    data.set_dof_pos(np.array([[x, y, z, *quat(yaw, roll)] for x, y, z, yaw, roll in poses], np.float32), model)
    model.forward_kinematic(data)
    return model, data, model.get_geom("terrain"), model.get_link("robot")


def expected(pose, offsets):
    x, y, z, yaw, _ = pose
    c, s = math.cos(yaw), math.sin(yaw)
    heights = [plane(x + c * ox - s * oy, y + s * ox + c * oy) for ox, oy in offsets]
    return np.array(heights, np.float32), np.array([z - h for h in heights], np.float32)


POSES = [(1.0, 0.5, 2.0, 0.6, 0.3), (0.2, -0.5, 1.5, -2.0, -0.4), (0.0, 0.0, 1.0, math.pi / 2, 0.0)]


def test_heights_and_clearances_match_the_sloped_plane_under_yawed_frames():
    model, data, terrain, frame = scene_with_robot(POSES)
    heights = rararerud.TerrainScanner(terrain, frame, OFFSETS).scan(data)
    clearances = rararerud.TerrainScanner(terrain, frame, OFFSETS, output="clearance").scan(data)
    assert heights.shape == clearances.shape == (3, 5) and heights.dtype == np.float32
    for world, pose in enumerate(POSES):
        want_heights, want_clearances = expected(pose, OFFSETS)
        np.testing.assert_allclose(heights[world], want_heights, atol=2e-6)
        np.testing.assert_allclose(clearances[world], want_clearances, atol=2e-6)
    np.testing.assert_array_equal(rararerud.TerrainScanner(terrain, frame, OFFSETS).scan(data[1]), heights[1])


def test_a_quarter_turn_maps_the_x_offset_to_world_y():
    model, data, terrain, frame = scene_with_robot([(0.0, 0.0, 1.0, math.pi / 2, 0.0)])
    heights = rararerud.TerrainScanner(terrain, frame, [[1, 0], [0, 1]]).scan(data)
    np.testing.assert_allclose(heights[0], [plane(0, 1), plane(-1, 0)], atol=2e-6)


def test_points_beyond_the_field_take_the_nearest_edge():
    model, data, terrain, frame = scene_with_robot([(0.0, 0.0, 1.0, 0.0, 0.0)])
    heights = rararerud.TerrainScanner(terrain, frame, [[100, 0], [0, -100]]).scan(data)
    np.testing.assert_allclose(heights[0], [plane(FIELD[0] + 4, 0), plane(0, FIELD[1] - 2)], atol=2e-6)


def test_out_is_filled_and_returned_and_no_offsets_give_empty_rows():
    model, data, terrain, frame = scene_with_robot(POSES)
    scanner = rararerud.TerrainScanner(terrain, frame, OFFSETS)
    out = np.full((3, 5), np.nan, np.float32)
    assert scanner.scan(data, out) is out
    np.testing.assert_array_equal(out, scanner.scan(data))
    with pytest.raises(ValueError):
        scanner.scan(data, np.zeros((3, 4), np.float32))
    assert rararerud.TerrainScanner(terrain, frame, np.zeros((0, 2))).scan(data).shape == (3, 0)


@pytest.mark.parametrize("kwargs, error, text", [
    (dict(alignment="Yaw"), ValueError, 'unsupported alignment: "Yaw", expected "yaw"'),
    (dict(output="Height"), ValueError, 'unsupported output: "Height", expected "height" or "clearance"'),
    (dict(offsets=np.zeros(4)), ValueError, r"offsets must have shape \(N, 2\), got \[4\]"),
    (dict(offsets=np.zeros((4, 3))), ValueError, r"offsets must have shape \(N, 2\), got \[4, 3\]"),
    (dict(offsets=np.zeros((4, 4), np.float32)[:, ::2]), TypeError, "The given array is not contiguous"),
])
def test_bad_settings_are_refused(kwargs, error, text):
    _, _, terrain, frame = scene_with_robot(POSES[:1])
    arguments = dict(offsets=OFFSETS) | kwargs
    with pytest.raises(error, match=f"^{text}$"):
        rararerud.TerrainScanner(terrain, frame, **arguments)


def test_views_of_the_wrong_kind_or_of_two_models_are_refused():
    _, data, terrain, frame = scene_with_robot(POSES[:1])
    _, other_data, other_terrain, _ = scene_with_robot(POSES[:1])
    with pytest.raises(TypeError, match="'terrain'"):
        rararerud.TerrainScanner(frame, frame, OFFSETS)
    with pytest.raises(TypeError, match="'frame'"):
        rararerud.TerrainScanner(terrain, terrain, OFFSETS)
    with pytest.raises(ValueError, match="^terrain and frame must belong to the same SceneModel$"):
        rararerud.TerrainScanner(other_terrain, frame, OFFSETS)
    with pytest.raises(ValueError, match="another SceneModel"):
        rararerud.TerrainScanner(terrain, frame, OFFSETS).scan(other_data)
