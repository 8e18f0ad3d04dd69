"""A URDF named by a relative path finds its package's meshes as by its absolute path, through either file entry."""

import pytest

import rararerud

TET = [(0, 0, 0), (0.1, 0, 0), (0, 0.1, 0), (0, 0, 0.1)]
FACES = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]

URDF = """<robot name="tet">
  <link name="base">
    <inertial><mass value="1"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial>
    <visual><geometry><mesh filename="package://mypkg/meshes/tet.stl"/></geometry></visual>
    <collision><geometry><mesh filename="package://mypkg/meshes/tet.stl"/></geometry></collision>
  </link>
</robot>"""


def stl():
    lines = ["solid tet"]
    for face in FACES:
        lines += [" facet normal 0 0 0", "  outer loop"]
        lines += [f"   vertex {x} {y} {z}" for x, y, z in (TET[i] for i in face)]
        lines += ["  endloop", " endfacet"]
    return "\n".join(lines + ["endsolid tet\n"])


def from_tsd(path):
    return rararerud.tsd.build(rararerud.tsd._from_mjcf_urdf_file(path))


@pytest.mark.parametrize("manifest", [True, False], ids=["package-xml", "package-folder"])
@pytest.mark.parametrize("entry", [rararerud._load_model_from_mjcf_urdf_file, from_tsd], ids=["model", "tsd"])
@pytest.mark.parametrize("path", ["r.urdf", "../urdf/r.urdf", "absolute"])
def test_a_relative_urdf_path_keeps_its_package_root(tmp_path, monkeypatch, manifest, entry, path):
    package = tmp_path / "mypkg"
    (package / "urdf").mkdir(parents=True)
    (package / "meshes").mkdir()
    (package / "meshes" / "tet.stl").write_text(stl())
    (package / "urdf" / "r.urdf").write_text(URDF)
    if manifest:
        (package / "package.xml").write_text("<package><name>mypkg</name></package>")
    monkeypatch.chdir(package / "urdf")
    model = entry(str(package / "urdf" / "r.urdf") if path == "absolute" else path)
    assert model.link_names == ["base"]
    assert len(model.geoms) >= 1
