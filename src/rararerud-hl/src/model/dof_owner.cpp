/*
 * Names the joint and link behind a velocity degree of freedom, as text for messages. The index is
 * first matched to a low-level joint by velocity range, and that joint is then looked up among the
 * apparent joints and, failing that, among the floating bases. An index that matches at neither
 * stage yields "no joint" rather than an error.
 */
#include "rararerud_hl/model/dof_owner.hpp"

#include "rararerud_hl/model/apparent.hpp"

#include <rararerud_core/model/scene.hpp>

#include <fmt/format.h>

#include <optional>

namespace rararerud_hl::model {

namespace {

std::string shown(const std::optional<std::string>& name) { return name.value_or("<unnamed>"); }

std::string link_name(const apparent::ApparentModel& model, std::size_t link) {
    return link < model.links.size() ? shown(model.links[link].name) : "<unnamed>";
}

}  // namespace

std::string dof_owner(const rararerud_core::model::Model& model, std::uint64_t dof) {
    const auto& joints = model.components().get<rararerud_core::model::scene::LowPhyScene>().joints.joints;
    std::optional<std::uint64_t> low;
    for (std::uint64_t j = 0; j < joints.size(); ++j) {
        // The range is half-open: a joint with `dof_vel_index` 6 and three degrees of freedom owns
        // 6, 7 and 8.
        if (dof >= joints[j].dof_vel_index && dof < joints[j].dof_vel_index + joints[j].num_dof()) low = j;
    }
    if (!low) return "no joint";
    const auto& apparent = model.components().get<apparent::ApparentModel>();
    for (const auto& joint : apparent.joints) {
        if (joint.low_joint == *low) return fmt::format("joint `{}` of link `{}`", shown(joint.name), link_name(apparent, joint.link));
    }
    for (const auto& base : apparent.floating_bases) {
        // The free joint is a translation joint followed by a rotation joint.
        if (base.low_joint != *low && base.low_joint + 1 != *low) continue;
        const auto& body = apparent.bodies.at(base.body);
        return fmt::format("the free joint of link `{}`", link_name(apparent, body.base_link));
    }
    return "no joint";
}

}  // namespace rararerud_hl::model
