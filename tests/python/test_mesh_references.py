"""A robot package whose COLLADA mesh names its texture in a sibling directory loads; a lost texture costs only itself."""

import textwrap

import pytest

from conftest import run_fresh

CUBE = [(x, y, z) for x in (-0.1, 0.1) for y in (-0.1, 0.1) for z in (-0.1, 0.1)]
FACES = [(0, 2, 1), (1, 2, 3), (4, 5, 6), (5, 7, 6), (0, 1, 4), (1, 5, 4),
         (2, 6, 3), (3, 6, 7), (0, 4, 2), (2, 4, 6), (1, 3, 5), (3, 7, 5)]


def dae(texture):
    positions = " ".join(f"{c}" for p in CUBE for c in p)
    indices = " ".join(f"{i}" for f in FACES for i in f)
    return textwrap.dedent(f"""\
        <?xml version="1.0" encoding="utf-8"?>
        <COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
          <asset><unit name="meter" meter="1"/><up_axis>Z_UP</up_axis></asset>
          <library_images><image id="tex" name="tex"><init_from>{texture}</init_from></image></library_images>
          <library_effects><effect id="fx"><profile_COMMON>
            <newparam sid="surf"><surface type="2D"><init_from>tex</init_from></surface></newparam>
            <newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
            <technique sid="common"><phong><diffuse><texture texture="samp" texcoord="uv"/></diffuse></phong></technique>
          </profile_COMMON></effect></library_effects>
          <library_materials><material id="mat" name="paint"><instance_effect url="#fx"/></material></library_materials>
          <library_geometries><geometry id="cube-mesh" name="cube"><mesh>
            <source id="p"><float_array id="pa" count="{3 * len(CUBE)}">{positions}</float_array>
              <technique_common><accessor source="#pa" count="{len(CUBE)}" stride="3">
                <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
              </accessor></technique_common></source>
            <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
            <triangles material="paint_symbol" count="{len(FACES)}"><input semantic="VERTEX" source="#v" offset="0"/>
              <p>{indices}</p></triangles>
          </mesh></geometry></library_geometries>
          <library_visual_scenes><visual_scene id="scene"><node id="n" name="n"><instance_geometry url="#cube-mesh">
            <bind_material><technique_common><instance_material symbol="paint_symbol" target="#mat"/></technique_common>
            </bind_material></instance_geometry></node></visual_scene></library_visual_scenes>
          <scene><instance_visual_scene url="#scene"/></scene>
        </COLLADA>
        """)


URDF = """<robot name="crate">
  <link name="crate">
    <inertial><mass value="1"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial>
    <visual><geometry><mesh filename="../meshes/crate.dae"/></geometry></visual>
    <collision><geometry><mesh filename="../meshes/crate.dae"/></geometry></collision>
  </link>
</robot>"""

LOAD = """
import sys
import rararerud
model = rararerud._load_model_from_mjcf_urdf_file(sys.argv[1])
data = rararerud.SceneData(model)
model.step_n(data, 10)
print(model.num_links)
"""


@pytest.mark.parametrize("texture, present, warned", [
    ("../textures/paint.png", True, None),
    ("../textures/missing.png", False, "missing.png"),
    ("file:///textures/paint.png", False, "/textures/paint.png"),
])
def test_a_robot_package_loads_whatever_becomes_of_its_texture(tmp_path, texture, present, warned):
    for directory in ("urdf", "meshes", "textures"):
        (tmp_path / directory).mkdir()
    (tmp_path / "textures" / "paint.png").write_bytes(b"png")
    (tmp_path / "meshes" / "crate.dae").write_text(dae(texture))
    (tmp_path / "urdf" / "crate.urdf").write_text(URDF)
    result = run_fresh(LOAD, str(tmp_path / "urdf" / "crate.urdf"))
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip().endswith("1")
    texture_lines = [line for line in result.stderr.splitlines() if "texture" in line]
    if warned is None:
        assert texture_lines == []
    else:
        assert len(texture_lines) == 1 and warned in texture_lines[0] and "crate.dae" in texture_lines[0]
