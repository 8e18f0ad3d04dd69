/*
 * Translates the scene's simulation settings into the core's options and adds them to the model as
 * a module. The plugin's build step does both, and turns the core's rejection of an option into
 * the compile error that the other build failures use.
 */
#include "rararerud_hl/compile/options.hpp"

namespace rararerud_hl::compile::options {

namespace {

namespace core_options = rararerud_core::model::options;
using tarquen_scene_descriptor::physics::SolverType;

// The core's solver numbering: PGS 0, PVSOR 1, PSOR 2, Newton 3. PSOR is
// never chosen by a scene.
std::uint8_t core_solver(SolverType type) {
    switch (type) {
        case SolverType::PGS: return 0;
        case SolverType::PGSIMPR: return 1;
        case SolverType::Newton: return 3;
    }
    // Reached only by a value outside the enumerators, which is treated as PGS.
    return 0;
}

}  // namespace

core_options::Options options_from(const tarquen_scene_descriptor::physics::SimulateOption& option) {
    core_options::Options options;
    // This value and the relaxation are fixed here; no scene setting reaches them.
    options.primitive_axis = 2;
    options.relaxation = 1.0f;
    options.max_iterations = option.constraint_solver_iterations;
    options.solver_tolerance = option.constraint_solver_tolerance;
    options.solver_type = core_solver(option.solver_type);
    // Without an override the field stays as constructed; with one, three consecutive floats are
    // read.
    if (option.override_friction) options.override_friction = Eigen::Vector3f(option.override_friction->data());
    options.override_contact_force = option.override_contact_force;
    options.disable_constraints = option.disable_constraints;
    options.disable_frictionloss = option.disable_frictionloss;
    options.disable_limit = option.disable_limit;
    options.disable_damping = option.disable_damping;
    options.disable_contacts = option.disable_contacts;
    options.safty_damping_clamp = option.safty_damping_clamp;
    options.timestep = option.timestep;
    // A scene that gives no gravity gets the core's default, not zero. Switching gravity off is a
    // separate flag, copied below.
    options.gravity = option.gravity ? Eigen::Vector3f(option.gravity->data()) : core_options::kDefaultGravity;
    options.disable_gravity = option.disable_gravity;
    return options;
}

void CompileSolverOptions::build(tsd2model::BuildContext& context) const {
    core_options::Options options = options_from(context.world.simulate_option);
    try {
        context.model.add_module(std::move(options));
    } catch (const core_options::InvalidOptions& invalid) {
        throw tsd2model::CompileError(tsd2model::CompileError::InvalidInput{invalid.what()});
    }
}

}  // namespace rararerud_hl::compile::options
