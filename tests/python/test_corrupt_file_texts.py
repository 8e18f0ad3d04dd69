"""Readers quote the bytes they refuse; a byte that is no UTF-8 reaches Python as U+FFFD and the text still says
which file failed and why."""

import struct

import pytest

import rararerud


def glb(json_chunk):
    json_chunk += b" " * (-len(json_chunk) % 4)
    body = struct.pack("<II", len(json_chunk), 0x4E4F534A) + json_chunk
    return b"glTF" + struct.pack("<II", 2, 12 + len(body)) + body


def robot(mesh):
    return (f'<robot name="r"><link name="a"><visual><geometry><mesh filename="{mesh}"/></geometry></visual>'
            '<inertial><mass value="1"/><inertia ixx="1" iyy="1" izz="1" ixy="0" ixz="0" iyz="0"/></inertial>'
            '</link></robot>')


PNG_HEADER = b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89"


CASES = [
    ("flipped.obj", b"v 0 0 0\nv 1 0 0\nv 0 1 \xff\nf 1 2 3\n", "OBJ line 3: invalid number `\ufffd` in "),
    ("face.obj", b"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 \xff3\n", "OBJ line 4: invalid face index `\ufffd3` in "),
    ("flipped.stl", b"solid x\nfacet normal 0 0 \xff1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                    b"endloop\nendfacet\nendsolid x\n", "ASCII STL line 2: invalid number `\ufffd1`"),
    ("key.glb", glb(b'{"asset":{"version":"2.0"},"\xff":1}'), "ill-formed UTF-8 byte; last read: '\"\ufffd'"),
    ("version.glb", glb(b'{"asset":{"version":"\xff"}}'), "ill-formed UTF-8 byte; last read: '\"\ufffd'"),
    ("name.glb", glb(b'{"asset":{"version":"2.0"},"meshes":[{"name":"\xff"}]}'), "ill-formed UTF-8 byte"),
    ("image.glb", PNG_HEADER, "invalid literal; last read: '\ufffd'"),
    ("property.usda", b'#usda 1.0\ndef Xform "W" { float \xff = 1 }\n', "expected a property name, got `\ufffd`"),
    ("prim.usda", b'#usda 1.0\ndef Xform "W" { def \xff "C" {} }\n', "`\ufffd`"),
]


@pytest.mark.parametrize("name, content, reason", CASES, ids=[case[0] for case in CASES])
def test_a_refused_byte_that_is_no_utf8_still_leaves_a_text_naming_the_file(tmp_path, name, content, reason):
    corrupt = tmp_path / name
    corrupt.write_bytes(content)
    top = corrupt
    if not name.endswith(".usda"):
        top = tmp_path / "robot.urdf"
        top.write_text(robot(corrupt))
    with pytest.raises(RuntimeError) as caught:
        rararerud._load_model_from_mjcf_urdf_file(str(top))
    text = str(caught.value)
    assert text.startswith("failed to load scene, ") and str(top) in text, text
    assert reason in text, text
    if not name.endswith((".stl", ".usda")):
        assert str(corrupt) in text, text
