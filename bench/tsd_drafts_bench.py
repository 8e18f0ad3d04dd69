"""Scene drafts of `rararerud.tsd`: converting a 100-link world with 200 geometries and 50 sensors between its
Python drafts and its record, and attaching a 30-link robot under one of its links.

`deepcopy` is one conversion each way (the draft to its record, the record to new drafts); reassigning the world's
`hierarchy` converts the link tree alone each way. Targets: at most 10 ms for each conversion and 20 ms for the
attach. The C++ bench `tsd_drafts_bench` times the two directions apart.

Run: PYTHONPATH=build/python python3 bench/tsd_drafts_bench.py
"""

import numpy as np

import rararerud
from arrays_bench import seconds_per_call

tsd = rararerud.tsd


def chain(prefix, links, geoms_per_link):
    """A body whose links hang in a chain, each with its hinge and geometries."""
    body = tsd.Body()
    body.free = None
    parent = None
    for i in range(links):
        link = tsd.Link() if parent else body.link
        link.name = f"{prefix}link{i}"
        link.local_translation = np.array([0.0, 0.0, 0.1], np.float32)
        joint = tsd.Joint()
        joint.name = f"{prefix}joint{i}"
        link.joints = [joint]
        geoms = []
        for g in range(geoms_per_link):
            geom = tsd.Geometry()
            geom.name = f"{prefix}geom{i}_{g}"
            geom.shape = tsd.ShapeType.Box
            geom.size = [0.05, 0.05, 0.05]
            geoms.append(geom)
        link.geoms = geoms
        if parent:
            parent.children.append(link)
        parent = link
    return body


def scene_world():
    world = tsd.World()
    world.hierarchy.bodies = [chain("", 100, 2)]
    sensors = []
    for i in range(50):
        sensor = tsd.JointSensor()
        sensor.name = f"sensor{i}"
        sensor.joint = f"joint{i}"
        sensors.append(sensor)
    world.sensors.joint = sensors
    return world


def robot_world():
    world = tsd.World()
    world.hierarchy.bodies = [chain("arm_", 30, 1)]
    return world


def main():
    world = scene_world()
    robot = robot_world()
    copy = seconds_per_call(world.deepcopy, repeat=30)

    def reassign():
        world.hierarchy = world.hierarchy

    tree = seconds_per_call(reassign, repeat=30)

    def attach():
        world.deepcopy().attach(robot, self_link_name="link50")

    attach_time = seconds_per_call(attach, repeat=30) - copy
    print("100 links, 200 geometries, 50 sensors")
    print(f"  deepcopy (to record and back)      {copy * 1e3:8.2f} ms  (target 2 x 10 ms)")
    print(f"  hierarchy reassigned (link tree)   {tree * 1e3:8.2f} ms")
    print(f"  attach of a 30-link robot          {attach_time * 1e3:8.2f} ms  (target 20 ms)")


if __name__ == "__main__":
    main()
