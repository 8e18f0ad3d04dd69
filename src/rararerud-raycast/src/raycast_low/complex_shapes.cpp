/*
 * Resolves the SDF, height-field and convex-hull indices stored in collider shapes to the runtime
 * shapes behind them. Each lookup first maps the index to a runtime id and then fetches that id
 * from the shared shape store under its kind. SDFs and hulls use id vectors, height fields a keyed
 * map. An index without a runtime shape gives null, which the ray test takes as a miss.
 */
#include "rararerud_raycast/raycast_low/complex_shapes.hpp"

#include <vector>

namespace rararerud_raycast::raycast_low {
namespace {

// The shape of `kind` behind a low-level index's runtime id, if any.
template <class T>
const T* find_indexed(const rararerud_collision::low::model::ComplexLowCollisionShapes& shapes,
                      const std::vector<std::uint64_t>& ids, std::uint64_t kind, std::uint64_t index) {
    // The range check must come first, since ids[index] is unchecked.
    if (index >= ids.size() || ids[index] == rararerud_collision::low::model::kInvalidRuntimeId) return nullptr;
    return shapes.shapes.get<T>(kind, ids[index]);
}

}  // namespace

const phys_collision::shapes::sdf::shape::SdfShape* LowComplexShapes::find_sdf(std::uint64_t sdf_index) const {
    return find_indexed<phys_collision::shapes::sdf::shape::SdfShape>(shapes_, shapes_.runtime_sdf_ids,
                                                                      phys_collision::shapes::SDF_KIND, sdf_index);
}

const phys_collision::height_field::shape::HeightField* LowComplexShapes::find_height_field(
    std::uint64_t hfield_index) const {
    const auto found = shapes_.hfields.find(hfield_index);
    // The map can hold an entry whose id is still invalid, so being found is not enough.
    if (found == shapes_.hfields.end() || found->second == rararerud_collision::low::model::kInvalidRuntimeId) {
        return nullptr;
    }
    return shapes_.shapes.get<phys_collision::height_field::shape::HeightField>(
        phys_collision::shapes::HEIGHT_FIELD_KIND, found->second);
}

const phys_collision::shapes::convex_hull::ConvexHull* LowComplexShapes::find_convex_hull(
    std::uint64_t hull_index) const {
    return find_indexed<phys_collision::shapes::convex_hull::ConvexHull>(
        shapes_, shapes_.runtime_convex_hull_ids, phys_collision::shapes::CONVEX_HULL_KIND, hull_index);
}

}  // namespace rararerud_raycast::raycast_low
