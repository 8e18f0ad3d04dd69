#pragma once

// The 30-link serial robot of the compile, render-asset and spawn
// benchmarks: capsule and box colliders on every link, drawn as a coloured
// capsule and box unless the compile benchmark asks for colliders alone.

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/loader.hpp>

#include <fmt/format.h>

#include <cstdint>
#include <span>
#include <string>

namespace bench {

inline constexpr int kThirtyLinks = 30;

inline constexpr const char* kVisuals =
    R"(<visual><origin xyz="0 0 0.1"/><geometry><capsule radius="0.03" length="0.15"/></geometry><material name="blue"/></visual>)"
    R"(<visual><origin xyz="0.04 0 0.1"/><geometry><box size="0.02 0.04 0.06"/></geometry></visual>)";

inline std::string thirty_link_urdf(bool with_visuals = true) {
    std::string out = with_visuals ? R"(<robot name="snake"><material name="blue"><color rgba="0.1 0.2 0.8 1"/></material>)"
                                   : R"(<robot name="snake">)";
    out += R"(<link name="l0"><inertial><mass value="1"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial></link>)";
    for (int i = 1; i <= kThirtyLinks; ++i) {
        out += fmt::format(
            R"(<link name="l{0}"><inertial><origin xyz="0 0 0.1"/><mass value="0.5"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial>)"
            R"({3})"
            R"(<collision><origin xyz="0 0 0.1"/><geometry><capsule radius="0.03" length="0.15"/></geometry></collision>)"
            R"(<collision><origin xyz="0.04 0 0.1"/><geometry><box size="0.02 0.04 0.06"/></geometry></collision></link>)"
            R"(<joint name="j{0}" type="revolute"><parent link="l{1}"/><child link="l{0}"/><origin xyz="0 0 0.2"/>)"
            R"(<axis xyz="{2}"/><limit lower="-1" upper="1" effort="5" velocity="2"/></joint>)",
            i, i - 1, i % 2 == 0 ? "0 1 0" : "1 0 0", with_visuals ? kVisuals : "");
    }
    return out + "</robot>";
}

/// The robot with its visuals, compiled.
inline rararerud_core::model::Model thirty_link_model() {
    const std::string text = thirty_link_urdf();
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return rararerud::compiler::compile_tsd(
        rararerud::loader::TsdLoaderFromBuf{std::nullopt, bytes, rararerud::loader::SceneFormat::Urdf}.try_load(),
        rararerud::asset::Loader{});
}

}  // namespace bench
