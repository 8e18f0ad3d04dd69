"""Loads whose nesting or expansion has no end are refused with an error naming the file, on any thread."""

import json
import pathlib
import threading
import time

import pytest

import rararerud

BOX = """<mujoco><worldbody><body name="box" pos="0 0 1"><freejoint/>
<geom type="box" size="0.1 0.1 0.1" mass="1"/></body></worldbody></mujoco>"""


def load(path):
    return rararerud._load_model_from_mjcf_urdf_file(str(path))


def on_small_stack(call):
    """Runs `call` in a thread with a 1 MiB stack: what it returns, or the exception it raised."""
    outcome = {}

    def run():
        try:
            outcome["value"] = call()
        except BaseException as error:  # noqa: B036 - handed back to the test
            outcome["error"] = error

    previous = threading.stack_size(1 << 20)
    try:
        thread = threading.Thread(target=run)
        thread.start()
    finally:
        threading.stack_size(previous)
    thread.join()
    if "error" in outcome:
        raise outcome["error"]
    return outcome["value"]


def tsd_chain(folder, length):
    """scene0.json includes scene1.json ... and the last one the box; the top file's path."""
    (folder / "box.xml").write_text(BOX)
    for i in range(length):
        child = "box.xml" if i == length - 1 else f"scene{i + 1}.json"
        (folder / f"scene{i}.json").write_text(json.dumps({"includes": [{"path": child, "name": f"s{i}"}], "tsd": {}}))
    return folder / "scene0.json"


def nested_bodies(depth):
    opening = "".join(f'<body name="b{i}" pos="0 0 0.01"><joint type="hinge"/><geom size="0.01"/>' for i in range(depth))
    return f"<mujoco><worldbody>{opening}{'</body>' * depth}</worldbody></mujoco>"


@pytest.mark.parametrize("small_stack", [False, True], ids=["main-thread", "1MiB-thread"])
def test_a_tsd_include_chain_past_64_files_is_refused_naming_the_file(tmp_path, small_stack):
    run = on_small_stack if small_stack else (lambda call: call())
    assert run(lambda: load(tsd_chain(tmp_path, 64))).num_dof_pos == 7
    (tmp_path / "long").mkdir()
    long_chain = tsd_chain(tmp_path / "long", 3000)
    with pytest.raises(RuntimeError) as caught:
        run(lambda: load(long_chain))
    assert "includes nested deeper than 64 files at `" in str(caught.value)
    assert str(tmp_path / "long" / "scene65.json") in str(caught.value)


@pytest.mark.parametrize("depth", [400, 990])
def test_deeply_nested_mjcf_bodies_load_in_a_thread_with_a_1mib_stack(depth):
    model = on_small_stack(lambda: rararerud.load_mjcf_str(nested_bodies(depth)))
    assert model.num_dof_pos == depth


def test_mjcf_nested_past_its_limit_is_refused_in_a_thread_with_a_1mib_stack():
    with pytest.raises(RuntimeError, match="elements nested deeper than 1000 levels"):
        on_small_stack(lambda: rararerud.load_mjcf_str(nested_bodies(1200)))


def mjcf_fan_out(folder, files):
    for i in range(files):
        inner = '<include file="f{0}.xml"/><include file="f{0}.xml"/>'.format(i + 1) if i + 1 < files else ""
        (folder / f"f{i}.xml").write_text(f"<mujoco>{inner}</mujoco>")
    (folder / "top.xml").write_text(f'<mujoco><include file="f0.xml"/>{BOX[8:]}')
    return folder / "top.xml"


def tsd_fan_out(folder, files):
    (folder / "box.xml").write_text(BOX)
    for i in range(files):
        child = f"t{i + 1}.json" if i + 1 < files else "box.xml"
        includes = [{"path": child, "name": "a"}, {"path": child, "name": "b"}] if i + 1 < files else []
        (folder / f"t{i}.json").write_text(json.dumps({"includes": includes, "tsd": {}}))
    (folder / "top.json").write_text(json.dumps({"includes": [{"path": "box.xml"}, {"path": "t0.json"}], "tsd": {}}))
    return folder / "top.json"


@pytest.mark.parametrize("make, files", [(mjcf_fan_out, 16), (mjcf_fan_out, 40), (tsd_fan_out, 30)],
                         ids=["mjcf-16", "mjcf-40", "tsd-30"])
def test_includes_that_fan_out_stop_at_the_file_budget_within_seconds(tmp_path, make, files):
    top = make(tmp_path, files)
    start = time.monotonic()
    with pytest.raises(RuntimeError, match=r"one load reads more than 4096 included files; stopped at `.*/[ft]\d+\.(xml|json)`"):
        load(top)
    assert time.monotonic() - start < 60


def test_a_file_included_many_times_stops_at_the_element_budget_naming_it(tmp_path):
    (tmp_path / "many.xml").write_text("<mujoco><worldbody>" + '<geom size="0.1"/>' * 2000 + "</worldbody></mujoco>")
    (tmp_path / "top.xml").write_text("<mujoco>" + '<include file="many.xml"/>' * 600 + "</mujoco>")
    with pytest.raises(RuntimeError, match=r"more than 1048576 elements with the includes written out at line: 1 in: .*many\.xml"):
        load(tmp_path / "top.xml")
