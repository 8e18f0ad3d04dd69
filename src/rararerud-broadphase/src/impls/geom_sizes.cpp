/*
 * Holds one size triple per geometry and lets it be changed after the model is built. A change is
 * tried on every collider of the geometry before it is stored, using the same sized_shape that
 * turns a triple into a shape. Identity and generation together tell a reader whether the sizes it
 * last saw are still the current ones.
 */
#include "rararerud_broadphase/impls/geom_sizes.hpp"

#include "rararerud_broadphase/broad_phase/error.hpp"
#include "rararerud_broadphase/impls/model.hpp"

#include "rararerud_core/index_error.hpp"
#include "rararerud_core/model/scene.hpp"
#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

#include <atomic>
#include <optional>
#include <string_view>
#include <type_traits>

namespace rararerud_broadphase::impls::geom_sizes {

namespace {

using rararerud_core::model::collider::Shape;

// Values start at 1 and each call gets a different one. Relaxed order is enough, since only the
// uniqueness of the number matters and no other data is published through it.
std::uint64_t draw_identity() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

bool all_positive(const Eigen::Vector3f& v) { return v.x() > 0.0f && v.y() > 0.0f && v.z() > 0.0f; }

/// What is out of range in a sized shape, or nothing.
std::optional<std::string_view> size_violation(const Shape& shape) {
    return std::visit(
        [](const auto& s) -> std::optional<std::string_view> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Shape::Sphere>) {
                // The negated comparison also rejects NaN, which `radius <= 0` would let through.
                // The same form is used for the other limits.
                if (!(s.radius > 0.0f)) return "the radius must be greater than 0";
            } else if constexpr (std::is_same_v<S, Shape::Cylinder>) {
                if (!(s.radius > 0.0f)) return "the radius must be greater than 0";
                if (!(s.half_height > 0.0f)) return "the half height must be greater than 0";
            } else if constexpr (std::is_same_v<S, Shape::Capsule>) {
                // A half height of 0 is allowed here, unlike for the cylinder, because the
                // capsule's round caps still give it volume.
                if (!(s.half_height >= 0.0f)) return "the half height must not be negative";
                if (!(s.radius > 0.0f)) return "the radius must be greater than 0";
            } else if constexpr (std::is_same_v<S, Shape::Cuboid>) {
                if (!all_positive(s.half_extents)) return "every half extent must be greater than 0";
            } else if constexpr (std::is_same_v<S, Shape::Ellipsoid>) {
                if (!all_positive(s.half_extents)) return "every semi-axis must be greater than 0";
            }
            return std::nullopt;
        },
        shape.value);
}

}  // namespace

GeomSizes::GeomSizes(std::vector<SizeTriple> sizes) : sizes_(std::move(sizes)), identity_(draw_identity()) {}

// A copy takes a new identity because its generation can no longer tell it from the source. If
// both stand at generation 3 and each is set once with a different size, both reach 4.
GeomSizes::GeomSizes(const GeomSizes& other)
    : sizes_(other.sizes_), generation_(other.generation_), identity_(draw_identity()) {}

GeomSizes& GeomSizes::operator=(const GeomSizes& other) {
    // Self-assignment changes no size, so the identity stays and readers need not start again.
    if (this != &other) {
        sizes_ = other.sizes_;
        generation_ = other.generation_;
        identity_ = draw_identity();
    }
    return *this;
}

// The triple is stored only after all colliders of the geometry accept it, so a throw leaves sizes
// and generation as they were. The generation rises even when the new triple equals the old one.
void GeomSizes::set(const rararerud_core::model::Model& model, std::uint64_t geometry, const SizeTriple& size) {
    if (geometry >= sizes_.size()) {
        throw rararerud_core::IndexError(
            fmt::format("geometry index {} out of range for {} geometry sizes", geometry, sizes_.size()));
    }
    const auto& scene = model.components().get<rararerud_core::model::scene::LowPhyScene>();
    const auto& geometries = model.components().get<model::BroadPhaseModel>().collider_geometries;
    for (std::uint64_t c = 0; c < scene.colliders.size() && c < geometries.size(); ++c) {
        if (geometries[c] != geometry) continue;
        const Shape& shape = scene.colliders[c].shape;
        if (const auto violation = size_violation(sized_shape(shape, size))) {
            throw BroadPhaseError(fmt::format("size {} of geometry {} is out of range for {}: {}",
                                              vorrik_utils::format::list(size, vorrik_utils::format::debug_f32),
                                              geometry, shape.debug_text(), *violation));
        }
    }
    sizes_[geometry] = size;
    ++generation_;
}

// The kind of shape is kept and only its dimensions are replaced. Cylinder and Capsule take
// size[1] first and then size[0]: the triple (0.1, 0.5, 7) builds Cylinder{0.5, 0.1}, and the 7 is
// unused.
Shape sized_shape(const Shape& shape, const SizeTriple& size) {
    const Eigen::Vector3f triple(size[0], size[1], size[2]);
    return std::visit(
        [&](const auto& s) -> Shape {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Shape::Sphere>) {
                return {Shape::Sphere{size[0]}};
            } else if constexpr (std::is_same_v<S, Shape::Cylinder>) {
                return {Shape::Cylinder{size[1], size[0]}};
            } else if constexpr (std::is_same_v<S, Shape::Capsule>) {
                return {Shape::Capsule{size[1], size[0]}};
            } else if constexpr (std::is_same_v<S, Shape::Cuboid>) {
                return {Shape::Cuboid{triple}};
            } else if constexpr (std::is_same_v<S, Shape::Ellipsoid>) {
                return {Shape::Ellipsoid{triple}};
            } else {
                // Shapes of other kinds ignore the triple, and size_violation has no limits for
                // them, so they do not block a change.
                return shape;
            }
        },
        shape.value);
}

}  // namespace rararerud_broadphase::impls::geom_sizes
