"""Element views on the demo robot: time per call of one getter and one setter of each view on 1 and 4,096 worlds,
the share of one batched step per call at 4,096 worlds, and the bytes tracemalloc sees per call (the result array
included; a getter's result is its only allocation).

Targets: at most 3 µs of binding cost per call on one world; at most 2 % of one batched step per call at 4,096 worlds.

Run: PYTHONPATH=build/python python3 bench/views_bench.py
"""


import numpy as np

import rararerud
from arrays_bench import SCENE, bytes_per_call, seconds_per_call

# The demo robot has no mocap body: a mocap hand welded to a free box.
MOCAP = """
<mujoco>
  <option timestep="0.002"/>
  <worldbody>
    <geom type="plane" size="5 5 0.1"/>
    <body name="hand" mocap="true" pos="0 0 1">
      <geom type="sphere" size="0.05" contype="0" conaffinity="0"/>
    </body>
    <body name="box" pos="0 0 1">
      <freejoint/>
      <geom type="box" size="0.1 0.1 0.1" mass="1"/>
    </body>
  </worldbody>
  <equality>
    <weld body1="hand" body2="box"/>
  </equality>
</mujoco>
"""


def calls(model, data, worlds):
    joint = model.joints[0]
    body = next(b for b in model.bodies if b.num_joints > 0)
    actuator = model.actuators[0]
    base = model.floating_bases[0]
    query = model.get_contact_query(data)
    pairs = np.array([[0, 1]], np.uint32)
    pos = np.zeros((worlds, joint.num_dof_pos), np.float32)
    vel = np.zeros((worlds, body.num_joint_dof_vel), np.float32)
    ctrl = np.zeros(worlds, np.float32)
    translation = np.tile(np.asarray(base.get_translation(data), np.float32).reshape(-1, 3)[:1], (worlds, 1))
    out = np.empty((worlds, body.num_joint_dof_pos), np.float32)
    return {
        "Joint.get_dof_pos": lambda: joint.get_dof_pos(data),
        "Joint.set_dof_pos": lambda: joint.set_dof_pos(data, pos),
        "FloatingBase.get_dof_pos": lambda: base.get_dof_pos(data),
        "FloatingBase.set_translation": lambda: base.set_translation(data, translation),
        "Body.get_joint_dof_pos(out)": lambda: body.get_joint_dof_pos(data, out=out if worlds > 1 else out[0]),
        "Body.set_dof_vel": lambda: body.set_dof_vel(data, vel, include_floatingbase=False),
        "Actuator.get_ctrl": lambda: actuator.get_ctrl(data),
        "Actuator.set_ctrl": lambda: actuator.set_ctrl(data, ctrl if worlds > 1 else 0.0),
        "ContactQuery.num_contacts": lambda: query.num_contacts,
        "ContactQuery.is_colliding": lambda: query.is_colliding(pairs),
    }


def mocap_calls(model, data, worlds):
    hand = model.get_body("hand")
    pose = np.tile(np.array([0.3, 0, 1, 0, 0, 0, 1], np.float32), (worlds, 1))
    return {
        "Body.get_pose (mocap body)": lambda: hand.get_pose(data),
        "Mocap.set_pose": lambda: hand.mocap.set_pose(data, pose if worlds > 1 else pose[0]),
    }


def report(model, make_calls, prepare):
    for worlds in (1, 4096):
        data = rararerud.SceneData(model, (worlds,)) if worlds > 1 else rararerud.SceneData(model)
        prepare(model, data)
        model.step_n(data, 5)
        step = seconds_per_call(lambda: model.step(data), repeat=20)
        print(f"{worlds} world(s): one step {step * 1e6:.1f} µs")
        for name, call in make_calls(model, data, worlds).items():
            t = seconds_per_call(call, repeat=200)
            share = f"{100 * t / step:6.2f} % of a step" if worlds > 1 else ""
            print(f"  {name:32s} {t * 1e6:9.2f} µs {share}  {bytes_per_call(call):8d} B")


def main():
    print("demo robot")
    report(rararerud._load_model_from_mjcf_urdf_file(str(SCENE)), calls, lambda model, data: model.keyframes[0].apply(data))
    print("mocap hand welded to a box on a plane")
    report(rararerud.load_mjcf_str(MOCAP), mocap_calls, lambda model, data: None)


if __name__ == "__main__":
    main()
