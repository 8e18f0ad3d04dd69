"""A COLLADA mesh's texture beside it is drawn, through a URDF file and through a draft; a lost one is warned once."""

import json
import textwrap

import numpy as np
import pytest
from PIL import Image as PilImage

from conftest import run_fresh

# One unit quad in the plane z = 0, facing +z, its texture over the whole of it.
QUAD = textwrap.dedent("""\
    <?xml version="1.0" encoding="utf-8"?>
    <COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
      <asset><unit name="meter" meter="1"/><up_axis>Z_UP</up_axis></asset>
      <library_images><image id="img" name="img"><init_from>paint.png</init_from></image></library_images>
      <library_effects><effect id="fx"><profile_COMMON>
        <newparam sid="surf"><surface type="2D"><init_from>img</init_from></surface></newparam>
        <newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
        <technique sid="common"><lambert><diffuse><texture texture="samp" texcoord="uv"/></diffuse></lambert></technique>
      </profile_COMMON></effect></library_effects>
      <library_materials><material id="mat" name="paint"><instance_effect url="#fx"/></material></library_materials>
      <library_geometries><geometry id="quad-mesh" name="quad"><mesh>
        <source id="p"><float_array id="pa" count="12">-0.5 -0.5 0 0.5 -0.5 0 0.5 0.5 0 -0.5 0.5 0</float_array>
          <technique_common><accessor source="#pa" count="4" stride="3">
            <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
          </accessor></technique_common></source>
        <source id="n"><float_array id="na" count="3">0 0 1</float_array>
          <technique_common><accessor source="#na" count="1" stride="3">
            <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
          </accessor></technique_common></source>
        <source id="t"><float_array id="ta" count="8">0 0 1 0 1 1 0 1</float_array>
          <technique_common><accessor source="#ta" count="4" stride="2">
            <param name="S" type="float"/><param name="T" type="float"/>
          </accessor></technique_common></source>
        <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
        <triangles material="paint_symbol" count="2">
          <input semantic="VERTEX" source="#v" offset="0"/>
          <input semantic="NORMAL" source="#n" offset="1"/>
          <input semantic="TEXCOORD" source="#t" offset="2" set="0"/>
          <p>0 0 0 1 0 1 2 0 2 0 0 0 2 0 2 3 0 3</p></triangles>
      </mesh></geometry></library_geometries>
      <library_visual_scenes><visual_scene id="scene"><node id="n0" name="n0"><instance_geometry url="#quad-mesh">
        <bind_material><technique_common><instance_material symbol="paint_symbol" target="#mat"/></technique_common>
        </bind_material></instance_geometry></node></visual_scene></library_visual_scenes>
      <scene><instance_visual_scene url="#scene"/></scene>
    </COLLADA>
    """)

URDF = """<robot name="quad">
  <link name="quad">
    <inertial><mass value="1"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial>
    <visual><geometry><mesh filename="../meshes/quad.dae"/></geometry></visual>
  </link>
</robot>"""

# Loads the URDF file of argv[1] by the road argv[2] and films the quad from above.
FILM = """
import sys
import rararerud
from system_camera_film import print_film

path, road = sys.argv[1], sys.argv[2]
if road == "urdf":
    model = rararerud._load_model_from_mjcf_urdf_file(path)
else:
    model = rararerud.tsd.build(rararerud.tsd._from_mjcf_urdf_file(path))
print_film(model, 64, ([0.0, 0.0, 0.0], 1.5, -89.0, 90.0))
"""


def robot_package(root, with_image):
    for directory in ("urdf", "meshes"):
        (root / directory).mkdir()
    (root / "meshes" / "quad.dae").write_text(QUAD)
    if with_image:
        red = np.zeros((8, 8, 3), np.uint8)
        red[..., 0] = 255
        PilImage.fromarray(red).save(root / "meshes" / "paint.png")
    (root / "urdf" / "quad.urdf").write_text(URDF)
    return root / "urdf" / "quad.urdf"


def film(urdf, road):
    result = run_fresh(FILM, str(urdf), road)
    assert result.returncode == 0, result.stderr
    pixels = np.array(json.loads(result.stdout.strip().splitlines()[-1]))
    return pixels[24:40, 24:40].reshape(-1, 3).mean(axis=0), result.stderr


@pytest.mark.parametrize("road", ["urdf", "draft"])
def test_the_texture_beside_a_collada_mesh_colours_it(tmp_path, road):
    red, log = film(robot_package(tmp_path, with_image=True), road)
    assert red[0] > 120 and red[0] - max(red[1], red[2]) > 100, red
    assert "not found" not in log, log


def test_a_missing_texture_is_warned_once_with_the_mesh_file_and_the_path_tried(tmp_path):
    grey, log = film(robot_package(tmp_path, with_image=False), "urdf")
    assert np.ptp(grey) < 10, grey
    texture_lines = [line for line in log.splitlines() if "paint.png" in line]
    assert len(texture_lines) == 1, log
    assert str(tmp_path / "meshes" / "quad.dae") in texture_lines[0], texture_lines[0]
    assert str(tmp_path / "meshes" / "paint.png") in texture_lines[0], texture_lines[0]
