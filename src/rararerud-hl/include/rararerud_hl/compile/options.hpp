#pragma once

#include "rararerud_hl/tsd2model.hpp"
#include "rararerud_hl/type_names.hpp"

#include <rararerud_core/model/options.hpp>
#include <tarquen_scene_descriptor/physics.hpp>

namespace rararerud_hl::compile::options {

/// The model's simulation options made from the scene's.
rararerud_core::model::options::Options options_from(const tarquen_scene_descriptor::physics::SimulateOption& option);

/// Compile plug-in adding the model's `Options`; no dependencies. Options the
/// model cannot step with (a time step that is not finite and positive) fail
/// with the options' own message.
class CompileSolverOptions final : public tsd2model::Plugin<CompileSolverOptions> {
public:
    static constexpr std::string_view kTypeName = type_names::kCompileSolverOptions;

    void build(tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud_hl::compile::options
