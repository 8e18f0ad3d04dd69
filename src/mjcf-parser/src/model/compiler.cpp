/*
 * Turns the optional compiler settings into a complete set of options, replacing each unset one by
 * a fixed default. Infinite mass settings are refused before any option is built.
 */
#include "mjcf/model/compiler.hpp"

#include "mjcf/error.hpp"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace mjcf {

CompileOptions compile_options(const std::optional<Compiler>& merged) {
    // With no compiler element at all, an empty Compiler takes the same path, so the defaults
    // below are stated once.
    const Compiler settings = merged.value_or(Compiler{});
    // An infinite mass or bound would reach every body's inertia.
    for (const auto& [value, name] : {std::pair{settings.bound_mass, "boundmass"},
                                      std::pair{settings.bound_inertia, "boundinertia"},
                                      std::pair{settings.set_total_mass, "settotalmass"}}) {
        // Unset values are skipped, and infinity of either sign is refused.
        if (value && std::isinf(*value)) {
            throw ParseError::invalid_model(fmt::format("compiler {} must be finite {}", name, settings.info));
        }
    }
    // value_or looks at presence, not at the value: an explicit false for auto_limits stays false,
    // and only an unset one becomes true.
    return CompileOptions{
        .angle = settings.angle.value_or(Angle::Degree),
        .euler_seq = settings.euler_seq.value_or(EulerSeq{}),
        .auto_limits = settings.auto_limits.value_or(true),
        .fitaabb = settings.fitaabb.value_or(false),
        .compress = settings.compress.value_or(false),
        .inertia_from_geom = settings.inertia_from_geom.value_or(LimitedType::Auto),
        .inertia_group_range = settings.inertia_group_range.value_or(std::array<std::int32_t, 2>{0, 5}),
        .bound_mass = settings.bound_mass.value_or(0.0F),
        .bound_inertia = settings.bound_inertia.value_or(0.0F),
        .set_total_mass = settings.set_total_mass.value_or(-1.0F),
    };
}

}  // namespace mjcf
