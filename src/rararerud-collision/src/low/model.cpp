/*
 * Small parts of the collision model: the data it asks the simulation state to hold, and two
 * lookups over its tables.
 */
#include "rararerud_collision/low/model.hpp"

#include "rararerud_collision/low/data.hpp"
#include "rararerud_collision/low/report.hpp"

#include "rararerud_core/anyset.hpp"
#include "rararerud_core/data/any_data.hpp"
#include "vorrik_utils/error.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace rararerud_collision::low::model {

rararerud_core::plugin::DataPlugins ContactModel::on_require_data_plugins() const {
    rararerud_core::plugin::DataPlugins out;
    out.push_back(rararerud_core::anyset::make_boxed<rararerud_core::data::AnyData>(data::ContactData{}));
    out.push_back(rararerud_core::anyset::make_boxed<rararerud_core::data::AnyData>(report::ContactReport{}));
    return out;
}

// An index out of range panics, but the returned id can still be kInvalidRuntimeId, which the
// caller has to test for, as convert_shape does.
std::uint64_t ComplexLowCollisionShapes::runtime_convex_hull_id(std::uint64_t index) const {
    if (index >= runtime_convex_hull_ids.size()) {
        vorrik_utils::panic(fmt::format(" invalid runtime convex hull id: {}", index));
    }
    return runtime_convex_hull_ids[index];
}

// The binary search needs pairs kept in ascending order; in an unsorted list it could miss a pair
// that is there.
bool ReferenceOverlaps::contains(const rararerud_core::utils::OrderedPair& pair) const {
    return std::binary_search(pairs.begin(), pairs.end(), pair);
}

}  // namespace rararerud_collision::low::model
