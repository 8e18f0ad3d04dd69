#pragma once

// One world's own geometry sizes, replacing the colliders' own sizes.

#include "rararerud_hl/type_names.hpp"

#include <rararerud_core/model/collider.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace rararerud_hl::model::collider {

using SizeTriple = std::array<float, 3>;

/// Per apparent geometry its size triple (a world component): sphere radius
/// first; cylinder and capsule radius, then half height; cuboid half
/// extents; ellipsoid semi-axes. Every set raises the generation by one.
/// Each object, copies included, has its own identity, so caches computed
/// for one world are never taken for another's.
class GeomSizes {
public:
    static constexpr std::string_view kTypeName = type_names::kGeomSizes;

    explicit GeomSizes(std::vector<SizeTriple> sizes);
    GeomSizes(const GeomSizes& other);
    GeomSizes& operator=(const GeomSizes& other);

    std::span<const SizeTriple> sizes() const { return sizes_; }
    std::uint64_t generation() const { return generation_; }
    std::uint64_t identity() const { return identity_; }

    /// Stores geometry `geometry`'s size (`IndexError` for a geometry
    /// outside the list, nothing changed); callers check the size first.
    void set(std::uint64_t geometry, const SizeTriple& size);

private:
    std::vector<SizeTriple> sizes_;
    std::uint64_t generation_ = 0;
    std::uint64_t identity_;
};

/// `shape` with its sizes read from `size`; other kinds unchanged.
rararerud_core::model::collider::Shape sized_shape(const rararerud_core::model::collider::Shape& shape,
                                                   const SizeTriple& size);

}  // namespace rararerud_hl::model::collider
