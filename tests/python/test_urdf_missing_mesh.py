"""A URDF mesh named by a URI that lies nowhere the loader looks fails the load with a text naming the URI and every
place looked in; a lost texture still costs only itself."""

import os

import pytest

import rararerud

URDF = """<robot name="r">
  <material name="paint"><texture filename="{texture}"/></material>
  <link name="base">
    <inertial><mass value="1"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial>
    <visual><geometry><mesh filename="{mesh}"/></geometry><material name="paint"/></visual>
  </link>
</robot>"""

TET = """solid t
 facet normal 0 0 0
  outer loop
   vertex 0 0 0
   vertex 0.1 0 0
   vertex 0 0.1 0
  endloop
 endfacet
endsolid t
"""

SEARCHED = "no such file in the places searched: "


def layout(tmp_path, manifest, uri):
    """robots/arm/urdf/r.urdf; `manifest` puts a package.xml naming `arm` in robots/arm."""
    urdf_dir = tmp_path / "robots" / "arm" / "urdf"
    urdf_dir.mkdir(parents=True)
    (tmp_path / "robots" / "arm" / "meshes").mkdir()
    (tmp_path / "robots" / "arm" / "meshes" / "tet.stl").write_text(TET)
    if manifest:
        (tmp_path / "robots" / "arm" / "package.xml").write_text("<package><name>arm</name></package>")
    (urdf_dir / "r.urdf").write_text(URDF.format(mesh=uri, texture="package://arm/textures/missing.png"))
    return urdf_dir


# (URI, manifest present, places searched relative to robots/arm/urdf)
CASES = [
    ("package://arm/meshes/gone.stl", False, ["arm/meshes/gone.stl", "../meshes/gone.stl"]),
    ("package://franka_description/meshes/link0.stl", False, ["franka_description/meshes/link0.stl"]),
    ("package://arm/meshes/gone.stl", True, ["../meshes/gone.stl"]),
    ("file:///usr/Romeo/meshes/a.dae", False, ["file:/usr/Romeo/meshes/a.dae"]),
]


@pytest.mark.parametrize("uri, manifest, places", CASES)
def test_a_missing_uri_mesh_names_the_uri_and_the_places_searched(tmp_path, uri, manifest, places):
    urdf_dir = layout(tmp_path, manifest, uri)
    searched = [os.path.normpath(urdf_dir / place) for place in places]
    with pytest.raises(RuntimeError) as caught:
        rararerud._load_model_from_mjcf_urdf_file(str(urdf_dir / "r.urdf"))
    text = str(caught.value)
    assert "link `base`" in text and str(urdf_dir / "r.urdf") in text, text
    if len(places) == 1:
        # The read that fails names its one place, then the URI.
        assert f"read_to_buf failed: {searched[0]}: No such file" in text, text
        assert f"; mesh `{uri}` is used by an unnamed geometry of link `base`" in text, text
        return
    # Found in none of several places: the load names them all, draft or model.
    for load in (rararerud._load_model_from_mjcf_urdf_file, rararerud.tsd._from_mjcf_urdf_file):
        with pytest.raises(RuntimeError) as caught:
            load(str(urdf_dir / "r.urdf"))
        text = str(caught.value)
        assert f"Invalid path `{uri}`: {SEARCHED}{', '.join(searched)} (<mesh> of the <visual> of link `base` in " \
               f"`{urdf_dir / 'r.urdf'}`)" in text, text


@pytest.mark.parametrize("manifest", [False, True])
def test_a_uri_mesh_found_loads_while_its_lost_texture_only_warns(tmp_path, manifest):
    urdf_dir = layout(tmp_path, manifest, "package://arm/meshes/tet.stl")
    model = rararerud._load_model_from_mjcf_urdf_file(str(urdf_dir / "r.urdf"))
    assert model.link_names == ["base"]
