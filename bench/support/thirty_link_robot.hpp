/*
 * Writes the URDF text of a serial chain in one pass: a base link l0 with inertia only, then each
 * further link together with the revolute joint that hangs it on the link before. The string is
 * built afresh on each call and no state is kept.
 */
#pragma once

// The 30-link serial robot of the compile and render-asset benchmarks, each
// link drawn as a coloured capsule and a box.

#include <fmt/format.h>

#include <string>

namespace bench {

// Counts the jointed links; with the base l0 the robot has 31 links and 30 joints.
inline constexpr int kThirtyLinks = 30;

inline std::string thirty_link_urdf() {
    std::string out = R"(<robot name="snake"><material name="blue"><color rgba="0.1 0.2 0.8 1"/></material><link name="l0"><inertial><mass value="1"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial></link>)";
    for (int i = 1; i <= kThirtyLinks; ++i) {
        // Link i and joint i share a number and l(i-1) is the parent. Odd joints turn about x and
        // even ones about y, so j1 and j2 bend in different planes.
        out += fmt::format(
            R"(<link name="l{0}"><inertial><origin xyz="0 0 0.1"/><mass value="0.5"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial>)"
            R"(<visual><origin xyz="0 0 0.1"/><geometry><capsule radius="0.03" length="0.15"/></geometry><material name="blue"/></visual>)"
            R"(<visual><origin xyz="0.04 0 0.1"/><geometry><box size="0.02 0.04 0.06"/></geometry></visual>)"
            R"(<collision><origin xyz="0 0 0.1"/><geometry><capsule radius="0.03" length="0.15"/></geometry></collision>)"
            R"(<collision><origin xyz="0.04 0 0.1"/><geometry><box size="0.02 0.04 0.06"/></geometry></collision></link>)"
            R"(<joint name="j{0}" type="revolute"><parent link="l{1}"/><child link="l{0}"/><origin xyz="0 0 0.2"/>)"
            R"(<axis xyz="{2}"/><limit lower="-1" upper="1" effort="5" velocity="2"/></joint>)",
            i, i - 1, i % 2 == 0 ? "0 1 0" : "1 0 0");
    }
    return out + "</robot>";
}

}  // namespace bench
