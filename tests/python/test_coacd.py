"""rararerud.coacd.decompose on a small concave OBJ: reports, written part files and the refused outputs."""

import pytest

from rararerud import coacd

# An L-shaped prism: concave, so it takes more than one convex part.
CORNERS = [(0, 0), (2, 0), (2, 1), (1, 1), (1, 2), (0, 2)]


def write_l_prism(path):
    lines = [f"v {x} {y} {z}" for z in (0, 1) for x, y in CORNERS]
    n = len(CORNERS)
    for k in range(1, n - 1):
        lines.append(f"f 1 {k + 2} {k + 1}")
        lines.append(f"f {n + 1} {n + k + 1} {n + k + 2}")
    for k in range(n):
        a, b = k + 1, (k + 1) % n + 1
        lines.append(f"f {a} {b} {b + n}")
        lines.append(f"f {a} {b + n} {a + n}")
    path.write_text("\n".join(lines) + "\n")
    return path


def test_the_bake_writes_the_part_file_it_reports(tmp_path):
    source = write_l_prism(tmp_path / "l_prism.obj")
    planned = coacd.decompose(str(source), dry_run=True)
    assert not (tmp_path / "convex_parts").exists()
    report = coacd.decompose(str(source))
    assert [f.path for f in report.files] == [str(source)]
    (file,) = report.files
    assert file.fatal_error is None
    (mesh,) = file.meshes
    assert mesh.skipped_reason == ""
    assert mesh.part_count >= 2
    assert mesh.part_files == planned.files[0].meshes[0].part_files == ["convex_parts/l_prism_convex.obj"]
    written = (tmp_path / mesh.part_files[0]).read_text()
    # One object of eight corners per part: the L splits into two boxes.
    objects = [line for line in written.splitlines() if line.startswith("o ")]
    assert objects == ["o l_prism_convex", "o l_prism_convex_1"][: mesh.part_count]
    assert sum(line.startswith("v ") for line in written.splitlines()) == 8 * mesh.part_count


def test_outputs_the_bake_cannot_write_are_refused(tmp_path):
    source = write_l_prism(tmp_path / "l_prism.obj")
    with pytest.raises(ValueError) as raised:
        coacd.decompose(str(tmp_path), output="one.obj")
    assert str(raised.value) == "directory input cannot target explicit file 'one.obj'; pass a directory output instead"
    with pytest.raises(ValueError) as raised:
        coacd.decompose(str(source), output="parts.ply")
    assert str(raised.value) == (
        "output 'parts.ply' has unsupported extension '.ply'; only .obj and .stl are supported for explicit file output"
    )
    with pytest.raises(TypeError):
        coacd.decompose(str(source), 0.1)
