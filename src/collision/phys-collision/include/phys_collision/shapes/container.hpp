#pragma once

// The per-model store of shapes with large data: one generational set per
// kind, under a 64-bit kind key (a custom shape's plug-in id is its key).
// Filled once when the model's collision shapes are built, then only read,
// by any number of threads without locks.

#include "phys_collision/shapes/traits.hpp"

#include "vorrik_utils/slab.hpp"
#include "vorrik_utils/error.hpp"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

namespace phys_collision::shapes {

/// Kind keys of the stored shape kinds.
inline constexpr std::uint64_t CONVEX_HULL_KIND = 0x621fad2a;
inline constexpr std::uint64_t HEIGHT_FIELD_KIND = 0xa92af226;
inline constexpr std::uint64_t SDF_KIND = 0x5df50001;

/// The shapes of one kind T. T answers the `ShapeSetTrait` queries itself
/// (`compute_aabb()`, `max_radius_and_max_angular_expansion()`, `raycast(ray)`,
/// `contains_point_with_threshold(point, threshold)`,
/// `signed_distance_to_point(point)` as an optional, `compute_volume()`).
template <class T>
class ShapeSet final : public ShapeSetTrait {
public:
    std::uint64_t insert(T shape) { return slab_.insert(std::move(shape)); }
    const T* get(std::uint64_t id) const { return slab_.get(id); }

    std::unique_ptr<ShapeSetTrait> clone_box() const override { return std::make_unique<ShapeSet>(*this); }

    phys_geom::aabb3::Aabb3 compute_aabb(std::uint64_t id) const override { return resolve(id).compute_aabb(); }
    std::pair<float, float> max_radius_and_max_angular_expansion(std::uint64_t id) const override {
        return resolve(id).max_radius_and_max_angular_expansion();
    }
    std::optional<RayHit> raycast(std::uint64_t id, const Ray& ray) const override { return resolve(id).raycast(ray); }
    std::optional<bool> contains_point_with_threshold(std::uint64_t id, const Eigen::Vector3f& point,
                                                      float threshold) const override {
        return resolve(id).contains_point_with_threshold(point, threshold);
    }
    std::optional<float> signed_distance_to_point(std::uint64_t id, const Eigen::Vector3f& point) const override {
        return resolve(id).signed_distance_to_point(point);
    }
    float compute_volume(std::uint64_t id) const override { return resolve(id).compute_volume(); }

private:
    const T& resolve(std::uint64_t id) const {
        const T* shape = slab_.get(id);
        if (shape == nullptr) vorrik_utils::panic("invalid shape id");
        return *shape;
    }

    vorrik_utils::Slab<std::uint64_t, T> slab_;
};

class ShapeContainer {
public:
    ShapeContainer() = default;
    ShapeContainer(const ShapeContainer& other);
    ShapeContainer& operator=(const ShapeContainer& other);
    ShapeContainer(ShapeContainer&&) noexcept = default;
    ShapeContainer& operator=(ShapeContainer&&) noexcept = default;

    /// Stores a shape under `kind`, creating its set on first use.
    template <class T>
    std::uint64_t insert(std::uint64_t kind, T shape) {
        auto& slot = sets_[kind];
        if (!slot) slot = std::make_unique<ShapeSet<T>>();
        return typed<T>(*slot).insert(std::move(shape));
    }

    /// The shape under `kind` and `id`, or nullptr when there is no such set
    /// or the id does not resolve.
    template <class T>
    const T* get(std::uint64_t kind, std::uint64_t id) const {
        const auto found = sets_.find(kind);
        return found == sets_.end() ? nullptr : typed<T>(*found->second).get(id);
    }

    /// The set of a custom shape's plug-in; "plugin not found" without one.
    const ShapeSetTrait& set(std::uint64_t plugin_id) const;

    bool empty() const { return sets_.empty(); }

private:
    template <class T>
    static ShapeSet<T>& typed(ShapeSetTrait& set) {
        auto* typed = dynamic_cast<ShapeSet<T>*>(&set);
        if (typed == nullptr) vorrik_utils::panic("downcast failed");
        return *typed;
    }
    template <class T>
    static const ShapeSet<T>& typed(const ShapeSetTrait& set) {
        return typed<T>(const_cast<ShapeSetTrait&>(set));
    }

    std::unordered_map<std::uint64_t, std::unique_ptr<ShapeSetTrait>> sets_;
};

}  // namespace phys_collision::shapes
