#pragma once

#include "phys_geom/aabb3.hpp"

#include <vector>

namespace rararerud_core::model::asset::convex {

/// Bounds of the runtime convex hulls in hull-id order, each in the hull's
/// own frame (model component).
struct RuntimeConvexHullIndex {
    std::vector<phys_geom::aabb3::Aabb3> bounds;

    /// One box per prepared hull, copied in order from each hull's `bound`.
    template <class Hulls>
    static RuntimeConvexHullIndex from_prepared_hulls(const Hulls& hulls) {
        RuntimeConvexHullIndex index;
        for (const auto& hull : hulls) index.bounds.push_back(hull.bound);
        return index;
    }
};

}  // namespace rararerud_core::model::asset::convex
