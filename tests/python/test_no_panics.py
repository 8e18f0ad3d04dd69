"""A wrong name, index or type given to any public function, method, constructor or property is an ordinary
Python exception, never `PanicException`, which a plain `except Exception` does not catch."""

import inspect
import warnings

import numpy as np
import pytest

import rararerud
from rararerud import DisjointIndices, SceneData, coacd, ik, low, osc, planner, tsd

SCENE = """
<mujoco>
  <asset><hfield name="ground" nrow="2" ncol="3" size="1 1 0.5 0.1" elevation="0 1 2 3 4 5"/></asset>
  <worldbody>
    <geom name="floor" type="hfield" hfield="ground" pos="0 0 -1"/>
    <camera name="eye" pos="0 -2 1" xyaxes="1 0 0 0 0 1"/>
    <body name="torso" pos="0 0 1">
      <freejoint/>
      <geom name="chest" type="box" size="0.2 0.1 0.05"/>
      <site name="heart"/>
    </body>
    <body name="arm" pos="0 2 1">
      <joint name="shoulder" axis="0 1 0" range="-60 60" limited="true"/>
      <geom name="bone" type="capsule" size="0.04 0.1"/>
      <body name="hand" pos="0.2 0 0">
        <joint name="wrist" axis="0 0 1"/>
        <geom type="sphere" size="0.05"/>
        <site name="tip" pos="0.05 0 0"/>
      </body>
    </body>
    <body name="target" mocap="true" pos="1 1 1"><geom type="sphere" size="0.02" contype="0" conaffinity="0"/></body>
  </worldbody>
  <actuator>
    <motor name="push" joint="shoulder"/>
    <position name="servo" joint="wrist" kp="20"/>
  </actuator>
  <sensor><framepos name="where" objtype="site" objname="tip"/></sensor>
  <keyframe><key name="rest" qpos="0 0 1 1 0 0 0 0.1 0.2"/></keyframe>
</mujoco>
"""

# Each parameter in turn takes each of these while the others take a value that works.
LARGE, LARGE_LIST = 1 << 20, [1 << 20]
WRONG = ["nope", -1, LARGE, 1.5, None, object(), LARGE_LIST, np.zeros(3, np.float16), np.zeros((2, 2, 2, 2), np.float32)]
# Counts and sizes that a large int makes a long or huge call of, not a wrong one.
COUNTS = {"n", "shape", "num_threads", "sample_count", "batch", "max_iter", "max_iterations", "max_goal_attempts",
          "max_end_effector_waypoints"}
# Process-wide or slow work that a wrong argument is not about: the pool is built once per process, and the
# bakers have their own tests. The render submodule, whose calls start a renderer, is left to its own tests.
SKIPPED = {"init_thread_pool", "_run_gs_ibl_baker", "_bake_ibl_map"}


class World:
    """A model with every kind of element, two worlds of it and the objects made from them."""

    def __init__(self):
        self.model = rararerud.load_mjcf_str(SCENE)
        self.data = SceneData(self.model, (2,))
        self.data.reset(self.model, forward_kinematic=True)
        self.model.step(self.data)
        self.chain = ik.IkChain(self.model, "hand")
        self.planner = planner.MotionPlanner(self.chain)
        goal = planner.JointGoal(np.array([0.3, 0.2], np.float32))
        self.plan = self.planner.plan(self.data[0], planner.MotionPlanRequest(goal))

    def working(self):
        """A value that works for each parameter name the walk meets."""
        m, d = self.model, self.data
        return {"data": d, "model": m, "chain": self.chain, "n": 1, "indices": [0], "names": ["where"],
                "world": 0, "id": "where", "name": "eye", "key": 0, "arg": 0, "index": 0, "row": 0, "col": 0,
                "shape": (2,), "dof_pos": m.compute_init_dof_pos(), "pos": m.compute_init_dof_pos(),
                "mjcf": SCENE, "string": SCENE, "format": "mjcf", "path": "nope.xml", "end_link": "hand",
                "link": m.get_link("hand"), "terrain": m.get_geom("floor"), "frame": m.get_link("torso"),
                "request": planner.MotionPlanRequest(planner.JointGoal(np.zeros(2, np.float32))),
                "goal": planner.JointGoal(np.zeros(2, np.float32)), "q": np.zeros(2, np.float32),
                "target": np.array([0.5, 0, 1, 0, 0, 0, 1], np.float32), "ray": low.Ray([0, 0, 2], [0, 0, -1])}

    def objects(self):
        """Every instance whose methods and properties the walk calls."""
        m, d = self.model, self.data
        views = [*m.joints, *m.bodies, *m.links, *m.geoms, *m.sites, *m.actuators, *m.floating_bases,
                 *m.keyframes, *m.cameras, m.cameras, m.get_hfield(0), m.low, m.options, m.reports,
                 m.get_contact_query(d[0]), m.get_body("target").mocap]
        return [m, d, d[0], d[DisjointIndices([1, 0])], d.low, *views, self.chain, ik.DlsSolver(), ik.GaussNewtonSolver(),
                osc.OscSolver(), self.planner, self.plan, self.plan.trajectory, self.plan.diagnostics,
                DisjointIndices([0]),
                rararerud.TerrainScanner(m.get_geom("floor"), m.get_link("torso"), [[0.0, 0.0]]),
                *drafts()]


