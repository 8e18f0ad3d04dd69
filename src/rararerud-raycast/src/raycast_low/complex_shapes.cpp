#include "rararerud_raycast/raycast_low/complex_shapes.hpp"

namespace rararerud_raycast::raycast_low {

const phys_collision::shapes::sdf::shape::SdfShape* LowComplexShapes::find_sdf(std::uint64_t sdf_index) const {
    const auto& ids = shapes_.runtime_sdf_ids;
    if (sdf_index >= ids.size() || ids[sdf_index] == rararerud_collision::low::model::kInvalidRuntimeId) {
        return nullptr;
    }
    return shapes_.shapes.get<phys_collision::shapes::sdf::shape::SdfShape>(phys_collision::shapes::SDF_KIND,
                                                                            ids[sdf_index]);
}

const phys_collision::height_field::shape::HeightField* LowComplexShapes::find_height_field(
    std::uint64_t hfield_index) const {
    const auto found = shapes_.hfields.find(hfield_index);
    if (found == shapes_.hfields.end() || found->second == rararerud_collision::low::model::kInvalidRuntimeId) {
        return nullptr;
    }
    return shapes_.shapes.get<phys_collision::height_field::shape::HeightField>(
        phys_collision::shapes::HEIGHT_FIELD_KIND, found->second);
}

}  // namespace rararerud_raycast::raycast_low
