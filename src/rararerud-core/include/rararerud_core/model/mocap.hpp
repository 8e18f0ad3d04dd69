#pragma once

#include "tarquen_math/spatial/transform.hpp"

#include <cstdint>
#include <vector>

namespace rararerud_core::model::mocap {

/// A kinematically driven body.
struct Mocap {
    std::vector<std::uint64_t> colliders;
    /// From world coordinates to the body's frame.
    tarquen_math::spatial::transform::PluckerTransform pose;

    friend bool operator==(const Mocap&, const Mocap&) = default;
};

}  // namespace rararerud_core::model::mocap