def drafts():
    """A default draft of every scene-descriptor class that has one."""
    made = []
    for name in dir(tsd):
        kind = getattr(tsd, name)
        if isinstance(kind, type) and not name.startswith("_"):
            try:
                made.append(kind())
            except TypeError:
                pass
    return made


def parameters(function):
    """The parameter names of `function` without self, or None when it has no signature to read."""
    try:
        signature = inspect.signature(function)
    except (TypeError, ValueError):
        return None
    return [p.name for p in signature.parameters.values() if p.name != "self"]


def calls(function, working):
    """Argument lists that give one parameter at a time a wrong value and every other a working one."""
    names = parameters(function)
    if names is None:
        return [[w] for w in WRONG]
    if not names:
        return [[w] for w in WRONG[:2]]
    found = []
    for i, name in enumerate(names):
        for wrong in WRONG:
            if name in COUNTS and (wrong is LARGE or wrong is LARGE_LIST):
                continue
            found.append([working.get(other) for other in names[:i]] + [wrong]
                         + [working.get(other) for other in names[i + 1:]])
    return found


class Walk:
    def __init__(self):
        self.panics = []
        self.seen = []

    def call(self, label, function, args):
        try:
            function(*args)
        except rararerud.PanicException as panic:
            self.panics.append(f"{label}({', '.join(map(short, args))}): {panic}")
        except Exception as error:
            self.seen.append((label, type(error), str(error)))

    def function(self, label, function, working):
        if label.rsplit(".", 1)[-1] in SKIPPED:
            return
        for args in calls(function, working):
            self.call(label, function, args)

    def instance(self, obj, working):
        kind = type(obj)
        for name in dir(kind):
            if name.startswith("_") and name not in ("__getitem__", "__setitem__", "__call__"):
                continue
            label = f"{kind.__name__}.{name}"
            attribute = inspect.getattr_static(kind, name)
            if isinstance(attribute, property):
                if attribute.fset is not None:
                    for wrong in WRONG:
                        self.call(label + " =", lambda v, n=name: setattr(obj, n, v), [wrong])
                continue
            bound = getattr(obj, name, None)
            if callable(bound) and not isinstance(bound, type):
                self.function(label, bound, working)


def short(value):
    text = repr(value)
    return text if len(text) < 40 else text[:37] + "..."


def public_functions_and_classes():
    for module in (rararerud, low, ik, osc, planner, coacd, tsd):
        for name in dir(module):
            value = getattr(module, name)
            if name.startswith("__") or inspect.ismodule(value):
                continue
            if isinstance(value, type) and issubclass(value, BaseException):
                continue
            if callable(value):
                yield f"{module.__name__}.{name}", value


@pytest.fixture(scope="module")
def walk():
    world = World()
    working = world.working()
    walked = Walk()
    with warnings.catch_warnings():
        # NumPy's notice that a draft's unsigned field wraps -1 is not what this walk looks for.
        warnings.simplefilter("ignore", DeprecationWarning)
        for label, function in public_functions_and_classes():
            walked.function(label, function, working)
        for obj in world.objects():
            walked.instance(obj, working)
    return walked


def test_no_wrong_argument_reaches_a_panic(walk):
    assert walk.panics == []


@pytest.mark.parametrize("label, error, text", [
    ("SceneModel.get_sensor_value", RuntimeError, "sensor 'nope' not found"),
    ("SceneModel.get_sensor_values", TypeError, None),
    ("SceneModel.get_body", RuntimeError, "Invalid argument type: <class 'float'>"),
    ("SceneData.__getitem__", IndexError, "world index out of range"),
    ("HField.get", IndexError, "Index out of bounds: row 1048576, col 0, but nrow 2, ncol 3"),
    ("SceneModel.get_link_poses", ValueError, "link index 1048576 is out of range (num_links = 4)"),
], ids=["sensor", "sensors", "body", "world", "hfield", "link"])
def test_the_walk_reaches_the_checks_behind_the_working_arguments(walk, label, error, text):
    """The other arguments worked, so the wrong one met the call's own check, not the first conversion."""
    assert any(seen == label and kind is error and (text is None or message == text)
               for seen, kind, message in walk.seen), [s for s in walk.seen if s[0] == label]
