/*
 * Refuses negative diagonal inertia and an element that gives neither inertia form. Giving both
 * forms passes here.
 */
#include "mjcf/model/body/inertial.hpp"

#include "mjcf/error.hpp"

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace mjcf {

void Inertia::validate() const {
    // Strictly below zero: -0 and NaN pass.
    if (diaginertia && std::any_of(diaginertia->begin(), diaginertia->end(), [](float v) { return v < 0.0F; })) {
        // All the diagonal values go into the message, so the negative one can be seen beside the
        // others.
        const std::string values = vorrik_utils::format::list(*diaginertia, vorrik_utils::format::debug_f32);
        throw ParseError(ParseError::InvalidAttributeValue{
            "inertia", "diag_inertia", fmt::format("negative inertia is not allowed: {} {}", values, info)});
    }
    if (!diaginertia && !fullinertia)
        throw ParseError(ParseError::MissingAttribute{
            fmt::format("either diag_inertia or full_inertia must be specified for inertia element {}", info)});
}

}  // namespace mjcf
