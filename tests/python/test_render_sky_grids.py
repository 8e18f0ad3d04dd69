"""A skybox grid whose cells are not square is refused once, and the scene is drawn without a sky."""

import json

import numpy as np
from PIL import Image as PilImage

from conftest import run_fresh

SCENE = """<mujoco>
  <asset>{sky}</asset>
  <worldbody>
    <geom type="box" size="0.3 0.3 0.3" rgba="0.9 0.2 0.2 1"/>
  </worldbody>
</mujoco>"""
# 96 x 16 pixels in 3 rows and 4 columns: cells of 24 x 5.
SKY = '<texture type="skybox" file="sky.png" gridsize="3 4" gridlayout=".U..LFRB.D.."/>'

# Films the MJCF file of argv[1] with the system camera.
FILM = """
import sys
import rararerud
from system_camera_film import print_film

print_film(rararerud._load_model_from_mjcf_urdf_file(sys.argv[1]), 64, ([0.0, 0.0, 0.0], 2.0, -30.0, 90.0))
"""


def film(path):
    result = run_fresh(FILM, str(path))
    assert result.returncode == 0, result.stderr
    return np.array(json.loads(result.stdout.strip().splitlines()[-1]), np.int32), result.stderr


def test_a_sky_of_oblong_cells_is_refused_once_and_the_scene_is_drawn_without_it(tmp_path):
    PilImage.fromarray(np.full((16, 96, 3), 200, np.uint8)).save(tmp_path / "sky.png")
    (tmp_path / "with_sky.xml").write_text(SCENE.format(sky=SKY))
    (tmp_path / "without_sky.xml").write_text(SCENE.format(sky=""))
    refused, log = film(tmp_path / "with_sky.xml")
    plain, _ = film(tmp_path / "without_sky.xml")

    sky_lines = [line for line in log.splitlines() if "sky.png" in line]
    assert len(sky_lines) == 1, log
    for part in ("96x16", "3 rows and 4 columns", "24x5"):
        assert part in sky_lines[0], sky_lines[0]
    assert "cube" not in log.replace(sky_lines[0], ""), log
    assert np.abs(refused - plain).max() <= 2
    box = refused[32, 32]
    assert box[0] - max(box[1], box[2]) > 60, box
