#pragma once

// The text form of one contact record, free of Python so that it can be
// checked on its own.

#include <vorrik_utils/format.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace rararerud_py::low {

/// "LowContact(collider_index_a=1, collider_index_b=2, normal=[0.0, 0.0, 1.0], depth=0)": the normal's values
/// each with a fractional digit (exponents below 1e-4), the depth without one when whole.
inline std::string low_contact_text(std::uint64_t a, std::uint64_t b, const std::array<float, 3>& normal, float depth) {
    return "LowContact(collider_index_a=" + std::to_string(a) + ", collider_index_b=" + std::to_string(b) +
           ", normal=" + vorrik_utils::format::list(normal, vorrik_utils::format::debug_f32) +
           ", depth=" + vorrik_utils::format::display_f32(depth) + ")";
}

}  // namespace rararerud_py::low
