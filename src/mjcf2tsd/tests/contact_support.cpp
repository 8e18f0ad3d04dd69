/*
 * Builds test worlds that include collision handling and sums their contact forces, so a test can
 * compare the total with a body's weight.
 */
#include "contact_support.hpp"

#include <rararerud_broadphase/impls/compile.hpp>
#include <rararerud_collision/compile.hpp>
#include <rararerud_collision/low/data.hpp>

namespace mjcf2tsd::testing {

rararerud_hl::testing::CompiledWorld with_contacts(const tarquen_scene_descriptor::World& world,
                                                   rararerud_hl::testing::CompiledWorld::SolverBackend backend) {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    // Both builders must be registered before `plugins` is moved into `compile_world` below.
    plugins.add(rararerud_broadphase::impls::builder::BroadphaseModelBuilder{});
    plugins.add(rararerud_collision::builder::ContactModelBuilder{});
    return rararerud_hl::testing::CompiledWorld(rararerud_hl::testing::compile_world(world, std::move(plugins)), backend);
}

// Adds the forces as vectors, so opposing ones cancel; with no contacts the result is zero.
Eigen::Vector3f total_contact_force(const rararerud_hl::testing::CompiledWorld& w) {
    Eigen::Vector3f sum = Eigen::Vector3f::Zero();
    for (const Eigen::Vector3f& f :
         w.scratch->entries.get<rararerud_collision::low::data::ContactPipelineData>().forces.forces) {
        sum += f;
    }
    return sum;
}

}  // namespace mjcf2tsd::testing
