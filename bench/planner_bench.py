"""Motion planning from Python on the cluttered table (tests/python/scenes/cluttered_table.xml).

20 fixed start/goal pairs with seed 42: each start reaches among the boxes under the shelf, each goal above the shelf,
so that no straight motion joins them. Reports the median and 90th-percentile time of `MotionPlanner.plan` for joint
goals and for Cartesian goals (the goal's end-effector position, 1 mm), beside the planner's own `total_sec`, so that
the binding's share shows; and the time of one `is_collision_free` call. Everything runs on the calling thread.

Run from the repository root after building:
    PYTHONPATH=build/python /usr/bin/python3 bench/planner_bench.py
"""

import statistics
import sys
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "python"))

from planner_scenes import Arm, under_and_over_shelf_pairs  # noqa: E402
from rararerud.planner import CartesianGoal, JointGoal, MotionPlanRequest, PointPositionGoal  # noqa: E402

PAIRS = 20


def percentile(values, q):
    return float(np.percentile(values, q))


def run(arm, requests):
    wall, inside, failed = [], [], 0
    for start, request in requests:
        arm.put(start)
        begin = time.perf_counter()
        result = arm.planner.plan(arm.data, request)
        wall.append(time.perf_counter() - begin)
        inside.append(result.timings.total_sec)
        failed += not result.success
    return wall, inside, failed


def main():
    arm = Arm(seed=42)
    pairs = under_and_over_shelf_pairs(arm, PAIRS)
    joint = [(start, MotionPlanRequest(JointGoal(goal))) for start, goal in pairs]
    cartesian = [(start, MotionPlanRequest(CartesianGoal(PointPositionGoal(arm.end_effector(goal)[:3], 1e-3))))
                 for start, goal in pairs]
    for name, requests in (("joint goals", joint), ("Cartesian goals", cartesian)):
        run(arm, requests[:2])
        wall, inside, failed = run(arm, requests)
        print(f"{name:16s} median {statistics.median(wall) * 1e3:7.2f} ms  p90 {percentile(wall, 90) * 1e3:7.2f} ms"
              f"  (planner's total_sec median {statistics.median(inside) * 1e3:7.2f} ms)  failed {failed}/{PAIRS}")
    configurations = [q for pair in pairs for q in pair]
    arm.put(configurations[0])
    rounds = 50
    begin = time.perf_counter()
    for _ in range(rounds):
        for q in configurations:
            arm.planner.is_collision_free(arm.data, q)
    per_check = (time.perf_counter() - begin) / (rounds * len(configurations))
    print(f"is_collision_free {per_check * 1e6:7.2f} us per call")


if __name__ == "__main__":
    main()
