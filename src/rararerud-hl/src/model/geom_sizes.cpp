/*
 * Stores one size triple per geometry and rebuilds collision shapes from such triples. A
 * generation counter records edits, while an identity drawn from a process-wide counter tells
 * objects apart, so a copy that shares its source's generation is still distinguishable from it.
 */
#include "rararerud_hl/model/geom_sizes.hpp"

#include <rararerud_core/index_error.hpp>

#include <fmt/format.h>

#include <atomic>
#include <type_traits>

namespace rararerud_hl::model::collider {

namespace {

using rararerud_core::model::collider::Shape;

std::uint64_t draw_identity() {
    // Counting starts at 1, so 0 is not handed out. Relaxed order is enough because only the
    // uniqueness of the number matters.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

GeomSizes::GeomSizes(std::vector<SizeTriple> sizes) : sizes_(std::move(sizes)), identity_(draw_identity()) {}

GeomSizes::GeomSizes(const GeomSizes& other)
    : sizes_(other.sizes_), generation_(other.generation_), identity_(draw_identity()) {}

GeomSizes& GeomSizes::operator=(const GeomSizes& other) {
    // Self-assignment changes no contents, so the identity stays.
    if (this != &other) {
        sizes_ = other.sizes_;
        generation_ = other.generation_;
        identity_ = draw_identity();
    }
    return *this;
}

void GeomSizes::set(std::uint64_t geometry, const SizeTriple& size) {
    if (geometry >= sizes_.size()) {
        throw rararerud_core::IndexError(
            fmt::format("geometry index {} out of range for {} geometry sizes", geometry, sizes_.size()));
    }
    sizes_[geometry] = size;
    // Reached only after the range check, so a throwing call leaves the generation alone.
    ++generation_;
}

Shape sized_shape(const Shape& shape, const SizeTriple& size) {
    const Eigen::Vector3f triple(size[0], size[1], size[2]);
    return std::visit(
        [&](const auto& s) -> Shape {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Shape::Sphere>) {
                return {Shape::Sphere{size[0]}};
            } else if constexpr (std::is_same_v<S, Shape::Cylinder>) {
                // The first two entries swap places: {0.1, 0.5, 0} gives `Cylinder{0.5, 0.1}`.
                return {Shape::Cylinder{size[1], size[0]}};
            } else if constexpr (std::is_same_v<S, Shape::Capsule>) {
                return {Shape::Capsule{size[1], size[0]}};
            } else if constexpr (std::is_same_v<S, Shape::Cuboid>) {
                return {Shape::Cuboid{triple}};
            } else if constexpr (std::is_same_v<S, Shape::Ellipsoid>) {
                return {Shape::Ellipsoid{triple}};
            } else {
                // Other kinds ignore the triple and come back unchanged.
                return shape;
            }
        },
        shape.value);
}

}  // namespace rararerud_hl::model::collider
