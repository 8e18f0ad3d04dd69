#pragma once

// The broad phase as a compile plug-in of the model compiler.

#include "rararerud_broadphase/impls/model.hpp"

#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/tsd2model.hpp>
#include <rararerud_hl/type_names.hpp>

#include <vector>

namespace rararerud_broadphase::impls::builder {

/// What the broad phase reads of the compiled link and geometry tree.
model::ApparentLinks apparent_links(const rararerud_hl::model::apparent::ApparentModel& apparent);

/// Installs the broad phase with the scene's margin override and collision
/// ignores and adds its stages to the step and kinematics graphs. A scene it
/// cannot be built from fails with `CompileError` (`InvalidInput`).
class BroadphaseModelBuilder final : public rararerud_hl::tsd2model::Plugin<BroadphaseModelBuilder> {
public:
    static constexpr std::string_view kTypeName = rararerud_hl::type_names::kBroadphaseModelBuilder;

    std::vector<rararerud_hl::tsd2model::PluginDep> deps() const override;
    void build(rararerud_hl::tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud_broadphase::impls::builder
