#pragma once

// The 30-link URDF arm of the scene-file benchmarks: inertia, a collision
// capsule and a painted visual mesh per link, the meshes named through the
// package "arm" (meshes/l0.stl to meshes/l3.stl).

#include <fmt/format.h>

#include <string>

namespace bench {

inline constexpr int kArmLinks = 30;
inline constexpr int kArmMeshes = 4;

inline std::string thirty_link_arm() {
    std::string urdf = R"(<robot name="arm"><material name="paint"><color rgba="0.8 0.2 0.2 1"/></material>)";
    for (int i = 0; i < kArmLinks; ++i) {
        urdf += fmt::format(R"(<link name="l{0}"><inertial><origin xyz="0 0 0.1" rpy="0 0.1 0"/><mass value="1.5"/>
            <inertia ixx="0.02" ixy="0.001" ixz="0" iyy="0.02" iyz="0.002" izz="0.01"/></inertial>
          <collision><origin xyz="0 0 0.1"/><geometry><capsule radius="0.04" length="0.2"/></geometry></collision>
          <visual><geometry><mesh filename="package://arm/meshes/l{1}.stl" scale="1 1 1"/></geometry><material name="paint"/></visual></link>)",
                            i, i % kArmMeshes);
        if (i > 0) {
            urdf += fmt::format(R"(<joint name="j{0}" type="revolute"><parent link="l{1}"/><child link="l{0}"/>
              <origin xyz="0 0 0.2" rpy="0 0 0.3"/><axis xyz="0 1 0"/><limit lower="-2" upper="2" effort="50" velocity="0"/>
              <dynamics damping="0.1" friction="0.01"/></joint>)",
                                i, i - 1);
        }
    }
    return urdf + "</robot>";
}

}  // namespace bench
