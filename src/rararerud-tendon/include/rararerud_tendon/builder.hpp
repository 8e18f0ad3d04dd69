#pragma once

// The tendon compile plug-in.

#include <rararerud_hl/tsd2model.hpp>
#include <rararerud_hl/type_names.hpp>

#include <vector>

namespace rararerud_tendon::builder {

/// Turns the scene's joint tendons into `TendonModel` and
/// `ApparentTendonModel`, and adds the tendon stage and plug-ins when there
/// are tendons. A tendon that would fail every step is refused here.
class TendonModelBuilder final : public rararerud_hl::tsd2model::Plugin<TendonModelBuilder> {
public:
    static constexpr std::string_view kTypeName = rararerud_hl::type_names::kTendonModelBuilder;

    /// Runs after the link tree, whose joints the tendons name.
    std::vector<rararerud_hl::tsd2model::PluginDep> deps() const override;
    void build(rararerud_hl::tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud_tendon::builder
