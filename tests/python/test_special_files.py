"""Every file a load reads must be a regular file once links are followed: a device never ends and a FIFO waits for a
writer, so either is refused at once, naming it."""

import json
import os

import pytest

import rararerud

BOX = '<worldbody><body><freejoint/><geom type="box" size="0.1 0.1 0.1"/></body></worldbody>'
INERTIAL = '<inertial><mass value="1"/><inertia ixx="1" iyy="1" izz="1" ixy="0" ixz="0" iyz="0"/></inertial>'

# Each road writes the file that names `target` and returns the file to load.
ROADS = {
    "mjcf include": lambda folder, target: ("top.xml", f'<mujoco><include file="{target}"/>{BOX}</mujoco>'),
    "mjcf mesh": lambda folder, target: ("top.xml", f'<mujoco><asset><mesh name="m" file="{target}"/></asset><worldbody><body>'
                                                    '<freejoint/><geom type="mesh" mesh="m"/></body></worldbody></mujoco>'),
    "mjcf height field": lambda folder, target: ("top.xml", f'<mujoco><asset><hfield name="h" file="{target}" content_type="image/png" '
                                                            'size="1 1 1 0.1"/></asset><worldbody><geom type="hfield" hfield="h"/>'
                                                            '</worldbody></mujoco>'),
    "urdf mesh": lambda folder, target: ("robot.urdf", f'<robot name="r"><link name="a"><visual><geometry><mesh filename="{target}"/>'
                                                       f'</geometry></visual>{INERTIAL}</link></robot>'),
    "tsd include": lambda folder, target: ("top.json", json.dumps({"includes": [{"path": str(target), "name": "a"}], "tsd": {}})),
}


def special(folder, kind):
    """/dev/zero, a FIFO in `folder`, or a link there to either."""
    if kind == "device":
        return "/dev/zero"
    fifo = folder / "pipe"
    os.mkfifo(fifo)
    if kind == "fifo":
        return str(fifo)
    link = folder / "link.stl"
    os.symlink("/dev/zero" if kind == "link to device" else fifo, link)
    return str(link)


@pytest.mark.parametrize("kind", ["device", "fifo", "link to device", "link to fifo"])
@pytest.mark.parametrize("road", list(ROADS))
def test_a_special_file_named_by_a_scene_is_refused_naming_it(tmp_path, road, kind):
    target = special(tmp_path, kind)
    name, text = ROADS[road](tmp_path, target)
    (tmp_path / name).write_text(text)
    with pytest.raises(RuntimeError, match=f"`{target}` is not a regular file"):
        rararerud._load_model_from_mjcf_urdf_file(str(tmp_path / name))


@pytest.mark.parametrize("name", ["scene.xml", "robot.urdf", "scene.json", "scene.usda"])
def test_a_top_file_that_is_a_fifo_is_refused_naming_it(tmp_path, name):
    os.mkfifo(tmp_path / name)
    with pytest.raises(RuntimeError, match=f"`{tmp_path / name}` is not a regular file"):
        rararerud._load_model_from_mjcf_urdf_file(str(tmp_path / name))
