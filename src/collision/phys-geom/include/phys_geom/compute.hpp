#pragma once

#include "phys_geom/aabb3.hpp"

namespace phys_geom {

/// Shapes that know their axis-aligned box in their own frame.
class ComputeAabb3 {
public:
    virtual ~ComputeAabb3() = default;
    virtual aabb3::Aabb3 compute_aabb() const = 0;
};

/// Shapes that know their volume.
class ComputeVolume {
public:
    virtual ~ComputeVolume() = default;
    virtual float compute_volume() const = 0;
};

}  // namespace phys_geom
