#pragma once

// The conveyor compile plug-in: reads the "rararerud.conveyor" instances,
// resolves body and joint, and installs the surface-velocity stage and the
// island coupling when there are any.

#include "rararerud_conveyor/desc.hpp"
#include "rararerud_conveyor/low.hpp"

#include <rararerud_hl/tsd2model.hpp>
#include <rararerud_hl/type_names.hpp>

#include <vector>

namespace rararerud_conveyor {

/// The compiled conveyors (a model component); `descs` as read.
struct ConveyorModel {
    LowConveyors conveyors;
    std::vector<ConveyorDesc> descs;
};

/// Conveyors that would fail every step or move with NaN velocities (two
/// on one body, a driving joint without exactly one DOF, a zero-length
/// axis) are refused here, naming the conveyor.
class ConvyorModelBuilder final : public rararerud_hl::tsd2model::Plugin<ConvyorModelBuilder> {
public:
    static constexpr std::string_view kTypeName = rararerud_hl::type_names::kConvyorModelBuilder;

    std::vector<rararerud_hl::tsd2model::PluginDep> deps() const override;
    void build(rararerud_hl::tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud_conveyor
