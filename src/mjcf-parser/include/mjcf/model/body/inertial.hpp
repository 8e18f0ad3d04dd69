#pragma once

// The `<inertial>` element: a body's mass properties as written. It takes no
// defaults.

#include "mjcf/de_wrap/table.hpp"

#include <array>
#include <optional>
#include <string>

namespace mjcf {

struct Inertia {
    std::array<float, 3> pos{};
    std::optional<std::array<float, 4>> quat;
    std::optional<std::array<float, 3>> euler;
    std::optional<std::array<float, 4>> axisangle;
    std::optional<std::array<float, 6>> xyaxes;
    std::optional<std::array<float, 3>> zaxis;
    float mass = 0.0F;
    std::optional<std::array<float, 3>> diaginertia;
    std::optional<std::array<float, 6>> fullinertia;
    std::string info;

    bool operator==(const Inertia&) const = default;

    /// A negative principal moment, then a missing inertia. Throws `ParseError`.
    void validate() const;
};

constexpr auto mjcf_table(const Inertia*) noexcept {
    return de_wrap::table<Inertia>(
        "Inertia", MJCF_REQUIRED_FIELD(Inertia, pos, "@pos"), MJCF_FIELD(Inertia, quat, "@quat"),
        MJCF_FIELD(Inertia, euler, "@euler"), MJCF_FIELD(Inertia, axisangle, "@axisangle"),
        MJCF_FIELD(Inertia, xyaxes, "@xyaxes"), MJCF_FIELD(Inertia, zaxis, "@zaxis"),
        MJCF_REQUIRED_FIELD(Inertia, mass, "@mass"), MJCF_FIELD(Inertia, diaginertia, "@diaginertia"),
        MJCF_FIELD(Inertia, fullinertia, "@fullinertia"), MJCF_FIELD(Inertia, info, "@__info"));
}

}  // namespace mjcf
