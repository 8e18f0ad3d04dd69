"""A COLLADA file that leaves a mesh asset nothing to cook is refused naming the asset, its file and why it is empty."""

import re

import pytest

import rararerud
from test_render_mesh_textures import QUAD

# The quad with every value read from its array's first ones: cleaning drops
# both of its triangles, which have no area.
STRIDE_0 = re.sub(r'stride="\d"', 'stride="0"', QUAD)
# Only a material: no geometry, and a node that places nothing (the reader
# makes a mesh of no area of it).
MATERIAL_ONLY = re.sub(r"<library_geometries>.*</library_geometries>", "", QUAD, flags=re.S).replace(
    re.search(r"<instance_geometry.*</instance_geometry>", QUAD, flags=re.S).group(0), "")

SCENE = """<mujoco><asset><mesh name="me" file="{file}"/></asset>
  <worldbody><body><freejoint/><geom type="mesh" mesh="me"/></body></worldbody></mujoco>"""


@pytest.mark.parametrize("dae, why", [
    (STRIDE_0, r"holds no mesh that cleaning leaves: .*became empty after removing degenerate triangles"),
    (MATERIAL_ONLY, r"holds no mesh that cleaning leaves: .*became empty after removing degenerate triangles"),
], ids=["stride 0", "only a material"])
def test_a_mesh_asset_left_empty_says_so(tmp_path, dae, why):
    assert STRIDE_0 != QUAD
    (tmp_path / "me.dae").write_text(dae)
    scene = tmp_path / "scene.xml"
    scene.write_text(SCENE.format(file="me.dae"))
    with pytest.raises(Exception, match=rf'Mesh cooking failed: mesh source "me" is empty: .*me\.dae {why}'):
        rararerud._load_model_from_mjcf_urdf_file(str(scene))
