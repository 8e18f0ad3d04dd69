"""Small MJCF scenes for the element view tests."""

import rararerud

# A point-like arm on a hinge about y with no gravity, driven by a servo:
# I = m l² + armature about the hinge, so the closed loop rings at √(kp / I).
SERVO_MASS, SERVO_ARM = 1.0, 0.5
SERVO_KP, SERVO_KV = 20.0, 0.0
SERVO = f"""
<mujoco>
  <compiler angle="radian"/>
  <option timestep="0.0005" gravity="0 0 0"/>
  <worldbody>
    <body name="arm">
      <joint name="hinge" type="hinge" axis="0 1 0" range="-1.57 1.57"/>
      <geom type="sphere" size="0.01" pos="0 0 -{SERVO_ARM}" mass="{SERVO_MASS}" contype="0" conaffinity="0"/>
    </body>
  </worldbody>
  <actuator>
    <position name="servo" joint="hinge" kp="{SERVO_KP}"/>
  </actuator>
</mujoco>
"""

# A floating torso carrying a hinge and a ball joint.
TREE = """
<mujoco>
  <compiler angle="radian"/>
  <option gravity="0 0 0"/>
  <worldbody>
    <body name="torso" pos="0 0 1">
      <freejoint name="root"/>
      <geom type="box" size="0.1 0.1 0.1" contype="0" conaffinity="0"/>
      <body name="upper" pos="0.2 0 0">
        <joint name="rev" type="hinge" axis="0 0 1"/>
        <geom type="sphere" size="0.05" contype="0" conaffinity="0"/>
        <body name="lower" pos="0.2 0 0">
          <joint name="ball" type="ball"/>
          <geom type="sphere" size="0.05" contype="0" conaffinity="0"/>
          <body name="tip" pos="0.2 0 0">
            <geom type="sphere" size="0.02" contype="0" conaffinity="0"/>
          </body>
        </body>
      </body>
    </body>
    <body name="arm" pos="0 2 1">
      <joint name="rev2" type="hinge" axis="0 0 1"/>
      <geom type="sphere" size="0.05" contype="0" conaffinity="0"/>
      <body name="fore" pos="0.2 0 0">
        <joint name="ball2" type="ball"/>
        <geom type="sphere" size="0.05" contype="0" conaffinity="0"/>
        <body name="hand" pos="0.2 0 0">
          <geom type="sphere" size="0.02" contype="0" conaffinity="0"/>
        </body>
      </body>
    </body>
  </worldbody>
</mujoco>
"""


def load(mjcf):
    return rararerud.load_mjcf_str(mjcf)

# A lone free sphere without gravity: its inertia is the same about every
# axis, so a spin keeps its axis.
SPINNER = """
<mujoco>
  <option gravity="0 0 0" timestep="0.001"/>
  <worldbody>
    <body name="ball" pos="0 0 1">
      <freejoint name="base"/>
      <geom type="sphere" size="0.1" mass="1" contype="0" conaffinity="0"/>
    </body>
  </worldbody>
</mujoco>
"""

# A mocap hand welded to a free box, without gravity.
MOCAP = """
<mujoco>
  <option gravity="0 0 0" timestep="0.002"/>
  <worldbody>
    <body name="hand" mocap="true" pos="0 0 1">
      <geom type="sphere" size="0.05" contype="0" conaffinity="0"/>
    </body>
    <body name="box" pos="0 0 1">
      <freejoint/>
      <geom type="box" size="0.1 0.1 0.1" mass="1" contype="0" conaffinity="0"/>
    </body>
  </worldbody>
  <equality>
    <weld body1="hand" body2="box"/>
  </equality>
</mujoco>
"""

# One actuator of each kind on one hinge arm of I = m l² = 0.25, without gravity.
KINDS = """
<mujoco>
  <compiler angle="radian"/>
  <option timestep="0.0005" gravity="0 0 0"/>
  <worldbody>
    <body name="arm">
      <joint name="hinge" type="hinge" axis="0 1 0"/>
      <geom type="sphere" size="0.01" pos="0 0 -0.5" mass="1"/>
    </body>
  </worldbody>
  <actuator>
    <general name="gen" joint="hinge" gainprm="3" biasprm="0.5 -2 -0.25" biastype="affine" ctrlrange="-1 1"
             ctrllimited="true"/>
    <motor name="mot" joint="hinge"/>
    <position name="pos" joint="hinge" kp="20" kv="0.5"/>
    <velocity name="vel" joint="hinge" kv="1"/>
    <adhesion name="adh" body="arm" gain="1"/>
    <position name="ratio" joint="hinge" kp="20" dampratio="0.7"/>
  </actuator>
</mujoco>
"""

# A 2 kg box resting on a plane, and a ball beside it in the air.
RESTING = """
<mujoco>
  <option timestep="0.002"/>
  <worldbody>
    <geom name="floor" type="plane" size="5 5 0.1"/>
    <body name="box" pos="0 0 0.1">
      <freejoint/>
      <geom name="box" type="box" size="0.1 0.1 0.1" mass="2"/>
    </body>
    <body name="ball" pos="1 0 1">
      <geom name="ball" type="sphere" size="0.1"/>
    </body>
  </worldbody>
</mujoco>
"""
BOX_MASS = 2.0

# One element of every kind the batched getters and setters reach: a floating
# torso with a hinged leg, a fixed arm of hinge, hinge and slide joints ending
# in a site (an IK chain), one actuator of the position, velocity and general
# kinds, geometries of the five sized shapes and a mocap body; no gravity and
# no contacts, so a step changes only what a setter wrote.
EVERY_KIND = """
<mujoco>
  <compiler angle="radian"/>
  <option timestep="0.002" gravity="0 0 0"/>
  <worldbody>
    <body name="torso" pos="0 0 1">
      <freejoint name="root"/>
      <geom name="chest" type="box" size="0.2 0.1 0.05" mass="2" contype="0" conaffinity="0"/>
      <body name="leg" pos="0.3 0 0">
        <joint name="knee" type="hinge" axis="0 1 0"/>
        <geom name="shin" type="capsule" size="0.04 0.1" mass="0.5" contype="0" conaffinity="0"/>
      </body>
    </body>
    <body name="upper" pos="0 2 1">
      <joint name="shoulder" type="hinge" axis="0 0 1"/>
      <geom name="ball" type="sphere" size="0.05" pos="0.1 0 0" mass="1" contype="0" conaffinity="0"/>
      <body name="fore" pos="0.3 0 0">
        <joint name="elbow" type="hinge" axis="0 1 0"/>
        <geom name="can" type="cylinder" size="0.04 0.1" pos="0.1 0 0" mass="0.5" contype="0" conaffinity="0"/>
        <body name="hand" pos="0.3 0 0">
          <joint name="wrist" type="slide" axis="1 0 0"/>
          <geom name="egg" type="ellipsoid" size="0.05 0.04 0.03" mass="0.2" contype="0" conaffinity="0"/>
          <site name="tip" pos="0.05 0 0"/>
        </body>
      </body>
    </body>
    <body name="target" mocap="true" pos="1 1 1">
      <geom type="sphere" size="0.02" contype="0" conaffinity="0"/>
    </body>
  </worldbody>
  <actuator>
    <position name="servo" joint="shoulder" kp="20" kv="1"/>
    <velocity name="spin" joint="elbow" kv="2"/>
    <general name="spring" joint="wrist" gainprm="1" biasprm="0 -3 -0.5" biastype="affine"/>
  </actuator>
</mujoco>
"""
