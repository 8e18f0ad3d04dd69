#pragma once

// A world's copy of the last step's contact forces and collider-to-contact
// lists, each present only while its report is on.

#include "rararerud_collision/low/data.hpp"
#include "rararerud_core/graph/step_context.hpp"

#include <optional>

namespace rararerud_collision::low::report {

/// A world's reported contact forces and collider-to-contact lists, each
/// present only while its report is on.
struct ContactReport {
    std::optional<data::ContactForces> forces;
    std::optional<data::ColliderToContactMap> contacts;
};

/// Copies the step's forces and collider-to-contact lists into the world's
/// `ContactReport` when the contact model's report switches ask for them
/// (both off while contacts or constraints are disabled).
struct ContactReportStage {
    void run(rararerud_core::graph::StepContext ctx) const;
};

}  // namespace rararerud_collision::low::report
