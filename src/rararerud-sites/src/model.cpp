/*
 * Computes where a site is and what moves it: its world pose, the velocity DOFs above it and its
 * Jacobian. A site without a link yields its own pose and no DOFs. The Jacobian is built from the
 * other two results, so its columns follow the order of the DOF list.
 */
#include "rararerud_sites/model.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/pipeline/forward.hpp>
#include <rararerud_hl/compute.hpp>
#include <rararerud_hl/model/chain.hpp>

namespace rararerud_sites::model {

Site::Site(std::optional<std::uint64_t> link, tarquen_scene_descriptor::multibody::site::Site record)
    : attachment(link), descriptor(std::move(record)) {
    // Reads the member, because `record` has already been moved from.
    local_rotation = rararerud_hl::compute::quaternion_matrix(descriptor.orientation);
}

std::pair<Eigen::Matrix3f, Eigen::Vector3f> SiteView::get_world_transform(
    const rararerud_core::data::InstanceState& state) const {
    if (!site_->attachment) return {site_->local_rotation, site_->descriptor.position};
    const auto link = viewer_->link(*site_->attachment).get_transform(state);
    // Transposed so that it turns link-frame vectors into world ones, as both products below need.
    const Eigen::Matrix3f rotation = link.rotation.transpose();
    return {rotation * site_->local_rotation, rotation * site_->descriptor.position + link.translation};
}

std::vector<std::uint64_t> SiteView::dof_vel_indices() const {
    std::vector<std::uint64_t> out;
    if (!site_->attachment) return out;
    const auto low = viewer_->link(*site_->attachment).last_low_link();
    if (!low) return out;
    rararerud_core::model::scene::for_each_chain_dof(viewer_->scene(), *low, 0, [&](std::uint64_t d) { out.push_back(d); });
    return out;
}

std::vector<float> SiteView::get_jacobian(const rararerud_core::data::InstanceState& state) const {
    const Eigen::Vector3f point = get_world_transform(state).second;
    // The axes are read from the state, so a forward pass for the current positions has to come
    // first.
    const auto& axes = state.components.get<rararerud_core::pipeline::forward::DofWorldAxes>().axes;
    return rararerud_hl::model::chain::LinkChain::get_end_point_jac(dof_vel_indices(), point, axes);
}

}  // namespace rararerud_sites::model
