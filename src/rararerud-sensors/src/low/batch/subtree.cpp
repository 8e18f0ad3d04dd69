/*
 * Computes, for the subtree below each link, the centre of mass, the velocity of that centre and
 * the angular momentum about it, in world axes. Three passes from the last link back to link 1 add
 * each child into its parent, so a parent must have a lower index than its children. The passes
 * depend on one another: the angular one needs centres and velocities that are already divided by
 * mass. The sensor batch runs the whole computation once and then picks one vector per sensor.
 */
#include "rararerud_sensors/low/batch/subtree.hpp"

#include <rararerud_core/pipeline/world_or_model.hpp>
#include <vorrik_utils/mem/object.hpp>

#include <limits>
#include <vector>

namespace rararerud_sensors::low::batch {

namespace {

constexpr float kEps = std::numeric_limits<float>::epsilon();

// A subtree without mass has no centre: report zeros instead of 0/0.
Eigen::Vector3f per_mass(const Eigen::Vector3f& sum, float mass) {
    return std::abs(mass) < kEps ? Eigen::Vector3f::Zero() : Eigen::Vector3f(sum / mass);
}

}  // namespace

// The three output spans must hold at least one entry per link. Link 0 gathers what its children
// pass up, but its own body is never added.
void compute_subtree_quantities(const rararerud_core::model::scene::LowPhyScene& scene,
                                const rararerud_core::model::link::LinkInertias& inertias,
                                const rararerud_core::model::subtree::SubtreeModel& subtree,
                                const rararerud_core::data::kinematics::LinkKinematics& kinematics,
                                const rararerud_core::data::kinematics::GlobalTransforms& global,
                                std::span<Eigen::Vector3f> com, std::span<Eigen::Vector3f> lin,
                                std::span<Eigen::Vector3f> ang) {
    const std::size_t n = scene.links.size();
    const std::size_t massed = std::min(n, subtree.subtree_masses.size());
    // Links past the end of the mass table count as massless here, and their sums are left
    // undivided.
    const auto mass_of = [&](std::size_t k) { return k < massed ? subtree.subtree_masses[k] : 0.0f; };
    for (std::size_t k = 0; k < n; ++k) com[k] = lin[k] = ang[k] = Eigen::Vector3f::Zero();

    for (std::size_t j = n; j-- > 1;) {
        const auto& body = inertias.inertias.at(j);
        const auto& x = global.transforms.at(j);
        // Transforms map world to link, so the transpose brings the first moment into world axes.
        // The sum is mass times position: a mass of 3 at x = 2 under a parent body of mass 2 at x
        // = 1 gives 6 for the child and 2 + 6 = 8 for the parent.
        com[j] += x.rotation.transpose() * body.first_moment + body.mass * x.translation;
        if (const auto parent = scene.links[j].parent) com[*parent] += com[j];
    }
    // Division waits until the sums have been passed up, because parents need the undivided
    // values. In the example above, 8 / 5 puts the parent's centre at 1.6.
    for (std::size_t k = 0; k < massed; ++k) com[k] = per_mass(com[k], mass_of(k));

    for (std::size_t j = n; j-- > 1;) {
        const auto parent = scene.links[j].parent;
        if (!parent) vorrik_utils::panic("parent must exist");
        const auto& body = inertias.inertias[j];
        const Eigen::Matrix3f r = global.transforms[j].rotation.transpose();
        const auto& v = kinematics.velocities.at(j);
        const Eigen::Vector3f c = body.center_of_mass();
        const Eigen::Vector3f momentum = r * (body.mass * v.linear + v.angular.cross(body.first_moment));
        lin[j] += momentum;
        lin[*parent] += lin[j];
        // Angular momentum about the link origin, minus the share due to the centre of mass moving
        // past that origin, leaves the body's spin about its own centre.
        ang[j] += r * (body.rotational.to_matrix() * v.angular + body.first_moment.cross(v.linear)) -
                  (r * c).cross(momentum);
    }
    for (std::size_t k = 0; k < massed; ++k) lin[k] = per_mass(lin[k], mass_of(k));

    for (std::size_t j = n; j-- > 1;) {
        // The previous pass has panicked if a parent was missing, so the optional can be
        // dereferenced here.
        const std::size_t q = *scene.links[j].parent;
        const auto& body = inertias.inertias[j];
        const auto& x = global.transforms[j];
        const Eigen::Matrix3f r = x.rotation.transpose();
        const auto& v = kinematics.velocities[j];
        const Eigen::Vector3f c = body.center_of_mass();
        const Eigen::Vector3f position = r * c + x.translation;
        const Eigen::Vector3f velocity = r * (v.linear + v.angular.cross(c));
        // Adds the body's motion relative to the subtree's centre. A mass of 2 at offset (1, 0, 0)
        // with relative velocity (0, 3, 0) contributes (0, 0, 6).
        ang[j] += body.mass * (position - com[j]).cross(velocity - lin[j]);
        // By now ang[j] includes j's descendants. Moving it to the parent's centre adds the term
        // for the whole subtree treated as one point mass.
        ang[q] += ang[j] + mass_of(j) * (com[j] - com[q]).cross(lin[j] - lin[q]);
    }
    for (std::size_t k = 0; k < massed; ++k) {
        if (std::abs(mass_of(k)) < kEps) ang[k] = Eigen::Vector3f::Zero();
    }
}

void SubtreeSensorBatch::compute_sensor_values(const SensorComputeContext& ctx) const {
    namespace rc = rararerud_core;
    const auto& kinematics = rc::pipeline::world_or_model<rc::data::kinematics::LinkKinematics>(ctx.state, ctx.model);
    const auto& global = rc::pipeline::world_or_model<rc::data::kinematics::GlobalTransforms>(ctx.state, ctx.model);
    const auto& scene = rc::pipeline::world_or_model<rc::model::scene::LowPhyScene>(ctx.state, ctx.model);
    const auto& subtree = rc::pipeline::world_or_model<rc::model::subtree::SubtreeModel>(ctx.state, ctx.model);
    const auto& inertias = rc::pipeline::world_or_model<rc::model::link::LinkInertias>(ctx.state, ctx.model);
    const std::size_t n = scene.links.size();
    auto com = ctx.pools.take<std::vector<Eigen::Vector3f>>();
    auto lin = ctx.pools.take<std::vector<Eigen::Vector3f>>();
    auto ang = ctx.pools.take<std::vector<Eigen::Vector3f>>();
    // Resizing keeps old contents, so the zero fill at the start of compute_subtree_quantities is
    // what clears earlier sums.
    com->resize(n);
    lin->resize(n);
    ang->resize(n);
    compute_subtree_quantities(scene, inertias, subtree, kinematics, global, *com, *lin, *ang);
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const std::uint64_t root = sensors[i].link;
        const Eigen::Vector3f& value = sensors[i].kind == SubtreeSensor::Com      ? com->at(root)
                                       : sensors[i].kind == SubtreeSensor::LinVel ? lin->at(root)
                                                                                  : ang->at(root);
        const std::span<float> out = block(ctx.values, i, 3);
        for (int a = 0; a < 3; ++a) out[a] = value[a];
    }
}

}  // namespace rararerud_sensors::low::batch
