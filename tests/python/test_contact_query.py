"""Contact reports and contact queries on a box resting on a plane."""

import numpy as np
import pytest

import rararerud
from view_scenes import BOX_MASS, RESTING, TREE, load

PAIRS = np.array([[0, 1], [1, 0], [0, 2], [1, 1], [2, 2]], np.uint32)


@pytest.fixture
def rested():
    model = load(RESTING)
    data = rararerud.SceneData(model, (2,))
    model.reports.contacting_geoms = True
    model.reports.contact_forces = True
    model.step_n(data, 200)
    return model, data


def test_a_resting_box_touches_the_plane_and_not_once_lifted(rested):
    model, data = rested
    query = model.get_contact_query(data)
    # (a, a) is no contact pair, (a, b) and (b, a) agree.
    assert query.is_colliding(PAIRS).tolist() == [[True, True, False, False, False]] * 2
    assert query.num_contacts.dtype == np.uint32 and (query.num_contacts > 0).all()
    box = model.get_body("box").floatingbase
    box.set_translation(data[1], [0, 0, 1.0])
    model.step(data)
    assert query.is_colliding(PAIRS)[:, 0].tolist() == [True, False]
    assert query.num_contacts.tolist()[1] == 0
    single = model.get_contact_query(data[0])
    assert single.is_colliding(np.zeros((0, 2), np.uint32)).shape == (0,)
    assert single.num_contacts.shape == ()


def test_contacting_geoms_of_the_plane_lists_the_box(rested):
    model, data = rested
    query = model.get_contact_query(data[0])
    for key in ("floor", 0):
        found = query.contacting_geoms(key)
        assert found.dtype == np.uint32 and found.tolist() == [1]
    assert query.contacting_geoms("ball").tolist() == []


def test_the_net_contact_wrench_carries_the_weight_once_reports_are_on(rested):
    model, data = rested
    wrench = model.get_link_net_contact_forces(data)
    box = model.link_names.index("box")
    np.testing.assert_allclose(wrench[:, box, :3], [[0, 0, BOX_MASS * 9.81]] * 2, rtol=1e-3, atol=1e-3)


def test_switches_take_effect_from_the_next_step():
    model = load(RESTING)
    data = rararerud.SceneData(model)
    reports = model.reports
    assert (reports.contact_forces, reports.contacting_geoms) == (False, False)
    model.step_n(data, 100)
    query = model.get_contact_query(data)
    assert query.contacting_geoms("floor").tolist() == []
    reports.contacting_geoms = True
    assert model.reports.contacting_geoms is True
    assert query.contacting_geoms("floor").tolist() == []
    model.step(data)
    assert query.contacting_geoms("floor").tolist() == [1]
    reports.contacting_geoms = False
    model.step(data)
    assert query.contacting_geoms("floor").tolist() == []


@pytest.mark.parametrize(
    "call, error, text",
    [
        (lambda q, b: q.is_colliding(np.array([0, 1], np.uint32)), ValueError,
         "geom_pairs must be a 2D array, got shape [2]"),
        (lambda q, b: q.is_colliding(np.zeros((3, 3), np.uint32)), ValueError,
         "The last dimension of geom_pairs must be 2, got [3, 3]"),
        (lambda q, b: q.is_colliding(np.zeros((1, 2), np.int64)), TypeError, "Expected a numpy array of u32"),
        (lambda q, b: q.is_colliding([[0, 1]]), TypeError, "geom_pairs"),
        (lambda q, b: q.is_colliding(np.array([[0, 3]], np.uint32)), ValueError, "geom index out of range: 3"),
        (lambda q, b: q.is_colliding(np.zeros((4, 2), np.uint32)[::2]), TypeError, "The given array is not contiguous"),
        (lambda q, b: q.contacting_geoms("no_such"), ValueError, "unknown geom name: no_such"),
        (lambda q, b: q.contacting_geoms(3), ValueError, "geom index out of range: 3"),
        (lambda q, b: q.contacting_geoms(-1), TypeError, "geom must be a Geom object, index or name"),
        (lambda q, b: q.contacting_geoms(1.0), TypeError, "geom must be a Geom object, index or name"),
        (lambda q, b: b.contacting_geoms(0), IndexError, "This API is not supported in batched data"),
    ],
)
def test_refusals(call, error, text):
    model = load(RESTING)
    data = rararerud.SceneData(model, (2,))
    with pytest.raises(error) as raised:
        call(model.get_contact_query(data[0]), model.get_contact_query(data))
    assert text in str(raised.value)


@pytest.mark.parametrize("value", [1, 0, None, "yes"])
def test_switches_take_bools_only(value):
    model = load(RESTING)
    with pytest.raises(TypeError, match="enabled"):
        model.reports.contact_forces = value
    with pytest.raises(AttributeError, match="can't delete attribute"):
        del model.reports.contacting_geoms


def test_a_switch_waits_for_no_call_to_hold_the_model():
    model = load(TREE)
    reports = model.reports

    class Key:
        # A name lookup runs while the model is held: switching then is refused.
        def __index__(self):
            reports.contacting_geoms = True
            return 0

    with pytest.raises(BaseException, match="Already borrowed"):
        model.get_joint(Key())
    assert model.reports.contacting_geoms is False


def four_on_a_floor():
    """Four boxes on a floor, declared in an order unlike that of their places; a fixed ball far above touches
    nothing."""
    boxes = "".join(f"""
    <body name="box{i}" pos="{x} {y} 0.1">
      <freejoint/>
      <geom name="box{i}" type="box" size="0.1 0.1 0.1" mass="1"/>
    </body>""" for i, (x, y) in enumerate([(2, -1), (-2, 1), (0.5, 0.5), (-1, -2)]))
    return load(f"""
<mujoco>
  <option timestep="0.002"/>
  <worldbody>
    <geom name="floor" type="plane" size="5 5 0.1"/>{boxes}
    <body name="post" pos="3 3 1">
      <geom name="post" type="sphere" size="0.1"/>
    </body>
  </worldbody>
</mujoco>
""")


def test_contacting_geoms_of_four_touching_geometries_are_sorted():
    model = four_on_a_floor()
    model.reports.contacting_geoms = True
    data = rararerud.SceneData(model, (2,))
    model.step_n(data, 50)
    for world in (data[0], data[1]):
        query = model.get_contact_query(world)
        assert query.contacting_geoms("floor").tolist() == [1, 2, 3, 4]
        for box in ("box0", "box1", "box2", "box3"):
            assert query.contacting_geoms(box).tolist() == [0]
        assert query.contacting_geoms("post").tolist() == []
