#pragma once

#include <cstdint>

namespace rararerud_core::pipeline::constraints {

/// The constraint-report switch (a model component). While it is not 0 the
/// constraint stages keep their reports in each world's state and refresh
/// them every step; while it is 0 the reports are removed.
struct ConstraintsReportModel {
    std::uint8_t report = 0;

    friend bool operator==(const ConstraintsReportModel&, const ConstraintsReportModel&) = default;
};

}  // namespace rararerud_core::pipeline::constraints
