#pragma once

// The equality-constraint compile plug-in.

#include <rararerud_hl/tsd2model.hpp>
#include <rararerud_hl/type_names.hpp>

#include <vector>

namespace rararerud_equality::builder {

/// Resolves the scene's connects, welds and joint couplings into
/// `EqualityModel` and registers the "equality" plug-in when there are any.
/// An impedance whose power is below 1 is refused here, not every step.
class EqualityConstraintsBuilder final : public rararerud_hl::tsd2model::Plugin<EqualityConstraintsBuilder> {
public:
    static constexpr std::string_view kTypeName = rararerud_hl::type_names::kEqualityConstraintsBuilder;

    std::vector<rararerud_hl::tsd2model::PluginDep> deps() const override;
    void build(rararerud_hl::tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud_equality::builder
