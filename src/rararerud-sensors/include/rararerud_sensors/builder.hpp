#pragma once

#include <rararerud_hl/tsd2model.hpp>
#include <rararerud_hl/type_names.hpp>

#include <vector>

namespace rararerud_sensors::builder {

/// Compiles the scene's sensors into `SensorModel` and `ApparentSensorModel`
/// and adds the sensor stages the batches need.
class SensorModelBuilder final : public rararerud_hl::tsd2model::Plugin<SensorModelBuilder> {
public:
    static constexpr std::string_view kTypeName = rararerud_hl::type_names::kSensorModelBuilder;

    std::vector<rararerud_hl::tsd2model::PluginDep> deps() const override;
    void build(rararerud_hl::tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud_sensors::builder
