/*
 * Builds the messages of inertia failures and keeps the underlying case available to callers. An
 * error made from a case renders it as text; one made from a geometry reference and another error
 * adds the location to the message, while value and reason stay those of the inner error.
 */
#include "rararerud_hl/model/inertial.hpp"

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <type_traits>

namespace rararerud_hl::model::inertial {

namespace {

namespace vf = vorrik_utils::format;

std::string display(const Error::Case& value) {
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, Error::MassNotPositive>) {
                return fmt::format("non-positive mass {}", vf::display_f32(e.mass));
            } else if constexpr (std::is_same_v<E, Error::NonPositivePrincipalInertia>) {
                const float moments[] = {e.moments.x(), e.moments.y(), e.moments.z()};
                return fmt::format("non-positive principal inertia [{}]", vf::list(moments, vf::debug_f32));
            } else {
                // A new alternative without its own branch fails to compile here.
                static_assert(std::is_same_v<E, Error::InvalidValue>);
                return e.message;
            }
        },
        value);
}

}  // namespace

// The base is initialised first, so `value` is rendered before it is moved from and `what()` is
// ready for `reason_`.
Error::Error(Case value) : vorrik_utils::Error(display(value)), value_(std::move(value)), reason_(what()) {}

Error::Error(GeometryRef geometry, const Error& inner)
    : vorrik_utils::Error(fmt::format("Geometry index {} ({}): {}", geometry.index, error::quoted_name(geometry.name),
                                      inner.reason())),
      value_(inner.value()),
      geometry_(std::move(geometry)),
      reason_(inner.reason()) {}

}  // namespace rararerud_hl::model::inertial
