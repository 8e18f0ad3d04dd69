"""The planner's scenes: a seven-joint arm beside a table of a dozen boxes under a shelf, and a ball probe on three
sliders beside a box closed on all six sides.

The arm's boxes carry a 3 cm contact margin for planning: a motion is checked at samples 0.05 apart in joint space, and
a point of the arm moves less than twice the margin between two samples. `truth` is the same scene without margins.
"""

import pathlib

import numpy as np

import rararerud
from rararerud import SceneData
from rararerud.ik import IkChain
from rararerud.planner import MotionPlanner

SCENES = pathlib.Path(__file__).resolve().parent / "scenes"
CLUTTER_TEXT = (SCENES / "cluttered_table.xml").read_text()
CLOSED_BOX_TEXT = (SCENES / "closed_box.xml").read_text()

#: The arm's joint limits, as the scene gives them.
LOWER = np.array([-2.9, -1.8, -2.9, -2.9, -2.9, -1.9, -2.9], dtype=np.float32)
UPPER = np.array([2.9, 1.8, 2.9, 0.0, 2.9, 1.9, 2.9], dtype=np.float32)
#: Where start configurations are drawn from: the arm bent forward over the table.
DRAW_LOWER = np.array([-1.2, 0.3, -1.5, -2.6, -1.5, -1.8, -1.0], dtype=np.float32)
DRAW_UPPER = np.array([1.2, 1.8, 1.5, 0.0, 1.5, 1.8, 1.0], dtype=np.float32)


class PlannedWorld:
    """One world of a scene with the chain to `end_link` and a planner for it."""

    def __init__(self, text, end_link, **planner_args):
        self.model = rararerud.load_mjcf_str(text)
        self.chain = IkChain(self.model, end_link)
        self.data = SceneData(self.model)
        self.planner = MotionPlanner(self.chain, **planner_args)
        self.rest = np.array(self.data.dof_pos)

    def put(self, q):
        """Moves the chain to `q` (its coordinates come first, the free cup's after them)."""
        row = self.rest.copy()
        row[: len(q)] = q
        self.data.set_dof_pos(row, self.model)
        self.model.forward_kinematic(self.data)
        return self.data

    def free(self, q):
        return self.planner.is_collision_free(self.data, q)


class Arm(PlannedWorld):
    """The arm scene, with its contact margins or without (`margin=False`)."""

    def __init__(self, margin=True, **planner_args):
        text = CLUTTER_TEXT if margin else CLUTTER_TEXT.replace('margin="0.03"', 'margin="0"')
        super().__init__(text, "l7", **planner_args)

    def end_effector(self, q):
        self.put(q)
        return self.chain.get_end_effector_pose(self.data)


def under_and_over_shelf_pairs(arm, count, seed=5):
    """`count` collision-free (start, goal) pairs: the start reaching among the boxes under the shelf, the goal
    above the shelf, so that no straight motion joins them."""
    rng = np.random.default_rng(seed)
    under, over = [], []
    while len(under) < count or len(over) < count:
        q = rng.uniform(DRAW_LOWER, DRAW_UPPER).astype(np.float32)
        x, y, z = arm.end_effector(q)[:3]
        if not arm.free(q):
            continue
        if 0.3 < x < 0.7 and abs(y) < 0.4 and z < 0.3 and len(under) < count:
            under.append(q)
        elif 0.35 < x < 0.65 and abs(y) < 0.35 and z > 0.58 and len(over) < count:
            over.append(q)
    return list(zip(under, over))


class Probe(PlannedWorld):
    """The probe scene: the probe's coordinates are its position."""

    def __init__(self, **planner_args):
        super().__init__(CLOSED_BOX_TEXT, "pz", **planner_args)
