#pragma once

// One world's own geometry sizes, replacing the colliders' own sizes.

#include "rararerud_core/model/collider.hpp"
#include "rararerud_core/model/model.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace rararerud_broadphase::impls::geom_sizes {

using SizeTriple = std::array<float, 3>;

/// Per geometry a size triple (a world component): sphere radius first;
/// cylinder and capsule radius, then half height; cuboid half extents;
/// ellipsoid semi-axes. Every set raises the generation by one. Each
/// object, copies included, has its own identity, so bounds computed for
/// one world are never taken for another's.
class GeomSizes {
public:
    explicit GeomSizes(std::vector<SizeTriple> sizes);
    GeomSizes(const GeomSizes& other);
    GeomSizes& operator=(const GeomSizes& other);

    std::span<const SizeTriple> sizes() const { return sizes_; }
    std::uint64_t generation() const { return generation_; }
    std::uint64_t identity() const { return identity_; }

    /// Sets geometry `geometry`'s size. `IndexError` for a geometry outside
    /// the list; `BroadPhaseError` when the size is out of range for the
    /// shape of a collider compiled from it (a radius, cylinder half height,
    /// half extent or semi-axis not above 0, a capsule half height below 0,
    /// or a value that is not a number). Nothing changes on failure.
    void set(const rararerud_core::model::Model& model, std::uint64_t geometry, const SizeTriple& size);

private:
    std::vector<SizeTriple> sizes_;
    std::uint64_t generation_ = 0;
    std::uint64_t identity_;
};

/// `shape` with its sizes read from `size`; other kinds unchanged.
rararerud_core::model::collider::Shape sized_shape(const rararerud_core::model::collider::Shape& shape,
                                                   const SizeTriple& size);

}  // namespace rararerud_broadphase::impls::geom_sizes
