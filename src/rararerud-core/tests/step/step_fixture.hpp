#pragma once

// Pendulums and models with chosen plug-in sets, stepped through the default
// stage graph, for the step tests.

#include "rararerud_core/pipeline/constraints/joint/damping.hpp"
#include "rararerud_core/pipeline/constraints/joint/spring.hpp"
#include "rararerud_core/pipeline/explicit_force.hpp"
#include "rararerud_core/pipeline/inertia_force.hpp"

#include "../support/model_fixture.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace step_test {

namespace rc = rararerud_core;
using test_support::add_free_body;
using test_support::at;
using test_support::body;
using test_support::ConstraintPluginSet;
using test_support::DampingPluginSet;
using test_support::link;
using test_support::LowLinkDesc;
using test_support::LowPhySceneBuilder;
using test_support::PluckerTransform;
using test_support::step_options;
using test_support::World;

/// A pendulum swinging about y from the world origin (or from `parent`'s
/// frame at `pivot`): a point mass m at distance l below the pivot.
inline std::uint64_t add_pendulum(LowPhySceneBuilder& builder, float m, float l, std::uint64_t parent = 0,
                                  const Eigen::Vector3f& pivot = Eigen::Vector3f::Zero()) {
    return builder.add_link(link(parent, rc::model::joint::kHinge, at(pivot),
                                 body(m, Eigen::Vector3f(0.0f, 0.0f, -l)), Eigen::Vector3f::UnitY()));
}

struct Plugins {
    ConstraintPluginSet constraints;
    DampingPluginSet damping;
};

/// The built scene, the options, the report switch and the given plug-in
/// sets instead of the built-in ones (the joint spring and damping plug-ins
/// always).
inline rc::model::Model make_model(LowPhySceneBuilder builder, const rc::model::options::Options& options,
                                   std::uint8_t report = 0, Plugins plugins = {}) {
    rc::model::Model model;
    model.add_module(rc::model::ModelUid::draw());
    rc::sim::add_scene(model, std::move(builder));
    model.add_module(options);
    model.add_module(rc::pipeline::constraints::ConstraintsReportModel{report});
    model.add_module(std::move(plugins.constraints));
    rc::pipeline::explicit_force::ExplicitForcePluginSet explicit_set;
    explicit_set.add(rc::pipeline::constraints::joint::spring::BuildJointSpringForces{});
    model.add_module(std::move(explicit_set));
    plugins.damping.add(rc::pipeline::constraints::joint::damping::BuildJointDamping{});
    model.add_module(std::move(plugins.damping));
    return model;
}

/// ½·vᵀ·M·v with the mass matrix of the pose the last step started from and
/// `vel`, the velocities it started with.
inline double kinetic_energy(World& world, const std::vector<float>& vel) {
    const std::vector<float>& m = world.state.components.get<rc::pipeline::inertia_force::InertiaMatrixBiasForce>().mass_matrix;
    const std::size_t n = vel.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) sum += 0.5 * double(vel[i]) * double(m[i * n + j]) * double(vel[j]);
    }
    return sum;
}

/// Unites the articulations of each link pair into one island.
class UniteLinks final
    : public rc::pipeline::plugin_set::Plugin<UniteLinks, rc::pipeline::constraints::plugin::ConstraintPlugin> {
public:
    explicit UniteLinks(std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs) : pairs_(std::move(pairs)) {}
    bool is_active(const rc::model::Model&) const override { return true; }
    void build_constraint_island(rc::pipeline::constraints::island::UnionContext& ctx) const override {
        for (const auto& [a, b] : pairs_) ctx.unite_two_link_constraint(a, b);
    }

private:
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs_;
};

}  // namespace step_test
