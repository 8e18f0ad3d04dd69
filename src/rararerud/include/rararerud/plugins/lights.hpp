#pragma once

// Lights: copied as written into the model for the renderer.

#include <rararerud_hl/tsd2model.hpp>
#include <rararerud_hl/type_names.hpp>

namespace rararerud::plugins::lights {

class CompileLights final : public rararerud_hl::tsd2model::Plugin<CompileLights> {
public:
    static constexpr std::string_view kTypeName = rararerud_hl::type_names::kCompileLights;

    std::vector<rararerud_hl::tsd2model::PluginDep> deps() const override;
    void build(rararerud_hl::tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud::plugins::lights
