"""A small robot for the low-level model tests: a floating base, a hinge with its
frame moved off the body's, a damped ball, a body of two joints, a fixed body and a
mocap hand."""

ROBOT = """
<mujoco>
  <compiler angle="radian"/>
  <option gravity="0 0 -9.81"/>
  <worldbody>
    <geom name="floor" type="plane" size="5 5 0.1"/>
    <body name="base" pos="0 0 1">
      <freejoint name="root"/>
      <inertial pos="0.1 0.2 0.3" mass="2" fullinertia="0.2 0.3 0.4 0.01 0.02 0.03"/>
      <geom name="torso" type="capsule" size="0.05 0.2" mass="0"/>
      <body name="upper" pos="0.3 0 0" quat="0.9238795 0 0 0.3826834">
        <joint name="hinge" type="hinge" axis="0 0 1" pos="0.1 0 0" range="-1 1" frictionloss="0.2"/>
        <geom name="upper_geom" type="sphere" size="0.05"/>
        <body name="lower" pos="0.3 0 0" quat="0.9238795 0.3826834 0 0">
          <joint name="ball" type="ball" frictionloss="0.5" range="0 0.7" damping="0.3"/>
          <geom name="lower_geom" type="box" size="0.1 0.05 0.02"/>
          <body name="pair" pos="0.2 0 0">
            <joint name="slide" type="slide" axis="1 0 0" stiffness="3" springref="0.1"/>
            <joint name="bend" type="hinge" axis="0 1 0" damping="0.7"/>
            <geom name="pair_geom" type="sphere" size="0.03"/>
            <body name="fixed" pos="0 0.1 0" quat="0.7071068 0 0.7071068 0">
              <geom name="fixed_geom" type="sphere" size="0.02"/>
            </body>
          </body>
        </body>
      </body>
    </body>
    <body name="hand" mocap="true" pos="1 2 3" quat="0.7071068 0 0 0.7071068">
      <geom name="hand_geom" type="sphere" size="0.1" contype="2" conaffinity="2"/>
    </body>
  </worldbody>
</mujoco>
"""

# Joint codes in joint order: the floating base's translation and ball joints,
# then hinge, ball, slide, hinge.
JOINT_TYPES = bytes([3, 2, 0, 2, 1, 0])

# Actuators, a tendon with only a spring, equality constraints and one sensor of
# every listed kind.
PARTS = """
<mujoco>
  <compiler angle="radian"/>
  <option gravity="0 0 -9.81"/>
  <worldbody>
    <geom name="floor" type="plane" size="5 5 0.1"/>
    <body name="arm" pos="0 0 1">
      <joint name="shoulder" type="hinge" axis="0 1 0"/>
      <geom name="arm_geom" type="capsule" size="0.05 0.2"/>
      <site name="tip" pos="0 0 -0.2" size="0.02"/>
      <body name="fore" pos="0 0 -0.4">
        <joint name="elbow" type="hinge" axis="0 1 0"/>
        <geom name="fore_geom" type="sphere" size="0.05"/>
        <site name="pad" pos="0 0 -0.05" size="0.05"/>
      </body>
    </body>
    <body name="hand" mocap="true" pos="1 0 1">
      <geom type="sphere" size="0.05" contype="0" conaffinity="0"/>
    </body>
    <body name="box" pos="1 0 0.5">
      <freejoint/>
      <geom name="box_geom" type="box" size="0.1 0.1 0.1"/>
    </body>
  </worldbody>
  <tendon>
    <fixed name="pull" stiffness="5" springlength="0.2">
      <joint joint="shoulder" coef="1"/>
      <joint joint="elbow" coef="-0.5"/>
    </fixed>
  </tendon>
  <equality>
    <joint joint1="elbow" polycoef="0.1 0 0 0 0"/>
    <weld body1="box" body2="hand"/>
    <connect body1="arm" body2="fore" anchor="0 0 -0.4"/>
  </equality>
  <actuator>
    <position name="servo" joint="shoulder" kp="20" ctrlrange="-1 1" ctrllimited="true"/>
    <motor name="puller" tendon="pull" gear="2"/>
  </actuator>
  <sensor>
    <framepos name="tip_pos" objtype="site" objname="tip"/>
    <framequat objtype="site" objname="tip" reftype="site" refname="pad"/>
    <accelerometer name="acc" site="pad"/>
    <jointvel name="elbow_vel" joint="elbow"/>
    <subtreecom name="com" body="arm"/>
    <touch name="touch" site="pad"/>
    <contact name="box_floor" geom1="box_geom" geom2="floor"/>
  </sensor>
</mujoco>
"""
