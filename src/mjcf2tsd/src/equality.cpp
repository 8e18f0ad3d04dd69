/*
 * Compiles the connect, joint and weld equality constraints into one set. Connects and welds come
 * in two forms, a body with an optional second body or a pair of sites, and a mix of the two is an
 * error that names the element. Softness comes from solref and solimp through the force helpers,
 * and an element without an active attribute is active.
 */
#include "mjcf2tsd/equality.hpp"

#include "mjcf2tsd/force.hpp"
#include "mjcf2tsd/located.hpp"

#include <common_compiler/error.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace mjcf2tsd {
namespace {

namespace eq = tarquen_scene_descriptor::constraint;
using common_compiler::LoadError;

// Works for any element with solref and solimp; numbers that are left out take the defaults in
// force.
template <class Element>
tarquen_scene_descriptor::force::ImpedanceSpring spring(const Element& element) {
    return force::impedance_model(force::to_list(element.solref), force::to_list(element.solimp));
}

Eigen::Vector3f point(const std::optional<std::array<float, 3>>& values) {
    if (!values) return Eigen::Vector3f::Zero();
    return {(*values)[0], (*values)[1], (*values)[2]};
}

// Keeps "not given" apart from the origin, which point() would return for both.
std::optional<Eigen::Vector3f> optional_point(const std::optional<std::array<float, 3>>& values) {
    if (!values) return std::nullopt;
    return point(values);
}

eq::EqualityConnect compile_connect(const mjcf::EqualityConnect& connect) {
    eq::EqualityConnect out{connect.name, connect.active.value_or(true), spring(connect), {}};
    // The body form needs body1 and anchor, while body2 may be absent. A body1 without an anchor,
    // or a body1 next to a site, falls through to the error.
    if (connect.body1 && connect.anchor && !connect.site1 && !connect.site2) {
        out.connect_type.value = eq::ConnectConstraintType::LinkAnchor{*connect.body1, connect.body2, point(connect.anchor)};
    } else if (!connect.body1 && !connect.anchor && connect.site1 && connect.site2) {
        out.connect_type.value = eq::ConnectConstraintType::SitePair{*connect.site1, *connect.site2};
    } else {
        throw LoadError::compile(fmt::format("invalid configuration for equality connect: {}", connect.info));
    }
    return out;
}

eq::EqualityJoint compile_joint_coupling(const mjcf::EqualityJoint& joint) {
    // The default polynomial has only a linear term of 1. A shorter polycoef overwrites from the
    // front, so {0.5} gives {0.5, 1, 0, 0, 0}; numbers after the fifth are dropped.
    std::array<float, 5> coefficients{0.0F, 1.0F, 0.0F, 0.0F, 0.0F};
    if (joint.polycoef) {
        std::copy_n(joint.polycoef->begin(), std::min<std::size_t>(joint.polycoef->size(), 5), coefficients.begin());
    }
    return {joint.name, joint.active.value_or(true), spring(joint), joint.joint1, joint.joint2, coefficients};
}

eq::EqualityWeld compile_weld(const mjcf::EqualityWeld& weld) {
    eq::EqualityWeld out{weld.name, weld.active.value_or(true), spring(weld), {}};
    const float torque_scale = weld.torquescale.value_or(1.0F);
    std::optional<std::array<float, 7>> relative_pose;
    // An all-zero quaternion means "no relative pose given".
    if (weld.relpose && std::any_of(weld.relpose->begin() + 3, weld.relpose->end(), [](float v) { return v != 0.0F; })) {
        relative_pose = *weld.relpose;
    }
    // The anchor is optional for a weld, unlike for a connect. Anchor and relative pose are passed
    // on only in the body form.
    if (!weld.body1 && weld.site1 && weld.site2) {
        out.weld_type.value = eq::WeldConstraintType::SitePair{*weld.site1, *weld.site2, torque_scale};
    } else if (weld.body1 && !weld.site1 && !weld.site2) {
        out.weld_type.value =
            eq::WeldConstraintType::LinkAnchor{*weld.body1, weld.body2, optional_point(weld.anchor), relative_pose, torque_scale};
    } else {
        throw LoadError::compile(fmt::format("invalid configuration for equality weld: {}", weld.info));
    }
    return out;
}

}  // namespace

// Each kind has its own pass over the sections, so a bad connect in a late section is reported
// before a bad joint in an early one.
eq::EqualityConstraintSet compile_equality(const std::vector<mjcf::EqualitySet>& sections) {
    eq::EqualityConstraintSet out;
    for (const auto& section : sections) {
        for (const auto& connect : section.connect) {
            out.connects.push_back(at_element(connect.info, [&] { return compile_connect(connect); }));
        }
    }
    for (const auto& section : sections) {
        for (const auto& joint : section.joint) {
            out.joints.push_back(at_element(joint.info, [&] { return compile_joint_coupling(joint); }));
        }
    }
    for (const auto& section : sections) {
        for (const auto& weld : section.weld) out.welds.push_back(at_element(weld.info, [&] { return compile_weld(weld); }));
    }
    return out;
}

}  // namespace mjcf2tsd
